#pragma once
// Statuses of the clock exports. The values are what the script sees.
#include <cstdint>

#include "host/host_conventions.h"

enum ClockStatus : int32_t {
  kClockOk = kHostOk,
  kClockRefused = -1,          // strip, face or sound path not taken; previous one kept
  kClockAlreadyRunning = -1,   // _StartClock@16 while the timer runs
  kClockTimerNotRemoved = -1,  // _StopClock@16: KillTimer failed, still running
  kClockNoFace = -2,           // no face picture, or the screen is the face's own
  kClockTooSmall = -3,         // screen or face below 240 x 240 (or no screen at all)
  kClockPaletteScreen = -4,    // the clock screen is a palette screen: digits need 3 bytes a pixel
  kClockNoTimer = -16,         // SetTimer failed
};

// A sentence for people (the clock app, test messages); each export gives
// its own meaning to -1, so the export's name is asked for.
const char* ClockStatusText(const char* exportName, int32_t status);
