// The clock in a freshly loaded library: no face and no digit strip taken
// yet. A process of its own, so no other test has handed over pictures.
#include <gtest/gtest.h>

#include "clock_pictures.h"
#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"

namespace {
TEST(FreshClock, StartsOnlyWithAFaceAndDrawsWithoutAStrip) {
  FakeClock clock;
  TestScreen face(HiddenScreen(240, 240)), screen(HiddenScreen(240, 240));
  TestScreen badStrip(HiddenScreen(127, 12));
  PaintFace(face);
  screen.Fill(0x56, 0x34, 0x12);

  EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), -2) << "no face picture yet";
  EXPECT_EQ(clock.timersSet, 0);
  ASSERT_EQ(CallHoralux("_SetNumImg@16", badStrip.record()), -1);
  ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
  ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);

  // The first tick after load always draws, even at 00:00:00; with no strip
  // accepted the digits are skipped and the rest of the redraw happens.
  clock.TickAt(0, 0, 0);
  EXPECT_EQ(screen.WindowText(), "12:00:00,a.m. - ");
  // The hands stand straight up through the digits' place at x = 120.
  EXPECT_TRUE(FaceShown(screen, 76, 40, 36, 12)) << "digits stamped without a strip";
  EXPECT_TRUE(FaceShown(screen, 128, 40, 36, 12)) << "digits stamped without a strip";
  EXPECT_EQ(screen.Rgb(120, 80), 0x808080u) << "the hands are drawn";
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
}
}  // namespace
