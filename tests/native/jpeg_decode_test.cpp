// The JPEG loader on simulated screens; pixels are compared with libjpeg's own
// decode of the same file. The tables of tests/cases/jpeg_cases.h run here
// and through the exports under Wine.
#include "image/jpeg_decode.h"

#include <gtest/gtest.h>

#include "image/jpeg_testing.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostemu/sim_screen.h"
#include "tests/cases/jpeg_cases.h"
#include "tests/cases/plain_paths.h"
#include "tests/native/scratch_folder.h"
#include "tests/fixtures/jpeg_writer.h"

namespace {

// Preset for every byte of a screen, padding included, so that a write outside the picture shows
// up as a changed byte.
constexpr uint8_t kUntouched = 0x5A;
// The values also index the reference array in OptionWordChoosesTheInverseDct, so that array must
// keep this order.
constexpr int kSlow = 0, kFast = 1, kFloat = 2;  // J_DCT_METHOD values

// The count includes the dot entries and the descriptor that opendir itself holds. Only the
// difference between two calls means something, so tests take one count before the call under test
// and compare it with one taken after.
int OpenFileCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (readdir(dir)) ++count;
  closedir(dir);
  return count;
}

// A full-colour screen in host layout, every byte preset; a screen without
// pixels keeps its width and height.
SimScreen Screen(int32_t width, int32_t height) {
  SimScreen screen;
  // MakeSimScreen refuses a side of 0. Setting the sides by hand gives EmptyScreenTakesNothing its
  // screens, such as 0 x 5, with an empty buffer.
  if (!MakeSimScreen(&screen, width, height, false)) {
    screen.width = width;
    screen.height = height;
  }
  FillSimScreen(&screen, kUntouched);
  return screen;
}

// The cursor is stored in the screen first because the view takes its drawing position from there.
// The view points into the screen's pixels, so the screen must outlive it.
PixelView View(SimScreen& screen, int32_t cursorX = 0, int32_t cursorY = 0) {
  screen.cursorX = cursorX;
  screen.cursorY = cursorY;
  return ViewOfSimScreen(&screen);
}

int32_t Stride(const SimScreen& screen) { return HostRowStride(screen.width, 3); }

// Every pixel of the screen: inside the placed, clipped picture it holds the
// reference's colour (blue, green, red), everywhere else it is untouched.
::testing::AssertionResult ShowsReference(const SimScreen& screen, int x0, int y0,
                                          const JpegReference& ref, int rows) {
  // The lambda looks pixels up by column and row from the top, which hides the bottom-up memory
  // from the shared comparison. The rows argument is the number of picture rows expected on the
  // screen, which is less than the picture's height when the bottom is clipped.
  return JpegScreenShowsReference([&](int x, int y) { return SimScreenPixel(screen, x, y); }, screen.width,
                                  screen.height, x0, y0, ref, rows, kUntouched);
}

