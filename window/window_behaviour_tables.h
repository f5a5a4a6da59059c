#pragma once
// The codes and bits the window-behaviour exports understand, kept apart from
// the USER and KERNEL calls so that they build and are tested anywhere.
#include <cstdint>

#include "host/host_conventions.h"

enum UnActivateStatus : int32_t { kUnActivateDone = kHostOk, kUnActivateNotForeground = -1 };
enum DelSysMenuStatus : int32_t { kDelSysMenuDone = kHostOk, kDelSysMenuRefused = -1 };

// Priority class for a script's process code: idle, high or normal. No code
// reaches the real-time class, which would starve the rest of the system.
uint32_t ProcessPriorityClass(int32_t code);
// Priority level of the calling thread for a script's thread code.
int32_t ThreadPriorityLevel(int32_t code);

// A system command a flag bit of _DelSysMenu@16 removes; command 0 is the
// separator.
struct SysCommandBit {
  int32_t bit;
  uint32_t command;
};
constexpr int kSysCommandBitCount = 7;
// In the order of removal; walked by _DelSysMenu@16 in window_behaviour_exports.cpp.
extern const SysCommandBit kSysCommandBits[kSysCommandBitCount];

constexpr int32_t kDelSysMenuByPosition = 0x100;
constexpr int32_t kDelSysMenuEverything = -1;  // every bit set, then empties the menu

// Flags below -1 or above 0xFFFF and a negative position (even unused) are
// refused before the menu is touched.
bool DelSysMenuArgsValid(int32_t flags, int32_t position);
