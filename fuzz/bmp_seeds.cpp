// Seed corpus for fuzz_bmp: one small file per depth and kind, from the test
// BMP writer, plus bent ones near each refusal.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fixtures/bmp_writer.h"

namespace {
void Save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/" + name;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
    const std::string d = std::to_string(depth);
    Save(dir, "plain" + d + ".bmp", WriteBmp(BmpPattern(13, 7, depth)));
    Save(dir, "wide" + d + ".bmp", WriteBmp(BmpPattern(45, 3, depth)));
    BmpImage topDown = BmpPattern(5, -4, depth);
    Save(dir, "topdown" + d + ".bmp", WriteBmp(topDown));
    std::vector<uint8_t> cut = WriteBmp(BmpPattern(9, 9, depth));
    cut.resize(cut.size() / 2);
    Save(dir, "cut" + d + ".bmp", cut);
  }
  const uint32_t maskSets[][3] = {{0xF800, 0x7E0, 0x1F}, {0x7C00, 0x3E0, 0x1F}, {0xFF0000, 0xFF00, 0xFF}};
  int n = 0;
  for (uint16_t depth : {8, 16, 32}) {
    for (const auto& masks : maskSets) {
      BmpImage image = BmpPattern(6, 5, depth);
      image.compression = 3;
      for (int i = 0; i < 3; ++i) image.masks[i] = masks[i];
      Save(dir, "fields" + std::to_string(n++) + ".bmp", WriteBmp(image));
    }
  }
  BmpImage big = BmpPattern(7, 3, 24);
  big.infoSize = 124;
  Save(dir, "v5header.bmp", WriteBmp(big));
  std::vector<uint8_t> rle = WriteBmp(BmpPattern(4, 4, 8));
  PutLe32(rle, kBmpAtCompression, 1);
  Save(dir, "rle8.bmp", rle);
  std::vector<uint8_t> lying = WriteBmp(BmpPattern(4, 4, 24));
  PutLe32(lying, kBmpAtFileSize, 4000);
  Save(dir, "lyingsize.bmp", lying);
  return 0;
}
