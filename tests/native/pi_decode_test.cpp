// The decoder and the whole load over a simulated screen, checked against
// the encoder's source pictures.
#include "image/pi_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/cpu_features.h"
#include "image/pi_header.h"
#include "image/pi_testing.h"
#include "tests/cases/pi_cases.h"
#include "tests/cases/pi_move_paths.h"
#include "tests/native/pi_test_files.h"

namespace {
// Indices of a palette screen's top-left w x h pixels.
std::vector<uint8_t> ScreenIndices(const PiTestScreen& screen, int32_t w, int32_t h) {
  // Pixels are gathered row by row from the top, so pixel (x, y) lands at y * w + x, the layout of
  // a PiPicture's indices. Padding at the end of a screen row drops out, so the result can be
  // compared with a picture as a plain vector.
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) out.push_back(*screen.At(x, y));
  }
  return out;
}

// First index where two images differ, or -1.
int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Images of unequal size count as different from index 0 on. Returning here also keeps the loop
  // from reading past the end of b when a is the longer one.
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  return -1;
}

// Seeds a and b, then the steps a test spells out.
PiBitWriter StreamWithSeeds(int32_t colors, uint8_t a, uint8_t b) {
  // Color takes the pixel to the left first and the colour to write second. The first seed has no
  // pixel before it and is written against 0, the second against the first. Tests that add literal
  // pixels to the stream must carry the left neighbour on in the same way.
  PiBitWriter out(colors);
  out.Color(0, a);
  out.Color(a, b);
  return out;
}

// Joins a header to a hand-written stream. The palette comes from a fixed seed, since callers look
// at indices and not at colours. One zero byte follows the stream, so its last byte is not the
// last byte of the file.
std::vector<uint8_t> FileOf(int32_t w, int32_t h, int32_t colors, const PiBitWriter& stream,
                            const PiHeaderOptions& header = {}) {
  std::vector<uint8_t> file = PiEncodeHeader(w, h, colors, PiRandomPalette(colors, 1), header);
  std::vector<uint8_t> data = stream.Bytes();
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0);
  return file;
}

// The fields are filled by position in RoundTripCases, so their order matters there: {16, 97, 40,
// kSolidRuns} is a 16-colour picture of 97 x 40 pixels.
struct RoundTripCase {
  int32_t colors;
  int32_t width;
  int32_t height;
  PiPattern pattern;
};

class PiRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Encodes one picture, then loads the same file twice: into a palette screen, where the indices
// and the installed palette are compared, and into a full-colour screen, where each pixel must be
// the palette entry of its index.
TEST_P(PiRoundTrip, DecodesTheEncodersPictureExactly) {
  const RoundTripCase& c = GetParam();
  // The seed follows from the size alone, so a failing case gives the same picture on the next
  // run. For 640 x 41 it is 640 * 31 + 41 = 19,881, at both depths.
  PiPicture picture = PiMakePicture(c.pattern, c.width, c.height, c.colors, c.width * 31u + c.height);
  std::vector<uint8_t> palette = PiRandomPalette(c.colors, c.width);
  // Header variants rotate with the width so that each appears with both depths.
  PiHeaderOptions header;
  // Each option uses its own divisor, so neighbouring widths mix them differently. Width 17 gives
  // the signature at 128, dummy kind 2, no hidden comment and 2 extension bytes; width 8 gives no
  // signature there, dummy kind 2, the hidden comment and 3 extension bytes.
  header.signatureAt128 = c.width % 2 == 1;
  header.dummy = static_cast<PiDummy>(c.width % 3);
  header.hiddenComment = c.width % 4 == 0 ? "hidden" : "";
  header.extension.assign(static_cast<size_t>(c.width % 5), 0x55);
  PiScratch scratch;
  std::string path = scratch.Write("picture.pi", PiEncodeFile(picture, palette, header));

  PiTestScreen screen(c.width, c.height, true);
  ASSERT_EQ(screen.Load(path), kPiLoadOk);
  EXPECT_EQ(FirstDifference(ScreenIndices(screen, c.width, c.height), picture.indices), -1);
  ASSERT_EQ(screen.installs, 1);
  // Only the file's own entries are compared: 48 bytes for 16 colours, 768 for 256.
  EXPECT_EQ(0, std::memcmp(screen.installed.data(), palette.data(), palette.size()));

  PiTestScreen colour(c.width, c.height, false);
  ASSERT_EQ(colour.Load(path), kPiLoadOk);
  // Holds the first wrong pixel as one running index, or -1. The inner loop breaks on it and the
  // outer condition then ends the search, so a bad decode gives one message and not one for each
  // pixel.
  int64_t wrong = -1;
  for (int32_t y = 0; y < c.height && wrong < 0; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      // The palette stores red, green, blue, while the screen stores blue, green, red, hence the
      // crossed indices in the comparison below.
      const uint8_t* rgb = &palette[3 * picture.indices[static_cast<size_t>(y) * c.width + x]];
      const uint8_t* bgr = colour.At(x, y);
      if (bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0]) {
        wrong = int64_t{y} * c.width + x;
        break;
      }
    }
  }
  EXPECT_EQ(wrong, -1) << "first wrong full-colour pixel";
  EXPECT_EQ(colour.installs, 0);
}

