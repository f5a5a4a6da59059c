#include "window/dialog_services_tables.h"

#include "host/host_conventions.h"

namespace {
// The system's values, spelled out so that this file needs no <windows.h>.
constexpr uint32_t kIconFlags[8] = {
    0,     // none
    0x40,  // MB_ICONINFORMATION
    0x30,  // MB_ICONEXCLAMATION
    0x20,  // MB_ICONQUESTION
    0x10,  // MB_ICONSTOP
    0,    0, 0,
};
constexpr uint32_t kButtonFlags[8] = {
    0,  // MB_OK
    1,  // MB_OKCANCEL
    5,  // MB_RETRYCANCEL
    4,  // MB_YESNO
    3,  // MB_YESNOCANCEL
    2,  // MB_ABORTRETRYIGNORE
    0,  0,
};
constexpr uint32_t kDefaultButton2 = 0x100;
constexpr uint32_t kDefaultButton3 = 0x200;

constexpr int32_t kMinFrequency = 37;
constexpr int32_t kMaxFrequency = 0x7FFF;
constexpr int32_t kMinDuration = 1;
}  // namespace

uint32_t MessageBoxFlags(int32_t style, int32_t defaultButton) {
  const uint32_t bits = static_cast<uint32_t>(style);
  uint32_t flags = kIconFlags[bits & 7u] | kButtonFlags[(bits >> 4) & 7u];
  if (defaultButton == 2) flags |= kDefaultButton2;
  if (defaultButton == 3) flags |= kDefaultButton3;
  return flags;
}

int32_t MessageBoxStatus(int32_t pressed) {
  // The script numbers the buttons 1 OK, 2 Yes, 3 No, 4 Cancel, 5 Abort,
  // 6 Ignore, 7 Retry; 0 when the box could not be shown.
  int32_t button = 0;
  switch (pressed) {
    case 1: button = 1; break;  // IDOK
    case 6: button = 2; break;  // IDYES
    case 7: button = 3; break;  // IDNO
    case 2: button = 4; break;  // IDCANCEL
    case 3: button = 5; break;  // IDABORT
    case 5: button = 6; break;  // IDIGNORE
    case 4: button = 7; break;  // IDRETRY
    default: break;
  }
  return DeliverNegated(button);
}

int32_t ClampBellFrequency(int32_t hertz) {
  if (hertz < kMinFrequency) return kMinFrequency;
  if (hertz > kMaxFrequency) return kMaxFrequency;
  return hertz;
}

int32_t ClampBellDuration(int32_t milliseconds) {
  return milliseconds < kMinDuration ? kMinDuration : milliseconds;
}
