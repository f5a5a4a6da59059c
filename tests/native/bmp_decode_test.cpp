// The BMP loader's portable core on files made by the test BMP writer,
// drawn into a simulated screen with guard bytes around it.
#include "image/bmp_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "hostemu/sim_screen.h"
#include "image/bmp_layout.h"
#include "tests/cases/bmp_cases.h"
#include "tests/native/scratch_folder.h"
#include "tests/fixtures/bmp_writer.h"

namespace {
// Not zero, so that bytes drawn as zeros from a short file can be told from bytes no load wrote. A
// drawn byte that happens to be 0xA5 would pass for untouched.
constexpr uint8_t kScreenFill = 0xA5;

// A screen as the host lays it out, every byte kScreenFill until a load
// writes it. (Writes outside it show under ASan.)
SimScreen Screen(int32_t width, int32_t height, bool palette) {
  SimScreen screen;
  // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a function
  // that returns a value.
  EXPECT_TRUE(MakeSimScreen(&screen, width, height, palette));
  FillSimScreen(&screen, kScreenFill);
  return screen;
}

// Looks at the one index byte of a pixel on a palette screen, or at its three colour bytes
// otherwise. The position must lie inside the screen.
bool Untouched(const SimScreen& screen, int32_t x, int32_t y) {
  const uint8_t* p = SimScreenPixel(screen, x, y);
  for (int32_t i = 0; i < (screen.paletteMode ? 1 : 3); ++i) {
    if (p[i] != kScreenFill) return false;
  }
  return true;
}

bool AllUntouched(const SimScreen& screen) {
  return std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint8_t b) { return b == kScreenFill; });
}

// The palette a load returned: the colours the export would install.
struct PaletteLog {
  int calls = 0;  // loads that returned a palette
  int32_t count = 0;
  std::vector<uint8_t> rgb;
};

// Copies the palette out, since callers pass a temporary result, and hands back the status so that
// a load can stand directly inside an assertion. A result without a palette leaves the log as it
// was, so calls stays 0 after a refusal.
int32_t Record(const BmpResult& result, PaletteLog& log) {
  if (result.paletteCount > 0) {
    ++log.calls;
    log.count = result.paletteCount;
    log.rgb.assign(result.palette, result.palette + 3 * result.paletteCount);
  }
  return result.status;
}

// Goes through a real file, so the length on disk and the sizes the header declares can disagree,
// as the tests of cut files need. The log is added to and not reset: use a new one wherever calls
// matters.
int32_t Load(const std::vector<uint8_t>& bytes, SimScreen& screen, PaletteLog& palette) {
  ScratchFolder scratch;
  const std::string path = scratch.Write("p.bmp", bytes);
  return Record(BmpLoadFile(path.c_str(), ViewOfSimScreen(&screen)), palette);
}

std::string Describe(int32_t status) {
  return std::to_string(status) + " (" + BmpLoadStatusText(status) + ")";
}

// Compares the image drawn at (atX, atY) with the writer's values.
void ExpectImage(const BmpImage& image, const SimScreen& screen, int32_t atX = 0, int32_t atY = 0) {
  // An empty string means no mismatch; any other text is printed by the failing assertion. The
  // callback returns a palette index or a packed colour, matching what the screen kind stores.
  EXPECT_EQ(BmpImageMismatches(image, screen.paletteMode, screen.width, screen.height, atX, atY,
                               [&](int32_t x, int32_t y) {
                                 return screen.paletteMode ? *SimScreenPixel(screen, x, y) : SimScreenRgb(screen, x, y);
                               }),
            "");
}

// Flattens the writer's 0xRRGGBB entries into the byte order of a returned palette: 0x123456
// becomes 0x12, 0x34, 0x56.
std::vector<uint8_t> RgbTriples(const BmpImage& image) {
  std::vector<uint8_t> rgb;
  for (uint32_t c : image.table) {
    rgb.push_back(static_cast<uint8_t>(c >> 16));
    rgb.push_back(static_cast<uint8_t>(c >> 8));
    rgb.push_back(static_cast<uint8_t>(c));
  }
  return rgb;
}

// ------------------------------------------------------------ layout arithmetic

TEST(BmpRowBytes, RoundsBitsUpToBytesAndBytesUpToFour) {
  struct Case {
    int32_t width;
    uint16_t depth;
    // 64 bits wide, because the widest row, INT32_MAX pixels of 4 bytes, is far beyond 32 bits.
    int64_t bytes;
  } cases[] = {
      {1, 1, 4},   {32, 1, 4},  {33, 1, 8},   {7, 4, 4},     {9, 4, 8},
      {3, 8, 4},   {5, 8, 8},   {3, 16, 8},   {1, 24, 4},    {5, 24, 16},
      {3, 32, 12}, {0, 24, 0},
      // Negative widths: the division truncates toward zero, then the two low
      // bits are cleared in two's complement.
      {-1, 24, 0}, {-5, 8, -4}, {-2, 32, -4},
      {INT32_MAX, 32, 8589934588LL}, {INT32_MIN, 32, -8589934588LL},
  };
  // By hand, 33 pixels of 1 bit need 5 bytes, padded to 8. For -5 pixels of 8 bits, -40 bits plus
  // 7 divided by 8 truncates to -4; adding 3 gives -1, and clearing the two low bits gives -4
  // again.
  for (const Case& c : cases) {
    EXPECT_EQ(BmpRowBytes(c.width, c.depth), c.bytes) << c.width << " x " << c.depth;
  }
}