// Gives 15 cases for each depth, 30 in all: one mosaic for each of the twelve widths, and three
// pictures of a single pattern each.
std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  // 3 and 8,192 are the ends of the range the format code takes; 2 and 8,193 are refused in other
  // tests. Odd widths matter because pixels are coded in pairs: at width 5 the pair of pixels 4
  // and 5 lies half in one row and half in the next.
  const int32_t widths[] = {3, 4, 5, 7, 8, 17, 64, 255, 640, 1023, 8191, 8192};
  for (int32_t colors : {16, 256}) {
    for (int32_t w : widths) {
      // Wide pictures get fewer rows, which bounds the work: 8,192 x 13 is 106,496 pixels.
      int32_t h = w >= 1000 ? 13 : 41;
      cases.push_back({colors, w, h, PiPattern::kMosaic});
    }
    cases.push_back({colors, 96, 40, PiPattern::kNoise});
    cases.push_back({colors, 96, 40, PiPattern::kColumns});
    cases.push_back({colors, 97, 40, PiPattern::kSolidRuns});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PiRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& param) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores. The pattern number at the end is needed for that: the
                           // noise and the column pictures are both 96 x 40 at the same depth.
                           return std::to_string(param.param.colors) + "colours_" +
                                  std::to_string(param.param.width) + "x" +
                                  std::to_string(param.param.height) + "_" +
                                  std::to_string(static_cast<int>(param.param.pattern));
                         });

// Checks the test data and not the decoder. If the mosaic stopped using some code, the round trips
// would still pass while testing less, and this is where that would show.
TEST(PiEncoder, MosaicUsesEveryCodeSoTheRoundTripsTestEveryRule) {
  for (int32_t colors : {16, 256}) {
    // Declared inside the loop so that the counts of the 16-colour picture cannot hide a gap in
    // the 256-colour one.
    PiCodeUse use;
    PiEncodeData(PiMakePicture(PiPattern::kMosaic, 640, 96, colors, 7), {}, &use);
    for (int code = 0; code < 5; ++code) EXPECT_GT(use.positions[code], 0) << "code " << code;
    EXPECT_GT(use.pairStepCopies, 0);
    EXPECT_GT(use.quadStepCopies, 0);
    EXPECT_GT(use.literalRuns, 0);
    EXPECT_GT(use.longLiteralRuns, 0);
    // One bit for each length prefix. Prefix n covers 2^n to 2^(n+1) - 1 pairs, so bits 0 to 10
    // reach 2,047. The mask lets longer lengths occur without failing the test. The colour rows
    // below are compared without a mask: exactly 6 rows for 16 colours and 10 for 256.
    EXPECT_EQ(use.lengthPrefixes & 0x7FFu, 0x7FFu) << "lengths of 1 to 2047 pairs, every prefix";
    EXPECT_EQ(use.colorRows, colors == 16 ? 0x3Fu : 0x3FFu) << "every row of the colour table";
  }
}

TEST(PiDecode, DataCrossingTheBlockBoundaryDecodes) {
  PiPicture picture = PiMakePicture(PiPattern::kNoise, 320, 320, 256, 99);
  std::vector<uint8_t> palette = PiRandomPalette(256, 5);
  std::vector<uint8_t> file = PiEncodeFile(picture, palette);
  // Without this guard a smaller file would pass without leaving the first 65,536-byte block. The
  // 30,000 bytes on top are far more than the header takes, so pixel data is certain to lie on
  // both sides.
  ASSERT_GT(file.size(), 65536u + 30000u) << "the data must reach well into a second block";
  PiScratch scratch;
  PiTestScreen screen(320, 320, true);
  ASSERT_EQ(screen.Load(scratch.Write("noise.pi", file)), kPiLoadOk);
  EXPECT_EQ(FirstDifference(ScreenIndices(screen, 320, 320), picture.indices), -1);
}

