// End points and angles of the clock hands.
#include "clock/hand_geometry.h"

#include <gtest/gtest.h>

#include "core/sine_table.h"

namespace {
class HandGeometry : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, as HandEndOf needs the sine table to be filled.
  static void SetUpTestSuite() { BuildSineTable(); }
};

// Angles run clockwise from twelve and dy grows downwards. The ends are whole numbers and not
// symmetric: length 84 reaches -83 upwards but 84 downwards.
TEST_F(HandGeometry, EndPointsOfTellingAngles) {
  const struct {
    int length, angle, dx, dy;
  } cases[] = {
      {84, 0, 0, -83},    {84, 90, 84, 0},    {84, 180, 0, 84},   {84, 270, -83, 0},
      {84, 45, 59, -58},  {84, 360, 0, -83},  {84, 719, 0, -83}, {84, 375, 22, -80},
      {108, 359, -1, -107}, {118, 354, -11, -116}, {118, 180, 0, 118},
  };
  for (const auto& c : cases) {
    HandEnd end = HandEndOf(c.length, c.angle);
    EXPECT_EQ(end.dx, c.dx) << "length " << c.length << " angle " << c.angle;
    EXPECT_EQ(end.dy, c.dy) << "length " << c.length << " angle " << c.angle;
  }
}

// The hour hand moves 30 degrees an hour plus half a degree a minute, and is not reduced to one
// turn: 23:59 gives 690 + 29 = 719. The minute hand adds a degree for each ten seconds, so 2
// minutes 10 seconds gives 12 + 1 = 13.
TEST_F(HandGeometry, AnglesOfTime) {
  const struct {
    int h, m, s, hour, minute, second;
  } cases[] = {
      {23, 59, 59, 719, 359, 354},
      {12, 30, 0, 375, 180, 0},
      {0, 0, 0, 0, 0, 0},
      {3, 1, 9, 90, 6, 54},
      {3, 2, 10, 91, 13, 60},
  };
  for (const auto& c : cases) {
    HandAngles a = AnglesOfTime(c.h, c.m, c.s);
    EXPECT_EQ(a.angle[kHourHand], c.hour) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(a.angle[kMinuteHand], c.minute) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(a.angle[kSecondHand], c.second) << c.h << ":" << c.m << ":" << c.s;
  }
  // The hour hand's 719 and 375 are drawn at 359 and 15 degrees.
  EXPECT_EQ(HandEndOf(84, 719).dx, HandEndOf(84, 359).dx);
  EXPECT_EQ(HandEndOf(84, 375).dy, HandEndOf(84, 15).dy);
}

// The index is the drawing order, so swapping two hands fails here even if their values are right.
TEST_F(HandGeometry, StylesInDrawingOrder) {
  const struct {
    int length, width;
    uint32_t outer, inner;
  } expected[kHandCount] = {
      {84, 6, 0x804000, 0xff8000}, {108, 5, 0x806000, 0xffc000}, {118, 4, 0x404040, 0x808080}};
  for (int i = 0; i < kHandCount; ++i) {
    EXPECT_EQ(handStyles[i].length, expected[i].length) << i;
    EXPECT_EQ(handStyles[i].outerWidth, expected[i].width) << i;
    EXPECT_EQ(handStyles[i].outerColor, expected[i].outer) << i;
    EXPECT_EQ(handStyles[i].innerColor, expected[i].inner) << i;
  }
}
}  // namespace
