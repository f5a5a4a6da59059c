/*
 * Turns a time into hand angles, and an angle into a tip offset.
 */
#include "clock/hand_geometry.h"

#include "core/sine_table.h"

const HandStyle handStyles[kHandCount] = {
    {84, 6, 0x804000, 0xff8000},   // hour: rgb(0, 64, 128) rim, rgb(0, 128, 255) core
    {108, 5, 0x806000, 0xffc000},  // minute: rgb(0, 96, 128), rgb(0, 192, 255)
    {118, 4, 0x404040, 0x808080},  // second: rgb(64, 64, 64), rgb(128, 128, 128)
};

HandAngles AnglesOfTime(int32_t h, int32_t m, int32_t s) {
  HandAngles a;
  // Not reduced to 12 hours: 13:30 gives 390 + 15 = 405 degrees.
  a.angle[kHourHand] = 30 * h + m / 2;
  a.angle[kMinuteHand] = 6 * m + s / 10;
  a.angle[kSecondHand] = 6 * s;
  return a;
}

HandEnd HandEndOf(int32_t length, int32_t angle) {
  // The negated length puts the tip above the centre at angle 0.
  return {ScaleTrig(0, angle, length), ScaleTrig(1, angle, -length)};
}
