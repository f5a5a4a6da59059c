#pragma once
// Message box flags and results, beep limits and the statuses of the dialog
// services, kept apart from the USER calls so that they are tested anywhere.
#include <cstdint>

#include "host/host_conventions.h"

enum SetParentWndStatus : int32_t {
  kOwnerSet = kHostOk,
  kOwnerNotVisible = -1,  // the owner stays as it was
  kOwnerCleared = -2,
};
enum FileMaskFreeStatus : int32_t { kFileMaskReleased = kHostOk, kFileMaskNotHeld = -1 };
enum GetOpenFileStatus : int32_t {
  kFileChosen = kHostOk,
  kFileNotChosen = -1,         // cancelled, or the dialog failed
  kFileBufferTooSmall = -260,  // the script learns the smallest size accepted
};
constexpr uint32_t kFileBufferMinBytes = 260;

// MessageBoxA flags for a script's style code (icon in bits 0-2, buttons in
// bits 4-6, the rest ignored) and default button 1 to 3.
uint32_t MessageBoxFlags(int32_t style, int32_t defaultButton);
// The status _ExDialog@16 returns for the button MessageBoxA reports: the
// script's own button number negated, 0 for a failed box or anything else.
int32_t MessageBoxStatus(int32_t pressed);

// The speaker's range: 37 to 32767 Hz, at least 1 ms.
int32_t ClampBellFrequency(int32_t hertz);
int32_t ClampBellDuration(int32_t milliseconds);
