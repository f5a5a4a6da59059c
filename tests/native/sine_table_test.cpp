/*
 * Checks a table of sines for whole degrees, scaled so that 1.0 is 4096, and ScaleTrig, which
 * multiplies a factor by the sine (kind 0) or the cosine (kind 1) of an angle. The fixture builds
 * the shared table once. The tests then compare single entries, the two halves, the rounding and
 * the reduction of angles outside 0 to 359.
 */
#include "core/sine_table.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/core_testing.h"

namespace {
class SineTableTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the suite's first test, so the tests find the table filled.
  static void SetUpTestSuite() { BuildSineTable(); }
};

TEST_F(SineTableTest, TellingEntries) {
  const struct {
    int index;
    int value;
  } cases[] = {{0, 0},      {1, 71},    {30, 2048}, {45, 2896},  {60, 3547},  {89, 4095},
               {90, 4096},  {91, 4095}, {179, 71},  {180, 0},    {181, -71},  {270, -4096},
               {359, -71}};
  for (const auto& c : cases) EXPECT_EQ(sineTable[c.index], c.value) << "entry " << c.index;
}

TEST_F(SineTableTest, SecondHalfNegatesFirst) {
  for (int i = 180; i < 360; ++i) EXPECT_EQ(sineTable[i], -sineTable[i - 180]) << "entry " << i;
}

TEST_F(SineTableTest, ScaleTrigRounding) {
  // Positive results round to nearest; negative ones are the exact value plus
  // a half, truncated toward zero.
  const struct {
    // 84 x sin 45 is 59.4 and gives 59, while -84 x cos 45 is -59.4, plus a half -58.9, and gives
    // -58.
    int kind, angle, factor, expected;
  } cases[] = {
      {0, 0, 84, 0},     {1, 0, -84, -83}, {0, 90, 84, 84},   {0, 270, 84, -83},
      {0, 45, 84, 59},   {1, 45, -84, -58}, {1, 0, 84, 84},   {1, 180, 84, -83},
      {0, 180, 84, 0},   {1, 90, 84, 0},    {0, 0, 0, 0},     {1, 270, 118, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleTrig(c.kind, c.angle, c.factor), c.expected)
        << "kind " << c.kind << " angle " << c.angle << " factor " << c.factor;
  }
}

TEST_F(SineTableTest, AnglesReduceModulo360) {
  const struct {
    int angle, same;
  } cases[] = {{360, 0}, {719, 359}, {-1, 359}, {-360, 0}, {-361, 359}, {375, 15}, {720, 0}};
  for (const auto& c : cases) {
    for (int kind = 0; kind < 2; ++kind) {
      EXPECT_EQ(ScaleTrig(kind, c.angle, 84), ScaleTrig(kind, c.same, 84))
          << "kind " << kind << " angle " << c.angle;
    }
  }
}

TEST_F(SineTableTest, ExtremeAnglesStayInTable) {
  // INT_MIN is -128 mod 360 = 232; INT_MAX is 127 mod 360 (2147483647 = 360 x 5965232 + 127).
  EXPECT_EQ(ScaleTrig(0, INT_MIN, 4096), ScaleTrig(0, 232, 4096));
  // With a factor of 4096 the neighbouring degrees differ by about 43 here, so a remainder that is
  // off by one shows.
  EXPECT_EQ(ScaleTrig(0, INT_MAX, 4096), ScaleTrig(0, 127, 4096));
  EXPECT_EQ(ScaleTrig(1, INT_MIN, 4096), ScaleTrig(1, 232, 4096));
}
}  // namespace