TEST(PiDecode, BlockBoundaryAtEveryPhaseOfTheStream) {
  // Moving the data start by one byte moves every code across the boundary.
  PiPicture picture = PiMakePicture(PiPattern::kMosaic, 200, 330, 256, 3);
  PiScratch scratch;
  for (size_t pad = 0; pad < 8; ++pad) {
    PiHeaderOptions header;
    // Only the comment grows, from 0 to 7 bytes, while picture and palette stay the same. A
    // failure at one pad alone therefore points at the position of the data in the file.
    header.comment.assign(pad, 'c');
    std::string path = scratch.Write("p" + std::to_string(pad) + ".pi",
                                     PiEncodeFile(picture, PiRandomPalette(256, 1), header));
    PiTestScreen screen(200, 330, true);
    ASSERT_EQ(screen.Load(path), kPiLoadOk);
    EXPECT_EQ(FirstDifference(ScreenIndices(screen, 200, 330), picture.indices), -1) << pad;
  }
}

TEST(PiDecode, OneRowUpFromPixelZeroCopiesTheSeedPattern) {
  // P[-w] is a for an even width and b for an odd one.
  for (int32_t w : {6, 5}) {
    PiBitWriter stream = StreamWithSeeds(16, 3, 9);
    // Code 1 copies from one row up, which for pixel 0 lies before the image, in an area filled
    // with the two seeds in turn and ending in b at P[-1].
    stream.Position(1);
    // Eight pairs are 16 pixels, more than either image holds, so the copy must also stop at the
    // last pixel.
    stream.Length(8);
    PiScratch scratch;
    PiTestScreen screen(w, 1, true);
    ASSERT_EQ(screen.Load(scratch.Write("s.pi", FileOf(w, 1, 16, stream))), kPiLoadOk);
    for (int32_t x = 0; x < w; ++x) {
      // Width 6 starts at P[-6] = 3 and shows 3 9 3 9 3 9; width 5 starts at P[-5] = 9 and shows 9
      // 3 9 3 9. The colour is 3 exactly where x and w are both even or both odd.
      uint8_t expected = (x % 2 == 0) == (w % 2 == 0) ? 3 : 9;
      EXPECT_EQ(*screen.At(x, 0), expected) << "w " << w << " x " << x;
    }
  }
}

TEST(PiDecode, EachPositionCodeCopiesFromItsOwnPlace) {
  // Width 6: a copy at F = 8 reads a different pair for every code, the
  // one of code 2 from the seed area (P[-4], P[-3] = a, b).
  struct Case {
    // The code of the last step, and the two pixels it must produce at indices 8 and 9.
    int32_t code;
    uint8_t first, second;
  } cases[] = {
      {0, 5, 6},  // P[6] != P[7]: from F - 4
      {1, 3, 4},  // F - w
      {2, 1, 2},  // F - 2w
      {3, 4, 5},  // F - w + 1
      {4, 2, 3},  // F - w - 1
  };
  for (const Case& c : cases) {
    PiBitWriter stream = StreamWithSeeds(16, 1, 2);
    stream.Position(0);  // P[0], P[1] = a, b
    stream.Length(1);
    // A code equal to the one before it is not a copy but starts a run of literal pairs, so no
    // length follows it.
    stream.Position(0);  // literal run: P[2] to P[7] = 3 to 8
    for (uint8_t v = 3; v <= 8; v += 2) {
      stream.Color(static_cast<uint8_t>(v - 1), v);
      stream.Color(v, static_cast<uint8_t>(v + 1));
      // One bit after each literal pair tells whether another follows. The loop writes (3, 4), (5,
      // 6) and (7, 8) with the bits 1, 1 and 0.
      stream.Bits(v < 7 ? 1 : 0, 1);
    }
    // In the first case this is the third 0 in a row. It must still be a copy, because the literal
    // run clears the code that the next one is compared with.
    stream.Position(c.code);
    stream.Length(1);
    PiScratch scratch;
    PiTestScreen screen(6, 2, true);
    ASSERT_EQ(screen.Load(scratch.Write("g.pi", FileOf(6, 2, 16, stream))), kPiLoadOk);
    std::vector<uint8_t> shown = ScreenIndices(screen, 6, 2);
    // The steps cover 2 + 6 + 2 = 10 of the 12 pixels. The last two are left out, since this test
    // makes no claim about them.
    shown.resize(10);  // the data ends there
    EXPECT_EQ(shown, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, c.first, c.second})) << "code " << c.code;
  }
}