// The size needed is 14 bytes of file header, the info header, masks or table, and the rows. The
// biggest rows come to about 1.8e19 bytes, past the 9.2e18 a signed 64-bit product can hold, and
// 14 added to an info size of UINT32_MAX would wrap to 13 in 32 bits.
TEST(BmpFitLayout, ChecksExactlyWithoutWrapping) {
  struct Case {
    const char* what;
    int32_t width, height;
    uint16_t depth;
    uint32_t compression, infoSize, fileBytes;
    bool fits;
  } cases[] = {
      {"exact fit 8-bit", 4, 2, 8, 0, 40, 14 + 40 + 1024 + 8, true},
      {"one byte short", 4, 2, 8, 0, 40, 14 + 40 + 1024 + 7, false},
      {"exact fit with masks", 2, 2, 16, 3, 40, 14 + 40 + 12 + 8, true},
      {"masks counted", 2, 2, 16, 3, 40, 14 + 40 + 8, false},
      {"zero height", 4, 0, 24, 0, 40, 54, true},
      {"biggest rows", INT32_MAX, INT32_MAX, 32, 0, 40, UINT32_MAX, false},
      {"negative times negative", INT32_MIN, INT32_MIN, 32, 0, 40, UINT32_MAX, false},
      {"huge negative rows", INT32_MAX, INT32_MIN, 32, 0, 40, UINT32_MAX, false},
      {"top-down, sum negative", 16, -100, 24, 0, 40, 100000, false},
      {"info size near 4 GiB", 1, 1, 24, 0, UINT32_MAX, UINT32_MAX, false},
      // Rows term negative, sum small: the 1024-byte table would end past
      // the 700-byte buffer.
      {"top-down hides the table", 1, -100, 8, 0, 40, 700, false},
      {"negative width hides the table", -100, 2, 8, 0, 40, 700, false},
      {"negative width, table inside", -100, 2, 8, 0, 40, 14 + 40 + 1024, true},
      {"buffer shorter than the file header", 1, 1, 24, 0, 40, 10, false},
      {"top-down, sum positive", 1, -2, 8, 0, 40, 14 + 40 + 1024, false},
  };
  // A sum alone is not enough when rows count negative. One pixel by -100 rows of 8 bits gives
  // 1078 - 400 = 678, which is under 700 although the table ends at 1078, so the end of the table
  // has to be checked by itself.
  for (const Case& c : cases) {
    BmpHeader header;
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biBitCount = c.depth;
    header.biCompression = c.compression;
    header.biSize = c.infoSize;
    BmpLayout layout;
    EXPECT_EQ(BmpFitLayout(header, c.fileBytes, &layout), c.fits) << c.what;
  }
}

// At 4 bits the table has 16 entries of 4 bytes, hence the 64; three pixels take 12 bits, so 2
// bytes padded to 4. Three masks of 4 bytes make the 12.
TEST(BmpFitLayout, PlacesMasksTableAndPixelsAfterTheInfoHeader) {
  BmpHeader header;
  header.biWidth = 3;
  header.biHeight = 2;
  header.biBitCount = 4;
  header.biSize = 108;
  BmpLayout layout;
  ASSERT_TRUE(BmpFitLayout(header, 1000, &layout));
  EXPECT_EQ(layout.tableOffset, 14u + 108);
  EXPECT_EQ(layout.pixelOffset, 14u + 108 + 64);
  EXPECT_EQ(layout.rowBytes, 4);
  // The header is reused, so the info size of 108 still applies; only the depth and the
  // compression change.
  header.biBitCount = 16;
  header.biCompression = kBmpBitFields;
  ASSERT_TRUE(BmpFitLayout(header, 1000, &layout));
  EXPECT_EQ(layout.maskOffset, 14u + 108);
  EXPECT_EQ(layout.pixelOffset, 14u + 108 + 12);
}

TEST(BmpFitLayout, PixelsStartAtOffBitsWhenItIsPlausible) {
  // 4 x 2 pixels of 8 bits (rows of 4 bytes) in a 2000-byte file; the table
  // starts at 54, a full one ends at 1078.
  struct Case {
    const char* what;
    // A declared table shorter than the full one counts only if biClrUsed is within the depth's
    // range and bfOffBits lies at or after that table's end, yet before the full table's end. With
    // 17 colours the table ends at 54 + 68 = 122: offset 122 is taken, and 121 falls back to the
    // full table and 1078.
    uint32_t offBits, colorsUsed;
    // The two rows take 8 bytes, so 2000 - 8 = 1992 is the last offset that can be used. One more
    // and the offset is dropped in favour of 1078; the layout itself is still accepted.
    uint32_t pixelOffset, tableEntries;
  } cases[] = {
      {"at the end of a full table", 1078, 0, 1078, 256},
      {"after a gap", 1500, 0, 1500, 256},
      {"the last place the rows fit", 1992, 0, 1992, 256},
      {"rows would end past the file", 1993, 0, 1078, 256},
      {"past the file", 5000, 0, 1078, 256},
      {"inside the full table", 1000, 0, 1078, 256},
      {"after a declared table of 17", 54 + 68, 17, 54 + 68, 17},
      {"one byte into a declared table of 17", 54 + 67, 17, 1078, 256},
      {"unaligned, after a declared table of 17", 54 + 70, 17, 54 + 70, 17},
      {"declared table of 17, full one present", 1078, 17, 1078, 256},
      {"biClrUsed above 2^D", 54 + 68, 300, 1078, 256},
      {"inside the headers", 20, 1, 1078, 256},
  };
  for (const Case& c : cases) {
    BmpHeader header;
    header.biWidth = 4;
    header.biHeight = 2;
    header.biBitCount = 8;
    header.biSize = 40;
    header.bfOffBits = c.offBits;
    header.biClrUsed = c.colorsUsed;
    BmpLayout layout;
    ASSERT_TRUE(BmpFitLayout(header, 2000, &layout)) << c.what;
    EXPECT_EQ(layout.pixelOffset, c.pixelOffset) << c.what;
    EXPECT_EQ(layout.tableEntries, c.tableEntries) << c.what;
  }
  // Above 8 bits no table is declared: any offset from the end of the
  // headers (or masks) on is taken.
  BmpHeader header;
  header.biWidth = 4;
  header.biHeight = 2;
  header.biBitCount = 24;
  header.biSize = 40;
  // The same 1078 that ends a full 8-bit table, here only a gap: the offset is honoured and no
  // entries are reported.
  header.bfOffBits = 54 + 1024;
  BmpLayout layout;
  ASSERT_TRUE(BmpFitLayout(header, 2000, &layout));
  EXPECT_EQ(layout.pixelOffset, 54u + 1024);
  EXPECT_EQ(layout.tableEntries, 0u);
  // Three masks end at 54 + 12 = 66. An offset of 62 would make pixels out of the last mask, so it
  // is ignored and the pixels start at 66.
  header.biCompression = kBmpBitFields;
  header.bfOffBits = 54 + 8;  // inside the masks
  ASSERT_TRUE(BmpFitLayout(header, 2000, &layout));
  EXPECT_EQ(layout.pixelOffset, 54u + 12);
}

