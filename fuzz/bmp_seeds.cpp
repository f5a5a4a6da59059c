// Seed corpus for fuzz_bmp: one small file per depth and kind, from the test
// BMP writer, plus bent ones near each refusal.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tests/fixtures/bmp_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
    const std::string d = std::to_string(depth);
    SaveSeed(dir, "plain" + d + ".bmp", WriteBmp(BmpPattern(13, 7, depth)));
    SaveSeed(dir, "wide" + d + ".bmp", WriteBmp(BmpPattern(45, 3, depth)));
    BmpImage topDown = BmpPattern(5, -4, depth);
    SaveSeed(dir, "topdown" + d + ".bmp", WriteBmp(topDown));
    std::vector<uint8_t> cut = WriteBmp(BmpPattern(9, 9, depth));
    // The header was written for the full 9 x 9 picture, so it now promises more than the
    // remaining half holds.
    cut.resize(cut.size() / 2);
    SaveSeed(dir, "cut" + d + ".bmp", cut);
  }
  // Red, green and blue masks for 5-6-5, 5-5-5 and 8-8-8 bits. Each set is paired with each depth
  // below, also with 8 bits, where the format defines no bit fields; n runs on across both loops,
  // giving fields0 to fields8.
  const uint32_t maskSets[][3] = {{0xF800, 0x7E0, 0x1F}, {0x7C00, 0x3E0, 0x1F}, {0xFF0000, 0xFF00, 0xFF}};
  int n = 0;
  for (uint16_t depth : {8, 16, 32}) {
    for (const auto& masks : maskSets) {
      BmpImage image = BmpPattern(6, 5, depth);
      image.compression = 3;
      for (int i = 0; i < 3; ++i) image.masks[i] = masks[i];
      SaveSeed(dir, "fields" + std::to_string(n++) + ".bmp", WriteBmp(image));
    }
  }
  BmpImage big = BmpPattern(7, 3, 24);
  // 124 bytes is the size of a BITMAPV5HEADER.
  big.infoSize = 124;
  SaveSeed(dir, "v5header.bmp", WriteBmp(big));
  std::vector<uint8_t> rle = WriteBmp(BmpPattern(4, 4, 8));
  // Patched after writing: the file claims RLE8 while its pixel data stays as written for an
  // uncompressed picture.
  PutLe32(rle, kBmpAtCompression, 1);
  SaveSeed(dir, "rle8.bmp", rle);
  std::vector<uint8_t> lying = WriteBmp(BmpPattern(4, 4, 24));
  // A 4 x 4 picture at 24 bits has only 48 bytes of pixels, so 4000 claims far more than the file
  // holds.
  PutLe32(lying, kBmpAtFileSize, 4000);
  SaveSeed(dir, "lyingsize.bmp", lying);
  return 0;
}
