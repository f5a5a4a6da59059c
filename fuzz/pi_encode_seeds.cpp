// Seed corpus for fuzz_pi_encode: the test patterns and a photo-like and a
// drawn picture, each behind the three bytes that pick width, colours and parse.
#include <cstdio>
#include <string>

#include "tests/fixtures/pi_pictures.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int written = 0;
  auto write = [&](const PiPicture& p, uint8_t mode, uint8_t widthByte) {
    std::vector<uint8_t> bytes = {mode, widthByte, 0};
    bytes.insert(bytes.end(), p.indices.begin(), p.indices.end());
    if (PiWriteFile(dir + "/seed" + std::to_string(written) + ".bin", bytes)) ++written;
  };
  const PiPattern patterns[] = {PiPattern::kNoise, PiPattern::kColumns, PiPattern::kTwoRows,
                                PiPattern::kRisingDiagonal, PiPattern::kSolidRuns, PiPattern::kMosaic};
  for (uint8_t mode = 0; mode < 4; ++mode) {
    const int32_t colors = mode & 1 ? 256 : 16;
    for (PiPattern pattern : patterns) {
      const int32_t width = 3 + (7 * written) % 40;
      write(PiMakePicture(pattern, width, 12, colors, written), mode, static_cast<uint8_t>(width - 3));
    }
    std::vector<uint8_t> palette;
    write(PiPhotoPicture(37, 20, colors, 3, &palette), mode, 34);
    write(PiDrawingPicture(40, 24, 5), mode, 37);
  }
  std::printf("%d seeds\n", written);
  return 0;
}
