// Seed corpus of the JPEG fuzz target: the fixture writer's streams of every
// kind, plain and behind other data, whole and cut.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tests/fixtures/jpeg_writer.h"

// Builds a fixture stream for each pairing of four JPEG kinds with three sizes and saves it whole,
// cut and packed, so a full run leaves 36 files in the directory named by the first argument.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const JpegKind kinds[] = {JpegKind::kBaseline, JpegKind::kProgressive, JpegKind::kGrey, JpegKind::kCmyk};
  const char* names[] = {"baseline", "progressive", "grey", "cmyk"};
  for (int k = 0; k < 4; ++k) {
    for (int size : {1, 9, 40}) {
      JpegFixture fixture;
      fixture.kind = kinds[k];
      fixture.width = size;
      // Integer division, so sizes 1, 9 and 40 give heights 1, 7 and 31; the added 1 keeps the
      // smallest from being 0.
      fixture.height = size * 3 / 4 + 1;
      fixture.quality = 50;
      fixture.jfif = kinds[k] != JpegKind::kCmyk;
      fixture.exif = size == 9;
      std::vector<uint8_t> stream = WriteJpeg(fixture);
      std::string base = std::string(names[k]) + "-" + std::to_string(size);
      SaveSeed(dir, base + ".jpg", stream);
      SaveSeed(dir, base + "-cut.jpg", std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2));
      // The stream then starts at offset 300, not 0.
      std::vector<uint8_t> packed(300, 'x');
      packed.insert(packed.end(), stream.begin(), stream.end());
      SaveSeed(dir, base + "-packed.dat", packed);
    }
  }
  return 0;
}
