// Writes the alarm chime (tools/chime_wav.h) to the file named.
#include <cstdio>
#include <vector>

#include "tools/chime_wav.h"

// Returns 2 for a wrong argument count and 1 when the file cannot be opened, written or closed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> wav = ChimeWav();
  std::FILE* file = std::fopen(argv[1], "wb");
  bool written = file && std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
  // Buffered bytes may reach the disk only here, so a failed close counts too.
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
