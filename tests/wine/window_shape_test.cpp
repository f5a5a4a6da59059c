// Window measures against what the system reports, and elliptic and polygon
// window regions read back from real windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
int Caption() { return GetSystemMetrics(SM_CYCAPTION); }

// The library hands measures back negated: a client width of 180 arrives as -180. The tests
// therefore compare with the negative of the expected number.
int32_t SysMet(TestScreen& screen, int32_t kind) {
  return CallHoralux("_GetSysMet@16", screen.record(), kind);
}

// The window's region (null when it has none); the caller deletes it.
HRGN RegionOf(HWND hwnd) {
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // result is a copy: deleting it leaves the window's own shape alone.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(hwnd, region) == ERROR) {
    DeleteObject(region);
    return nullptr;
  }
  return region;
}

// Read-back regions are re-banded, so EqualRgn fails: same area means an
// empty XOR.
::testing::AssertionResult HasRegion(HWND hwnd, HRGN expected) {
  // This function takes over expected: it is deleted on every path, the early failure included.
  // Callers can pass a region made inside the call, and must not use or delete it afterwards.
  HRGN actual = RegionOf(hwnd);
  if (!actual) {
    DeleteObject(expected);
    return ::testing::AssertionFailure() << "the window has no region";
  }
  HRGN diff = CreateRectRgn(0, 0, 0, 0);
  // The return value is what decides: NULLREGION means no pixel belongs to just one of the two
  // regions. diff only has to exist as a destination for the call.
  const int kind = CombineRgn(diff, actual, expected, RGN_XOR);
  RECT box{}, want{};
  // The boxes serve the failure message and must be read before the regions are deleted.
  GetRgnBox(actual, &box);
  GetRgnBox(expected, &want);
  DeleteObject(diff);
  DeleteObject(actual);
  DeleteObject(expected);
  if (kind == NULLREGION) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "region box " << box.left << "," << box.top << "-" << box.right << "," << box.bottom
         << ", expected " << want.left << "," << want.top << "-" << want.right << ","
         << want.bottom;
}

HRGN Polygon(const std::vector<POINT>& points, int mode) {
  return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), mode);
}

// Lays the points out as x, y pairs: point i takes integers 2 * i and 2 * i + 1, so three points
// fill integers 0 to 5. A dim1 of 0 means exactly two integers a point; another value must be at
// least that large, since the loop writes every pair whatever dim1 says.
TestVar Points(const std::vector<POINT>& points, uint16_t dim1 = 0) {
  TestVar var = TestVar::Integers(dim1 ? dim1 : static_cast<uint16_t>(2 * points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    var.Int(2 * i) = points[i].x;
    var.Int(2 * i + 1) = points[i].y;
  }
  return var;
}

// The points are taken by value, so the caller's list, often the shared kTriangle, keeps its
// numbers.
std::vector<POINT> Shifted(std::vector<POINT> points, int dx, int dy) {
  for (POINT& p : points) {
    p.x += dx;
    p.y += dy;
  }
  return points;
}

// ---------------------------------------------------------------- measures

// A fixed placement for the redirected GetWindowPlacement.
UINT fakeShowCmd = SW_SHOWNORMAL;
// The three positions differ from one another, so a measure shows which one the library picked.
// The negative coordinates are there to exercise the clamp to zero.
BOOL WINAPI FakeGetWindowPlacement(HWND, WINDOWPLACEMENT* placement) {
  placement->showCmd = fakeShowCmd;
  placement->ptMinPosition = {160, 770};
  placement->ptMaxPosition = {-4, -5};
  placement->rcNormalPosition = {-30, 45, 300, 400};
  return TRUE;
}

// Shared log of the three Logged functions below, in call order. A test clears it just before the
// call it wants to observe.
std::vector<std::string> calls;
// The Logged functions forward through these pointers, which are null until a test fills them from
// its redirects. That has to happen before the library is called, or the forwarding would jump to
// null.
decltype(&GetSystemMetrics) realGetSystemMetrics = nullptr;
decltype(&GetClientRect) realGetClientRect = nullptr;
decltype(&GetWindowPlacement) realGetWindowPlacement = nullptr;
int WINAPI LoggedGetSystemMetrics(int index) {
  calls.push_back("metric " + std::to_string(index));
  return realGetSystemMetrics(index);
}
BOOL WINAPI LoggedGetClientRect(HWND hwnd, RECT* rect) {
  calls.push_back("client");
  return realGetClientRect(hwnd, rect);
}
BOOL WINAPI LoggedGetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  calls.push_back("placement");
  return realGetWindowPlacement(hwnd, placement);
}

