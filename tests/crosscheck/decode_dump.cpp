// Writes the cross-check fixtures and what HORALUX.hpi makes of them: for
// each case the picture file, the screen memory and palette buffer after the
// load export, and a manifest line with the status and the horalux-decode
// arguments that must give the same bytes natively.
//   decode_dump.exe OUTDIR
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
enum class Loader { kBmp, kJpeg, kPi };

// The width and height are those of the screen, not of the picture, and posX and posY are the
// drawing position put in its record. The name becomes a file name and the first space-separated
// manifest field, so it must hold no spaces.
struct Case {
  std::string name;
  Loader loader;
  std::vector<uint8_t> file;
  int width, height;
  bool palette;
  int posX, posY;
  int32_t third, fourth;  // option/flags and offset
};

// The same arguments give the same picture on each run, since the noise comes from unsigned
// arithmetic that wraps at 32 bits.
PiPicture PiPattern(int32_t width, int32_t height, int32_t colors, uint32_t seed) {
  PiPicture p;
  p.width = width;
  p.height = height;
  p.colorCount = colors;
  p.indices.resize(static_cast<size_t>(width) * height);
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // A pixel is noise when the top byte of the state is below 40, about one in six. Otherwise x
      // = 9, y = 7 gives 2 + 2 = 4, so stripes are four pixels wide and repeat over three rows.
      state = state * 1103515245u + 12345u;
      // Mostly stripes (copies) with some noise (literal runs).
      uint32_t v = (state >> 24) < 40 ? (state >> 16) : static_cast<uint32_t>(x / 4 + y / 3);
      // The remainder keeps each index below the colour count, as the palette needs.
      p.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v % colors);
    }
  }
  return p;
}

// Bytes wrap at 256: the first entry is 11, 64, 117 and the sixth byte is 276 - 256 = 20. Entries
// start 159 apart modulo 256, an odd step, so up to 256 colours all differ.
std::vector<uint8_t> PiPalette(int32_t colors) {
  std::vector<uint8_t> rgb(3 * static_cast<size_t>(colors));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 53 + 11);
  return rgb;
}

std::vector<uint8_t> JpegBehind(const std::vector<uint8_t>& stream, size_t junk) {
  std::vector<uint8_t> file(junk + stream.size(), 'x');
  std::copy(stream.begin(), stream.end(), file.begin() + static_cast<ptrdiff_t>(junk));
  return file;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    std::vector<uint8_t> file = WriteBmp(BmpPattern(45, 31, bits, bits));
    cases.push_back({"bmp" + std::to_string(bits), Loader::kBmp, file, 64, 40, false, 7, 3, 0, 0});
    // Only the depths with a colour table go to a palette screen. At x = 30 on 40 columns and y =
    // 2 on 20 rows, 10 columns and 18 rows of the picture have room.
    if (bits <= 8) {
      cases.push_back({"bmp" + std::to_string(bits) + "-palette", Loader::kBmp, file, 40, 20, true, 30, 2, 0, 0});
    }
  }
  std::vector<uint8_t> cut = WriteBmp(BmpPattern(30, 30, 24, 9));
  // The rows take 30 * 92 = 2760 bytes, so half the file ends inside the pixel data, with the
  // header still announcing 30 rows.
  cut.resize(cut.size() / 2);
  cases.push_back({"bmp-cut", Loader::kBmp, cut, 30, 30, false, 0, 0, 0, 0});

  JpegFixture baseline;
  baseline.width = 97;
  baseline.height = 61;
  // The copies take the size from baseline, so it must be set before them.
  JpegFixture progressive = baseline;
  progressive.kind = JpegKind::kProgressive;
  JpegFixture grey = baseline;
  grey.kind = JpegKind::kGrey;
  cases.push_back({"jpeg-baseline", Loader::kJpeg, WriteJpeg(baseline), 100, 70, false, 2, 5, 0, 0});
  // Option 2 selects the fast inverse DCT; the other JPEG cases use 0, the accurate one.
  cases.push_back({"jpeg-fast", Loader::kJpeg, WriteJpeg(baseline), 97, 61, false, 0, 0, 2, 0});
  cases.push_back({"jpeg-progressive", Loader::kJpeg, WriteJpeg(progressive), 80, 50, false, 10, 10, 0, 0});
  cases.push_back({"jpeg-grey", Loader::kJpeg, WriteJpeg(grey), 97, 61, false, 0, 0, 0, 0});
  // Offset -1 makes the loader search for the stream, which starts 3000 bytes in.
  cases.push_back({"jpeg-behind", Loader::kJpeg, JpegBehind(WriteJpeg(baseline), 3000), 97, 61, false, 0, 0, 0, -1});

  for (int32_t colors : {16, 256}) {
    std::string c = std::to_string(colors);
    std::vector<uint8_t> file = PiEncodeFile(PiPattern(83, 47, colors, static_cast<uint32_t>(colors)), PiPalette(colors));
    cases.push_back({"pi" + c, Loader::kPi, file, 90, 50, false, 0, 0, 0x01, 0});
    // Flag 0x01 leaves out the window refresh and 0x10 places the picture at the drawing position,
    // here with 40 x 31 pixels of room.
    cases.push_back({"pi" + c + "-palette", Loader::kPi, file, 60, 40, true, 20, 9, 0x11, 0});
  }
  PiHeaderOptions noPalette;
  noPalette.storePalette = false;
  // The header read wants room for a 48-byte palette even when none is stored, so the picture data
  // must be longer than that; a much smaller picture could be refused.
  cases.push_back({"pi-default-palette", Loader::kPi,
                   PiEncodeFile(PiPattern(40, 20, 16, 3), PiPalette(16), noPalette), 40, 20, true, 0, 0, 0x01, 0});
  return cases;
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may only be written then.
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