// The row padding of a host screen stays as it was.
bool PaddingUntouched(const SimScreen& screen) {
  // Rows are taken in memory order, since every row has the same padding. A screen 3 pixels wide
  // uses 9 of 12 bytes, so bytes 9 to 11 are checked; one 4 pixels wide has none.
  for (int r = 0; r < screen.height; ++r) {
    for (int i = 3 * screen.width; i < Stride(screen); ++i) {
      if (screen.pixels[static_cast<size_t>(r) * Stride(screen) + i] != kUntouched) return false;
    }
  }
  return true;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(JpegLoad, DrawsWhatLibjpegDecodesAtTheDrawingPosition) {
  ScratchFolder files;
  for (const JpegDrawCase& c : JpegDrawCases()) {
    std::vector<uint8_t> stream = JpegOf(c.kind, c.imageW, c.imageH);
    JpegReference ref = DecodeJpegReference(stream);
    ASSERT_TRUE(ref.ok) << c.name;
    std::string path = files.Write(stream);
    SimScreen screen = Screen(c.screenW, c.screenH);
    // Counted after the fixture is written, so that the comparison covers the load alone.
    int fds = OpenFileCount();
    EXPECT_EQ(JpegLoadIntoView(View(screen, c.cursorX, c.cursorY), path.c_str(), 0, 0), kJpegOk) << c.name;
    EXPECT_EQ(OpenFileCount(), fds) << c.name << ": the file stays open";
    EXPECT_TRUE(ShowsReference(screen, c.placedX, c.placedY, ref, ref.height)) << c.name;
    EXPECT_TRUE(PaddingUntouched(screen)) << c.name;
    EXPECT_EQ(JpegTargetForTesting().components, JpegKindComponents(c.kind)) << c.name;
    // The count stops at the picture's last row or the screen's bottom, whichever comes first. It
    // uses the placed position and not the cursor, as the case table lists the two separately.
    EXPECT_EQ(JpegTargetForTesting().rowsDone, std::min(c.imageH, c.screenH - c.placedY)) << c.name;
  }
}

TEST(JpegLoad, GreyPixelsHaveEqualBlueGreenRed) {
  ScratchFolder files;
  JpegFixture fixture;
  fixture.kind = JpegKind::kGrey;
  std::string path = files.Write(WriteJpeg(fixture));
  SimScreen screen = Screen(fixture.width, fixture.height);
  ASSERT_EQ(JpegLoadIntoView(View(screen), path.c_str(), 0, 0), kJpegOk);
  int distinct = 0;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t* p = SimScreenPixel(screen, x, y);
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "(" << x << ", " << y << ")";
      // Counts the pixels that differ from the top left one. Without this a flat picture would
      // pass the equality check and prove little.
      distinct += p[0] != SimScreenPixel(screen, 0, 0)[0];
    }
  }
  EXPECT_GT(distinct, 0) << "the picture is not one flat grey";
}

TEST(JpegLoad, FourComponentPictureReturnsOkAndDrawsNothing) {
  ScratchFolder files;
  JpegFixture fixture;
  fixture.kind = JpegKind::kCmyk;
  fixture.jfif = false;
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  // Makes sure that the fixture really decodes to four components; otherwise the test would not
  // reach the case it is about.
  ASSERT_EQ(DecodeJpegReference(stream).components, 4);
  std::string path = files.Write(stream);
  SimScreen screen = Screen(80, 60);
  std::vector<uint8_t> before = screen.pixels;
  // The status is the same as for a drawn picture, so a caller can't tell from it that the screen
  // is unchanged.
  EXPECT_EQ(JpegLoadIntoView(View(screen, 3, 4), path.c_str(), 0, 0), kJpegOk);
  EXPECT_EQ(screen.pixels, before);
  EXPECT_EQ(JpegTargetForTesting().rowsDone, fixture.height) << "rows count though nothing is drawn";
}

TEST(JpegLoad, PaletteViewIsRefusedBeforeTheFileIsOpened) {
  ScratchFolder files;
  SimScreen screen = Screen(8, 8);
  PixelView view = View(screen);
  // Only the view's flag is changed; the memory behind it stays a colour screen. The missing file
  // then shows the order of the checks: the target is judged first, so its status wins over the
  // one for a file that can't be opened.
  view.paletteMode = true;
  std::vector<uint8_t> before = screen.pixels;
  EXPECT_EQ(JpegLoadIntoView(view, files.Missing().c_str(), 0, 0), kJpegWrongTarget)
      << "a missing file would give -1 if it were opened";
  EXPECT_EQ(screen.pixels, before);
}