ScreenOptions Options(int imageW, int imageH, int clientW, int clientH) {
  ScreenOptions options;
  options.width = imageW;
  options.height = imageH;
  options.clientWidth = clientW;
  options.clientHeight = clientH;
  return options;
}

TEST(GetSysMet, EveryKindAsTheSystemReportsIt) {
  TestScreen screen(Options(240, 200, 180, 150));
  PumpMessages(30);
  RECT client{};
  GetClientRect(screen.hwnd(), &client);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(screen.hwnd(), &placement);
  // The expected positions below come from rcNormalPosition, which is the right source only while
  // the window is shown normally.
  ASSERT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  const int frame = GetSystemMetrics(SM_CXFRAME), border = GetSystemMetrics(SM_CXBORDER);
  const int left = placement.rcNormalPosition.left, top = placement.rcNormalPosition.top;
  // The index in this array is the kind passed to the library: kind 0 is the client width, kind 5
  // the frame plus the border, kind 11 the top of the client area. The order of the entries
  // therefore matters, and a new entry also needs a higher loop limit below.
  const int expected[] = {client.right,       client.bottom,   Caption(),
                          frame,              border,          frame + border,
                          Caption() + 3,      Caption() + 6,   left,
                          top,                left + 3,        top + Caption() + 3,
                          GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Pins the client size to the one asked for, because the fallback check further down relies on
  // the literal 180.
  EXPECT_EQ(client.right, 180);
  EXPECT_EQ(client.bottom, 150);
  for (int32_t kind = 0; kind < 14; ++kind) {
    EXPECT_EQ(SysMet(screen, kind), -std::max(0, expected[kind])) << "kind " << kind;
  }
  // Kinds outside 0 to 13 answer like kind 0, the client width. -1 and 14 are the nearest values
  // on either side of the range.
  for (int32_t kind : {-1, 14, 1000, INT32_MIN}) {
    EXPECT_EQ(SysMet(screen, kind), -180) << "kind " << kind;
  }
}

TEST(GetSysMet, ShowStateChoosesThePositionAndNegativesBecomeZero) {
  TestScreen screen;
  ImportRedirect fake("user32.dll", "GetWindowPlacement",
                      reinterpret_cast<void*>(FakeGetWindowPlacement));
  const int c = Caption();
  // The clamp comes after the offset is added. For the maximized left of -4, kind 10 gives -4 + 3
  // = -1 and so 0; clamping first would give 3. SW_MINIMIZE is a different value from
  // SW_SHOWMINIMIZED and falls to the normal position, like any state without a position of its
  // own here.
  const struct {
    UINT showCmd;
    int left, top;  // before clamping
  } cases[] = {{SW_SHOWMINIMIZED, 160, 770}, {SW_SHOWMAXIMIZED, -4, -5},
               {SW_SHOWNORMAL, -30, 45},     {SW_MINIMIZE, -30, 45}};
  for (const auto& k : cases) {
    // The fake reads this global on each call, so it must be set before the measures are asked
    // for.
    fakeShowCmd = k.showCmd;
    EXPECT_EQ(SysMet(screen, 8), -std::max(0, k.left)) << "show " << k.showCmd;
    EXPECT_EQ(SysMet(screen, 9), -std::max(0, k.top)) << "show " << k.showCmd;
    EXPECT_EQ(SysMet(screen, 10), -std::max(0, k.left + 3)) << "show " << k.showCmd;
    EXPECT_EQ(SysMet(screen, 11), -std::max(0, k.top + c + 3)) << "show " << k.showCmd;
  }
}

TEST(GetSysMet, RealMinimizedAndMaximizedWindowsReportThatPosition) {
  const struct {
    int command;
    UINT showCmd;
    bool minimized;
  } cases[] = {{SW_MAXIMIZE, SW_SHOWMAXIMIZED, false}, {SW_MINIMIZE, SW_SHOWMINIMIZED, true}};
  for (const auto& k : cases) {
    TestScreen screen;
    ShowWindow(screen.hwnd(), k.command);
    PumpMessages(30);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(screen.hwnd(), &placement);
    // Makes sure the window really reached the state; otherwise the choice between ptMinPosition
    // and ptMaxPosition below would test nothing.
    ASSERT_EQ(placement.showCmd, k.showCmd) << "command " << k.command;
    // Wine's maximized position is (-1, -1): the script receives 0.
    const POINT at = k.minimized ? placement.ptMinPosition : placement.ptMaxPosition;
    // The explicit int is needed because POINT holds LONG members, and std::max cannot deduce one
    // type from an int and a LONG.
    EXPECT_EQ(SysMet(screen, 8), -std::max<int>(0, at.x)) << "command " << k.command;
    EXPECT_EQ(SysMet(screen, 9), -std::max<int>(0, at.y)) << "command " << k.command;
    EXPECT_EQ(SysMet(screen, 11), -std::max<int>(0, at.y + Caption() + 3))
        << "command " << k.command;
    // The client area is read only now, since changing the show state changes its size too.
    RECT client{};
    GetClientRect(screen.hwnd(), &client);
    EXPECT_EQ(SysMet(screen, 0), -client.right) << "command " << k.command;
  }
}

TEST(GetSysMet, AsksTheSystemInAFixedOrderEveryTime) {
  TestScreen screen;
  ImportRedirect metrics("user32.dll", "GetSystemMetrics",
                         reinterpret_cast<void*>(LoggedGetSystemMetrics));
  ImportRedirect client("user32.dll", "GetClientRect",
                        reinterpret_cast<void*>(LoggedGetClientRect));
  ImportRedirect placement("user32.dll", "GetWindowPlacement",
                           reinterpret_cast<void*>(LoggedGetWindowPlacement));
  // The redirects have to be in place first, because each one supplies the original function that
  // its logger forwards to.
  realGetSystemMetrics = reinterpret_cast<decltype(realGetSystemMetrics)>(metrics.original());
  realGetClientRect = reinterpret_cast<decltype(realGetClientRect)>(client.original());
  realGetWindowPlacement = reinterpret_cast<decltype(realGetWindowPlacement)>(placement.original());
  // The five questions common to every kind: SM_CXFRAME, SM_CXBORDER and SM_CYCAPTION, then the
  // client area and the placement. They are asked even for kind 0, which needs only the client
  // area, and for the unknown kind 99. Kinds 12 and 13 add the screen width or height as a sixth.
  const std::vector<std::string> gather = {"metric 32", "metric 5", "metric 4", "client",
                                           "placement"};
  const struct {
    int32_t kind;
    const char* last;  // asked after the gathering, or nothing
  } cases[] = {{12, "metric 0"}, {13, "metric 1"}, {0, nullptr}, {8, nullptr}, {99, nullptr}};
  for (const auto& c : cases) {
    // Drops what the previous case logged, as the whole list is compared.
    calls.clear();
    SysMet(screen, c.kind);
    std::vector<std::string> expected = gather;
    if (c.last) expected.push_back(c.last);
    EXPECT_EQ(calls, expected) << "kind " << c.kind;
  }
}

// ---------------------------------------------------------------- ellipse

TEST(EllipRgn, SizesFlagsAndPositionGiveTheBoundingBox) {
  TestScreen screen(Options(240, 200, 180, 150));
  // The drawing position, which moves the ellipse only in the cases with 0x1000 set: in the second
  // case, without that bit, the box still starts at 3, c + 3.
  screen.record()->cursorX = 10;
  screen.record()->cursorY = 20;
  const int c = Caption();
  // A width or height of 0 or -1 takes the default side: the image's 240 x 200, or the client's
  // 180 x 150 in the cases with 0x0001, 0x0800 or 0x0F00. A given side wins on its own, so 0 and
  // 77 with 0x0800 make 180 x 77. With 0x0010 both sides become the smaller one, 200 x 100 giving
  // 100 x 100. For 0x9001 the frame and the position add up: left 3 + 10 = 13, top c + 3 + 20 = c
  // + 23, then 40 and 60 further to the right and bottom edges.
  const struct {
    int32_t flags, width, height;
    RECT box;
  } cases[] = {
      {0x0000, 0, 0, {0, 0, 240, 200}},                   // the image, inscribed
      {0x0011, 200, 100, {3, c + 3, 103, c + 103}},       // framed circle
      {0x1000, 0, 0, {10, 20, 250, 220}},                 // at the drawing position
      {0x0001, 0, 0, {3, c + 3, 183, c + 153}},           // framed client area
      {0x0F00, 0, 0, {0, 0, 180, 150}},                   // client size only
      {0x0800, 0, 77, {0, 0, 180, 77}},
      {0x0010, -1, 0, {0, 0, 200, 200}},                  // square of the image
      {0x9001, 40, 60, {13, c + 23, 53, c + 83}},         // framed and moved
      {0x30000, 50, 50, {0, 0, 50, 50}},                  // bits above 15 ignored
  };
  for (const auto& k : cases) {
    // The return value is the same for every combination of flags, so it says nothing about the
    // shape; only the region read back does.
    EXPECT_EQ(CallHoralux("_EllipRgn@16", screen.record(), k.width, k.height, k.flags), -(c + 3))
        << std::hex << k.flags;
    EXPECT_TRUE(HasRegion(screen.hwnd(), CreateEllipticRgn(k.box.left, k.box.top, k.box.right,
                                                           k.box.bottom)))
        << "flags " << std::hex << k.flags;
  }
}

HRGN WINAPI FailingCreateEllipticRgn(int, int, int, int) { return nullptr; }
// Keeps the handle the library received, so that the test can ask afterwards whether the object
// still exists.
HRGN madeRegion = nullptr;
decltype(&CreateEllipticRgn) realCreateEllipticRgn = nullptr;
HRGN WINAPI WatchedCreateEllipticRgn(int l, int t, int r, int b) {
  madeRegion = realCreateEllipticRgn(l, t, r, b);
  return madeRegion;
}

TEST(EllipRgn, AFailedRegionLeavesTheShapeAndARefusedOneIsDeleted) {
  TestScreen screen;
  const int c = Caption();
  // Sets a known shape, 100 x 80, that the failing call for 50 x 50 must leave in place.
  ASSERT_EQ(CallHoralux("_EllipRgn@16", screen.record(), 100, 80, 0), -(c + 3));
  {
    ImportRedirect fail("gdi32.dll", "CreateEllipticRgn",
                        reinterpret_cast<void*>(FailingCreateEllipticRgn));
    // Failure returns the same number as success, so the check that counts is the region
    // comparison after the block.
    EXPECT_EQ(CallHoralux("_EllipRgn@16", screen.record(), 50, 50, 0), -(c + 3));
  }
  EXPECT_TRUE(HasRegion(screen.hwnd(), CreateEllipticRgn(0, 0, 100, 80)));

  // A window that is gone takes no region: the library must not leak it.
  HostScreen gone = *screen.record();
  // Only the copied record gets the doomed window; screen keeps its own handle.
  gone.hwnd = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // SetWindowRgn fails for a destroyed window, and the system takes ownership of a region only
  // when the call succeeds. The region therefore still belongs to the library, which has to delete
  // it.
  DestroyWindow(gone.hwnd);
  ImportRedirect watch("gdi32.dll", "CreateEllipticRgn",
                       reinterpret_cast<void*>(WatchedCreateEllipticRgn));
  realCreateEllipticRgn = reinterpret_cast<decltype(realCreateEllipticRgn)>(watch.original());
  EXPECT_EQ(CallHoralux("_EllipRgn@16", &gone, 50, 50, 0), -(c + 3));
  // Rules out null first, because GetObjectType also returns 0 for a null handle and the next
  // check would then pass without any region having been made.
  ASSERT_NE(madeRegion, nullptr);
  EXPECT_EQ(GetObjectType(madeRegion), 0u);
}

// ---------------------------------------------------------------- polygons

const std::vector<POINT> kTriangle = {{0, 0}, {120, 10}, {40, 90}};

TEST(SetPolygon, ShiftsTheScriptsPointsInPlace) {
  TestScreen screen;
  const int c = Caption();
  // An offset of -1 stands for the caption offset the library holds. A total offset other than 0
  // moves y by that offset + 3 and x by 3: with 7 set by the script, the point (120, 10) becomes
  // (123, 20). An offset of 0 switches off both shifts.
  const struct {
    int32_t capt, use;     // _InvCapt@16 before
    int32_t offset;
    int dx, dy;
  } cases[] = {
      {0, 0, 5, 3, 8},           // (0, 0) becomes (3, 8)
      {0, 0, -1, 3, c + 3},      // caption offset: the caption height
      {7, 1, -1, 3, 10},         // caption offset set by the script
      {0, 1, -1, 0, 0},          // caption offset 0: untouched, x too
      {-2, 1, -1, 3, c + 3},     // a negative offset resets to the caption
      {9, 0, -1, 3, c + 3},      // so does use = 0
      {7, 1, 0, 0, 0},           // explicit 0
  };
  for (const auto& k : cases) {
    // The caption offset stays in the library from one call to the next, so every case sets it
    // again before _SetPolygon uses it. It also outlasts this test; the tests below pass explicit
    // offsets and do not depend on it.
    EXPECT_EQ(CallHoralux("_InvCapt@16", screen.record(), k.capt, k.use), 0);
    TestVar var = Points(kTriangle);
    EXPECT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, k.offset), 0);
    for (size_t i = 0; i < kTriangle.size(); ++i) {
      EXPECT_EQ(var.Int(2 * i), kTriangle[i].x + k.dx) << "offset " << k.offset << " x " << i;
      EXPECT_EQ(var.Int(2 * i + 1), kTriangle[i].y + k.dy) << "offset " << k.offset << " y " << i;
    }
    EXPECT_TRUE(var.GuardIntact());
    // The region is built from the array given to _SetPolygon, so var has to be alive here.
    EXPECT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 0), 0);
    EXPECT_TRUE(HasRegion(screen.hwnd(), Polygon(Shifted(kTriangle, k.dx, k.dy), ALTERNATE)))
        << "offset " << k.offset;
  }
}

