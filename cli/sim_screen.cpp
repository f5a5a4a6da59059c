/*
 * Makes the picture memory the command-line decoder works on and wraps it as a PixelView. Both
 * functions get the row stride from the same HostRowStride call, so view and allocation agree; the
 * view points into the screen's own vector and holds until that is reassigned.
 */
#include "cli/sim_screen.h"

#include <new>

bool MakeSimScreen(SimScreen* screen, int32_t width, int32_t height, bool paletteMode) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  screen->width = width;
  screen->height = height;
  screen->paletteMode = paletteMode;
  const int64_t stride = HostRowStride(width, paletteMode ? 1 : 3);
  try {
    // Formed in 64 bits: 65535 x 65535 in full colour needs about 12.9 thousand million bytes.
    screen->pixels.assign(static_cast<size_t>(stride * height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A palette screen starts with a grey ramp, as a fresh 256-colour host window might.
  for (int i = 0; i < 256; ++i) {
    screen->installedPalette[3 * i] = screen->installedPalette[3 * i + 1] =
        screen->installedPalette[3 * i + 2] = static_cast<uint8_t>(i);
  }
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