const char* FormatArg(Loader loader) {
  return loader == Loader::kBmp ? "bmp" : loader == Loader::kJpeg ? "jpeg" : "pi";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_dump OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!HoraluxModule()) {
    std::fprintf(stderr, "cannot load HORALUX.hpi\n");
    return 1;
  }
  FILE* manifest = std::fopen((dir + "\\manifest.txt").c_str(), "wb");
  if (!manifest) return 1;
  int written = 0;
  for (const Case& c : Cases()) {
    const std::string picture = c.name + ".input";
    if (!WriteBytes(dir + "\\" + picture, c.file.data(), c.file.size())) return 1;
    ScreenOptions options;
    options.width = c.width;
    options.height = c.height;
    options.palette = c.palette;
    options.visible = false;
    TestScreen screen(options);
    screen.record()->cursorX = c.posX;
    screen.record()->cursorY = c.posY;
    // Zeroed so that the dump is defined where the load writes no palette; the JPEG call never
    // gets this buffer, so its dump is 768 zeros.
    uint8_t paletteBuffer[768] = {};
    const std::string path = dir + "\\" + picture;
    int32_t status = 0;
    // BMP gets a fixed 0 for its option, and neither BMP nor Pi receives an offset. Their cases
    // must keep those fields 0, because the manifest prints them as arguments for the native run.
    switch (c.loader) {
      case Loader::kBmp: status = CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, paletteBuffer); break;
      case Loader::kJpeg: status = CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), c.third, c.fourth); break;
      case Loader::kPi: status = CallHoralux("_PiLoad@16", screen.record(), path.c_str(), c.third, paletteBuffer); break;
    }
    // The screen is dumped whatever the status, so a refused or partial load is compared too.
    std::vector<uint8_t> bytes = screen.Bytes();
    if (!WriteBytes(dir + "\\" + c.name + ".dll.raw", bytes.data(), bytes.size()) ||
        !WriteBytes(dir + "\\" + c.name + ".dll.pal", paletteBuffer, sizeof paletteBuffer)) {
      return 1;
    }
    // Written after both dumps, so a listed case has all its files. The picture is named without
    // OUTDIR.
    std::fprintf(manifest, "%s %d %s --format %s --screen %dx%d --pos %d,%d --%s %d --offset %d%s\n",
                 c.name.c_str(), status, picture.c_str(), FormatArg(c.loader), c.width, c.height, c.posX,
                 c.posY, c.loader == Loader::kPi ? "flags" : "option", c.third, c.fourth,
                 c.palette ? " --palette" : "");
    ++written;
  }
  std::fclose(manifest);
  std::printf("%d cases written\n", written);
  return 0;
}