TEST(JpegLoad, StopsAfterTheRowsBelowTheDrawingPosition) {
  ScratchFolder files;
  JpegFixture fixture;
  fixture.width = 20;
  fixture.height = 64;
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  JpegReference ref = DecodeJpegReference(stream);
  std::string path = files.Write(stream);
  SimScreen screen = Screen(24, 30);
  ASSERT_EQ(JpegLoadIntoView(View(screen, 2, 21), path.c_str(), 0, 0), kJpegOk);
  // The screen has 30 rows and drawing starts at row 21, so 30 - 21 = 9 of the 64 picture rows
  // fit.
  EXPECT_EQ(JpegTargetForTesting().rowsDone, 9);
  EXPECT_TRUE(ShowsReference(screen, 2, 21, ref, 9));

  // The sink sees one row more than fits (its "stop"), never the whole picture.
  static int calls;
  // A lambda without captures can reach a static local but not an ordinary one. Being static, the
  // counter keeps its value between runs of the test in one process, so it is reset here.
  calls = 0;
  SimScreen again = Screen(24, 30);
  // Placing the target: the load of a missing file fails after placement.
  ASSERT_EQ(JpegLoadIntoView(View(again, 2, 21), files.Missing().c_str(), 0, 0), kJpegCannotOpen);
  // Decodes into the target that the failed load left behind, so no other load may come between
  // the two. Passing each row on to JpegPutRow keeps the normal drawing while the calls are
  // counted.
  EXPECT_EQ(JpegDecodeWith(path.c_str(), 0, 0,
                           [](const uint8_t* row, int32_t count) {
                             ++calls;
                             return JpegPutRow(row, count);
                           }),
            kJpegStepOk);
  // Nine calls write a row and the tenth returns 1, which ends the decode with the ordinary
  // success status.
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(again.pixels, screen.pixels);
}

TEST(JpegPutRow, WritesClippedRowsDownwardAndStopsAtTheLimit) {
  SimScreen screen = Screen(4, 3);
  // The stride is 12, so the pointer is at byte 12 + 3 = 15: memory row 1, which is also row 1
  // from the top of three, at column 1. No row is done yet, two rows are allowed, and three pixels
  // of three components fit in each.
  JpegTargetForTesting() = JpegTarget{screen.pixels.data() + 1 * Stride(screen) + 3, Stride(screen), 0, 2, 3, 3};
  const uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(JpegPutRow(row, 5), 0);  // row 1 from the top, columns 1..3
  // Starting one pixel further gives this row other values than the first. It lands one stride
  // lower in memory, at byte 3, which is the bottom row of the screen.
  EXPECT_EQ(JpegPutRow(row + 3, 5), 0);
  std::vector<uint8_t> before = screen.pixels;
  // The call past the limit must neither write nor count: the pixels stay equal to the copy and
  // rowsDone stays 2.
  EXPECT_EQ(JpegPutRow(row, 5), 1) << "the limit is reached";
  EXPECT_EQ(screen.pixels, before);
  EXPECT_EQ(JpegTargetForTesting().rowsDone, 2);
  const uint8_t* p = SimScreenPixel(screen, 1, 1);
  // Nine bytes are the three pixels that fit. The red, green, blue input 1, 2, 3 is stored as
  // blue, green, red 3, 2, 1, and the fourth and fifth input pixels are dropped.
  EXPECT_EQ((std::vector<uint8_t>(p, p + 9)), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
  p = SimScreenPixel(screen, 1, 2);
  EXPECT_EQ((std::vector<uint8_t>(p, p + 9)), (std::vector<uint8_t>{6, 5, 4, 9, 8, 7, 12, 11, 10}));
  // The pixel left of the first row and the one above it show that nothing was written before the
  // start position.
  EXPECT_EQ(SimScreenPixel(screen, 0, 1)[0], kUntouched);
  EXPECT_EQ(SimScreenPixel(screen, 1, 0)[0], kUntouched);
}

// Both row copies against the plain definition, for every row length up to
// several shuffle steps: each pixel reversed, nothing written past the row.
TEST(JpegPutRow, RowCopiesReverseEveryPixelAndStayInTheRow) {
  for (bool plain : {true, false}) {
    // The scope selects the code path for as long as it lives, so it must exist before CpuUseSsse3
    // is asked. The answer only labels failures with the path that ran.
    const PlainPathsScope paths(plain);
    const bool shuffle = CpuUseSsse3();
    for (int32_t n = 0; n <= 70; ++n) {
      std::vector<uint8_t> in = JpegTestPicture(n, 1, 3, static_cast<uint32_t>(n + 1));
      // The 16 spare bytes are as wide as one SSSE3 register, so a full store that begins inside
      // the row but runs past its end changes bytes that the last loop checks. At n = 0 the whole
      // buffer is spare and must stay as it was.
      std::vector<uint8_t> out(3 * static_cast<size_t>(n) + 16, kUntouched);
      JpegCopyRgbRowAsBgr(in.data(), out.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[3 * i], in[3 * i + 2]) << "shuffle " << shuffle << " n " << n << " pixel " << i;
        ASSERT_EQ(out[3 * i + 1], in[3 * i + 1]) << "shuffle " << shuffle << " n " << n << " pixel " << i;
        ASSERT_EQ(out[3 * i + 2], in[3 * i]) << "shuffle " << shuffle << " n " << n << " pixel " << i;
      }
      for (size_t k = 3 * static_cast<size_t>(n); k < out.size(); ++k) {
        ASSERT_EQ(out[k], kUntouched) << "shuffle " << shuffle << " n " << n << " byte " << k;
      }
    }
  }
}

