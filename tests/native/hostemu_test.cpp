// The portable part of the host emulation: a screen's memory laid out as the
// host's DIB, and script variables with the host's bounds and guard bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostemu/sim_screen.h"
#include "hostemu/sim_var.h"

namespace {
// Each stride is the row's bytes rounded up to a multiple of four. A palette pixel takes one byte
// and a colour pixel three: 5 palette pixels give 5, so 8; 5 colour pixels give 15, so 16. The
// last case is the widest row that is accepted, 65535 bytes padded to 65536.
TEST(SimScreen, RowsArePaddedToFourBytes) {
  const struct {
    int32_t width, height;
    bool palette;
    int32_t stride;
  } cases[] = {
      {1, 1, false, 4},  {1, 3, true, 4},   {3, 2, true, 4},   {4, 2, true, 4},
      {5, 2, true, 8},   {2, 5, false, 8},  {4, 1, false, 12}, {5, 7, false, 16},
      {65535, 1, true, 65536},
  };
  for (const auto& c : cases) {
    SimScreen screen;
    ASSERT_TRUE(MakeSimScreen(&screen, c.width, c.height, c.palette)) << c.width << " x " << c.height;
    const PixelView view = ViewOfSimScreen(&screen);
    EXPECT_EQ(view.stride, c.stride) << c.width << " palette " << c.palette;
    EXPECT_EQ(ScreenMemoryBytes(c.width, c.height, c.palette), int64_t{c.stride} * c.height);
    EXPECT_EQ(screen.pixels.size(), static_cast<size_t>(c.stride) * c.height);
    EXPECT_EQ(view.paletteMode, c.palette);
    // The padding bytes are part of the buffer, so they must start as zero too.
    for (uint8_t b : screen.pixels) ASSERT_EQ(b, 0);
  }
}

// Together with the accepted width of 65535 above, the two 65536 cases fix the limit for a side.
// The INT32_MIN pair has a positive product, so a check of the product's sign alone would let it
// through.
TEST(SimScreen, AbsurdSizesAreRefused) {
  const struct {
    int32_t width, height;
  } cases[] = {{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {65536, 1}, {1, 65536}, {INT32_MIN, INT32_MIN}};
  for (const auto& c : cases) {
    SimScreen screen;
    EXPECT_FALSE(MakeSimScreen(&screen, c.width, c.height, false)) << c.width << " x " << c.height;
    EXPECT_TRUE(screen.pixels.empty());
  }
}

TEST(SimScreen, ViewIsTheHostsBottomUpMemoryAtTheCursor) {
  SimScreen screen;
  ASSERT_TRUE(MakeSimScreen(&screen, 3, 4, false));
  screen.cursorX = 2;
  screen.cursorY = 1;
  const PixelView view = ViewOfSimScreen(&screen);
  EXPECT_EQ(view.pixels, screen.pixels.data());
  EXPECT_EQ(view.width, 3);
  EXPECT_EQ(view.height, 4);
  EXPECT_EQ(view.cursorX, 2);
  EXPECT_EQ(view.cursorY, 1);
  // The top row is the last one in memory.
  EXPECT_EQ(RowFromTop(view, 0), screen.pixels.data() + 3 * 12);
}

// Entry i of the ramp is the triple i, i, i, and 256 entries of three bytes fill the 768. The
// screen starts with the same ramp in its installed palette although the installed count is 0.
TEST(SimScreen, StartsWithTheGreyRampAndNoInstalledPalette) {
  SimScreen screen;
  ASSERT_TRUE(MakeSimScreen(&screen, 2, 2, true));
  EXPECT_EQ(screen.installedCount, 0);
  uint8_t ramp[768];
  FreshScreenPalette(ramp);
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(ramp[3 * i + k], i) << "entry " << i;
      ASSERT_EQ(screen.installedPalette[3 * i + k], i) << "entry " << i;
    }
  }
  for (uint8_t b : screen.paletteBuffer) ASSERT_EQ(b, 0);
}

// Storage is 4 * dim1 bytes for each string, times dim2: StringVar(5, 6) takes 20 * 6 = 120. A
// dim1 of 0 leaves no element bytes, whatever dim2 says.
TEST(SimVar, BoundsGiveTheHostsStorage) {
  const struct {
    SimVar var;
    uint16_t type;
    size_t bytes;
  } cases[] = {
      {IntegerVar(0), kHostVarInteger, 0},   {IntegerVar(4), kHostVarInteger, 16},
      {StringVar(5, 6), kHostVarString, 120}, {StringVar(34), kHostVarString, 136},
      {StringVar(3, 0), kHostVarString, 12},  // dim2 0 still holds one string
      {StringVar(0, 4), kHostVarString, 0},
  };
  // The case is copied because the view needs a variable it may write to, and the table is const.
  // The pointer check therefore compares with the copy's own storage.
  for (auto c : cases) {
    const ScriptVarView view = ViewOfSimVar(&c.var);
    EXPECT_EQ(view.type, c.type);
    EXPECT_EQ(view.data, c.var.storage.data());
    EXPECT_EQ(SimVarBytes(c.var), c.bytes) << "dim1 " << c.var.dim1 << " dim2 " << c.var.dim2;
    EXPECT_EQ(ScriptVarBytes(view), c.bytes);
    // The guard follows the elements directly, so even a variable without elements has storage.
    ASSERT_EQ(c.var.storage.size(), c.bytes + kSimVarGuardBytes);
    for (size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(c.var.storage[i], 0) << i;
    EXPECT_TRUE(SimVarGuardIntact(c.var));
  }
}

TEST(SimVar, GuardShowsAWritePastTheElements) {
  // Two integers take bytes 0 to 7, which makes byte 8 the first of the guard.
  SimVar var = IntegerVar(2);
  IntegerElements(ViewOfSimVar(&var))[1] = -1;  // the last element: still inside
  EXPECT_TRUE(SimVarGuardIntact(var));
  var.storage[8] = 0;  // the first byte behind it
  EXPECT_FALSE(SimVarGuardIntact(var));
  SimVar end = StringVar(1, 2);
  // The last guard byte is checked as well, not only the one next to the elements.
  end.storage.back() = 0;
  EXPECT_FALSE(SimVarGuardIntact(end));
}

TEST(SimVar, SetVarStringCutsToItsRoom) {
  SimVar var = StringVar(2, 3);  // three strings of 8 bytes
  SetVarString(&var, 0, "abc");
  SetVarString(&var, 1, "exactly7");  // 8 characters: 7 fit beside the zero
  SetVarString(&var, 2, "");
  const ScriptVarView view = ViewOfSimVar(&var);
  EXPECT_STREQ(StringElement(view, 0), "abc");
  EXPECT_STREQ(StringElement(view, 1), "exactly");
  EXPECT_STREQ(StringElement(view, 2), "");
  // Element 3 would begin at byte 3 * 8 = 24, the first guard byte, so a write there would show.
  SetVarString(&var, 3, "past the last string");  // no such element: nothing written
  EXPECT_TRUE(SimVarGuardIntact(var));

  // With no element bytes there is no room even for the closing zero.
  SimVar none = StringVar(0);
  SetVarString(&none, 0, "x");
  EXPECT_TRUE(SimVarGuardIntact(none));
}
}  // namespace