TEST(SetPolygon, TheSameArrayShiftsAgain) {
  TestVar var = Points(kTriangle);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, 2), 0);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, 2), 0);
  // Each call adds 3 to x and 2 + 3 to y, so the corner (0, 0) ends at (6, 10) after two.
  EXPECT_EQ(var.Int(0), 6);
  EXPECT_EQ(var.Int(1), 10);
}

TEST(SetPolygon, RefusalsKeepTheEarlierPolygonAndTheScriptsNumbers) {
  TestScreen screen;
  // This array must live to the end of the test, as the last _PolyRgn call still draws from it.
  TestVar accepted = Points(kTriangle);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", accepted.record(), 3, 0), 0);
  const std::vector<POINT> square = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  // Two points need only 4 of the 8 integers, so that case can be refused solely for having too
  // few points. The wrong type has a status of its own, 6, while bad counts and short arrays share
  // 3.
  const struct {
    uint16_t dim1;
    int32_t count, status;
    bool strings;
  } cases[] = {
      {8, 4, 6, true},     // not an integer variable
      {8, 2, 3, false},    // too few points
      {8, 0, 3, false},
      {8, -4, 3, false},
      {3, 4, 3, false},    // more points than dim1
      {4, 4, 3, false},    // count = dim1 passes the bare count check, but needs 8
      {7, 4, 3, false},    // one integer short of the last y
  };
  for (const auto& k : cases) {
    TestVar var = k.strings ? TestVar::Strings(k.dim1, 1) : Points(square, 8);
    if (!k.strings) var.record()->dim1 = k.dim1;  // the storage the host says it has
    const std::vector<uint8_t> before(var.Storage(), var.Storage() + var.StorageBytes());
    // The offset of 5 would move the points if the call got as far as shifting: (0, 0) would
    // become (3, 8). Unchanged bytes thus show that the refusal comes before the first write.
    EXPECT_EQ(CallHoralux("_SetPolygon@16", var.record(), k.count, 5), k.status)
        << "dim1 " << k.dim1 << " count " << k.count;
    EXPECT_EQ(std::vector<uint8_t>(var.Storage(), var.Storage() + var.StorageBytes()), before);
    EXPECT_TRUE(var.GuardIntact());
  }
  ASSERT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 0), 0);
  EXPECT_TRUE(HasRegion(screen.hwnd(), Polygon(kTriangle, ALTERNATE)));
}