TEST(PiDecode, CodeZeroStepDependsOnTheTwoPixelsToTheLeft) {
  struct Case {
    // z and t are the two pixels just before the copy under test. Whether they are equal decides
    // how far back code 0 reaches: 2 pixels if they are, 4 if not.
    uint8_t z, t;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {4, 4, {1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},  // x y z z: the pair step
      {4, 6, {1, 2, 4, 6, 1, 2, 4, 6, 1, 2, 4, 6}},  // x y z t: the two-pair step
  };
  for (const Case& c : cases) {
    PiBitWriter stream = StreamWithSeeds(16, 1, 2);
    stream.Position(0);  // copies the seed pair: x y
    stream.Length(1);
    stream.Position(0);  // the same code again: a literal run
    stream.Color(2, c.z);
    stream.Color(c.z, c.t);
    stream.Bits(0, 1);
    stream.Position(0);
    // Four pairs fill pixels 4 to 11 from a source only 2 or 4 pixels back, so the copy reads
    // pixels that it has written itself. It has to run forwards: with 4 and 6 as z and t, pixel 8
    // takes its value from pixel 4, which came from pixel 0.
    stream.Length(4);
    PiScratch scratch;
    PiTestScreen screen(12, 1, true);
    ASSERT_EQ(screen.Load(scratch.Write("z.pi", FileOf(12, 1, 16, stream))), kPiLoadOk);
    EXPECT_EQ(ScreenIndices(screen, 12, 1), c.expected) << "z " << int{c.z} << " t " << int{c.t};
  }
}

// The rule that an equal code means literal pairs must not chain. After a literal run the next
// code starts afresh, so the third code 1 is a copy; read as another run, its length bits would be
// taken for colours.
TEST(PiDecode, ThreeEqualCodesGiveCopyLiteralCopy) {
  PiBitWriter stream = StreamWithSeeds(16, 5, 5);
  stream.Position(1);  // copy: one row up is the seed area
  stream.Length(2);
  stream.Position(1);  // literal run of two pairs
  stream.Color(5, 7);
  stream.Color(7, 8);
  stream.Bits(1, 1);
  stream.Color(8, 9);
  stream.Color(9, 10);
  stream.Bits(0, 1);
  // The source is now row 0, half copied and half literal, so row 1 must repeat all eight of its
  // pixels.
  stream.Position(1);  // copy again: one row up
  stream.Length(4);
  PiScratch scratch;
  PiTestScreen screen(8, 2, true);
  ASSERT_EQ(screen.Load(scratch.Write("c.pi", FileOf(8, 2, 16, stream))), kPiLoadOk);
  std::vector<uint8_t> row = {5, 5, 5, 5, 7, 8, 9, 10};
  std::vector<uint8_t> both = row;
  both.insert(both.end(), row.begin(), row.end());
  EXPECT_EQ(ScreenIndices(screen, 8, 2), both);
}

TEST(PiDecode, CopyPastTheLastPixelFillsTheImageAndStops) {
  PiPicture picture = PiMakePicture(PiPattern::kColumns, 33, 9, 16, 4);
  PiEncodeOptions options;
  // 100,000 pairs are 200,000 pixels, while the picture has 33 * 9 = 297. A decoder that trusted
  // the length would write far past its image. The total is odd as well, so the last pair is only
  // half inside.
  options.finalCopyExtraPairs = 100000;
  PiScratch scratch;
  PiTestScreen screen(33, 9, true);
  ASSERT_EQ(screen.Load(scratch.Write("c.pi", PiEncodeFile(picture, PiRandomPalette(16, 2), {}, options))),
            kPiLoadOk);
  EXPECT_EQ(FirstDifference(ScreenIndices(screen, 33, 9), picture.indices), -1);
  // Running over the end still counts as complete, because every pixel was filled.
  EXPECT_TRUE(PiLastDecodeComplete());
}

TEST(PiDecode, FileCutShortShowsTheDecodedPartAndZeroesTheRest) {
  PiPicture picture = PiMakePicture(PiPattern::kNoise, 64, 64, 16, 8);
  std::vector<uint8_t> palette = PiRandomPalette(16, 8);
  std::vector<uint8_t> file = PiEncodeFile(picture, palette);
  // The header is built again from the same arguments to learn its length, so that the cut halves
  // the pixel data and not the whole file.
  size_t header = PiEncodeHeader(64, 64, 16, palette).size();
  file.resize(header + (file.size() - header) / 2);
  PiScratch scratch;
  PiTestScreen screen(64, 64, true);
  ASSERT_EQ(screen.Load(scratch.Write("cut.pi", file)), kPiLoadOk);
  EXPECT_FALSE(PiLastDecodeComplete()) << "the same status, but the data ended first";
  std::vector<uint8_t> shown = ScreenIndices(screen, 64, 64);
  // The first index that differs may lie a little behind the real end of decoding, since a picture
  // pixel of index 0 equals a zeroed one. The check below holds either way: from m on everything
  // must be 0.
  int64_t m = FirstDifference(shown, picture.indices);
  // These bounds, 1,024 and 3,072 of 4,096 pixels, are loose because codes vary in length. The
  // first also catches m = -1, before m is cast to an unsigned index.
  ASSERT_GT(m, 64 * 64 / 4) << "about half the picture was in the file";
  ASSERT_LT(m, 64 * 64 * 3 / 4);
  for (size_t i = static_cast<size_t>(m); i < shown.size(); ++i) {
    ASSERT_EQ(shown[i], 0) << "pixel " << i << " was never decoded";
  }
  EXPECT_EQ(screen.installs, 1);
}

// Data that ends before the first step leaves the seed pair in the first two
// pixels and index 0 after them, also in a row wide enough for word copies.
TEST(PiDecode, DataEndingAfterTheSeedsShowsThemAndZeroes) {
  for (int32_t width : {3, 40}) {
    PiScratch scratch;
    PiTestScreen screen(width, 2, true);
    // Codes 2 and 9 after fresh lists: 2 + 6 bits, so the data is one byte
    // and the next byte taken is the file's last.
    PiBitWriter stream = StreamWithSeeds(16, 15, 7);
    // Pins the arithmetic above. A ninth bit would spill into a second data byte, and the file
    // would no longer end right behind the seeds.
    ASSERT_EQ(stream.bitCount, 8u);
    ASSERT_EQ(screen.Load(scratch.Write("s.pi", FileOf(width, 2, 16, stream))), kPiLoadOk);
    std::vector<uint8_t> expected(static_cast<size_t>(2 * width), 0);
    expected[0] = 15;
    expected[1] = 7;
    EXPECT_EQ(ScreenIndices(screen, width, 2), expected) << "width " << width;
  }
}

// A picture of every code cut at many lengths: the decoded part is the
// picture's beginning and every pixel after it index 0, whatever the copy in
// progress had written ahead.
TEST(PiDecode, CutsAtEveryKindOfStepShowThePictureThenZeroes) {
  for (int32_t colors : {16, 256}) {
    PiPicture picture = PiMakePicture(PiPattern::kMosaic, 67, 41, colors, 5);
    std::vector<uint8_t> palette = PiRandomPalette(colors, 5);
    std::vector<uint8_t> file = PiEncodeFile(picture, palette);
    size_t header = PiEncodeHeader(67, 41, colors, palette).size();
    // From five data bytes on the seed colours are always whole.
    for (size_t cut = header + 5; cut < file.size(); cut += 1 + (file.size() - header) / 97) {
      std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
      PiScratch scratch;
      PiTestScreen screen(67, 41, true);
      ASSERT_EQ(screen.Load(scratch.Write("m.pi", part)), kPiLoadOk);
      std::vector<uint8_t> shown = ScreenIndices(screen, 67, 41);
      int64_t m = FirstDifference(shown, picture.indices);
      // The whole picture is there, so this cut took away nothing the pixels needed. Going on
      // would also turn -1 into a huge unsigned index.
      if (m < 0) continue;
      for (size_t i = static_cast<size_t>(m); i < shown.size(); ++i) {
        ASSERT_EQ(shown[i], 0) << colors << " colours, cut at " << cut << ", pixel " << i;
      }
    }
  }
}

// Where the processor has SSSE3 the decoder moves list entries by a byte
// shuffle; the word moves must give the same screens.
TEST(PiDecode, ShuffleAndWordListMovesDecodeAlike) {
  if (!CpuHasSsse3()) GTEST_SKIP() << "the processor has no SSSE3: only the word moves run";
  PiScratch scratch;
  ExpectListMovePathsDecodeAlike(scratch);
}

// A length prefix of 31 ones ends decoding at once, as if the data had run out: the load still
// reports kPiLoadOk, the picture is marked incomplete and the rest is index 0.
TEST(PiDecode, OverlongLengthStopsDecoding) {
  PiBitWriter stream = StreamWithSeeds(16, 6, 7);
  stream.Position(0);
  stream.Length(2);
  stream.Position(1);
  stream.Bits(0x7FFFFFFF, 31);  // 31 ones
  stream.Bits(0, 1);
  stream.Bits(0, 30);
  // This copy would fill exactly the 8 pixels left over. The zeros expected in their place show
  // that nothing after the overlong length is decoded.
  stream.Position(0);           // never read
  stream.Length(4);
  PiScratch scratch;
  PiTestScreen screen(12, 1, true);
  ASSERT_EQ(screen.Load(scratch.Write("o.pi", FileOf(12, 1, 16, stream))), kPiLoadOk);
  EXPECT_EQ(ScreenIndices(screen, 12, 1), (std::vector<uint8_t>{6, 7, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(PiLastDecodeComplete());
}

// A failed load must have no visible effect: the screen bytes, the caller's palette buffer and the
// counts of palette installs and refreshes all stay as they were.
TEST(PiLoad, FailuresLeaveTheScreenAlone) {
  PiScratch scratch;
  for (const PiLoadFailureCase& c : PiLoadFailureCases()) {
    const std::string path = c.missing ? scratch.Missing() : scratch.Write("f.pi", c.bytes);
    PiTestScreen screen(16, 16, true);
    std::vector<uint8_t> before = screen.bytes;
    std::vector<uint8_t> palette(768, 0xEE);
    EXPECT_EQ(screen.Load(path, 0, palette.data()), c.status) << c.what;
    EXPECT_EQ(screen.bytes, before) << c.what;
    EXPECT_EQ(palette, std::vector<uint8_t>(768, 0xEE)) << c.what;
    EXPECT_EQ(screen.installs + screen.refreshes, 0) << c.what;
    // 12345 stands for a status that does not exist, so its text is the fallback. Each failure in
    // the list must have a different text from that.
    EXPECT_STRNE(PiLoadStatusText(c.status), PiLoadStatusText(12345)) << c.what << ": a sentence of its own";
  }
}

TEST(PiDecode, ReopenAndDataFailuresLeaveTheViewAlone) {
  // A load leaves the header of its file behind; PiDecode then decodes
  // whatever file it is given with that size and colour count.
  PiScratch scratch;
  PiPicture picture = PiMakePicture(PiPattern::kColumns, 8, 8, 16, 1);
  PiTestScreen loaded(8, 8, true);
  ASSERT_EQ(loaded.Load(scratch.Write("8.pi", PiEncodeFile(picture, PiRandomPalette(16, 1)))), kPiLoadOk);
  PiTestScreen screen(8, 8, true);
  std::vector<uint8_t> before = screen.bytes;
  // These two calls rely on the 8 x 8 header left by the load above, so they must come before the
  // refused load, which replaces that width with 8,193.
  EXPECT_EQ(PiDecode(scratch.Missing().c_str(), screen.view, 0), kPiLoadCannotReopen);
  EXPECT_EQ(PiDecode(scratch.Write("empty.pi", {}).c_str(), screen.view, 0), kPiLoadNoData);
  // A refused load still leaves its width behind.
  PiPicture wide = PiMakePicture(PiPattern::kColumns, 8193, 1, 16, 1);
  PiTestScreen refused(8, 8, true);
  ASSERT_EQ(refused.Load(scratch.Write("8193.pi", PiEncodeFile(wide, PiRandomPalette(16, 1)))), kPiLoadBadWidth);
  EXPECT_EQ(PiDecode(scratch.Write("data.pi", std::vector<uint8_t>(100, 0xAA)).c_str(), screen.view, 0),
            kPiLoadBadWidth) << "never decodes a width the seed area has no room for";
  EXPECT_EQ(screen.bytes, before);
}

TEST(PiLoad, WidthThreeAndHeightZeroLoad) {
  PiScratch scratch;
  PiPicture three = PiMakePicture(PiPattern::kNoise, 3, 5, 16, 2);
  PiTestScreen screen(3, 5, true);
  ASSERT_EQ(screen.Load(scratch.Write("3.pi", PiEncodeFile(three, PiRandomPalette(16, 2)))), kPiLoadOk);
  EXPECT_EQ(ScreenIndices(screen, 3, 5), three.indices);

  // No pixels, but the seed colours are still read and the palette installed.
  // At width 8,192 the seed area takes all the spare room (run under ASan).
  for (int32_t w : {10, 8192}) {
    PiPicture empty;
    empty.width = w;
    empty.height = 0;
    std::vector<uint8_t> palette = PiRandomPalette(16, 3);
    // The screen has pixels although the picture has none, so a stray write would show up in its
    // bytes.
    PiTestScreen untouched(10, 4, true);
    std::vector<uint8_t> before = untouched.bytes;
    ASSERT_EQ(untouched.Load(scratch.Write("0.pi", PiEncodeFile(empty, palette))), kPiLoadOk) << w;
    EXPECT_EQ(untouched.bytes, before) << w;
    EXPECT_EQ(untouched.installs, 1) << w;
    EXPECT_EQ(0, std::memcmp(untouched.installed.data(), palette.data(), 48)) << w;
  }
}

TEST(PiLoad, FlagsPlaceAndRefresh) {
  const PiPicture picture = PiFlagsPicture();
  PiScratch scratch;
  std::string path = scratch.Write("f.pi", PiEncodeFile(picture, PiRandomPalette(16, 5)));
  for (const PiFlagsCase& c : PiFlagsCases()) {
    PiTestScreen screen(kPiFlagsScreenW, kPiFlagsScreenH, true, 0);
    // Load reads the cursor from the view, so it is set first. Whether it matters depends on the
    // flags of the case.
    screen.view.cursorX = c.cursorX;
    screen.view.cursorY = c.cursorY;
    ASSERT_EQ(screen.Load(path, c.flags), kPiLoadOk) << c.flags;
    EXPECT_EQ(screen.refreshes, c.refreshes) << "flags " << c.flags;
    int wrong = 0, outside = 0;
    for (int32_t y = 0; y < kPiFlagsScreenH; ++y) {
      for (int32_t x = 0; x < kPiFlagsScreenW; ++x) {
        bool inside = PiFlagsPlacedAt(c, x, y);
        uint8_t v = *screen.At(x, y);
        // The case gives the screen position of the picture's top left pixel as (x0, y0).
        // Subtracting it turns a screen position into a picture position; pixels outside must keep
        // the 0 the screen started with.
        if (inside && v != picture.indices[static_cast<size_t>(y - c.y0) * kPiFlagsImageW + (x - c.x0)]) ++wrong;
        if (!inside && v != 0) ++outside;
      }
    }
    EXPECT_EQ(wrong, 0) << "flags " << c.flags << " cursor " << c.cursorX << "," << c.cursorY;
    EXPECT_EQ(outside, 0) << "flags " << c.flags << " cursor " << c.cursorX << "," << c.cursorY;
  }
}

TEST(PiLoad, ClipsAtTheRightAndBottomAndShowsTheTopLeftPart) {
  PiPicture picture = PiMakePicture(PiPattern::kMosaic, 640, 30, 256, 6);
  PiScratch scratch;
  std::string path = scratch.Write("wide.pi", PiEncodeFile(picture, PiRandomPalette(256, 6)));
  constexpr uint8_t kFill = 0xAB;
  for (bool palette : {true, false}) {
    PiTestScreen screen(510, 20, palette, kFill);  // rows padded by 2 bytes on both kinds
    screen.view.cursorX = 100;
    screen.view.cursorY = 5;
    // With these flags the picture starts at the cursor, (100, 5). Of its 640 x 30 pixels, 410
    // columns and 15 rows fit on the screen.
    ASSERT_EQ(screen.Load(path, 0x10), kPiLoadOk);
    int wrong = 0, leftAlone = 0;
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 0; x < 510; ++x) {
        const uint8_t* p = screen.At(x, y);
        bool inside = x >= 100 && y >= 5;
        // Rows advance by the picture's width of 640, not by the visible 410: screen pixel (509,
        // 19) shows index 14 * 640 + 409 = 9,369.
        uint8_t v = inside ? picture.indices[static_cast<size_t>(y - 5) * 640 + (x - 100)] : 0;
        // On the full-colour screen the first byte of a pixel is blue, the third value of a
        // palette entry. piPalette holds the palette of the file loaded last, so it is read after
        // Load.
        uint8_t expected = palette ? v : piPalette[v][2];
        if (inside && *p != expected) ++wrong;
        if (!inside && *p != kFill) ++leftAlone;
      }
    }
    EXPECT_EQ(wrong, 0) << "each row shows its first 410 pixels";
    EXPECT_EQ(leftAlone, 0);
    // The padding at the end of each row is not written.
    const size_t used = 510u * (palette ? 1 : 3);
    int paddingWritten = 0;
    for (int32_t r = 0; r < 20; ++r) {
      for (size_t i = used; i < static_cast<size_t>(screen.view.stride); ++i) {
        paddingWritten += screen.bytes[r * static_cast<size_t>(screen.view.stride) + i] != kFill;
      }
    }
    EXPECT_EQ(paddingWritten, 0);
  }
}

TEST(PiLoad, SixteenColoursWithoutPalette) {
  PiScratch scratch;
  std::string path = scratch.Write("np.pi", PiDefaultColourFile());
  // The file is one row with a pixel for each case, so column x belongs to case x.
  const int32_t w = static_cast<int32_t>(PiDefaultColourCases().size());

  PiTestScreen indexed(w, 1, true);
  // Larger than the 768 bytes of a full palette, so that a write past its end lands in the vector
  // and is seen at buffer[768].
  std::vector<uint8_t> buffer(800, 0xEE);
  ASSERT_EQ(indexed.Load(path, 0, buffer.data()), kPiLoadOk);
  ASSERT_EQ(indexed.installs, 1);
  EXPECT_EQ(std::vector<uint8_t>(indexed.installed.begin() + 27, indexed.installed.begin() + 30),
            (std::vector<uint8_t>{0x00, 0x00, 0xFF})) << "entry 9 is blue";
  EXPECT_EQ(std::vector<uint8_t>(indexed.installed.begin() + 48, indexed.installed.end()),
            std::vector<uint8_t>(720, 0)) << "entries 16 to 255 are black";
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 768), indexed.installed);
  EXPECT_EQ(buffer[768], 0xEE) << "768 bytes and no more";

  PiTestScreen colour(w, 1, false);
  std::vector<uint8_t> untouched(768, 0xEE);
  ASSERT_EQ(colour.Load(path, 0, untouched.data()), kPiLoadOk);
  EXPECT_EQ(untouched, std::vector<uint8_t>(768, 0xEE)) << "full-colour screens leave the buffer";
  for (int32_t x = 0; x < w; ++x) {
    const PiDefaultColourCase& c = PiDefaultColourCases()[static_cast<size_t>(x)];
    const uint8_t* bgr = colour.At(x, 0);
    // Puts the three bytes back together as 0xRRGGBB, the form in which the cases give their
    // colours.
    EXPECT_EQ(uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0], c.rgb)
        << "index " << int{c.index} << " as blue, green, red";
  }
}