TEST(JpegLoad, EmptyScreenTakesNothing) {
  ScratchFolder files;
  std::string path = files.Write(WriteJpeg(JpegFixture()));
  // Zero in both sides, in the width alone and in the height alone: each must return the ordinary
  // success status with nothing to draw on.
  for (auto size : {std::make_pair(0, 0), std::make_pair(0, 5), std::make_pair(5, 0)}) {
    SimScreen screen = Screen(size.first, size.second);
    std::vector<uint8_t> before = screen.pixels;
    EXPECT_EQ(JpegLoadIntoView(View(screen), path.c_str(), 0, 0), kJpegOk);
    EXPECT_EQ(screen.pixels, before);
  }
}

TEST(JpegLoad, OptionWordChoosesTheInverseDct) {
  ScratchFolder files;
  const JpegFixture fixture = JpegOptionFixture();
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  std::string path = files.Write(stream);
  const JpegReference references[] = {DecodeJpegReference(stream, kSlow), DecodeJpegReference(stream, kFast),
                                      DecodeJpegReference(stream, kFloat)};
  // If two methods gave the same samples, a load that picked the wrong one would still match its
  // reference.
  ASSERT_NE(references[kSlow].samples, references[kFast].samples) << "the picture must tell the methods apart";
  ASSERT_NE(references[kSlow].samples, references[kFloat].samples) << "the picture must tell the methods apart";
  for (const JpegOptionCase& c : JpegOptionCases()) {
    SimScreen screen = Screen(fixture.width, fixture.height);
    EXPECT_EQ(JpegLoadIntoView(View(screen), path.c_str(), c.option, 0), kJpegOk);
    // The case's dctMethod selects the reference, so each option word is checked against the
    // method it should lead to.
    EXPECT_TRUE(ShowsReference(screen, 0, 0, references[c.dctMethod], fixture.height)) << "option " << c.option;
  }
}

