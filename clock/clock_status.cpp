/*
 * Turns an export's status into a sentence; the name matters only for -1.
 */
#include "clock/clock_status.h"

#include <cstring>

const char* ClockStatusText(const char* exportName, int32_t status) {
  // A null name skips strcmp and so gets the general wording for -1.
  const bool start = exportName && std::strcmp(exportName, "_StartClock@16") == 0;
  const bool stop = exportName && std::strcmp(exportName, "_StopClock@16") == 0;
  switch (status) {
    case kClockOk: return "done";
    // Three enumerators share this value, and naming each in its own case label would not compile.
    case -1:
      if (start) return "the clock already runs";
      if (stop) return "the timer could not be removed";
      return "refused: the previous setting stays in force";
    case kClockNoFace: return "no face picture set, or the screen is the face picture's own";
    case kClockTooSmall: return "the screen or the face picture is smaller than 240 x 240";
    case kClockPaletteScreen: return "the clock screen is a palette screen";
    case kClockNoTimer: return "the timer could not be created";
    default: return "unknown status";
  }
}
