#pragma once
// Every four-argument export is stdcall and decorated _Name@16; the .def
// fragments map the decorated names onto these functions.
#include <windows.h>

#include <cstdint>

#define HORALUX_EXPORT extern "C" int32_t WINAPI

// An export's body runs inside this guard so that no exception crosses into
// the host; failure then reads as the given status.
template <typename Body>
int32_t GuardExport(int32_t statusOnException, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return statusOnException;
  }
}
