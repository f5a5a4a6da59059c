/*
 * Tables of inputs and expected results pin down integer mappings for message boxes and the bell.
 * Each test walks its own table and shares no state, and a bad row is named without stopping the
 * rows after it.
 */
#include "window/dialog_services_tables.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
// Bits 0 to 2 choose the icon, bits 4 to 6 the buttons, and a default of 2 or 3 adds 0x100 or
// 0x200. Style 0x43 with default 3 gives 0x020 + 0x003 + 0x200 = 0x223.
TEST(MessageBoxFlags, IconButtonsAndDefaultFromTheStyleCode) {
  const struct {
    int32_t style;
    int32_t defaultButton;
    uint32_t flags;
  } cases[] = {
      {0x00, 1, 0x000},  // OK, no icon
      {0x01, 1, 0x040},  {0x02, 1, 0x030}, {0x03, 1, 0x020}, {0x04, 1, 0x010},
      {0x05, 1, 0x000},  {0x06, 1, 0x000}, {0x07, 1, 0x000},
      {0x10, 1, 0x001},  {0x20, 1, 0x005}, {0x30, 1, 0x004}, {0x40, 1, 0x003},
      {0x50, 1, 0x002},  {0x60, 1, 0x000}, {0x70, 1, 0x000},
      {0x31, 2, 0x144},  // information, Yes and No, No the default
      {0x43, 3, 0x223},  {0x67, 1, 0x000},
      {0x08, 1, 0x000},  // bit 3 is ignored
      {0x0C, 1, 0x010},
      {0x7F | 0x80, 1, 0x000}, {0x191, 1, 0x041}, {-1, 1, 0x000}, {INT_MIN | 0x24, 1, 0x015},
      {0x10, 0, 0x001},  {0x10, 4, 0x001}, {0x10, -2, 0x001}, {0x10, INT_MIN, 0x001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageBoxFlags(c.style, c.defaultButton), c.flags)
        << std::hex << "style 0x" << c.style << std::dec << " default " << c.defaultButton;
  }
}

// Buttons count in the order 1, 6, 7, 2, 3, 5, 4, so 7 is third and gives -3; other values give 0.
TEST(MessageBoxStatus, ScriptButtonNumberNegated) {
  const struct {
    int32_t pressed;
    int32_t status;
  } cases[] = {{1, -1}, {6, -2}, {7, -3}, {2, -4}, {3, -5}, {5, -6},
               {4, -7}, {0, 0},  {8, 0},  {10, 0}, {11, 0}, {-1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(MessageBoxStatus(c.pressed), c.status) << "pressed " << c.pressed;
  }
}

// Duration has a floor of 1 but no ceiling, so 40000 gives frequency 32767 and duration 40000.
TEST(Bell, ClampsToTheSpeakersRange) {
  const struct {
    int32_t value;
    int32_t frequency;
    int32_t duration;
  } cases[] = {{20, 37, 20},          {36, 37, 36},          {37, 37, 37},
               {440, 440, 440},       {32767, 32767, 32767}, {32768, 32767, 32768},
               {40000, 32767, 40000}, {0, 37, 1},            {1, 37, 1},
               {-5, 37, 1},           {INT_MIN, 37, 1},      {INT_MAX, 32767, INT_MAX}};
  for (const auto& c : cases) {
    EXPECT_EQ(ClampBellFrequency(c.value), c.frequency) << "frequency " << c.value;
    EXPECT_EQ(ClampBellDuration(c.value), c.duration) << "duration " << c.value;
  }
}
}  // namespace
