// Seeds for the file-mask fuzzer: a slot size, a pair limit, then strings.
#include <cstdio>
#include <string>

namespace {
void WriteSeed(const std::string& dir, const char* name, const std::string& bytes) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string Slots(unsigned slot, const std::string& text) {
  std::string padded = text;
  padded.resize(slot, '\0');
  return padded;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  // Slot sizes are (byte 0 % 16 + 1) x 4, as dim1 x 4: byte 3 gives 16-byte slots.
  WriteSeed(dir, "two-pairs", std::string("\x03\x00", 2) + Slots(16, "Bitmaps") +
                                  Slots(16, "*.bmp") + Slots(16, "Pi") + Slots(16, "*.pi"));
  WriteSeed(dir, "pair-limit", std::string("\x00\x01", 2) + Slots(4, "a") + Slots(4, "b") +
                                   Slots(4, "c") + Slots(4, "d"));
  WriteSeed(dir, "control-bytes", std::string("\x01\x00", 2) + Slots(8, "ab\x03" "cd") +
                                      Slots(8, "\x01*.x"));
  // 64 strings of 63 bytes take 4099 bytes of the 4128; two more do not fit.
  std::string nearFull("\x0f\x00", 2);
  for (int i = 0; i < 66; ++i) nearFull += Slots(64, std::string(63, 'x'));
  WriteSeed(dir, "near-full", nearFull);
  return 0;
}
