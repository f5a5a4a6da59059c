// The product encoder: every picture it writes loads back through the
// decoder to the same indices and palette, in both parse modes.
#include "image/pi_encode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

#include "image/pi_header.h"
#include "tests/cases/pi_encode_cases.h"
#include "tests/cases/plain_paths.h"
#include "tests/fixtures/pi_pictures.h"
#include "tests/native/pi_test_files.h"

namespace {
using Kind = PiEncodeKind;
using Case = PiEncodeCase;

// The request points at the pixels and palette and does not own them, so both must live until
// PiEncode returns.
PiEncodeRequest RequestOf(const PiPicture& p, const std::vector<uint8_t>& palette, PiParse parse) {
  return PiEncodeRequestOf(p, palette, parse, "round trip");
}

// Loads a file into a palette screen of the picture's size and compares.
void ExpectLoadsTo(const std::string& path, const PiPicture& p, const std::vector<uint8_t>& palette) {
  // A picture without rows still needs a screen, so it gets one row, which the loop below never
  // looks at. The fill value 0xEE is above every 16-colour index, so at that depth a pixel left
  // unwritten cannot pass for a right one.
  PiTestScreen screen(p.width, p.height > 0 ? p.height : 1, true, 0xEE);
  // A failed ASSERT leaves only this helper. The calling test goes on, with the failure recorded.
  ASSERT_EQ(screen.Load(path), kPiLoadOk);
  int64_t wrong = -1;
  for (int32_t y = 0; y < p.height && wrong < 0; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      if (*screen.At(x, y) != p.indices[static_cast<size_t>(y) * p.width + x]) {
        wrong = int64_t{y} * p.width + x;
        break;
      }
    }
  }
  EXPECT_EQ(wrong, -1) << "first wrong pixel";
  ASSERT_EQ(screen.installs, 1);
  // The loader installs 256 entries whatever the depth. For 16 colours the first 48 bytes come
  // from the file and the other 720 must be zero.
  std::vector<uint8_t> want(768, 0);
  std::memcpy(want.data(), palette.data(), palette.size());
  EXPECT_EQ(screen.installed, want);
}

class PiEncodeRoundTrip : public ::testing::TestWithParam<Case> {};

// Encodes each picture with both parses and loads both files back. The two files may differ in
// size and content; only the decoded picture and palette have to agree.
TEST_P(PiEncodeRoundTrip, BothParsesLoadBackExactly) {
  const Case& c = GetParam();
  std::vector<uint8_t> palette;
  // The seed depends only on the size, and the plain path test below uses the same formula, so
  // both tests see the same pictures.
  const PiPicture p = PiEncodeCasePicture(c, static_cast<uint32_t>(c.width * 131 + c.height), &palette);
  PiScratch scratch;
  for (PiParse parse : {PiParse::kOptimal, PiParse::kGreedy}) {
    std::vector<uint8_t> file;
    PiEncodeStats stats;
    ASSERT_EQ(PiEncode(RequestOf(p, palette, parse), &file, &stats), kPiEncodeOk);
    // 70 bytes is the shortest file the loader takes; smaller results are padded.
    EXPECT_GE(file.size(), 70u);
    SCOPED_TRACE(parse == PiParse::kGreedy ? "greedy" : "optimal");
    ExpectLoadsTo(scratch.Write(parse == PiParse::kGreedy ? "g.pi" : "o.pi", file), p, palette);
  }
}

// The vector paths (16-colour list moves, match masks) write the bytes the
// plain paths write, in both parse modes.
TEST_P(PiEncodeRoundTrip, PlainPathsWriteTheSameFile) {
  // Unlike the round trip, this asks for equal bytes. Two paths that choose different but equally
  // valid steps would both load back, and only this comparison would tell them apart.
  const Case& c = GetParam();
  std::vector<uint8_t> palette;
  const PiPicture p = PiEncodeCasePicture(c, static_cast<uint32_t>(c.width * 131 + c.height), &palette);
  for (PiParse parse : {PiParse::kOptimal, PiParse::kGreedy}) {
    std::vector<uint8_t> files[2];
    for (bool plain : {false, true}) {
      // Lives for one turn of the loop, so the choice covers a single encode. The bool also picks
      // the slot: files[0] is from the vector paths, files[1] from the plain ones.
      const PlainPathsScope paths(plain);
      ASSERT_EQ(PiEncode(RequestOf(p, palette, parse), &files[plain]), kPiEncodeOk);
    }
    EXPECT_EQ(files[0], files[1]) << (parse == PiParse::kGreedy ? "greedy" : "optimal");
  }
}

