// _BmpLoad@16 and _BmpInfo@16: the host's records in, the portable loader's
// status out.
#include "core/screen_refresh.h"
#include "host/exports.h"
#include "host/host_view.h"
#include "image/bmp_decode.h"

namespace {
void InstallScreenPalette(void* screen, int32_t count, const uint8_t* rgbTriples) {
  SetScreenPalette(static_cast<HostScreen*>(screen), count, rgbTriples);
}
}  // namespace

// (screen, file name, ignored, palette buffer of 3 x 2^D bytes)
HORALUX_EXPORT BmpLoad(HostScreen* screen, const char* path, int32_t, uint8_t* paletteBuffer) {
  return GuardExport(kBmpNoMemory, [&] {
    return BmpLoadFile(path, ViewOfScreen(screen), paletteBuffer, InstallScreenPalette, screen);
  });
}

// (integer variable of 7 or more elements, file name, ignored, ignored)
HORALUX_EXPORT BmpInfo(HostVar* var, const char* path, int32_t, int32_t) {
  return GuardExport(kBmpInfoCannotOpen, [&] {
    const ScriptVarView facts = ViewOfVar(var);
    if (!IsIntegerVar(facts)) return kBmpInfoNotIntegers;
    if (IntegerCount(facts) < kBmpInfoFacts) return kBmpInfoTooFewElements;
    return BmpReadInfo(path, IntegerElements(facts));
  });
}
