// The Pi exports: thin glue between the host's records and the portable
// header reader and decoder.
#include <windows.h>

#include <cstddef>

#include "core/screen_refresh.h"
#include "host/exports.h"
#include "host/host_view.h"
#include "image/pi_decode.h"
#include "image/pi_header.h"

namespace {
// _PiInfo@16 writes width and height.
constexpr size_t kPiInfoElements = 2;

const char kAboutText[] =
    "HORALUX Pi loader  Copyright (C) 2026 the HORALUX developers <horalux@example.org>\n"
    "\tAll rights reserved.\n"
    "\n"
    "The Pi image format is the work of its author; with thanks for it.";

void InstallOnScreen(HostScreen* screen, const uint8_t* rgb) {
  // The picture's entries go into the colour table first (blue, green, red;
  // the fourth byte is not written here). SetScreenPalette then writes the
  // same entries again with the fourth byte cleared, so its write is the one
  // the screen keeps.
  for (int i = 0; i < 256; ++i) {
    screen->colorTable[i].rgbBlue = rgb[3 * i + 2];
    screen->colorTable[i].rgbGreen = rgb[3 * i + 1];
    screen->colorTable[i].rgbRed = rgb[3 * i];
  }
  SetScreenPalette(screen, 256, rgb);
}
}  // namespace

HORALUX_EXPORT PiInfo(HostVar* var, const char* fileName, int32_t, int32_t) {
  return GuardExport(kPiHeaderNoMemory, [&] {
    const ScriptVarView size = ViewOfVar(var);
    if (!IsIntegerVar(size)) return kHostWrongVarType;
    if (IntegerCount(size) < kPiInfoElements) return kHostBadArgument;
    return PiReadHeader(fileName, IntegerElements(size));
  });
}

HORALUX_EXPORT PiDllAbout(int32_t, int32_t, int32_t, int32_t) {
  return GuardExport(0, [] {
    MessageBoxA(nullptr, kAboutText, "Copyright", MB_OK | MB_ICONINFORMATION);
    return int32_t{0};
  });
}

HORALUX_EXPORT PiLoad(HostScreen* screen, const char* fileName, int32_t flags, uint8_t* paletteBuffer) {
  return GuardExport(kPiLoadNoMemory, [&] {
    const PiLoadResult loaded = PiLoadView(fileName, ViewOfScreen(screen), flags, paletteBuffer);
    if (loaded.palette) InstallOnScreen(screen, loaded.palette);
    if (loaded.refresh) RefreshScreen(screen);
    return loaded.status;
  });
}
