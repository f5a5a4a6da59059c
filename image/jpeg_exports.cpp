// The JPEG exports: host records in, portable loader calls out.
#include <cstddef>
#include <cstdint>

#include "host/exports.h"
#include "host/host_records.h"
#include "host/host_view.h"
#include "image/jpeg_decode.h"

namespace {
// _JpegSize@16 writes elements 0 and 1; a shorter variable is refused with
// the status of a variable that cannot take the result, and nothing is written.
constexpr size_t kJpegSizeElements = 2;

const char kIjgText[] =
    "HORALUX.hpi - support library for the desktop clock script.\n"
    "Copyright (C) the HORALUX developers. All rights reserved.\n"
    "----\n"
    "This software is based in part on the work of the Independent JPEG Group.";
}  // namespace

HORALUX_EXPORT JpegLoad(HostScreen* screen, const char* path, int32_t option, int32_t offset) {
  return GuardExport(kJpegCaughtException, [&] {
    return JpegLoadIntoView(ViewOfScreen(screen), path, option, offset);
  });
}

HORALUX_EXPORT JpegSize(HostVar* variable, const char* path, int32_t offset, int32_t) {
  return GuardExport(kJpegCaughtException, [&] {
    const ScriptVarView var = ViewOfVar(variable);
    if (!IsIntegerVar(var) || IntegerCount(var) < kJpegSizeElements) {
      return static_cast<int32_t>(kJpegWrongTarget);
    }
    // JpegSizeOfFile writes zeros first and the size only once it is known.
    int32_t* size = IntegerElements(var);
    return JpegSizeOfFile(path, offset, &size[0], &size[1]);
  });
}

extern "C" int32_t IJG_Lib() {
  return MessageBoxA(nullptr, kIjgText, "Copyright", MB_OK | MB_ICONINFORMATION);
}