// Makes 258 cases: 128 for each depth and two larger pictures. Each runs in both tests of the
// suite.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int32_t colors : {16, 256}) {
    for (int32_t w : {3, 4, 5, 6, 7, 8, 9, 16, 33, 100, 255, 256, 641, 1024}) {
      // With a single row, the sources one and two rows up lie wholly before the image, in the
      // seed area. Two and three rows bring in real rows one at a time.
      for (int32_t h : {1, 2, 3, 17}) cases.push_back({Kind::kNoise, colors, w, h});
      cases.push_back({Kind::kMosaic, colors, w, 48});
      cases.push_back({Kind::kPhoto, colors, w, 21});
      cases.push_back({Kind::kDrawing, colors, w, 19});
      cases.push_back({Kind::kSolid, colors, w, 5});
    }
    // The widest rows, up to the limit of 8,192, get few rows to keep the cases cheap.
    for (int32_t w : {4095, 4096, 8191, 8192}) {
      cases.push_back({Kind::kPhoto, colors, w, 3});
      cases.push_back({Kind::kMosaic, colors, w, 12});
      cases.push_back({Kind::kSolid, colors, w, 2});
      cases.push_back({Kind::kNoise, colors, w, 1});
    }
  }
  cases.push_back({Kind::kDrawing, 16, 512, 512});
  cases.push_back({Kind::kPhoto, 256, 300, 200});
  return cases;
}

// The names become part of GoogleTest case names, so they may hold only letters, digits and
// underscores. A new kind needs its own line here, because the "?" at the end is not allowed in
// such a name.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::kNoise: return "noise";
    case Kind::kMosaic: return "mosaic";
    case Kind::kPhoto: return "photo";
    case Kind::kDrawing: return "drawing";
    case Kind::kSolid: return "solid";
  }
  return "?";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PiEncodeRoundTrip, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(KindName(i.param.kind)) + "_" + std::to_string(i.param.colors) +
                                  "c_" + std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

TEST(PiEncode, HeaderCarriesSizeDepthPaletteAndComment) {
  std::vector<uint8_t> palette;
  const PiPicture p = PiPhotoPicture(40, 30, 256, 5, &palette);
  PiEncodeRequest r = RequestOf(p, palette, PiParse::kOptimal);
  // The line break must come through unchanged. The comment is 22 bytes long and starts after the
  // two signature bytes, so its end mark 0x1A is expected at offset 24.
  r.comment = "a comment\nof two lines";
  std::vector<uint8_t> file;
  ASSERT_EQ(PiEncode(r, &file), kPiEncodeOk);
  int32_t size[2];
  // Only the size comes back through the argument. The colour count and palette are left in the
  // globals piColorCount and piPalette, which are checked next.
  ASSERT_EQ(PiParseHeader(file.data(), static_cast<uint32_t>(file.size()), size), kPiHeaderOk);
  EXPECT_EQ(size[0], 40);
  EXPECT_EQ(size[1], 30);
  EXPECT_EQ(piColorCount, 256);
  EXPECT_EQ(0, std::memcmp(piPalette, palette.data(), 768));
  EXPECT_EQ(std::string(file.begin() + 2, file.begin() + 2 + static_cast<ptrdiff_t>(r.comment.size())), r.comment);
  EXPECT_EQ(file[2 + r.comment.size()], 0x1A);
}

TEST(PiEncode, EmptyAndTinyPicturesStillMakeLoadableFiles) {
  PiScratch scratch;
  for (int32_t h : {0, 1}) {
    PiPicture p;
    p.width = 3;
    p.height = h;
    p.colorCount = 16;
    p.indices.assign(static_cast<size_t>(3 * h), 9);
    const std::vector<uint8_t> palette = PiRandomPalette(16, 3);
    PiEncodeRequest r = RequestOf(p, palette, PiParse::kOptimal);
    // The helper's comment would lengthen the file. Without it both pictures fall under the
    // minimum, so the size is exactly 70.
    r.comment.clear();
    std::vector<uint8_t> file;
    ASSERT_EQ(PiEncode(r, &file), kPiEncodeOk);
    EXPECT_EQ(file.size(), 70u);  // padded up to the loader's shortest file
    ExpectLoadsTo(scratch.Write("tiny" + std::to_string(h) + ".pi", file), p, palette);
  }
}

