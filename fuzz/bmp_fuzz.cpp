// Arbitrary bytes as a BMP file: decoded from memory into both screen kinds,
// then loaded from a file and read for its header facts. ASan reports any
// read or write outside the file buffer, the screens or the palette buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/bmp_decode.h"
#include "image/bmp_layout.h"

namespace {
struct Screen {
  std::vector<uint8_t> pixels;
  PixelView view;
  Screen(int32_t width, int32_t height, bool palette, int32_t cursorX, int32_t cursorY) {
    pixels.resize(static_cast<size_t>(HostRowStride(width, palette ? 1 : 3)) * height);
    view = ViewOfPixels(pixels.data(), width, height, palette, cursorX, cursorY);
  }
};

// A palette is returned only for a palette screen, with 2^D entries.
void CheckPalette(const BmpResult& result, bool paletteScreen) {
  const int32_t count = result.paletteCount;
  const bool drawn = result.status == kBmpLoaded || result.status == kBmpDrawnShort;
  if (!paletteScreen || !drawn ? count != 0 : count != 2 && count != 16 && count != 256) __builtin_trap();
}

const std::string& FuzzPath() {
  static const std::string path = "/tmp/horalux-bmp-fuzz-" + std::to_string(getpid()) + ".bmp";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so ASan sees the buffer's end.
  std::vector<uint8_t> file(data, data + size);
  const uint8_t pick = size ? data[size - 1] : 0;
  Screen colour(37, 29, false, pick % 40, pick / 8);
  Screen indexed(23, 19, true, pick / 16, pick % 20);
  CheckPalette(BmpDrawFileImage(file.data(), static_cast<uint32_t>(size), colour.view), false);
  CheckPalette(BmpDrawFileImage(file.data(), static_cast<uint32_t>(size), indexed.view), true);

  // The file path too, unless bfSize asks for a buffer beyond what a fuzz
  // run should clear every time.
  if (size >= kBmpHeaderBytes && BmpGet32(data + 2) > (1u << 20)) return 0;
  if (FILE* out = std::fopen(FuzzPath().c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    CheckPalette(BmpLoadFile(FuzzPath().c_str(), indexed.view), true);
    CheckPalette(BmpLoadFile(FuzzPath().c_str(), colour.view), false);
    int32_t facts[kBmpInfoFacts];
    BmpReadInfo(FuzzPath().c_str(), facts);
    std::remove(FuzzPath().c_str());  // libFuzzer ends without running atexit handlers
  }
  return 0;
}
