#pragma once
// A host screen's pixel memory without Windows, for the programs that play
// the host natively (the command-line decoder): laid out exactly as the
// host's DIB (bottom-up rows padded to 4 bytes; 1 byte per pixel in a
// palette screen, else blue, green, red) beside its installed palette.
#include <cstdint>
#include <vector>

#include "host/pixel_view.h"

struct SimScreen {
  int32_t width = 0;
  int32_t height = 0;
  bool paletteMode = false;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  std::vector<uint8_t> pixels;          // stride x height bytes
  uint8_t installedPalette[768] = {};   // red, green, blue triples as installed
  int32_t installedCount = 0;           // 0 until a loader installs a palette
  uint8_t paletteBuffer[768] = {};      // the loader's caller-owned palette buffer
};

// Bytes of a host screen's pixel memory: its row stride times its height.
inline int64_t ScreenMemoryBytes(int32_t width, int32_t height, bool paletteMode) {
  return int64_t{HostRowStride(width, paletteMode ? 1 : 3)} * height;
}

// The colour table a fresh 256-colour host screen holds: a grey ramp (entry i
// is i, i, i), so that a palette a loader installs is told apart. Red, green,
// blue triples.
void FreshScreenPalette(uint8_t rgb[768]);

// Allocates zeroed pixel memory; false when the size is absurd or memory is short.
bool MakeSimScreen(SimScreen* screen, int32_t width, int32_t height, bool paletteMode);

PixelView ViewOfSimScreen(SimScreen* screen);

// Sets every byte of the pixel memory, padding included, to value: a test
// screen's mark for what no loader wrote.
void FillSimScreen(SimScreen* screen, uint8_t value);

// Pixel (x, y), y counted from the top: its index byte, or blue, green, red.
const uint8_t* SimScreenPixel(const SimScreen& screen, int32_t x, int32_t y);

// The colour of pixel (x, y) of a full-colour screen, as 0xRRGGBB.
uint32_t SimScreenRgb(const SimScreen& screen, int32_t x, int32_t y);