// Each case breaks one rule and is otherwise valid. A refusal must also empty the output vector,
// so that a caller cannot mistake old bytes for a file.
TEST(PiEncode, RefusesWhatTheLoaderCouldNotRead) {
  std::vector<uint8_t> palette = PiRandomPalette(256, 1);
  // Enough zero pixels for every case but the one of height 65,536, which is enlarged in the loop.
  std::vector<uint8_t> indices(8193 * 2, 0);
  struct Bad {
    int32_t width, height, colors;
    uint8_t index;
    std::string comment;
    int32_t want;
  };
  // 0x1A ends the comment inside a file, so a comment cannot contain it. The literal is written in
  // two pieces because "\x1Ab" would be read as one longer hex escape.
  const Bad cases[] = {
      {2, 2, 16, 0, "", kPiEncodeBadSize},
      {8193, 1, 16, 0, "", kPiEncodeBadSize},
      {3, 65536, 16, 0, "", kPiEncodeBadSize},
      {3, -1, 16, 0, "", kPiEncodeBadSize},
      {3, 2, 17, 0, "", kPiEncodeBadColors},
      {3, 2, 16, 16, "", kPiEncodeBadColors},
      {3, 2, 16, 0, std::string("a\x1A" "b"), kPiEncodeBadComment},
      {3, 2, 16, 0, "DMY block", kPiEncodeBadComment},
      {3, 2, 16, 0, std::string(kPiMaxCommentBytes + 1, 'x'), kPiEncodeBadComment},
  };
  for (const Bad& b : cases) {
    std::vector<uint8_t> pixels = indices;
    // Index 5 is the last pixel of a 3 x 2 picture. Only one case puts a 16 there, one above the
    // highest index of 16 colours; the others write 0.
    pixels[5] = b.index;
    if (b.height == 65536) pixels.resize(3 * 65536, 0);
    PiEncodeRequest r;
    r.indices = pixels.data();
    r.width = b.width;
    r.height = b.height;
    r.colorCount = b.colors;
    r.palette = palette.data();
    r.comment = b.comment;
    std::vector<uint8_t> file(5, 1);
    EXPECT_EQ(PiEncode(r, &file), b.want) << b.width << "x" << b.height << " " << b.colors;
    EXPECT_TRUE(file.empty());
    EXPECT_STRNE(PiEncodeStatusText(b.want), "unknown status");
  }
  // The longest comment allowed still loads.
  PiPicture p = PiMakePicture(PiPattern::kNoise, 5, 4, 256, 1);
  PiEncodeRequest r = RequestOf(p, palette, PiParse::kGreedy);
  // Exactly the limit, the counterpart of the case with one byte more that was refused above.
  r.comment.assign(kPiMaxCommentBytes, 'c');
  std::vector<uint8_t> file;
  ASSERT_EQ(PiEncode(r, &file), kPiEncodeOk);
  PiScratch scratch;
  ExpectLoadsTo(scratch.Write("long.pi", file), p, palette);
}

TEST(PiEncode, FurtherPassesLoadBack) {
  std::vector<uint8_t> palette;
  const PiPicture photo = PiPhotoPicture(190, 70, 256, 8, &palette);
  const PiPicture drawing = PiDrawingPicture(133, 90, 8);
  PiScratch scratch;
  for (const PiPicture* p : {&photo, &drawing}) {
    // One side of the choice is a temporary, so the result is a new vector even for the photo. The
    // reference keeps it alive for the whole turn, which the pointer in the request needs.
    const std::vector<uint8_t>& colours = p == &photo ? palette : PiRandomPalette(16, 8);
    for (int32_t passes : {1, 2, 3}) {
      PiEncodeRequest r = RequestOf(*p, colours, PiParse::kOptimal);
      r.passes = passes;
      std::vector<uint8_t> file;
      PiEncodeStats stats;
      ASSERT_EQ(PiEncode(r, &file, &stats), kPiEncodeOk);
      // The encoder must report as many passes as were asked for, so it may not stop early or drop
      // one.
      EXPECT_EQ(stats.passes, passes);
      ExpectLoadsTo(scratch.Write("p" + std::to_string(passes) + ".pi", file), *p, colours);
    }
  }
}

