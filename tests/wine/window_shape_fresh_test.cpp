// The polygon state as the library starts: no polygon, caption offset 0.
// A program of its own, so that no earlier call has set either.
#include <gtest/gtest.h>

#include "testhost/test_host.h"

namespace {
TEST(FreshLibrary, NoPolygonYetAndNoCaptionOffsetYet) {
  TestScreen screen;
  // Wine would make a region from no points; the library refuses first.
  EXPECT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 0), 3);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(screen.hwnd(), region), ERROR);
  DeleteObject(region);

  TestVar var = TestVar::Integers(6);
  const int32_t points[] = {0, 0, 30, 0, 0, 30};
  for (int i = 0; i < 6; ++i) var.Int(i) = points[i];
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, -1), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(var.Int(i), points[i]) << "integer " << i;
}
}  // namespace
