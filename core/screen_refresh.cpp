#include "core/screen_refresh.h"

#include <cstdlib>

void BlitScreen(HDC target, HostScreen* screen) {
  HPALETTE kept = nullptr;
  if (screen->palette) {
    kept = SelectPalette(target, screen->palette, FALSE);
    RealizePalette(target);
  }
  if (screen->displayMode != 2) {
    BitBlt(target, 0, 0, screen->viewWidth, screen->viewHeight, screen->hdc, screen->viewX,
           screen->viewY, SRCCOPY);
  }
  if (screen->palette) SelectPalette(target, kept, FALSE);
}

void RefreshScreen(HostScreen* screen) {
  // GetDC(0) is the whole display's DC: a screen without a window has
  // nothing to be shown in.
  if (screen->autoRedraw == 0 || screen->hwnd == nullptr) return;
  HDC dc = GetDC(screen->hwnd);
  if (!dc) return;
  BlitScreen(dc, screen);
  ReleaseDC(screen->hwnd, dc);
}

namespace {
// Room for a LOGPALETTE header and 511 entries.
constexpr size_t kPaletteScratchBytes = 2048;
constexpr int32_t kMaxPaletteEntries = 256;
}  // namespace

void SetScreenPalette(HostScreen* screen, int32_t count, const uint8_t* rgb) {
  if (count < 0) count = 0;
  if (count > kMaxPaletteEntries) count = kMaxPaletteEntries;  // the DIB table has 256 entries
  if (screen->palette) {
    // Put the original back first, so oldPalette never becomes one of ours.
    SelectPalette(screen->hdc, screen->oldPalette, TRUE);
    DeleteObject(screen->palette);
    screen->palette = nullptr;
  }
  if (screen->paletteMode) {
    for (int32_t i = 0; i < count; ++i) {
      screen->colorTable[i].rgbBlue = rgb[3 * i + 2];
      screen->colorTable[i].rgbGreen = rgb[3 * i + 1];
      screen->colorTable[i].rgbRed = rgb[3 * i];
      screen->colorTable[i].rgbReserved = 0;
    }
    SetDIBColorTable(screen->hdc, 0, static_cast<UINT>(count), screen->colorTable);
  }
  auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, kPaletteScratchBytes));
  if (!logical) return;  // no palette then: palette stays 0, the screen keeps its table
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(count);
  for (int32_t i = 0; i < count; ++i) {
    logical->palPalEntry[i].peRed = rgb[3 * i];
    logical->palPalEntry[i].peGreen = rgb[3 * i + 1];
    logical->palPalEntry[i].peBlue = rgb[3 * i + 2];
    logical->palPalEntry[i].peFlags = PC_NOCOLLAPSE;
  }
  screen->palette = CreatePalette(logical);
  screen->oldPalette = SelectPalette(screen->hdc, screen->palette, TRUE);
  std::free(logical);
  screen->paletteCount = count;
}