TEST(JpegLoad, FindsAStreamStoredBehindOtherData) {
  ScratchFolder files;
  JpegFixture jfif;
  jfif.width = 21;
  jfif.height = 13;
  std::vector<uint8_t> stream = WriteJpeg(jfif);
  JpegReference ref = DecodeJpegReference(stream);
  std::string behind = files.Write(Concat(JpegFiller(3000), stream));
  EXPECT_EQ(FindJfifOffset(behind.c_str()), 3000);
  // An offset of -1 makes the loader search for the stream, while 3000 names its start directly.
  // Both must draw the same picture.
  for (int32_t offset : {-1, 3000}) {
    SimScreen screen = Screen(30, 20);
    EXPECT_EQ(JpegLoadIntoView(View(screen, 4, 2), behind.c_str(), 0, offset), kJpegOk) << offset;
    EXPECT_TRUE(ShowsReference(screen, 4, 2, ref, ref.height)) << offset;
  }

  // No JFIF segment at all (an Exif-style file): searched, then read from 0.
  JpegFixture exif = jfif;
  // Without the JFIF segment the search finds nothing and returns 0. As this stream does start at
  // 0, the load still succeeds.
  exif.jfif = false;
  exif.exif = true;
  std::vector<uint8_t> exifStream = WriteJpeg(exif);
  std::string plain = files.Write(exifStream);
  EXPECT_EQ(FindJfifOffset(plain.c_str()), 0);
  SimScreen screen = Screen(30, 20);
  EXPECT_EQ(JpegLoadIntoView(View(screen), plain.c_str(), 0, -1), kJpegOk);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, DecodeJpegReference(exifStream), jfif.height));

  // Behind other data but without JFIF: the search gives 0, not a JPEG there.
  std::string hidden = files.Write(Concat(JpegFiller(3000), exifStream));
  // Here the same result of 0 points at the filler and not at the stream behind it, so the header
  // can't be read.
  SimScreen other = Screen(30, 20);
  EXPECT_EQ(JpegLoadIntoView(View(other), hidden.c_str(), 0, -1), kJpegBadStream);
}

// In a JFIF file the identifier comes 6 bytes after the start: two for the start marker, two for
// the segment marker and two for the length. The search therefore returns its position less 6, so
// 100 gives 94, and a position below 6 is an error because the stream would begin before the file.
// A result of 0 can mean a stream at the start or no identifier found.
TEST(FindJfifOffset, SearchesTheFirst10240Bytes) {
  // The closing zero belongs to the identifier. Five bytes from 10235 end at 10239 and are found,
  // while from 10236 they reach byte 10240 and are not.
  const uint8_t id[] = {'J', 'F', 'I', 'F', 0};
  auto with = [&](size_t size, size_t at) {
    std::vector<uint8_t> bytes = JpegFiller(size);
    std::memcpy(bytes.data() + at, id, sizeof id);
    return bytes;
  };
  std::vector<uint8_t> noZero = JpegFiller(200);
  // The four letters with another byte in place of the zero must not count as a match.
  std::memcpy(noZero.data() + 50, "JFIFx", 5);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t expected;
  };
  const Case cases[] = {
      {"63 bytes", JpegFiller(63), kJpegSearchFailed},
      {"64 bytes without the identifier", JpegFiller(64), 0},
      {"identifier at 3", with(100, 3), kJpegSearchFailed},
      {"identifier at 5", with(100, 5), kJpegSearchFailed},
      {"identifier at 6", with(100, 6), 0},
      {"identifier at 100", with(200, 100), 94},
      {"identifier without its zero", noZero, 0},
      {"identifier ending at byte 10239", with(20000, 10235), 10229},
      {"identifier across byte 10240", with(20000, 10236), 0},
      {"identifier after 10240 bytes", with(20000, 12000), 0},
      {"first of two", Concat(with(100, 20), with(100, 30)), 14},
  };
  ScratchFolder files;
  for (const Case& c : cases) {
    std::string path = files.Write(c.bytes);
    int fds = OpenFileCount();
    EXPECT_EQ(FindJfifOffset(path.c_str()), c.expected) << c.name;
    EXPECT_EQ(OpenFileCount(), fds) << c.name;
  }
  EXPECT_EQ(FindJfifOffset(files.Missing().c_str()), kJpegCannotOpen);
  // A null path gets the same status as a missing file.
  EXPECT_EQ(FindJfifOffset(nullptr), kJpegCannotOpen);
}

