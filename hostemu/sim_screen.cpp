/*
 * Builds, fills and reads a screen held in ordinary memory. MakeSimScreen must succeed first,
 * since the pixel functions compute offsets from the stored size and check no coordinates. Loaders
 * draw through ViewOfSimScreen, whose pointer is good until the vector is reallocated.
 */
#include "hostemu/sim_screen.h"

#include <algorithm>
#include <new>

void FreshScreenPalette(uint8_t rgb[768]) {
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
  }
}

bool MakeSimScreen(SimScreen* screen, int32_t width, int32_t height, bool paletteMode) {
  // At the largest size, a full-colour row is 196608 bytes, so the stride fits 32 bits and the
  // 64-bit product with the height cannot overflow.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  screen->width = width;
  screen->height = height;
  screen->paletteMode = paletteMode;
  try {
    screen->pixels.assign(static_cast<size_t>(ScreenMemoryBytes(width, height, paletteMode)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  FreshScreenPalette(screen->installedPalette);
  return true;
}

PixelView ViewOfSimScreen(SimScreen* screen) {
  return ViewOfPixels(screen->pixels.data(), screen->width, screen->height, screen->paletteMode, screen->cursorX,
                      screen->cursorY);
}

void FillSimScreen(SimScreen* screen, uint8_t value) {
  std::fill(screen->pixels.begin(), screen->pixels.end(), value);
}

const uint8_t* SimScreenPixel(const SimScreen& screen, int32_t x, int32_t y) {
  const int32_t bytesPerPixel = screen.paletteMode ? 1 : 3;
  // A full-colour screen 5 wide and 2 high has 16-byte rows, so y = 0 starts at byte 16 and y = 1
  // at byte 0.
  const size_t row = static_cast<size_t>(screen.height - 1 - y) * HostRowStride(screen.width, bytesPerPixel);
  return screen.pixels.data() + row + static_cast<size_t>(x) * bytesPerPixel;
}

uint32_t SimScreenRgb(const SimScreen& screen, int32_t x, int32_t y) {
  const uint8_t* p = SimScreenPixel(screen, x, y);
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