// Allocation failures: each block the load takes in turn.
int allocationsLeft = 0;
// Blocks handed out and not yet given back. It must be 0 after every load, failed or not.
int blocksOut = 0;
// A request of exactly this size is refused, whatever the countdown says. 0 turns this off as long
// as no one asks for 0 bytes.
size_t refusedSize = 0;
// Refuses one request and grants those after it. With allocationsLeft = 2 two blocks are granted,
// the third request finds 0 and fails, and the counter then runs on below zero.
void* CountingAllocate(size_t bytes) {
  if (allocationsLeft-- == 0 || bytes == refusedSize) return nullptr;
  ++blocksOut;
  return std::malloc(bytes);
}
void CountingFree(void* block) {
  --blocksOut;
  std::free(block);
}

// The allocation hooks are global, so TearDown has to take them out again or later tests would run
// with them. SetUp leaves allocationsLeft alone: each test sets it before it loads.
class PiMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    PiSetMemoryForTesting(CountingAllocate, CountingFree);
    blocksOut = 0;
    refusedSize = 0;
  }
  void TearDown() override {
    PiSetMemoryForTesting(nullptr, nullptr);
  }
};

TEST_F(PiMemory, EveryRefusedBlockGivesNoMemoryAndReleasesTheRest) {
  PiPicture picture = PiMakePicture(PiPattern::kMosaic, 40, 20, 256, 9);
  PiScratch scratch;
  std::string path = scratch.Write("m.pi", PiEncodeFile(picture, PiRandomPalette(256, 9)));
  // Probe buffer, input block, index image, colour lists.
  for (int refused = 0; refused < 4; ++refused) {
    allocationsLeft = refused;
    PiTestScreen screen(40, 20, true);
    std::vector<uint8_t> before = screen.bytes;
    EXPECT_EQ(screen.Load(path), kPiLoadNoMemory) << "block " << refused;
    EXPECT_EQ(blocksOut, 0) << "block " << refused;
    EXPECT_EQ(screen.bytes, before) << "block " << refused;
    EXPECT_EQ(screen.installs + screen.refreshes, 0);
  }
  // Four grants are just enough. If the load came to need a fifth block, that request would be
  // refused and this check would fail, as a reminder to extend the loop above.
  allocationsLeft = 4;
  PiTestScreen screen(40, 20, true);
  EXPECT_EQ(screen.Load(path), kPiLoadOk);
  EXPECT_EQ(blocksOut, 0);
}

TEST_F(PiMemory, HugeHeightAsksForTheWholeIndexImage) {
  // Only the seeds are encoded; the rest never gets read.
  PiBitWriter stream(16);
  stream.Color(0, 0);
  stream.Color(0, 0);
  std::vector<uint8_t> file = PiEncodeHeader(8192, 65535, 16, PiRandomPalette(16, 1));
  std::vector<uint8_t> data = stream.Bytes();
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0);
  PiScratch scratch;
  // High enough to keep the countdown out of this test; only the size decides.
  allocationsLeft = 100;
  // 536,895,488 bytes: one for each pixel and 32,768 of spare room. The match is exact, so
  // kPiLoadNoMemory also proves that the load asked for this very size, and the test never has to
  // take half a gigabyte.
  refusedSize = size_t{8192} * 65535 + 32768;
  PiTestScreen screen(8, 8, true);
  std::vector<uint8_t> before = screen.bytes;
  EXPECT_EQ(screen.Load(scratch.Write("tall.pi", file)), kPiLoadNoMemory);
  EXPECT_EQ(blocksOut, 0);
  EXPECT_EQ(screen.bytes, before);
}
}  // namespace