// ------------------------------------------------------------ depths and screens

TEST(BmpLoad, EveryDepthOnEveryScreenKind) {
  for (const BmpDepthCase& c : BmpDepthCases()) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.paletteScreen ? "-bit on a palette screen" : "-bit on full colour"));
    const BmpImage image = BmpPattern(13, 7, c.depth);  // odd width: partial bytes and padding
    SimScreen screen = Screen(20, 10, c.paletteScreen);
    PaletteLog palette;
    const int32_t status = Load(WriteBmp(image), screen, palette);
    ASSERT_EQ(status, c.status) << Describe(status);
    // A refused depth must leave both the screen and the palette alone, and there is no image to
    // compare, so the case ends here.
    if (status != kBmpLoaded) {
      EXPECT_TRUE(AllUntouched(screen));
      EXPECT_EQ(palette.calls, 0);
      continue;
    }
    ExpectImage(image, screen);
    // The first column and row outside the image. A 1-bit row of 13 pixels occupies two bytes, 16
    // bits, so a loader that drew the spare bits would show up at x 13.
    EXPECT_TRUE(Untouched(screen, 13, 0)) << "right of the image";
    EXPECT_TRUE(Untouched(screen, 0, 7)) << "below the image";
    if (c.paletteScreen) {
      EXPECT_EQ(palette.calls, 1);
      EXPECT_EQ(palette.count, 1 << c.depth);
      EXPECT_EQ(palette.rgb, RgbTriples(image));
    } else {
      EXPECT_EQ(palette.calls, 0) << "no palette for a full-colour screen";
    }
  }
}

// Five bits v widen to v<<3 | v>>2, so 16 becomes 128 + 4 = 0x84 and 31 becomes 255. A six-bit
// green widens to v<<2 | v>>4, so 32 becomes 128 + 2 = 0x82. This is why 0x8410 gives different
// colours under the two green masks.
TEST(BmpLoad, SixteenBitWordsExpandAsDocumented) {
  struct Case {
    uint32_t compression;
    uint32_t greenMask;
    uint16_t word;
    uint32_t rgb;
  } cases[] = {
      {0, 0, 0x4210, 0x848484},    // 5-5-5
      {0, 0, 0x7FFF, 0xFFFFFF},
      {0, 0, 0x8000, 0x000000},    // bit 15 ignored
      {0, 0, 0x8410, 0x080084},    // plain files are 5-5-5 whatever the word
      {3, 0x7E0, 0x8410, 0x8482'84},
      {3, 0x7E0, 0xFFFF, 0xFFFFFF},
      {3, 0x3E0, 0x4210, 0x848484},
  };
  for (const Case& c : cases) {
    BmpImage image;
    image.width = 1;
    image.height = 1;
    image.bitCount = 16;
    image.compression = c.compression;
    // The green mask alone tells the two layouts apart: six green bits go with red in the top five
    // bits, five green bits with red one bit lower. Blue is the low five bits in both.
    image.masks[0] = c.greenMask == 0x7E0 ? 0xF800 : 0x7C00;
    image.masks[1] = c.greenMask;
    image.masks[2] = 0x1F;
    image.pixels = {c.word};
    SimScreen screen = Screen(2, 2, false);
    PaletteLog palette;
    ASSERT_EQ(Load(WriteBmp(image), screen, palette), kBmpLoaded);
    EXPECT_EQ(SimScreenRgb(screen, 0, 0), c.rgb) << std::hex << "word " << c.word << " green mask " << c.greenMask;
  }
}

TEST(BmpLoad, LayoutsOfFilesInUse) {
  for (const BmpLayoutCase& c : BmpLayoutCases()) {
    const BmpImage image = BmpLayoutImage(c);
    const std::vector<uint8_t> bytes = BmpLayoutFile(c);
    for (bool paletteScreen : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (paletteScreen ? " on a palette screen" : " on full colour"));
      SimScreen screen = Screen(12, 8, paletteScreen);
      PaletteLog palette;
      // The same file can get a different answer from each kind of screen, so the expected status
      // is worked out from the depth and the screen as well as from the case.
      const int32_t want = BmpStatusOnScreen(c.depth, paletteScreen, c.status);
      const int32_t status = Load(bytes, screen, palette);
      EXPECT_EQ(status, want) << Describe(status);
      // Skips the remaining checks without leaving the test, so one wrong status does not hide the
      // other screens and layouts.
      if (status != want) continue;
      if (status != kBmpLoaded) {
        EXPECT_TRUE(AllUntouched(screen));
        EXPECT_EQ(palette.calls, 0);
        continue;
      }
      ExpectImage(image, screen);
      EXPECT_TRUE(Untouched(screen, 9, 0)) << "right of the image";
      if (paletteScreen) {
        const std::vector<uint8_t> rgb = BmpExpectedPalette(image);
        // For each layout loaded on a palette screen, the palette must have the full 2^depth
        // entries.
        EXPECT_EQ(palette.count, 1 << c.depth);
        EXPECT_EQ(palette.rgb, rgb);
      }
    }
  }
}