// The progress hook sees the share done rise from 0 to 1, and changes
// nothing in the file.
TEST(PiEncode, ProgressRisesToOneAndLeavesTheFileAlone) {
  std::vector<uint8_t> palette;
  const PiPicture p = PiPhotoPicture(512, 512, 16, 4, &palette);
  for (int32_t passes : {0, 1, 2}) {  // 0: the greedy parse
    SCOPED_TRACE(passes);
    PiEncodeRequest r = RequestOf(p, palette, passes == 0 ? PiParse::kGreedy : PiParse::kOptimal);
    // 0 is only this test's mark for the greedy parse; the request itself gets at least one pass.
    r.passes = std::max(passes, 1);
    std::vector<uint8_t> plain, told;
    ASSERT_EQ(PiEncode(r, &plain), kPiEncodeOk);
    std::vector<double> shares;
    // The hook is a plain function pointer, so the lambda cannot capture anything. The vector
    // reaches it through progressContext and has to outlive the encode.
    r.progress = [](void* context, double done) { static_cast<std::vector<double>*>(context)->push_back(done); };
    r.progressContext = &shares;
    ASSERT_EQ(PiEncode(r, &told), kPiEncodeOk);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole files.
    EXPECT_TRUE(told == plain);
    // At least one report must come between the first and the last. Stopping here also protects
    // front() and back() from an empty vector.
    ASSERT_GE(shares.size(), 3u);
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    // Equal neighbours are allowed: the share may stand still but never fall.
    for (size_t i = 1; i < shares.size(); ++i) EXPECT_LE(shares[i - 1], shares[i]) << "report " << i;
  }
}

// By how much is measured in bench/; here only that the parse gains at all.
TEST(PiEncode, OptimalParseBeatsGreedyOnPhotosAndDrawings) {
  struct Sample {
    PiPicture picture;
    std::vector<uint8_t> palette;
  };
  // Sized in advance, because the calls below write through pointers to the palettes inside it,
  // and a growing vector would move them.
  std::vector<Sample> samples(3);
  samples[0].picture = PiPhotoPicture(256, 192, 16, 11, &samples[0].palette);
  samples[1].picture = PiPhotoPicture(256, 192, 256, 12, &samples[1].palette);
  samples[2].picture = PiDrawingPicture(256, 192, 13);
  samples[2].palette = PiRandomPalette(16, 13);
  for (const Sample& s : samples) {
    std::vector<uint8_t> optimal, greedy;
    ASSERT_EQ(PiEncode(RequestOf(s.picture, s.palette, PiParse::kOptimal), &optimal), kPiEncodeOk);
    ASSERT_EQ(PiEncode(RequestOf(s.picture, s.palette, PiParse::kGreedy), &greedy), kPiEncodeOk);
    // Strictly smaller, so falling back to the greedy stream would fail here.
    EXPECT_LT(optimal.size(), greedy.size()) << s.picture.colorCount << " colours";
  }
}
}  // namespace

// The programme works through very large pictures in parts of 4M pairs
// (8,388,608 pixels): a literal run and a copy may reach the seam, and both
// go on in the next part. A flat picture, cheap to encode, with noise rows
// or repeated rows across the seam at row 1,024 of 8,192-pixel rows.
TEST(PiEncode, PicturesLargerThanOneProgrammePartLoadBack) {
  // 8,192 * 1,040 is 8,519,680 pixels, 131,072 or 16 rows more than one part holds.
  constexpr int32_t kWidth = 8192, kHeight = 1040;
  std::vector<uint8_t> palette = PiRandomPalette(16, 5);
  PiScratch scratch;
  for (bool noise : {true, false}) {
    PiPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.colorCount = 16;
    p.indices.assign(static_cast<size_t>(kWidth) * kHeight, 3);
    uint32_t seed = 12345;
    std::vector<uint8_t> row(kWidth);
    // The top four bits of a 32-bit generator give indices from 0 to 15. The unsigned product
    // wraps by definition, so the rows are the same on every platform.
    for (uint8_t& v : row) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 28);
    // Rows 1,016 to 1,031 put eight rows on each side of the seam. With noise every pixel is drawn
    // afresh; otherwise all 16 rows repeat one random row, which invites a long copy from one row
    // up.
    for (int32_t y = 1016; y < 1032; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t v = noise ? static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 28) : row[x];
        p.indices[static_cast<size_t>(y) * kWidth + x] = v;
      }
    }
    SCOPED_TRACE(noise ? "noise rows" : "repeated rows");
    size_t sizes[2] = {};
    for (PiParse parse : {PiParse::kOptimal, PiParse::kGreedy}) {
      std::vector<uint8_t> file;
      PiEncodeStats stats;
      ASSERT_EQ(PiEncode(RequestOf(p, palette, parse), &file, &stats), kPiEncodeOk);
      if (noise) {
        // The 16 noise rows hold 65,536 pairs. More than half of them must be literal, or the test
        // would not have a literal run to carry over the seam.
        EXPECT_GT(stats.literalPairs, kWidth * 4);
      }
      // The bool picks the slot: sizes[0] is the optimal parse, sizes[1] the greedy one.
      sizes[parse == PiParse::kGreedy] = file.size();
      ExpectLoadsTo(scratch.Write("seam.pi", file), p, palette);
    }
    // Smaller across a seam inside a literal run: the programme's own stream,
    // not the greedy one kept in its stead. (Cutting a long copy at the seam
    // costs a few bits, so there greedy may win.)
    if (noise) {
      EXPECT_LT(sizes[0], sizes[1]);
    } else {
      EXPECT_LE(sizes[0], sizes[1]);
    }
  }
}

