// Writes the clock app's pictures into a folder: the face (240 x 240) as
// clock_face.bmp (24-bit), clock_face.jpg and clock_face.pi (reduced to 256
// colours), and the digit strip as clock_digits.bmp (24-bit).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/clock_assets.h"
#include "tools/image_files.h"
#include "tools/jpeg_file.h"
#include "tools/palette_image.h"
#include "tools/pi_file.h"

namespace {
// High enough that the face's thin ticks keep their edges.
constexpr int kFaceJpegQuality = 92;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const RgbImage face = DrawClockFace();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } assets[] = {{"clock_face.bmp", EncodeBmp24(face)},
                {"clock_face.jpg", EncodeJpeg(face, kFaceJpegQuality)},
                {"clock_face.pi", EncodePi(ReduceColours(face, 256))},
                {"clock_digits.bmp", EncodeBmp24(DrawDigitStrip())}};
  for (const auto& a : assets) {
    const std::string path = folder + "/" + a.name;
    if (a.bytes.empty() || !WriteBytes(path, a.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