TEST(BmpLoad, BitFieldMasksAreTestedOneByOne) {
  for (const BmpMaskCase& c : BmpMaskCases()) {
    const BmpImage image = BmpMaskImage(c);
    SimScreen screen = Screen(8, 4, false);
    PaletteLog palette;
    const int32_t status = Load(WriteBmp(image), screen, palette);
    SCOPED_TRACE(::testing::Message() << std::hex << c.depth << "-bit masks " << c.red << " " << c.green << " "
                                      << c.blue);
    ASSERT_EQ(status, c.status) << Describe(status);
    if (status == kBmpLoaded) {
      ExpectImage(image, screen);
    } else {
      EXPECT_TRUE(AllUntouched(screen));
    }
  }
}

TEST(BmpLoad, BitFieldFileOfEightBitsReadsItsTableWhereTheMasksLie) {
  // Not a combination the format defines: the table starts right after the
  // info header, so its first three entries are the masks' bytes.
  BmpImage image = BmpPattern(4, 1, 8);
  image.compression = kBmpBitFields;
  image.masks[0] = 0xF800;
  image.masks[1] = 0x7E0;
  image.masks[2] = 0x1F;
  image.pixels = {0, 1, 2, 3};
  SimScreen screen = Screen(4, 1, false);
  PaletteLog palette;
  // Table entries are stored blue, green, red, spare. The mask 0xF800 lies in the file as 00 F8 00
  // 00, so it reads as green 0xF8, and 0x7E0 as E0 07 00 00 gives green 0x07 and blue 0xE0.
  ASSERT_EQ(Load(WriteBmp(image), screen, palette), kBmpLoaded);
  EXPECT_EQ(SimScreenRgb(screen, 0, 0), 0x00F800u);
  EXPECT_EQ(SimScreenRgb(screen, 1, 0), 0x0007E0u);
  EXPECT_EQ(SimScreenRgb(screen, 2, 0), 0x00001Fu);
  // Entry 3 begins 12 bytes after the info header, just behind the three masks, and that is where
  // the writer's own entry 0 lies.
  EXPECT_EQ(SimScreenRgb(screen, 3, 0), image.table[0]);
}

// Setting the top bit makes each index at least 128. A loader that stopped at the 16 declared
// entries would have no colour for any of these pixels.
TEST(BmpLoad, EightBitTableHas256EntriesWhateverColorsUsedSays) {
  BmpImage image = BmpPattern(16, 4, 8);
  image.colorsUsed = 16;
  for (uint32_t& v : image.pixels) v |= 0x80;  // indices beyond the 16 declared
  SimScreen screen = Screen(16, 4, false);
  PaletteLog palette;
  ASSERT_EQ(Load(WriteBmp(image), screen, palette), kBmpLoaded);
  ExpectImage(image, screen);
  // The full-colour load returns no palette, so the count checked below can only come from this
  // second load, although both share one log.
  SimScreen indexed = Screen(16, 4, true);
  ASSERT_EQ(Load(WriteBmp(image), indexed, palette), kBmpLoaded);
  EXPECT_EQ(palette.count, 256);
}

TEST(BmpLoad, LargerInfoHeaderMovesTableAndPixels) {
  BmpImage image = BmpPattern(5, 2, 4);
  // The table now starts at 14 + 124 = 138 and the pixels at 138 + 64 = 202. A loader that assumed
  // an info header of 40 bytes would take header bytes for colours.
  image.infoSize = 124;
  SimScreen screen = Screen(5, 2, false);
  PaletteLog palette;
  ASSERT_EQ(Load(WriteBmp(image), screen, palette), kBmpLoaded);
  ExpectImage(image, screen);
}

// ------------------------------------------------------------ refusals

TEST(BmpLoad, RefusalsDrawNothingAndInstallNothing) {
  // The same status is expected on both kinds of screen, so a case added to this list must fail
  // for a reason that comes before, or does not depend on, the screen.
  for (const BmpRefusalCase& c : BmpRefusalCases()) {
    const std::vector<uint8_t> bytes = BmpRefusalFile(c);
    for (bool paletteScreen : {false, true}) {
      SimScreen screen = Screen(12, 8, paletteScreen);
      PaletteLog palette;
      const int32_t status = Load(bytes, screen, palette);
      EXPECT_EQ(status, c.status) << c.what << ": got " << Describe(status);
      EXPECT_TRUE(AllUntouched(screen)) << c.what;
      EXPECT_EQ(palette.calls, 0) << c.what;
    }
  }
}

// ------------------------------------------------------------ causes for tools

BmpVerdict Judge(const std::vector<uint8_t>& bytes, bool paletteScreen) {
  // Takes the kind of screen and no screen, as the verdict comes from the headers alone. The file
  // is written as Load writes it, so the two answers can be compared.
  ScratchFolder scratch;
  const std::string path = scratch.Write("p.bmp", bytes);
  return BmpJudgeHeaders(path.c_str(), paletteScreen);
}