// Every failure of both calls: status, untouched screen or zero size, no open file.
TEST(JpegLoadAndSize, FailuresGiveTheirStatusAndCloseTheFile) {
  ScratchFolder files;
  std::vector<uint8_t> stream = JpegFailureStream();
  std::string text = files.Write(JpegText40());
  std::string jpeg = files.Write(stream);
  std::string empty = files.Write({});
  for (const JpegFailureCase& c : JpegFailureCases()) {
    // The case's file value is used as the index, so the order here must match the order of that
    // enum.
    const std::string paths[] = {files.Missing(), text, empty, jpeg};
    const std::string& path = paths[static_cast<int>(c.file)];
    const int32_t offset = JpegFailureOffset(c, stream.size());
    SimScreen screen = Screen(16, 16);
    std::vector<uint8_t> before = screen.pixels;
    int fds = OpenFileCount();
    EXPECT_EQ(JpegLoadIntoView(View(screen), path.c_str(), 0, offset), c.load) << c.name;
    EXPECT_EQ(screen.pixels, before) << c.name;
    // Preset to a value other than 0, so that the checks below prove that a failing call writes
    // zeros to both.
    int32_t width = 7, height = 7;
    EXPECT_EQ(JpegSizeOfFile(path.c_str(), offset, &width, &height), c.size) << c.name;
    EXPECT_EQ(width, 0) << c.name;
    EXPECT_EQ(height, 0) << c.name;
    // One count covers both calls, the load and the size query.
    EXPECT_EQ(OpenFileCount(), fds) << c.name;
  }
}

// Where to cut a stream so that it ends inside entropy-coded data (a cut
// inside a marker segment would be a fatal error, not a warning).
size_t MiddleOfFirstScan(const std::vector<uint8_t>& stream) {
  // The position is that of the marker's 0xFF. The big-endian length behind the two marker bytes
  // counts itself but not the marker, so a segment at 2 with length 16 ends at 2 + 2 + 16 = 20.
  auto segmentEnd = [&](size_t at) { return at + 2 + (stream[at + 2] << 8 | stream[at + 3]); };
  // Skips the two bytes of the start marker, which has no length field. The walk then goes from
  // segment to segment up to the first start of scan, 0xFF 0xDA.
  size_t i = 2;
  while (i + 3 < stream.size() && !(stream[i] == 0xFF && stream[i + 1] == 0xDA)) i = segmentEnd(i);
  size_t start = segmentEnd(i);
  size_t end = start;
  // Inside scan data 0xFF 0x00 stands for a data byte of 0xFF, and 0xD0 to 0xD7 are restart
  // markers, which the mask 0xF8 reduces to 0xD0. Any other byte after 0xFF ends the scan.
  while (end + 1 < stream.size() &&
         !(stream[end] == 0xFF && stream[end + 1] != 0 && (stream[end + 1] & 0xF8) != 0xD0)) {
    ++end;
  }
  return (start + end) / 2;
}

TEST(JpegLoad, CutStreamDecodesWithWarningsAndOk) {
  ScratchFolder files;
  JpegFixture fixture;
  fixture.width = 40;
  fixture.height = 40;
  for (JpegKind kind : {JpegKind::kBaseline, JpegKind::kProgressive}) {
    fixture.kind = kind;
    std::vector<uint8_t> stream = WriteJpeg(fixture);
    stream.resize(MiddleOfFirstScan(stream));
    // The reference decodes the same cut stream, so whatever libjpeg fills in for the lost data is
    // expected on the screen too.
    JpegReference ref = DecodeJpegReference(stream);
    ASSERT_TRUE(ref.ok);
    ASSERT_GT(ref.warnings, 0) << "the cut must show as a warning";
    std::string path = files.Write(stream);
    SimScreen screen = Screen(40, 40);
    int fds = OpenFileCount();
    EXPECT_EQ(JpegLoadIntoView(View(screen), path.c_str(), 0, 0), kJpegOk);
    EXPECT_EQ(OpenFileCount(), fds);
    EXPECT_TRUE(ShowsReference(screen, 0, 0, ref, ref.height));
  }
}

