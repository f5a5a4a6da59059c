// Writes the clock app's pictures into a folder: clock_face.bmp (240 x 240)
// and clock_digits.bmp (the digit strip), both 24-bit BMP.
#include <cstdio>
#include <string>

#include "tools/clock_assets.h"
#include "tools/image_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    RgbImage image;
  } assets[] = {{"clock_face.bmp", DrawClockFace()}, {"clock_digits.bmp", DrawDigitStrip()}};
  for (const auto& a : assets) {
    const std::string path = folder + "/" + a.name;
    if (!WriteBytes(path, EncodeBmp24(a.image))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
