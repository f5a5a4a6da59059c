// _BmpLoad@16 and _BmpInfo@16: the host's records in, the portable loader's
// status out.
#include <cstring>

#include "core/screen_refresh.h"
#include "host/exports.h"
#include "host/host_view.h"
#include "image/bmp_decode.h"

namespace {
// The colours a load returns go to the caller's buffer (when it gave one)
// and from there into the screen's colour table and a new palette. Nothing
// is installed for a refused file or a full-colour screen.
void InstallPalette(HostScreen* screen, const BmpResult& result, uint8_t* paletteBuffer) {
  if (result.paletteCount == 0) return;
  const uint8_t* rgb = result.palette;
  if (paletteBuffer) {
    std::memcpy(paletteBuffer, rgb, 3 * static_cast<size_t>(result.paletteCount));
    rgb = paletteBuffer;
  }
  SetScreenPalette(screen, result.paletteCount, rgb);
}
}  // namespace

// (screen, file name, ignored, palette buffer of 3 x 2^D bytes)
HORALUX_EXPORT BmpLoad(HostScreen* screen, const char* path, int32_t, uint8_t* paletteBuffer) {
  return GuardExport(kBmpNoMemory, [&] {
    const BmpResult result = BmpLoadFile(path, ViewOfScreen(screen));
    InstallPalette(screen, result, paletteBuffer);
    return result.status;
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
