/*
 * Checks two mappings from small codes to Windows priority values, where unknown codes mean
 * normal, and a range check on flags and a position.
 */
#include "window/window_behaviour_tables.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
TEST(ProcessPriorityClass, IdleHighOrNormalNeverRealTime) {
  const struct {
    int32_t code;
    // 0x40 is idle, 0x80 high and 0x20 normal. The code 0x100 is itself the value of the real-time
    // class and must not pass through.
    uint32_t priorityClass;
  } cases[] = {{1, 0x40}, {2, 0x80}, {0, 0x20}, {3, 0x20}, {4, 0x20}, {-1, 0x20}, {INT_MIN, 0x20},
               {INT_MAX, 0x20}, {0x100, 0x20}};
  for (const auto& c : cases) {
    EXPECT_EQ(ProcessPriorityClass(c.code), c.priorityClass) << "code " << c.code;
  }
}

TEST(ThreadPriorityLevel, SixLevelsAndNormalForTheRest) {
  const struct {
    int32_t code;
    // These are Windows' own levels, from -15 (idle) to 15 (time critical); a level given as a
    // code, such as -15, yields 0.
    int32_t level;
  } cases[] = {{1, -15}, {2, -2},  {3, -1},       {4, 1},        {5, 2},  {6, 15},
               {0, 0},   {7, 0},   {-1, 0},       {INT_MIN, 0},  {INT_MAX, 0}, {-15, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ThreadPriorityLevel(c.code), c.level) << "code " << c.code;
  }
}

TEST(DelSysMenuArgsValid, RefusesOutOfRangeFlagsAndNegativePositions) {
  const struct {
    int32_t flags;
    int32_t position;
    // Flags pass from -1 to 0xFFFF and positions from 0 up; both must pass.
    bool valid;
  } cases[] = {
      {0, 0, true},           {-1, 0, true},       {0xFFFF, 0, true},  {0x100, INT_MAX, true},
      {0x01, 5, true},        {-2, 0, false},      {0x10000, 0, false}, {INT_MIN, 0, false},
      {INT_MAX, 0, false},    {0x01, -1, false},   {0x01, INT_MIN, false}, {-1, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DelSysMenuArgsValid(c.flags, c.position), c.valid)
        << "flags " << c.flags << " position " << c.position;
  }
}
}  // namespace