TEST(SetPolygon, ExactlyTwoIntegersAPointAreEnough) {
  TestScreen screen;
  // Six integers for three points is the smallest array accepted; the last y sits at index 5,
  // right at the end of the storage.
  TestVar var = Points(kTriangle, 6);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, 1), 0);
  EXPECT_EQ(var.Int(5), 90 + 4);
  EXPECT_TRUE(var.GuardIntact());
  ASSERT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 0), 0);
  EXPECT_TRUE(HasRegion(screen.hwnd(), Polygon(Shifted(kTriangle, 3, 4), ALTERNATE)));
}

TEST(PolyRgn, ReadsTheArrayAsItStandsNow) {
  TestScreen screen;
  TestVar var = Points(kTriangle);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, 0), 0);
  // There is no second _SetPolygon after this change. The new x of 200 can show up in the region
  // only if the library reads the array again instead of keeping a copy of the points.
  var.Int(2) = 200;  // the script moves a point afterwards
  ASSERT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 0), 0);
  EXPECT_TRUE(HasRegion(screen.hwnd(), Polygon({{0, 0}, {200, 10}, {40, 90}}, ALTERNATE)));
}

TEST(PolyRgn, FillModesTellTheStarsCentreApart) {
  TestScreen screen;
  // A five-pointed star drawn in one stroke, whose edges go round the centre twice. ALTERNATE
  // counts an even number of crossings there and leaves a hole; WINDING sees a winding number
  // other than zero and fills it.
  const std::vector<POINT> star = {{100, 0}, {159, 181}, {5, 69}, {195, 69}, {41, 181}};
  // The -7 shows that the switch is not compared with 1: a negative number selects WINDING as
  // well.
  const struct {
    int32_t winding;
    int mode;
    BOOL centre;
  } cases[] = {{0, ALTERNATE, FALSE}, {1, WINDING, TRUE}, {-7, WINDING, TRUE}};
  for (const auto& k : cases) {
    TestVar var = Points(star);
    ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 5, 0), 0);
    ASSERT_EQ(CallHoralux("_PolyRgn@16", screen.record(), k.winding), 0);
    HRGN region = RegionOf(screen.hwnd());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(PtInRegion(region, 100, 100), k.centre) << "switch " << k.winding;
    // The tip is inside in both modes, so a missing centre cannot be mistaken for an empty or
    // misplaced region.
    EXPECT_TRUE(PtInRegion(region, 100, 10)) << "switch " << k.winding;  // a tip
    DeleteObject(region);
    EXPECT_TRUE(HasRegion(screen.hwnd(), Polygon(star, k.mode))) << "switch " << k.winding;
  }
}

