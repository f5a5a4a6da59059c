// The time text, glyph selection and digit stamping of the clock face.
#include "clock/clock_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock/clock_digits.h"
#include "clock/clock_settings.h"
#include "host/pixel_view.h"
#include "hostemu/sim_screen.h"

namespace {
// Follows the clock face from a time to its pixels: BuildTimeText makes the text, GlyphCell turns
// each character into a cell number, DigitsAt and GlyphRowOf find the places in the two images,
// and StampDigits copies the cells across. TimeText wraps the first step for the text tests. The
// stamping tests use a synthetic strip whose pixel values encode their own cell, column and row,
// so a glyph taken from the wrong place shows up as a wrong value.
std::string TimeText(int h, int m, int s, const char* caption,
                     size_t captionBytes = kCaptionStoreBytes) {
  // Filled with a nonzero byte so that the terminator has to come from BuildTimeText; a zeroed
  // buffer would hide its absence.
  std::vector<char> text(kTimeTextBytes, '\x7f');
  char num[kNumTextBytes];
  BuildTimeText(h, m, s, caption, captionBytes, text.data(), num);
  return std::string(text.data());
}

TEST(TimeText, TableOfTimes) {
  // Hours 0 and 12 both print as 12, told apart by a.m. and p.m., and 13 prints as 01; each field
  // keeps two digits.
  const struct {
    int h, m, s;
    const char* caption;
    const char* expected;
  } cases[] = {
      {0, 0, 0, "", "12:00:00,a.m. - "},
      {12, 0, 0, "", "12:00:00,p.m. - "},
      {9, 7, 3, "", "09:07:03,a.m. - "},
      {13, 5, 9, "Alarm", "01:05:09,p.m. - Alarm"},
      {11, 59, 59, "x", "11:59:59,a.m. - x"},
      {23, 10, 10, "", "11:10:10,p.m. - "},
      {22, 9, 50, "", "10:09:50,p.m. - "},
      {10, 0, 1, "", "10:00:01,a.m. - "},
      {1, 0, 0, "", "01:00:00,a.m. - "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeText(c.h, c.m, c.s, c.caption), c.expected)
        << c.h << ":" << c.m << ":" << c.s;
  }
}

TEST(TimeText, EmptyCaptionEndsWithHyphenAndSpace) {
  std::string text = TimeText(9, 7, 3, "");
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "- ");
  EXPECT_EQ(TimeText(9, 7, 3, nullptr), text) << "no caption store reads as empty";
}

TEST(TimeText, UnterminatedCaptionStoreIsReadOnlyToItsSize) {
  // A store of 128 bytes with no terminator: 127 characters are taken.
  std::vector<char> store(kCaptionStoreBytes + 16, 'C');
  // The storage goes on with 16 more 'C' bytes past the stated size, so reading too far would
  // lengthen the text. The expected length is 16 characters of time and separator plus 127 of
  // caption.
  std::string text = TimeText(13, 5, 9, store.data(), kCaptionStoreBytes);
  EXPECT_EQ(text, "01:05:09,p.m. - " + std::string(kCaptionStoreBytes - 1, 'C'));
  EXPECT_LT(text.size(), kTimeTextBytes);
}

TEST(GlyphCell, EveryCharacterOfTheClockText) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(GlyphCell(c), c - '0') << c;
  const struct {
    char c;
    int cell;
  } cases[] = {{':', 10}, {',', 11}, {'a', 12}, {'.', 13}, {'p', 14}, {'m', 13},
               {' ', 13}, {'-', 13}, {'A', 13}, {'P', 13}, {'\xff', 13}};
  // Printed as a number because '\xff' is not a readable character.
  for (const auto& c : cases) EXPECT_EQ(GlyphCell(c.c), c.cell) << "character " << int(c.c);
}

// A bottom-up full-colour image in memory, zeroed.
SimScreen Image(int w, int h) {
  SimScreen image;
  // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(MakeSimScreen(&image, w, h, false));
  return image;
}

// The pointer leads into the image's own pixels, so the image must outlive it; y counts from the
// top.
uint8_t* At(SimScreen& image, int x, int y) { return PixelAt(ViewOfSimScreen(&image), x, y); }

