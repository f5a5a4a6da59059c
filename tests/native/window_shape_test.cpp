/*
 * Checks the arithmetic behind shaped windows without opening a window: choosing a window measure,
 * placing the box of an ellipse and taking a polygon from a script variable. Measures and ellipses
 * depend on a struct that the test fills in. Polygons use module state: SetCaptionOffset stores an
 * offset that a later TakePolygon applies when its own offset is negative, and TakePolygon leaves
 * the array and its count in polygonPoints and polygonCount. Measures and boxes saturate at the
 * 32-bit limits, whereas polygon shifts wrap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "window/window_shape_ellipse.h"
#include "window/window_shape_measures.h"
#include "window/window_shape_polygon.h"

namespace {
// Each ctest case runs in its own process, so the module variables start at
// zero here as they do at load.

// An integer variable over a test's own array: dim1 elements (all by default).
ScriptVarView Ints(std::vector<int32_t>& values, int dim1 = -1, uint16_t type = kHostVarInteger) {
  ScriptVarView var;
  var.type = type;
  // dim1 may differ from the real size, so that a test can claim storage that is not there.
  var.dim1 = static_cast<uint16_t>(dim1 < 0 ? values.size() : static_cast<size_t>(dim1));
  // The view points into the caller's vector, which must outlive it and must not be resized
  // meanwhile.
  var.data = values.empty() ? nullptr : values.data();
  return var;
}

// Each field set here has a number of its own, so a measure taken from the wrong field shows.
WindowFacts Facts(uint32_t showCmd) {
  WindowFacts f{};
  f.frame = 4;
  f.border = 1;
  f.caption = 19;
  f.clientWidth = 240;
  f.clientHeight = 180;
  f.showCmd = showCmd;
  f.minX = -32000;
  f.minY = -31990;
  f.maxX = -4;
  f.maxY = -6;
  f.normalLeft = 40;
  f.normalTop = 50;
  f.screenWidth = 1024;
  f.screenHeight = 768;
  return f;
}

TEST(SelectWindowMeasure, EveryKindOfANormalWindow) {
  const WindowFacts f = Facts(1);
  // The index is the kind. Some entries are sums: 5 is frame 4 + border 1, 43 is left 40 + 3, and
  // 72 is top 50 + caption 19 + 3.
  const int32_t expected[] = {240, 180, 19, 4, 1, 5, 22, 25, 40, 50, 43, 72, 1024, 768};
  for (int32_t kind = 0; kind < 14; ++kind) {
    EXPECT_EQ(SelectWindowMeasure(kind, f), expected[kind]) << "kind " << kind;
  }
  // Kinds outside 0 to 13 fall back to kind 0, the client width.
  for (int32_t kind : {-1, 14, 100, INT32_MIN}) {
    EXPECT_EQ(SelectWindowMeasure(kind, f), 240) << "kind " << kind;
  }
}

TEST(SelectWindowMeasure, ShowStateChoosesThePosition) {
  const struct {
    // 2 is SW_SHOWMINIMIZED and 3 is SW_SHOWMAXIMIZED; the other values tried take the normal
    // position.
    uint32_t showCmd;
    int32_t left, top;
  } cases[] = {{2, -32000, -31990}, {3, -4, -6}, {1, 40, 50}, {0, 40, 50},
               {6, 40, 50},  // SW_MINIMIZE is not the minimized show state
               {9, 40, 50}};
  for (const auto& c : cases) {
    const WindowFacts f = Facts(c.showCmd);
    EXPECT_EQ(SelectWindowMeasure(kMeasureWindowLeft, f), c.left) << "show " << c.showCmd;
    EXPECT_EQ(SelectWindowMeasure(kMeasureWindowTop, f), c.top) << "show " << c.showCmd;
    EXPECT_EQ(SelectWindowMeasure(kMeasureClientLeft, f), c.left + 3) << "show " << c.showCmd;
    EXPECT_EQ(SelectWindowMeasure(kMeasureClientTop, f), c.top + 19 + 3) << "show " << c.showCmd;
  }
}

TEST(SelectWindowMeasure, SumsSaturateInsteadOfOverflowing) {
  WindowFacts f = Facts(1);
  f.normalLeft = INT32_MAX;
  // The client top would be (INT32_MAX - 5) + INT32_MAX + 3, far beyond 32 bits, and must stop at
  // INT32_MAX.
  f.normalTop = INT32_MAX - 5;
  f.caption = INT32_MAX;
  f.frame = INT32_MAX;
  f.border = 1;
  EXPECT_EQ(SelectWindowMeasure(kMeasureClientLeft, f), INT32_MAX);
  EXPECT_EQ(SelectWindowMeasure(kMeasureClientTop, f), INT32_MAX);
  EXPECT_EQ(SelectWindowMeasure(kMeasureFrameAndBorder, f), INT32_MAX);
  EXPECT_EQ(SelectWindowMeasure(kMeasureCaptionAllowances, f), INT32_MAX);
}

TEST(SysMet, KindFallbackAndNegativeMeasuresAsZero) {
  const struct {
    int32_t in, kind;
  } kinds[] = {{-1, 0}, {0, 0}, {13, 13}, {14, 0}, {INT32_MIN, 0}, {8, 8}};
  for (const auto& k : kinds) EXPECT_EQ(SysMetKind(k.in), k.kind) << "kind " << k.in;
  const struct {
    // A positive measure is negated and a negative one becomes 0, so INT32_MIN, whose negation
    // does not fit in 32 bits, gives 0.
    int32_t measure, result;
  } results[] = {{240, -240}, {0, 0}, {-4, 0}, {INT32_MIN, 0}, {INT32_MAX, -INT32_MAX}};
  for (const auto& r : results) EXPECT_EQ(SysMetResult(r.measure), r.result) << r.measure;
}

TEST(DecodeEllipseFlags, AnyBitSetsItsNibbleAndHighBitsAreIgnored) {
  const struct {
    int32_t flags;
    // Each flag has one hexadecimal digit of the low 16 bits, starting with the lowest: 0x0008
    // sets framed just as 0x0001 does. INT32_MIN has only bit 31 and sets none.
    bool framed, square, clientSize, atPosition;
  } cases[] = {{0x0000, false, false, false, false}, {0x0001, true, false, false, false},
               {0x0008, true, false, false, false},  {0x0010, false, true, false, false},
               {0x0080, false, true, false, false},  {0x0100, false, false, true, false},
               {0x0800, false, false, true, false},  {0x1000, false, false, false, true},
               {0x8000, false, false, false, true},  {0x0011, true, true, false, false},
               {0xFFFF, true, true, true, true},     {0x7FFF0000, false, false, false, false},
               {-1, true, true, true, true},         {INT32_MIN, false, false, false, false}};
  for (const auto& c : cases) {
    const EllipseFlags f = DecodeEllipseFlags(c.flags);
    EXPECT_EQ(f.framed, c.framed) << std::hex << c.flags;
    EXPECT_EQ(f.square, c.square) << std::hex << c.flags;
    EXPECT_EQ(f.clientSize, c.clientSize) << std::hex << c.flags;
    EXPECT_EQ(f.atPosition, c.atPosition) << std::hex << c.flags;
  }
}

TEST(EllipseBox, SizeSquareAndOffsetInOrder) {
  // Image 320 x 200, client 240 x 180, caption 19, drawing position (10, 20).
  const struct {
    // Traced for 0x0011 with 200 x 100: the square takes the smaller side, 100, and the frame
    // allowance then moves it 3 right and 19 + 3 = 22 down, which gives {3, 22, 103, 122}.
    int32_t flags, width, height;
    RegionBox box;
  } cases[] = {
      {0x0000, 0, 0, {0, 0, 320, 200}},          // image size, no move
      {0x0011, 200, 100, {3, 22, 103, 122}},     // framed square from explicit sizes
      {0x1000, 0, 0, {10, 20, 330, 220}},        // moved by the drawing position
      {0x0001, 0, 0, {3, 22, 243, 202}},         // client size, frame allowance
      {0x0100, 0, 0, {0, 0, 240, 180}},          // client size, not moved
      {0x0100, 50, 0, {0, 0, 50, 180}},          // explicit width only
      {0x0000, -5, -1, {0, 0, 320, 200}},        // non-positive sizes keep the default
      {0x0010, 0, 0, {0, 0, 200, 200}},          // square of the image size
      {0x0110, 0, 0, {0, 0, 180, 180}},          // square of the client size
      {0x1001, 30, 40, {13, 42, 43, 82}},        // both moves add up
      {0x10000, 0, 0, {0, 0, 320, 200}},         // bit 16 means nothing
  };
  for (const auto& c : cases) {
    EllipseRequest r{};
    r.width = c.width;
    r.height = c.height;
    r.flags = DecodeEllipseFlags(c.flags);
    r.caption = 19;
    r.clientWidth = 240;
    r.clientHeight = 180;
    r.imageWidth = 320;
    r.imageHeight = 200;
    r.cursorX = 10;
    r.cursorY = 20;
    const RegionBox b = EllipseBox(r);
    EXPECT_EQ(b.left, c.box.left) << std::hex << c.flags;
    EXPECT_EQ(b.top, c.box.top) << std::hex << c.flags;
    EXPECT_EQ(b.right, c.box.right) << std::hex << c.flags;
    EXPECT_EQ(b.bottom, c.box.bottom) << std::hex << c.flags;
  }
}

TEST(EllipseBox, HugePositionsSaturate) {
  EllipseRequest r{};
  r.flags = DecodeEllipseFlags(0x1001);
  r.caption = 19;
  r.width = INT32_MAX;
  r.height = 10;
  r.cursorX = INT32_MAX;
  r.cursorY = INT32_MIN;
  const RegionBox b = EllipseBox(r);
  EXPECT_EQ(b.left, INT32_MAX);
  EXPECT_EQ(b.right, INT32_MAX);
  // The low end has room, so nothing is clamped there: the top moves down by 19 + 3 = 22, and the
  // height of 10 puts the bottom at + 32.
  EXPECT_EQ(b.top, INT32_MIN + 22);
  EXPECT_EQ(b.bottom, INT32_MIN + 32);
}

TEST(EllipseResult, MinusCaptionAndFrameAllowance) {
  EXPECT_EQ(EllipseResult(19), -22);
  EXPECT_EQ(EllipseResult(0), -3);
  // INT32_MIN + 3 fits and can be negated, which gives INT32_MAX - 2.
  EXPECT_EQ(EllipseResult(INT32_MIN), INT32_MAX - 2);
  EXPECT_EQ(EllipseResult(INT32_MAX), -INT32_MAX) << "the sum saturates before the negation";
}

TEST(TakePolygon, NegativeOffsetBeforeAnyCaptionOffsetLeavesPointsAlone) {
  std::vector<int32_t> pts = {0, 0, 10, 0, 5, 9};
  // -1 asks for the stored caption offset, which is still 0 in a fresh process, and 0 means no
  // shift. An earlier SetCaptionOffset in the same process could change the result.
  EXPECT_EQ(TakePolygon(Ints(pts), 3, -1), kShapeOk);
  EXPECT_EQ(pts, (std::vector<int32_t>{0, 0, 10, 0, 5, 9}));
  // The array is borrowed, not copied, so it must live for as long as the polygon is used.
  EXPECT_EQ(polygonPoints, pts.data());
  EXPECT_EQ(polygonCount, 3);
}

TEST(CaptionOffset, ExplicitOnlyWhenUsedAndNotNegative) {
  // Seen in the shift a negative polygon offset stands for: d + 3 down, and
  // no shift at all for d = 0.
  const struct {
    // Any use other than 0 counts, -3 included; an offset of -1 falls back to the caption, 19.
    int32_t offset, use, result;
  } cases[] = {{5, 1, 5}, {0, 1, 0}, {5, 0, 19}, {-1, 1, 19}, {-1, 0, 19}, {7, -3, 7}};
  for (const auto& c : cases) {
    // Leaves 1234 behind, so a second call that stored nothing would show as 1237.
    SetCaptionOffset(1234, -1, 0);
    SetCaptionOffset(19, c.offset, c.use);
    std::vector<int32_t> pts = {0, 0, 10, 0, 5, 9};
    ASSERT_EQ(TakePolygon(Ints(pts), 3, -1), kShapeOk);
    EXPECT_EQ(pts[1], c.result == 0 ? 0 : c.result + 3) << "offset " << c.offset << " use " << c.use;
  }
}

TEST(TakePolygon, ShiftsInPlaceByThreeAndOffsetPlusThree) {
  const struct {
    int32_t offset, caption;
    std::vector<int32_t> after;
  } cases[] = {
      {5, 0, {3, 8, 13, 8, 8, 17}},    // explicit offset
      {0, 19, {0, 0, 10, 0, 5, 9}},    // 0: no shift at all, not even in x
      {-1, 19, {3, 22, 13, 22, 8, 31}},  // caption offset
      {-7, 0, {0, 0, 10, 0, 5, 9}},    // caption offset 0
  };
  for (const auto& c : cases) {
    // Offset -1 with use 0 makes the caption itself the stored offset.
    SetCaptionOffset(c.caption, -1, 0);
    std::vector<int32_t> pts = {0, 0, 10, 0, 5, 9};
    EXPECT_EQ(TakePolygon(Ints(pts), 3, c.offset), kShapeOk) << "offset " << c.offset;
    EXPECT_EQ(pts, c.after) << "offset " << c.offset;
  }
}

TEST(TakePolygon, TakingTheSameArrayAgainShiftsAgain) {
  std::vector<int32_t> pts = {0, 0, 1, 1, 2, 2, 3, 3};
  ASSERT_EQ(TakePolygon(Ints(pts), 4, 1), kShapeOk);
  ASSERT_EQ(TakePolygon(Ints(pts), 4, 1), kShapeOk);
  // Each call adds 3 to x and 1 + 3 = 4 to y, so after two calls the first point is (6, 8).
  EXPECT_EQ(pts, (std::vector<int32_t>{6, 8, 7, 9, 8, 10, 9, 11}));
}

TEST(TakePolygon, ShiftWrapsLike32BitIntegers) {
  std::vector<int32_t> pts = {INT32_MAX, INT32_MAX - 1, 0, 0, 0, 0};
  ASSERT_EQ(TakePolygon(Ints(pts), 3, INT32_MAX), kShapeOk);
  // INT32_MAX + 3 wraps to INT32_MIN + 2.
  EXPECT_EQ(pts[0], INT32_MIN + 2);
  EXPECT_EQ(pts[1], 0);  // (MAX - 1) + (MAX + 3) wraps to 0
  EXPECT_EQ(pts[3], INT32_MIN + 2);
}

TEST(TakePolygon, RefusalsKeepTheEarlierPolygonAndTouchNothing) {
  std::vector<int32_t> earlier = {0, 0, 4, 0, 4, 4, 0, 4};
  ASSERT_EQ(TakePolygon(Ints(earlier), 4, 0), kShapeOk);
  const struct {
    uint16_t type, dim1;
    // A polygon needs at least three points and two integers for each, so 3 points need a dim1 of
    // 6. Doubled in 32 bits, INT32_MAX would become -2 and slip below dim1.
    int32_t count, status;
  } cases[] = {
      {2, 100, 3, kShapeNotIntegers},  // a string variable
      {0, 100, 3, kShapeNotIntegers},
      {4, 100, 2, kShapeBadPolygon},   // too few points
      {4, 100, -5, kShapeBadPolygon},
      {4, 2, 3, kShapeBadPolygon},     // more points than dim1
      {4, 3, 3, kShapeBadPolygon},     // count = dim1, but 6 integers needed
      {4, 5, 3, kShapeBadPolygon},     // one integer short
      {4, 9, 5, kShapeBadPolygon},
      {4, 65535, INT32_MAX, kShapeBadPolygon},  // 2 x count must not overflow
  };
  for (const auto& c : cases) {
    // The storage is as long as dim1 claims, and the 7s reveal any shift made before the refusal.
    std::vector<int32_t> other(c.dim1, 7);
    EXPECT_EQ(TakePolygon(Ints(other, c.dim1, c.type), c.count, 5), c.status)
        << "type " << c.type << " dim1 " << c.dim1 << " count " << c.count;
    EXPECT_EQ(polygonPoints, earlier.data());
    EXPECT_EQ(polygonCount, 4);
    EXPECT_EQ(other, std::vector<int32_t>(c.dim1, 7));
  }
  std::vector<int32_t> none;
  // A dim1 of 6 would do for three points, but the data pointer is null, so the call must refuse
  // before it shifts anything.
  ScriptVarView noStorage = Ints(none, 6);
  EXPECT_EQ(TakePolygon(noStorage, 3, 5), kShapeBadPolygon);
  EXPECT_EQ(polygonPoints, earlier.data());
}

TEST(TakePolygon, ExactlyTwoIntegersPerPointFitAndNothingBeyondIsTouched) {
  // An array of exactly 2 x count integers (ASan reports any step past it);
  // a larger one keeps its tail.
  std::vector<int32_t> exact = {0, 0, 8, 0, 8, 8};
  ASSERT_EQ(TakePolygon(Ints(exact), 3, 1), kShapeOk);
  EXPECT_EQ(exact, (std::vector<int32_t>{3, 4, 11, 4, 11, 12}));
  std::vector<int32_t> longer = {0, 0, 8, 0, 8, 8, 77, 88, 99};
  ASSERT_EQ(TakePolygon(Ints(longer), 3, 1), kShapeOk);
  EXPECT_EQ(longer, (std::vector<int32_t>{3, 4, 11, 4, 11, 12, 77, 88, 99}));
  EXPECT_EQ(polygonCount, 3);
}
}  // namespace