TEST(BmpJudgeHeaders, NamesTheRealCauseOfEachRefusal) {
  for (const BmpRefusalCase& c : BmpRefusalCases()) {
    const BmpVerdict verdict = Judge(BmpRefusalFile(c), false);
    EXPECT_EQ(verdict.status, c.status) << c.what;
    // The case holds only a fragment of the sentence, so the wording around it may change without
    // breaking the test.
    EXPECT_NE(verdict.cause.find(c.cause), std::string::npos) << c.what << ": " << verdict.cause;
  }
}

// The verdict and the load are two separate calls that must give one answer. Running both over
// each list of cases shows when a check is changed in one of them only.
TEST(BmpJudgeHeaders, AgreesWithTheLoadOnEveryKindOfFile) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const BmpRefusalCase& c : BmpRefusalCases()) files.push_back({c.what, BmpRefusalFile(c)});
  for (const BmpLayoutCase& c : BmpLayoutCases()) files.push_back({c.what, BmpLayoutFile(c)});
  for (const BmpMaskCase& c : BmpMaskCases()) files.push_back({"masks", WriteBmp(BmpMaskImage(c))});
  for (const BmpDepthCase& c : BmpDepthCases()) files.push_back({"depth", WriteBmp(BmpPattern(3, 2, c.depth))});
  for (const auto& [what, bytes] : files) {
    for (bool paletteScreen : {false, true}) {
      SimScreen screen = Screen(12, 8, paletteScreen);
      PaletteLog palette;
      const BmpVerdict verdict = Judge(bytes, paletteScreen);
      EXPECT_EQ(verdict.status, Load(bytes, screen, palette)) << what << ", palette screen " << paletteScreen;
      // A cause is present exactly when the file is not loaded: an accepted file with a cause
      // fails here, and so does a refused file without one.
      EXPECT_EQ(verdict.cause.empty(), verdict.status == kBmpLoaded) << what << ": " << verdict.cause;
    }
  }
}

TEST(BmpJudgeHeaders, NamesMasksColoursAndScreenKind) {
  struct Case {
    const char* what;
    BmpImage image;
    bool paletteScreen;
    int32_t status;
    const char* cause;
  };
  // Starting from a bit-field image, the colour count is the only change, and the cause has to
  // name it rather than the masks.
  BmpImage withColours = BmpMaskImage(BmpMaskCases()[0]);
  withColours.colorsUsed = 3;
  // Masks past the first 1024 bytes are read for the judgement too.
  BmpImage farMasks = BmpMaskImage({16, 0xF00, 0xF0, 0xF, kBmpBadLayout});
  // Puts the masks at 14 + 2000 = 2014, so a judgement made from a first block of 1024 bytes could
  // not quote their values.
  farMasks.infoSize = 2000;
  const Case cases[] = {
      {"masks", BmpMaskImage({16, 0xF00, 0xF0, 0xF, kBmpBadLayout}), false, kBmpBadLayout,
       "bit-field masks (red 0xF00, green 0xF0, blue 0xF) are not ones the loader reads"},
      {"masks past 1024 bytes", farMasks, false, kBmpBadLayout, "(red 0xF00, green 0xF0, blue 0xF)"},
      {"bit fields with colours", withColours, false, kBmpBadCompression,
       "a bit-field BMP that also declares 3 colours"},
      {"24 bits on a palette screen", BmpPattern(3, 2, 24), true, kBmpNeedsFullColour,
       "a 24-bit BMP; a palette screen takes only files of 8 bits or fewer"},
  };
  for (const Case& c : cases) {
    const BmpVerdict verdict = Judge(WriteBmp(c.image), c.paletteScreen);
    EXPECT_EQ(verdict.status, c.status) << c.what;
    EXPECT_NE(verdict.cause.find(c.cause), std::string::npos) << c.what << ": " << verdict.cause;
  }
  const BmpVerdict missing = BmpJudgeHeaders("/tmp/horalux-no-such-file.bmp", false);
  EXPECT_EQ(missing.status, kBmpCannotOpen);
  // With no file there is no header, so callers have to look at headerRead before using the
  // header's fields.
  EXPECT_FALSE(missing.headerRead);
  const BmpVerdict good = Judge(WriteBmp(BmpPattern(5, 3, 8)), true);
  // The header is handed over for accepted files too, not only to explain a refusal.
  EXPECT_TRUE(good.headerRead);
  EXPECT_EQ(good.header.biWidth, 5);
  EXPECT_EQ(good.cause, "");
}

