#include "window/window_behaviour_tables.h"

namespace {
// The system's values, spelled out so that this file needs no <windows.h>.
constexpr uint32_t kIdlePriorityClass = 0x40;
constexpr uint32_t kNormalPriorityClass = 0x20;
constexpr uint32_t kHighPriorityClass = 0x80;

constexpr int32_t kThreadLevels[] = {
    0,    // any other code: THREAD_PRIORITY_NORMAL
    -15,  // 1 THREAD_PRIORITY_IDLE
    -2,   // 2 THREAD_PRIORITY_LOWEST
    -1,   // 3 THREAD_PRIORITY_BELOW_NORMAL
    1,    // 4 THREAD_PRIORITY_ABOVE_NORMAL
    2,    // 5 THREAD_PRIORITY_HIGHEST
    15,   // 6 THREAD_PRIORITY_TIME_CRITICAL
};
constexpr int32_t kThreadLevelCount = sizeof kThreadLevels / sizeof kThreadLevels[0];
}  // namespace

const SysCommandBit kSysCommandBits[kSysCommandBitCount] = {
    {0x01, 0xF060},  // SC_CLOSE
    {0x02, 0xF030},  // SC_MAXIMIZE
    {0x04, 0xF020},  // SC_MINIMIZE
    {0x08, 0xF120},  // SC_RESTORE
    {0x10, 0xF000},  // SC_SIZE
    {0x20, 0xF010},  // SC_MOVE
    {0x40, 0},       // the separator
};

uint32_t ProcessPriorityClass(int32_t code) {
  switch (code) {
    case 1:
      return kIdlePriorityClass;
    case 2:
      return kHighPriorityClass;
    default:
      return kNormalPriorityClass;
  }
}

int32_t ThreadPriorityLevel(int32_t code) {
  return code >= 1 && code < kThreadLevelCount ? kThreadLevels[code] : kThreadLevels[0];
}

bool DelSysMenuArgsValid(int32_t flags, int32_t position) {
  return flags >= -1 && flags <= 0xFFFF && position >= 0;
}
