#include "hostemu/sim_screen.h"

#include <new>

void FreshScreenPalette(uint8_t rgb[768]) {
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
  }
}

bool MakeSimScreen(SimScreen* screen, int32_t width, int32_t height, bool paletteMode) {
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
  PixelView view;
  view.pixels = screen->pixels.data();
  view.width = screen->width;
  view.height = screen->height;
  view.paletteMode = screen->paletteMode;
  view.stride = HostRowStride(screen->width, screen->paletteMode ? 1 : 3);
  view.cursorX = screen->cursorX;
  view.cursorY = screen->cursorY;
  return view;
}
