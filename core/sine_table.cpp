#include "core/sine_table.h"

#include <cmath>

#include "core/core_testing.h"

int16_t sineTable[360];

void BuildSineTable() {
  const double degreeToRadian = 0.017453292519943295;
  for (int i = 0; i < 180; ++i) {
    // All these sines are >= 0, so adding 0.5 and truncating rounds halves up.
    sineTable[i] = static_cast<int16_t>(4096.0 * std::sin(i * degreeToRadian) + 0.5);
  }
  for (int i = 180; i < 360; ++i) {
    sineTable[i] = static_cast<int16_t>(-sineTable[i - 180]);
  }
}

// Reduces any angle into 0..359. The negative case uses unsigned arithmetic
// on purpose: it is exact modulo 2^32 even for INT32_MIN.
static uint32_t ReduceAngle(int32_t angle) {
  uint32_t a = static_cast<uint32_t>(angle);
  if (angle < 0) {
    a += 360u * ((359u - a) / 360u);
  } else if (a >= 360u) {
    a %= 360u;
  }
  return a;
}

int32_t ScaleTrig(int32_t kind, int32_t angle, int32_t factor) {
  uint32_t a = ReduceAngle(angle);
  if (kind == 1) a = (a + 90u) % 360u;
  // Widened so an oversized factor cannot overflow; for every factor that fits
  // the 32-bit product the result is the same.
  int64_t scaled = static_cast<int64_t>(factor) * sineTable[a] + 2048;
  return static_cast<int32_t>(scaled / 4096);
}
