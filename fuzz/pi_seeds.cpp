// Seed corpus for fuzz_pi: small pictures of every pattern, both colour
// counts and every header variant, from the test encoder.
#include <cstdio>
#include <string>

#include "tests/fixtures/pi_encoder.h"

// Encodes one small picture for each pairing of nine patterns with two colour counts, varying the
// header as it goes, then adds one truncated file and prints how many files were written.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int written = 0;
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    if (PiWriteFile(dir + "/" + name, bytes)) ++written;
  };
  const PiPattern patterns[] = {PiPattern::kNoise,           PiPattern::kColumns,
                                PiPattern::kFlawedColumns,   PiPattern::kTwoRows,
                                PiPattern::kRisingDiagonal,  PiPattern::kFallingDiagonal,
                                PiPattern::kSolidRuns,       PiPattern::kFourCycles,
                                PiPattern::kMosaic};
  // Runs on across both colour counts, 0 to 17, so a pattern's second picture is nine steps on and
  // gets the other signatureAt128 setting.
  int i = 0;
  for (int32_t colors : {16, 256}) {
    for (PiPattern pattern : patterns) {
      PiHeaderOptions header;
      header.signatureAt128 = i % 2 == 1;
      header.dummy = static_cast<PiDummy>(i % 3);
      header.hiddenComment = i % 4 == 0 ? "hidden" : "";
      header.storePalette = i % 5 != 0;
      header.extension.assign(static_cast<size_t>(i % 3), 0x11);
      // Sizes cycle too: i = 0 gives 5 x 4 and i = 17 gives 14 x 6.
      int32_t w = 5 + 3 * (i % 7), h = 4 + i % 5;
      std::vector<uint8_t> file = PiEncodeFile(PiMakePicture(pattern, w, h, colors, 100 + i),
                                               PiRandomPalette(colors, i), header);
      // Without a stored palette the file grows by a palette's size in zeros, 48 bytes for 16
      // colours and 768 for 256.
      if (!header.storePalette) file.resize(file.size() + 3 * colors, 0);
      write("seed-" + std::to_string(colors) + "-" + std::to_string(i) + ".pi", file);
      ++i;
    }
  }
  // A file cut inside its data.
  std::vector<uint8_t> cut = PiEncodeFile(PiMakePicture(PiPattern::kNoise, 20, 20, 16, 1),
                                          PiRandomPalette(16, 1));
  cut.resize(cut.size() - 40);
  write("cut.pi", cut);
  std::printf("%d seeds\n", written);
  // Fails only when nothing at all was written; a partly written corpus still exits with 0.
  return written > 0 ? 0 : 1;
}