namespace {
// The picture in an index image whose room (seed rows and padding) holds
// junk, as fresh memory may: the encode must not depend on it.
PiIndexImage ImageOf(const PiPicture& p, uint8_t junk) {
  PiIndexImage image;
  // ASSERT cannot be used in a function that returns a value, so a failure here is recorded and
  // the function goes on.
  EXPECT_TRUE(PiMakeIndexImage(p.width, p.height, &image));
  const size_t total = p.indices.size();
  // Covers the room before the pixels, the pixels and 16 bytes behind them, and must come before
  // the copy. It relies on PiMakeIndexImage leaving at least those 16 bytes after the last pixel.
  std::memset(image.bytes.get(), junk, static_cast<size_t>(image.pixels - image.bytes.get()) + total + 16);
  if (total > 0) std::memcpy(image.pixels, p.indices.data(), total);
  return image;
}

// Like the round trip cases but with one parse each; both parses and both depths occur in the
// list.
struct InPlaceCase {
  Kind kind;
  int32_t colors, width, height;
  PiParse parse;
};

TEST(PiEncodeInPlace, WritesTheFileTheIndicesWriteAndLeavesThePixels) {
  const InPlaceCase cases[] = {
      {Kind::kNoise, 16, 3, 1, PiParse::kOptimal},     // odd total, one row
      {Kind::kNoise, 256, 3, 1, PiParse::kGreedy},
      {Kind::kNoise, 16, 3, 0, PiParse::kGreedy},      // no pixels
      {Kind::kMosaic, 16, 3, 17, PiParse::kGreedy},    // odd total
      {Kind::kMosaic, 256, 4, 9, PiParse::kOptimal},   // even total
      {Kind::kPhoto, 16, 33, 21, PiParse::kOptimal},
      {Kind::kPhoto, 256, 33, 21, PiParse::kGreedy},
      {Kind::kDrawing, 16, 100, 19, PiParse::kGreedy},
      {Kind::kDrawing, 256, 641, 19, PiParse::kOptimal},
      {Kind::kSolid, 16, 255, 5, PiParse::kOptimal},
      {Kind::kPhoto, 16, 8192, 3, PiParse::kGreedy},
      {Kind::kMosaic, 256, 8192, 4, PiParse::kOptimal},
      {Kind::kNoise, 16, 8191, 1, PiParse::kOptimal},  // one row, odd
      {Kind::kNoise, 256, 8192, 1, PiParse::kGreedy},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " " + std::to_string(c.colors) + "c " + std::to_string(c.width) +
                 "x" + std::to_string(c.height) + (c.parse == PiParse::kGreedy ? " greedy" : " optimal"));
    std::vector<uint8_t> palette;
    const PiPicture p = PiEncodeCasePicture({c.kind, c.colors, c.width, c.height}, 7, &palette);
    std::vector<uint8_t> want;
    // The file made from plain indices is the yardstick for each encode from an image below.
    ASSERT_EQ(PiEncode(RequestOf(p, palette, c.parse), &want), kPiEncodeOk);
    for (uint8_t junk : {0x00, 0xFF, 0x5A}) {
      PiIndexImage image = ImageOf(p, junk);
      PiEncodeRequest r = RequestOf(p, palette, c.parse);
      // Same size but all ones, so an encoder that read the indices in place of the image would
      // write a different file.
      const std::vector<uint8_t> other(p.indices.size(), 1);
      r.indices = other.data();  // ignored beside an image
      r.image = &image;
      std::vector<uint8_t> file;
      ASSERT_EQ(PiEncode(r, &file), kPiEncodeOk) << "junk " << int(junk);
      EXPECT_TRUE(file == want) << "junk " << int(junk);
      // The encoder may use the room around the pixels but has to leave the pixels as they were.
      // The empty picture is passed over, having nothing to compare.
      EXPECT_EQ(0, p.indices.empty() ? 0 : std::memcmp(image.pixels, p.indices.data(), p.indices.size()));
      // The room is the encoder's: a second encode of the same image agrees.
      ASSERT_EQ(PiEncode(r, &file), kPiEncodeOk);
      EXPECT_TRUE(file == want);
    }
  }
}