// The cases pair neighbouring checks, and together they fix the order: file length, BM signature,
// bfSize, info header size, depth, kind of screen, compression, and last whether the layout fits.
// Moving one check past its neighbour changes the status of at least one file here.
TEST(BmpLoad, FirstFailingCheckDecidesTheStatus) {
  // Each file has two faults; the earlier check must answer.
  struct Edit {
    size_t offset;
    uint32_t value;
    int width;  // field size in bytes: 1, 2 or 4
  };
  struct Case {
    const char* what;
    uint16_t depth;
    bool paletteScreen;
    std::vector<Edit> edits;
    size_t cutTo;  // 0: keep the whole file
    int32_t status;
  } cases[] = {
      {"short file, not BM", 8, false, {{0, 'X', 1}}, 40, kBmpTooShort},
      {"not BM, bfSize 57", 8, false, {{0, 'X', 1}, {kBmpAtFileSize, 57, 4}}, 0, kBmpNotBmp},
      {"bfSize 57, biSize 39", 8, false, {{kBmpAtFileSize, 57, 4}, {kBmpAtInfoSize, 39, 4}}, 0,
       kBmpSizeTooSmall},
      {"biSize 39, 2 bits", 8, false, {{kBmpAtInfoSize, 39, 4}, {kBmpAtBitCount, 2, 2}}, 0, kBmpBadLayout},
      {"64 bits on a palette screen", 8, true, {{kBmpAtBitCount, 64, 2}}, 0, kBmpBadDepth},
      {"24 bits on a palette screen, run-length", 24, true, {{kBmpAtCompression, 1, 4}}, 0,
       kBmpNeedsFullColour},
      {"run-length, width beyond the file", 8, false, {{kBmpAtCompression, 2, 4}, {kBmpAtWidth, 100000, 4}}, 0,
       kBmpBadCompression},
      {"bit fields with colours, no room for masks", 16, false,
       {{kBmpAtCompression, 3, 4}, {kBmpAtColorsUsed, 1, 4}}, 0, kBmpBadCompression},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = WriteBmp(BmpPattern(9, 6, c.depth));
    // The edits go into finished bytes, so the writer cannot adjust other fields to match them.
    // PutLe16 and PutLe32 keep the file's little-endian order.
    for (const Edit& e : c.edits) {
      if (e.width == 1) {
        bytes[e.offset] = static_cast<uint8_t>(e.value);
      } else if (e.width == 2) {
        PutLe16(bytes, e.offset, static_cast<uint16_t>(e.value));
      } else {
        PutLe32(bytes, e.offset, e.value);
      }
    }
    // Cut only after the edits, while each offset still lies inside the vector.
    if (c.cutTo) bytes.resize(c.cutTo);
    SimScreen screen = Screen(12, 8, c.paletteScreen);
    PaletteLog palette;
    const int32_t status = Load(bytes, screen, palette);
    EXPECT_EQ(status, c.status) << c.what << ": got " << Describe(status);
    EXPECT_TRUE(AllUntouched(screen)) << c.what;
    EXPECT_EQ(palette.calls, 0) << c.what;
  }
}

// Nine pixels of 8 bits make rows of 12 bytes, so six negative rows bring the sum down to 1078 -
// 72 = 1006. A test of the sum alone would let such a file pass.
TEST(BmpLoad, TopDownFilesAreRefused) {
  // Whatever the sum of the layout: a small top-down file with a table
  // fits its size, and is refused all the same rather than drawing nothing.
  for (uint16_t depth : {8, 24}) {
    for (bool paletteScreen : {false, true}) {
      // A 24-bit file on a palette screen is refused for its depth before the layout is looked at,
      // so it would not show the status tested here.
      if (paletteScreen && depth > 8) continue;
      SimScreen screen = Screen(12, 8, paletteScreen);
      PaletteLog palette;
      EXPECT_EQ(Load(WriteBmp(BmpPattern(9, -6, depth)), screen, palette), kBmpBadLayout) << depth;
      EXPECT_TRUE(AllUntouched(screen)) << depth;
      EXPECT_EQ(palette.calls, 0) << depth;
    }
  }
}

TEST(BmpLoad, BitFieldsWithAColourCountAreRefused) {
  BmpImage image = BmpPattern(4, 4, 16);
  image.compression = kBmpBitFields;
  image.masks[0] = 0xF800;
  image.masks[1] = 0x7E0;
  image.masks[2] = 0x1F;
  // The masks are the usual 5-6-5 ones and the depth is valid, so this count is the only ground
  // for refusal.
  image.colorsUsed = 1;
  SimScreen screen = Screen(4, 4, false);
  PaletteLog palette;
  EXPECT_EQ(Load(WriteBmp(image), screen, palette), kBmpBadCompression);
  EXPECT_TRUE(AllUntouched(screen));
}

TEST(BmpLoad, MissingFileCannotBeOpened) {
  SimScreen screen = Screen(4, 4, false);
  PaletteLog palette;
  EXPECT_EQ(Record(BmpLoadFile("/tmp/horalux-no-such-file.bmp", ViewOfSimScreen(&screen)), palette), kBmpCannotOpen);
  // A null path must give the same status as a missing file, without a crash.
  EXPECT_EQ(Record(BmpLoadFile(nullptr, ViewOfSimScreen(&screen)), palette), kBmpCannotOpen);
  EXPECT_EQ(palette.calls, 0);
  EXPECT_TRUE(AllUntouched(screen));
}

TEST(BmpLoad, ReservedSecondFieldIsIgnored) {
  const BmpImage image = BmpPattern(3, 3, 24);
  std::vector<uint8_t> bytes = WriteBmp(image);
  // The field takes bytes 8 and 9, directly before bfOffBits at 10. A 32-bit write here would also
  // change where the pixels start.
  PutLe16(bytes, 8, 0xFFFF);
  SimScreen screen = Screen(3, 3, false);
  PaletteLog palette;
  ASSERT_EQ(Load(bytes, screen, palette), kBmpLoaded);
  ExpectImage(image, screen);
}

// ------------------------------------------------------------ short files

