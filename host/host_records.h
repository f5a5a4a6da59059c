#pragma once
// The host interpreter's records, as it lays them out in its 32-bit process.
// Only the DLL's glue reads them; the portable code gets a PixelView.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host/host_conventions.h"

// One window and its off-screen DIB. Fields not named are the host's own.
struct HostScreen {
  uint32_t hostReserved0;
  int32_t width;            // 4
  int32_t height;           // 8
  int32_t paletteMode;      // 12: nonzero = 8-bit palette image, 0 = 24-bit
  HDC hdc;                  // 16: memory DC holding the DIB
  uint8_t* pixels;          // 20: DIB bits, rows bottom-up, 4-byte padded
  uint32_t hostReserved24[3];
  RGBQUAD* colorTable;      // 36: the DIB's 256 entries
  HPALETTE palette;         // 40: logical palette selected in hdc, 0 = none
  HPALETTE oldPalette;      // 44: palette hdc held before the first installation
  int32_t paletteCount;     // 48
  HWND hwnd;                // 52
  uint32_t hostReserved56[3];
  int32_t displayMode;      // 68: 2 = refresh copies nothing
  uint8_t hostReserved72[6];
  uint16_t autoRedraw;      // 78: nonzero = drawing shows at once
  int32_t viewWidth;        // 80
  int32_t viewHeight;       // 84
  uint32_t hostReserved88;
  int32_t viewX;            // 92
  int32_t viewY;            // 96
  uint32_t hostReserved100[2];
  int32_t cursorX;          // 108: drawing position
  int32_t cursorY;          // 112
  uint32_t hostReserved116[3];
};

// A script variable: type kHostVarString or kHostVarInteger.
struct HostVar {
  uint16_t type;            // 0
  uint16_t hostReserved2[2];
  uint16_t dim1;            // 6
  uint16_t dim2;            // 8
  uint16_t hostReserved10[3];
  void* data;               // 16
};

#if !defined(_WIN64)
static_assert(offsetof(HostScreen, width) == 4, "HostScreen layout");
static_assert(offsetof(HostScreen, height) == 8, "HostScreen layout");
static_assert(offsetof(HostScreen, paletteMode) == 12, "HostScreen layout");
static_assert(offsetof(HostScreen, hdc) == 16, "HostScreen layout");
static_assert(offsetof(HostScreen, pixels) == 20, "HostScreen layout");
static_assert(offsetof(HostScreen, colorTable) == 36, "HostScreen layout");
static_assert(offsetof(HostScreen, palette) == 40, "HostScreen layout");
static_assert(offsetof(HostScreen, oldPalette) == 44, "HostScreen layout");
static_assert(offsetof(HostScreen, paletteCount) == 48, "HostScreen layout");
static_assert(offsetof(HostScreen, hwnd) == 52, "HostScreen layout");
static_assert(offsetof(HostScreen, displayMode) == 68, "HostScreen layout");
static_assert(offsetof(HostScreen, autoRedraw) == 78, "HostScreen layout");
static_assert(offsetof(HostScreen, viewWidth) == 80, "HostScreen layout");
static_assert(offsetof(HostScreen, viewHeight) == 84, "HostScreen layout");
static_assert(offsetof(HostScreen, viewX) == 92, "HostScreen layout");
static_assert(offsetof(HostScreen, viewY) == 96, "HostScreen layout");
static_assert(offsetof(HostScreen, cursorX) == 108, "HostScreen layout");
static_assert(offsetof(HostScreen, cursorY) == 112, "HostScreen layout");
static_assert(offsetof(HostVar, type) == 0, "HostVar layout");
static_assert(offsetof(HostVar, dim1) == 6, "HostVar layout");
static_assert(offsetof(HostVar, dim2) == 8, "HostVar layout");
static_assert(offsetof(HostVar, data) == 16, "HostVar layout");
#endif