TEST(PiEncodeInPlace, MakeIndexImageRefusesSizesNoPiFileHolds) {
  const int32_t sizes[][2] = {{2, 1}, {8193, 1}, {3, 65536}, {0, 0}, {3, -1}, {-3, 4}, {0, 5}};
  for (const auto& size : sizes) {
    PiIndexImage image;
    // The image is first made valid, so the checks below show that a refusal clears what it held
    // and does not just leave a fresh one empty.
    ASSERT_TRUE(PiMakeIndexImage(5, 5, &image));
    EXPECT_FALSE(PiMakeIndexImage(size[0], size[1], &image)) << size[0] << "x" << size[1];
    EXPECT_EQ(image.bytes, nullptr);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
  }
  // The limits themselves: the least width, no rows at all, the greatest width and the greatest
  // height.
  const int32_t fits[][2] = {{3, 0}, {3, 1}, {8192, 2}, {3, 65535}};
  for (const auto& size : fits) {
    PiIndexImage image;
    ASSERT_TRUE(PiMakeIndexImage(size[0], size[1], &image)) << size[0] << "x" << size[1];
    EXPECT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, size[0]);
    EXPECT_EQ(image.height, size[1]);
    // The pixels are the caller's to write, every one of them.
    std::memset(image.pixels, 1, static_cast<size_t>(size[0]) * size[1]);
  }
}

TEST(PiEncodeInPlace, RefusesWhatTheIndicesPathRefuses) {
  const std::vector<uint8_t> palette = PiRandomPalette(16, 2);
  const PiPicture p = PiMakePicture(PiPattern::kNoise, 7, 5, 16, 2);
  // An index above 15 anywhere, the eight-at-a-time part and the tail.
  for (size_t at : {size_t{0}, size_t{17}, p.indices.size() - 1}) {
    PiIndexImage image = ImageOf(p, 0);
    image.pixels[at] = 16;
    PiEncodeRequest r = RequestOf(p, palette, PiParse::kGreedy);
    // These indices are valid, so the refusal can only come from the pixel changed in the image.
    r.indices = p.indices.data();
    r.image = &image;
    std::vector<uint8_t> file(5, 1);
    EXPECT_EQ(PiEncode(r, &file), kPiEncodeBadColors) << "index 16 at " << at;
    EXPECT_TRUE(file.empty());
  }
  struct Bad {
    const char* what;
    // Changes the image or the request after the two have been joined, so that each case has
    // exactly one mismatch. The request no longer fits the image, or the image no longer has the
    // form PiMakeIndexImage gave it.
    void (*bend)(PiIndexImage& image, PiEncodeRequest& r);
  };
  const Bad cases[] = {
      {"narrower image", [](PiIndexImage&, PiEncodeRequest& r) { r.width = 6; }},
      {"wider image", [](PiIndexImage&, PiEncodeRequest& r) { r.width = 8; }},
      {"other height", [](PiIndexImage&, PiEncodeRequest& r) { r.height = 4; }},
      {"empty image", [](PiIndexImage& image, PiEncodeRequest&) { image = PiIndexImage{}; }},
      {"pixels moved off the room", [](PiIndexImage& image, PiEncodeRequest&) { ++image.pixels; }},
  };
  for (const Bad& b : cases) {
    PiIndexImage image = ImageOf(p, 0);
    PiEncodeRequest r = RequestOf(p, palette, PiParse::kOptimal);
    r.image = &image;
    b.bend(image, r);
    std::vector<uint8_t> file(5, 1);
    EXPECT_EQ(PiEncode(r, &file), kPiEncodeBadSize) << b.what;
    EXPECT_TRUE(file.empty());
  }
}
}  // namespace