// Glyph cell k: pixel (x, y) of the cell is (k, x, y + 1) in blue, green,
// red, but black where (x + y) is a multiple of 3, so every cell has
// transparent pixels. Rows above the glyph row are filled with 0xEE.
SimScreen MakeStrip(int width, int height) {
  SimScreen strip = Image(width, height);
  // The filler makes a glyph read from above the glyph row differ from what the tests expect.
  std::memset(strip.pixels.data(), 0xEE, strip.pixels.size());
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = At(strip, x, height - kGlyphHeight + y);
      const bool black = (x % 8 + y) % 3 == 0;
      p[0] = black ? 0 : static_cast<uint8_t>(x / 8);
      p[1] = black ? 0 : static_cast<uint8_t>(x % 8);
      // Red is at least 1 in a painted pixel, so even cell 0, column 0 is never mistaken for
      // transparent black.
      p[2] = black ? 0 : static_cast<uint8_t>(y + 1);
    }
  }
  return strip;
}

TEST(DigitPlaces, DigitPositionsAndGlyphRowCountFromTheTop) {
  // Any clock screen of 240 x 240 or more, and strips of any height: the
  // digits at (76, 40) and (76, 188), the glyph row at y = height - 12.
  for (int side : {240, 241, 300}) {
    // Height differs from width, so mixing up the two would give a wrong address.
    SimScreen clock = Image(side, side + 7);
    uint8_t* const base = clock.pixels.data();
    const int stride = ViewOfSimScreen(&clock).stride, height = clock.height;
    // Rows are stored bottom-up, so y = 40 is stored row height - 1 - 40, and x = 76 starts at
    // byte 76 * 3 = 228.
    EXPECT_EQ(DigitsAt(ViewOfSimScreen(&clock), kDigitsUpperTop), base + (height - 41) * stride + 228) << side;
    EXPECT_EQ(DigitsAt(ViewOfSimScreen(&clock), kDigitsLowerTop), base + (height - 189) * stride + 228) << side;
  }
  for (int height : {12, 13, 40}) {
    SimScreen strip = Image(129, height);
    // The top line of the bottom 12 rows is stored row 11, whatever the strip's height.
    EXPECT_EQ(GlyphRowOf(ViewOfSimScreen(&strip)), strip.pixels.data() + 11 * ViewOfSimScreen(&strip).stride) << height;
  }
}

TEST(StampDigits, CopiesEachGlyphAndSkipsPureBlack) {
  for (int stripHeight : {12, 20}) {
    SimScreen strip = MakeStrip(131, stripHeight);  // odd width: a padded stride
    SimScreen target = Image(240, 240);
    // 0x55 is 85, above any value in the strip's glyph row (16 at most), so stamped and untouched
    // pixels cannot be confused.
    std::memset(target.pixels.data(), 0x55, target.pixels.size());
    const char* text = "01:05:09,p.m. - x";
    StampDigits(DigitsAt(ViewOfSimScreen(&target), kDigitsUpperTop), ViewOfSimScreen(&target).stride, GlyphRowOf(ViewOfSimScreen(&strip)),
                ViewOfSimScreen(&strip).stride, text, kStampedChars);
    for (int i = 0; i < kStampedChars; ++i) {
      const int cell = GlyphCell(text[i]);
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          const uint8_t* got = At(target, 76 + 8 * i + x, 40 + y);
          const uint8_t* want = At(strip, 8 * cell + x, stripHeight - kGlyphHeight + y);
          const bool black = (want[0] | want[1] | want[2]) == 0;
          for (int b = 0; b < 3; ++b) {
            // A black strip pixel must leave the background showing; any other is copied in all
            // three channels.
            ASSERT_EQ(got[b], black ? 0x55 : want[b])
                << "char " << i << " pixel " << x << "," << y << " strip height " << stripHeight;
          }
        }
      }
    }
    // Nothing outside x 76..163, y 40..51 changed.
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 240; ++x) {
        if (x >= 76 && x < 164 && y >= 40 && y < 52) continue;
        const uint8_t* p = At(target, x, y);
        ASSERT_TRUE(p[0] == 0x55 && p[1] == 0x55 && p[2] == 0x55) << x << "," << y;
      }
    }
  }
}

TEST(StampDigits, StopsAtTheTerminator) {
  SimScreen strip = MakeStrip(128, 12);
  SimScreen target = Image(240, 240);
  StampDigits(At(target, 76, 40), ViewOfSimScreen(&target).stride, At(strip, 0, 0), ViewOfSimScreen(&strip).stride, "1",
              kStampedChars);
  // Pixel (1, 1) is painted, as (1 + 1) % 3 is 2, and its blue value is the cell number, 1.
  EXPECT_EQ(At(target, 76 + 1, 40 + 1)[0], 1) << "the first glyph is stamped";
  for (int x = 84; x < 164; ++x) {
    // The target starts zeroed and painted pixels have red of at least 1, so a second glyph from x
    // = 84 on would show here.
    for (int y = 40; y < 52; ++y) ASSERT_EQ(At(target, x, y)[2], 0) << x << "," << y;
  }
}
}  // namespace