TEST(BmpLoad, FileCutShortIsDrawnFromZerosAndReportsIt) {
  for (bool paletteScreen : {false, true}) {
    const BmpImage image = BmpPattern(8, 6, 8);
    std::vector<uint8_t> bytes = WriteBmp(image);
    const size_t pixelStart = 14 + 40 + 1024;
    // Keep the bottom two rows (8 bytes each): rows 4 and 5 counted from the top.
    bytes.resize(pixelStart + 2 * 8);
    // The file now has 1078 + 16 = 1094 bytes, while its header still describes six rows of 8.
    // Rows are stored from the bottom up, so what is left belongs to the bottom of the picture and
    // the missing rows are at the top.
    SimScreen screen = Screen(8, 6, paletteScreen);
    PaletteLog palette;
    const int32_t status = Load(bytes, screen, palette);
    ASSERT_EQ(status, kBmpDrawnShort) << Describe(status);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        // Missing bytes count as index 0. A palette screen therefore holds 0 there, and a
        // full-colour screen shows the first table colour, which need not be black.
        const bool delivered = y >= 4;
        if (paletteScreen) {
          EXPECT_EQ(*SimScreenPixel(screen, x, y), delivered ? image.Pixel(x, y) : 0u) << x << "," << y;
        } else {
          EXPECT_EQ(SimScreenRgb(screen, x, y), delivered ? BmpExpectedRgb(image, x, y) : image.table[0]) << x << "," << y;
        }
      }
    }
  }
}

TEST(BmpLoad, FileCutInsideTheTableGivesBlackEntries) {
  const BmpImage image = BmpPattern(2, 1, 8);
  std::vector<uint8_t> bytes = WriteBmp(image);
  // 62 bytes is long enough to get past the length check, unlike the 40 bytes tried in
  // FirstFailingCheckDecidesTheStatus, so the load goes on with a partial table.
  bytes.resize(14 + 40 + 8);  // two table entries left
  SimScreen screen = Screen(2, 1, true);
  PaletteLog palette;
  ASSERT_EQ(Load(bytes, screen, palette), kBmpDrawnShort);
  ASSERT_EQ(palette.count, 256);
  // Byte 3 is the red of entry 1, the last entry that is still in the file. The zeros begin at
  // byte 6, after two entries of three bytes, and run for the other 254.
  EXPECT_EQ(palette.rgb[3], image.table[1] >> 16);
  EXPECT_EQ(std::vector<uint8_t>(palette.rgb.begin() + 6, palette.rgb.end()), std::vector<uint8_t>(3 * 254, 0));
  EXPECT_EQ(*SimScreenPixel(screen, 0, 0), 0) << "undelivered pixels are index 0";
}

// ------------------------------------------------------------ placement and clipping

TEST(BmpLoad, PlacementAtTheDrawingPositionPerAxis) {
  // Each case gives the cursor and the corner where the image should appear as separate values.
  // The test checks the whole screen against that corner, so a stray pixel is found as well as a
  // missing one.
  for (const BmpPlacementCase& c : BmpPlacementCases()) {
    const BmpImage image = BmpPattern(c.imageW, c.imageH, 24);
    SimScreen screen = Screen(c.screenW, c.screenH, false);
    screen.cursorX = c.cursorX;
    screen.cursorY = c.cursorY;
    PaletteLog palette;
    ASSERT_EQ(Load(WriteBmp(image), screen, palette), kBmpLoaded);
    SCOPED_TRACE(::testing::Message() << "cursor " << c.cursorX << "," << c.cursorY);
    for (int32_t y = 0; y < c.screenH; ++y) {
      for (int32_t x = 0; x < c.screenW; ++x) {
        if (BmpPlacedAt(c, x, y)) {
          EXPECT_EQ(SimScreenRgb(screen, x, y), BmpExpectedRgb(image, x - c.atX, y - c.atY)) << x << "," << y;
        } else {
          EXPECT_TRUE(Untouched(screen, x, y)) << x << "," << y;
        }
      }
    }
  }
}

// From 11,7 a screen of 30 x 20 has room for 19 x 13 pixels, so 18 columns and 10 rows are lost.
// As rows are stored from the bottom up, the lost ones are the first 10 in the file, and drawing
// simply from the start would show the wrong part.
TEST(BmpLoad, ClippedAtTheRightAndBottomShowingTheTopLeftPart) {
  // The visible 19 pixels end inside a byte at 1 and 4 bits, so the last byte of a row may be used
  // only in part.
  for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
    const BmpImage image = BmpPattern(37, 23, depth);
    SimScreen screen = Screen(30, 20, false);
    screen.cursorX = 11;
    screen.cursorY = 7;
    PaletteLog palette;
    ASSERT_EQ(Load(WriteBmp(image), screen, palette), kBmpLoaded) << depth;
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 0; x < 30; ++x) {
        if (x >= 11 && y >= 7) {
          // Fatal here, because a misplaced image would otherwise report hundreds of pixels for
          // each depth.
          ASSERT_EQ(SimScreenRgb(screen, x, y), BmpExpectedRgb(image, x - 11, y - 7)) << depth << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(Untouched(screen, x, y)) << depth << " at " << x << "," << y;
        }
      }
    }
  }
}

// An image with no area counts as loaded, not as a refusal, and its colours are still returned.
TEST(BmpLoad, NothingToDrawStillInstallsThePalette) {
  struct Case {
    const char* what;
    int32_t width, height;
  } cases[] = {{"zero width", 0, 4}, {"zero height", 4, 0}, {"negative width", -4, 4}};
  for (const Case& c : cases) {
    BmpImage image = BmpPattern(4, 4, 4);
    std::vector<uint8_t> bytes = WriteBmp(image);
    // The size is changed in the finished file, so the 16-entry table and the pixels of the 4 x 4
    // picture are still there. At width -4, the 16 negative bits of a row round to 0 bytes, so the
    // layout still fits.
    PutLe32(bytes, kBmpAtWidth, static_cast<uint32_t>(c.width));
    PutLe32(bytes, kBmpAtHeight, static_cast<uint32_t>(c.height));
    SimScreen screen = Screen(8, 8, true);
    PaletteLog palette;
    EXPECT_EQ(Load(bytes, screen, palette), kBmpLoaded) << c.what;
    EXPECT_TRUE(AllUntouched(screen)) << c.what;
    EXPECT_EQ(palette.count, 16) << c.what;
  }
}

