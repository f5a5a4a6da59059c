// Writes the BMP files of the loader's cross-check against an independent
// decoder: the plain depths, the bit-field files, every layout case and the
// refusals users meet, with a manifest line each: the file's name, then
// "whole" or "refused" and, for a refusal, words the tools' message must hold.
//   bmp_layout_dump.exe OUTDIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cases/bmp_cases.h"
#include "tests/fixtures/bmp_writer.h"

namespace {
struct File {
  std::string name;
  std::vector<uint8_t> bytes;
  std::string cause;  // empty: the file must be drawn whole
};

std::string Slug(const std::string& what) {
  std::string out;
  for (char c : what) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '-';
  }
  return out;
}

// What the tools say for a layout or mask refusal of the case tables.
std::string CauseOf(int32_t status, const char* layoutWords) {
  return status == kBmpLoaded ? std::string() : layoutWords;
}

std::vector<File> Files() {
  std::vector<File> files;
  for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
    // An odd width pads every row.
    files.push_back({"plain-" + std::to_string(depth) + "bit", WriteBmp(BmpPattern(13, 7, depth, depth)), ""});
  }
  for (const BmpMaskCase& c : BmpMaskCases()) {
    char name[64];
    std::snprintf(name, sizeof name, "bitfields-%ubit-%x-%x-%x", unsigned{c.depth}, c.red, c.green, c.blue);
    files.push_back({name, WriteBmp(BmpMaskImage(c)), CauseOf(c.status, "are not ones the loader reads")});
  }
  for (const BmpLayoutCase& c : BmpLayoutCases()) {
    files.push_back({"layout-" + Slug(c.what), BmpLayoutFile(c),
                     CauseOf(c.status, "do not fit within")});
  }
  // The refusals the documentation lists, as a writer would make them.
  BmpImage rle = BmpPattern(9, 6, 8);
  rle.compression = 1;
  files.push_back({"refused-run-length", WriteBmp(rle), "run-length (RLE8) compressed BMP"});
  std::vector<uint8_t> os2 = WriteBmp(BmpPattern(9, 6, 8));
  PutLe32(os2, kBmpAtInfoSize, 12);
  files.push_back({"refused-os2-header", os2, "(OS/2 1.x)"});
  BmpImage topDown = BmpPattern(9, 6, 24);
  topDown.height = -6;
  files.push_back({"refused-top-down", WriteBmp(topDown), "top-down BMP"});
  BmpImage counted = BmpMaskImage(BmpMaskCases()[0]);
  counted.colorsUsed = 16;
  files.push_back({"refused-bitfields-with-colours", WriteBmp(counted), "also declares 16 colours"});
  return files;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmp_layout_dump OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::ofstream manifest(dir + "/manifest.txt");
  for (const File& f : Files()) {
    std::ofstream out(dir + "/" + f.name + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s.bmp\n", f.name.c_str());
      return 1;
    }
    manifest << f.name << '\t' << (f.cause.empty() ? "whole" : "refused\t" + f.cause) << '\n';
  }
  return manifest ? 0 : 1;
}