TEST(JpegLoad, FatalErrorAfterTheRowsKeepsThemAndGivesMinus2) {
  // An unknown marker before the end: the rows decode, finishing fails.
  ScratchFolder files;
  JpegFixture fixture;
  fixture.width = 16;
  fixture.height = 16;
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  JpegReference ref = DecodeJpegReference(stream);
  // The last two bytes are the end marker, so the unknown marker goes between the scan data and
  // the end. The reference for the pixels was decoded before this, because the changed stream no
  // longer decodes without an error.
  stream.insert(stream.end() - 2, {0xFF, 0x02});
  ASSERT_FALSE(DecodeJpegReference(stream).ok);
  std::string path = files.Write(stream);
  SimScreen screen = Screen(16, 16);
  int fds = OpenFileCount();
  EXPECT_EQ(JpegLoadIntoView(View(screen), path.c_str(), 0, 0), kJpegBadStream);
  EXPECT_EQ(OpenFileCount(), fds);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, ref, ref.height)) << "rows written before the error stay";
  int32_t width = 0, height = 0;
  // The size query succeeds on the same file because it doesn't get as far as the marker near the
  // end.
  EXPECT_EQ(JpegSizeOfFile(path.c_str(), 0, &width, &height), kJpegOk) << "the header is sound";
}

TEST(JpegDecode, ExceptionInTheRowSinkGives128AndReleasesAll) {
  ScratchFolder files;
  std::string path = files.Write(WriteJpeg(JpegFixture()));
  int fds = OpenFileCount();
  // The exception must not leave JpegDecodeWith: it comes back as a status, with the file closed.
  // The load that follows shows that no state of the broken decode gets in the way.
  EXPECT_EQ(JpegDecodeWith(path.c_str(), 0, 0,
                           [](const uint8_t*, int32_t) -> int32_t { throw std::runtime_error("sink"); }),
            kJpegStepException);
  EXPECT_EQ(OpenFileCount(), fds);
  SimScreen screen = Screen(8, 8);
  EXPECT_EQ(JpegLoadIntoView(View(screen), path.c_str(), 0, 0), kJpegOk) << "a later load works";
}

TEST(JpegDecode, StepResults) {
  ScratchFolder files;
  std::string jpeg = files.Write(WriteJpeg(JpegFixture()));
  SimScreen screen = Screen(64, 48);
  // This load fails on the missing file, but only after placing the target, which gives the direct
  // JpegDecode calls below a screen to write to.
  ASSERT_EQ(JpegLoadIntoView(View(screen), files.Missing().c_str(), 0, 0), kJpegCannotOpen);
  EXPECT_EQ(JpegDecode(jpeg.c_str(), 0, 0), kJpegStepOk);
  EXPECT_EQ(JpegDecode(files.Missing().c_str(), 0, 0), kJpegStepCannotOpen);
  EXPECT_EQ(JpegDecode(jpeg.c_str(), 0, -5), kJpegStepBadStream) << "a seek before the start fails";
  int32_t w = 0, h = 0;
  // The same offset of -5 that makes the decode fail is passed over here, and the probe reads from
  // the start of the file.
  EXPECT_EQ(JpegProbeSize(jpeg.c_str(), -5, &w, &h), kJpegStepOk) << "the probe seeks only forward";
  EXPECT_EQ(JpegProbeSize(files.Missing().c_str(), 0, &w, &h), kJpegStepCannotOpen);
}

TEST(JpegSize, ReportsWidthAndHeight) {
  ScratchFolder files;
  for (const JpegSizeCase& c : JpegSizeCases()) {
    std::string path = files.Write(JpegSizeFile(c));
    int32_t width = 0, height = 0;
    int fds = OpenFileCount();
    EXPECT_EQ(JpegSizeOfFile(path.c_str(), c.offset, &width, &height), kJpegOk) << c.width;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Success has to close the file as well, not only the failures tested above.
    EXPECT_EQ(OpenFileCount(), fds);
  }
}

}  // namespace
