#pragma once
// The analog hands: lengths, angles, pens and colours, and where a hand
// ends. Integer arithmetic on the sine table only.
#include <cstdint>

constexpr int32_t kFaceCentreX = 120;
constexpr int32_t kFaceCentreY = 120;

struct HandStyle {
  int32_t length;
  int32_t outerWidth;      // the inner pen is two pixels narrower
  uint32_t outerColor;     // COLORREF: 0x00bbggrr
  uint32_t innerColor;
};

enum HandIndex { kHourHand = 0, kMinuteHand = 1, kSecondHand = 2, kHandCount = 3 };

// Drawn in this order, so the second hand lies on top. Read by the tick in
// clock_engine.cpp.
extern const HandStyle handStyles[kHandCount];

struct HandAngles {
  int32_t angle[kHandCount];  // degrees clockwise from 12 o'clock; the hour runs up to 719
};

HandAngles AnglesOfTime(int32_t h, int32_t m, int32_t s);

struct HandEnd {
  int32_t dx;
  int32_t dy;  // screen y grows downwards
};

// Offset of a hand's tip from the centre. With ScaleTrig's rounding a hand
// reaching left or up ends one pixel nearer the centre.
HandEnd HandEndOf(int32_t length, int32_t angle);
