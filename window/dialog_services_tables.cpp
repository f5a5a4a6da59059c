#include "window/dialog_services_tables.h"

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
  switch (pressed) {
    case 1:  // IDOK
      return -1;
    case 6:  // IDYES
      return -2;
    case 7:  // IDNO
      return -3;
    case 2:  // IDCANCEL
      return -4;
    case 3:  // IDABORT
      return -5;
    case 5:  // IDIGNORE
      return -6;
    case 4:  // IDRETRY
      return -7;
    default:  // 0 when the box could not be shown
      return 0;
  }
}

int32_t ClampBellFrequency(int32_t hertz) {
  if (hertz < kMinFrequency) return kMinFrequency;
  if (hertz > kMaxFrequency) return kMaxFrequency;
  return hertz;
}

int32_t ClampBellDuration(int32_t milliseconds) {
  return milliseconds < kMinDuration ? kMinDuration : milliseconds;
}