// What the library hands to SetWindowRgn; the call then goes through.
struct RegionCall {
  HWND hwnd;
  BOOL redraw;
};
std::vector<RegionCall> regionCalls;
decltype(&SetWindowRgn) realSetWindowRgn = nullptr;
int WINAPI LoggedSetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  // The region handle is not logged, because after a successful call it belongs to the system and
  // must not be used.
  regionCalls.push_back({hwnd, redraw});
  return realSetWindowRgn(hwnd, region, redraw);
}

TEST(WindowRegions, BothShapesGoToTheScreensWindowWithRedraw) {
  // A region set without redraw leaves the old shape on the screen until
  // something else repaints; reading the region back cannot tell.
  TestScreen screen;
  TestVar var = Points(kTriangle);
  ImportRedirect logged("user32.dll", "SetWindowRgn", reinterpret_cast<void*>(LoggedSetWindowRgn));
  realSetWindowRgn = reinterpret_cast<decltype(realSetWindowRgn)>(logged.original());
  // Only calls made from here on count, so the size check below can demand exactly one for each
  // shape.
  regionCalls.clear();
  CallHoralux("_EllipRgn@16", screen.record(), 60, 40, 0);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, 0), 0);
  ASSERT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 0), 0);
  ASSERT_EQ(regionCalls.size(), 2u);
  for (const RegionCall& call : regionCalls) {
    EXPECT_EQ(call.hwnd, screen.hwnd());
    EXPECT_TRUE(call.redraw);
  }
  EXPECT_TRUE(HasRegion(screen.hwnd(), Polygon(kTriangle, ALTERNATE)));
}

HRGN WINAPI FailingCreatePolygonRgn(const POINT*, int, int) { return nullptr; }

TEST(PolyRgn, ARegionTheSystemCannotMakeIsStatusThree) {
  // Wine builds a region even from too few points, so the failure is forced.
  TestScreen screen;
  // Gives the window a known ellipse, so that the last check can tell a shape left alone from one
  // that was removed or replaced.
  ASSERT_EQ(CallHoralux("_EllipRgn@16", screen.record(), 60, 40, 0), -(Caption() + 3));
  TestVar var = Points(kTriangle);
  ASSERT_EQ(CallHoralux("_SetPolygon@16", var.record(), 3, 0), 0);
  {
    ImportRedirect fail("gdi32.dll", "CreatePolygonRgn",
                        reinterpret_cast<void*>(FailingCreatePolygonRgn));
    // The polygon itself is valid and set, so the status can come only from the forced failure.
    EXPECT_EQ(CallHoralux("_PolyRgn@16", screen.record(), 1), 3);
  }
  EXPECT_TRUE(HasRegion(screen.hwnd(), CreateEllipticRgn(0, 0, 60, 40)));
}
}  // namespace
