#pragma once
// A simulated host screen for the command-line decoder: the pixel memory laid
// out exactly as the host's DIB (bottom-up rows padded to 4 bytes; 1 byte per
// pixel in a palette screen, else blue, green, red) and its installed palette.
#include <cstdint>
#include <vector>

#include "core/pixel_view.h"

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

// Allocates zeroed pixel memory; false when the size is absurd or memory is short.
bool MakeSimScreen(SimScreen* screen, int32_t width, int32_t height, bool paletteMode);

PixelView ViewOfSimScreen(SimScreen* screen);