TEST(BmpLoad, DegenerateScreensGetNoPixels) {
  const BmpImage image = BmpPattern(4, 4, 24);
  for (int32_t extent : {0, -3}) {
    SimScreen screen = Screen(4, 4, false);
    PixelView view = ViewOfSimScreen(&screen);
    // Only the view is narrowed; the memory behind it remains a real 4 x 4 screen. A loader that
    // ignored the width would write there and be seen, instead of writing outside the buffer.
    view.width = extent;
    ScratchFolder scratch;
    const std::string path = scratch.Write("p.bmp", WriteBmp(image));
    // A screen without room is no fault of the file, so the status is still kBmpLoaded.
    EXPECT_EQ(BmpLoadFile(path.c_str(), view).status, kBmpLoaded);
    EXPECT_TRUE(AllUntouched(screen)) << "width " << extent;
  }
}

// ------------------------------------------------------------ the buffer itself

TEST(BmpDrawFileImage, LayoutMustFitTheBufferNotTheSizeField) {
  // The second read may find a file that changed: its bfSize is not trusted.
  const BmpImage image = BmpPattern(8, 8, 24);
  std::vector<uint8_t> bytes = WriteBmp(image);
  // Eight rows of 24 bytes after 54 bytes of headers need 246 bytes, so 100 cannot hold them
  // whatever bfSize says.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 100);  // bfSize still says the whole file
  SimScreen screen = Screen(8, 8, false);
  EXPECT_EQ(BmpDrawFileImage(cut.data(), static_cast<uint32_t>(cut.size()), ViewOfSimScreen(&screen)).status, kBmpBadLayout);
  // The length passed in decides, not the memory behind it: the whole file is present, but 57
  // bytes are too few for the headers.
  EXPECT_EQ(BmpDrawFileImage(bytes.data(), 57, ViewOfSimScreen(&screen)).status, kBmpTooShort);
  EXPECT_TRUE(AllUntouched(screen));
}

// ------------------------------------------------------------ header facts

TEST(BmpInfo, SevenFactsAndTheirCodes) {
  for (const BmpInfoCase& c : BmpInfoCases()) {
    const std::vector<uint8_t> bytes = BmpInfoFile(c);
    ScratchFolder scratch;
    const std::string path = scratch.Write("p.bmp", bytes);
    int32_t facts[kBmpInfoFacts] = {};
    ASSERT_EQ(BmpReadInfo(path.c_str(), facts), kBmpInfoRead) << c.compression;
    // The expected facts depend on the length of the file as well as on the case, so they are
    // worked out after the bytes are built.
    const std::vector<int32_t> want = BmpInfoFacts(c, bytes.size());
    for (int i = 0; i < kBmpInfoFacts; ++i) EXPECT_EQ(facts[i], want[i]) << "fact " << i << ", compression " << c.compression;
  }
}

TEST(BmpInfo, FailuresWriteOnlyWhatTheyShould) {
  for (const BmpInfoFailureCase& c : BmpInfoFailureCases()) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("p.bmp", c.bytes);
    int32_t facts[kBmpInfoFacts];
    // A marker value that shows which elements were written; starting from zeros, a fact written
    // as 0 would go unnoticed.
    for (int32_t& f : facts) f = INT32_MIN;
    EXPECT_EQ(BmpReadInfo(path.c_str(), facts), c.status) << c.what;
    // Fact 4 is checked by itself because some failures still fill it in. On a failure the other
    // six must keep the marker, so a caller never finds a half-filled set.
    EXPECT_EQ(facts[4], c.fact4Written ? c.fact4 : INT32_MIN) << c.what;
    if (c.status != kBmpInfoRead) {
      for (int i : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(facts[i], INT32_MIN) << c.what << ", fact " << i;
    }
  }
  int32_t facts[kBmpInfoFacts] = {};
  EXPECT_EQ(BmpReadInfo("/tmp/horalux-no-such-file.bmp", facts), kBmpInfoCannotOpen);
}

TEST(BmpStatusText, EveryStatusHasItsOwnSentence) {
  // Holds strings and not the returned pointers, so the comparison below is by text and not by
  // address.
  std::vector<std::string> seen;
  for (int32_t s : {kBmpLoaded, kBmpCannotOpen, kBmpTooShort, kBmpNotBmp, kBmpSizeTooSmall, kBmpNoMemory,
                    kBmpDrawnShort, kBmpBadDepth, kBmpBadCompression, kBmpBadLayout, kBmpNeedsFullColour}) {
    seen.push_back(BmpLoadStatusText(s));
  }
  for (int32_t s : {kBmpInfoNotIntegers, kBmpInfoTooFewElements, kBmpInfoCannotOpen, kBmpInfoTooShort,
                    kBmpInfoNotBmp, kBmpInfoSizeTooSmall}) {
    seen.push_back(BmpInfoStatusText(s));
  }
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index tells which status failed: 0 to 10 are the load statuses in the order listed, and
    // 11 onward the info statuses. A status added to either group must be added to its list, or
    // this test will not see it.
    EXPECT_NE(seen[i], "unknown status") << i;
  }
  // A number that is no status must give the fallback text, which is what the loop above relies on
  // to spot a missing sentence.
  EXPECT_EQ(std::string(BmpLoadStatusText(12345)), "unknown status");
}
}  // namespace
