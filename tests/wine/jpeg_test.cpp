// _JpegLoad@16, _JpegSize@16 and IJG_Lib through the DLL's exports, on real
// DIB sections; pixels are compared with libjpeg's own decode of the file.
// The exception guard is reached through the portable decoder linked into
// this executable, built by the same compiler as the DLL. The cases are the
// native tests' tables (tests/cases/jpeg_cases.h); these tests add what only
// the glue shows: DIB screens, files given back, the variable checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/jpeg_decode.h"
#include "image/jpeg_testing.h"
#include "testhost/test_host.h"
#include "tests/cases/jpeg_cases.h"
#include "tests/fixtures/jpeg_writer.h"

namespace {

// Fills a screen before a load, so that pixels the decoder did not write can be told from drawn
// ones.
constexpr uint8_t kUntouched = 0x5A;

// True when nobody holds the file open: an unshared open succeeds.
bool OpensExclusively(const std::string& path) {
  // Share mode 0 conflicts with a reader that still has the file open, even one that shares it.
  // The handle is closed again at once, so the check itself does not block the next load.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

::testing::AssertionResult ShowsReference(TestScreen& screen, int x0, int y0, const JpegReference& ref) {
  // The comparison is shared with the native tests and knows nothing of DIBs; the lambda gives it
  // pixel access, and the fill value tells it what the area around the picture should hold.
  return JpegScreenShowsReference([&](int x, int y) { return screen.Pixel(x, y); }, screen.width(), screen.height(), x0, y0, ref, ref.height, kUntouched);
}

// The expected pixels come from decoding the same bytes directly, and the expected position from
// the case table, which allows for the cursor stored in the record. The file is overwritten for
// each case, so a handle left open by one load would also disturb the next write.
TEST(JpegLoadExport, DrawsWhatLibjpegDecodes) {
  TempDir dir;
  for (const JpegDrawCase& c : JpegDrawCases()) {
    std::vector<uint8_t> stream = JpegOf(c.kind, c.imageW, c.imageH);
    JpegReference ref = DecodeJpegReference(stream);
    ASSERT_TRUE(ref.ok) << c.name;
    std::string path = dir.Write("picture.jpg", stream);
    TestScreen screen(HiddenScreen(c.screenW, c.screenH));
    screen.Fill(kUntouched, kUntouched, kUntouched);
    screen.record()->cursorX = c.cursorX;
    screen.record()->cursorY = c.cursorY;
    EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), 0, 0), 0) << c.name;
    EXPECT_TRUE(ShowsReference(screen, c.placedX, c.placedY, ref)) << c.name;
    EXPECT_TRUE(OpensExclusively(path)) << c.name << ": the file stays open";
  }
}

TEST(JpegLoadExport, CutFileLoadsWithStatusZero) {
  TempDir dir;
  std::vector<uint8_t> stream = JpegOf(JpegKind::kBaseline, 40, 40);
  stream.resize(stream.size() * 2 / 3);  // inside the one scan's data
  JpegReference ref = DecodeJpegReference(stream);
  ASSERT_TRUE(ref.ok);
  // Warnings prove that the cut really reached the picture data; without them the test would only
  // repeat an ordinary load. The reference decodes the same cut stream, so the rows libjpeg fills
  // in are compared too.
  ASSERT_GT(ref.warnings, 0);
  std::string path = dir.Write("cut.jpg", stream);
  TestScreen screen(HiddenScreen(40, 40));
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), 0, 0), 0);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, ref));
  TestVar size = TestVar::Integers(2);
  // The size is asked of the cut file as well: it stands in the header, which the cut leaves
  // whole.
  EXPECT_EQ(CallHoralux("_JpegSize@16", size.record(), path.c_str(), 0), 0);
  EXPECT_EQ(size.Int(0), 40);
  EXPECT_TRUE(OpensExclusively(path));
}

TEST(JpegLoadExport, OptionWordChoosesTheInverseDct) {
  TempDir dir;
  const JpegFixture fixture = JpegOptionFixture();
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  std::string path = dir.Write("picture.jpg", stream);
  const JpegReference references[] = {DecodeJpegReference(stream, 0), DecodeJpegReference(stream, 1),
                                      DecodeJpegReference(stream, 2)};
  // The picture has to decode differently under the chosen transforms, otherwise a load that
  // ignored the option word would pass as well.
  ASSERT_NE(references[1].samples, references[0].samples);
  ASSERT_NE(references[2].samples, references[0].samples);
  for (const JpegOptionCase& c : JpegOptionCases()) {
    TestScreen screen(HiddenScreen(fixture.width, fixture.height));
    EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), c.option, 0), 0);
    // The case's method number is the index into the references, which were decoded with methods
    // 0, 1 and 2 in that order.
    EXPECT_TRUE(ShowsReference(screen, 0, 0, references[c.dctMethod])) << "option " << c.option;
  }
}

// Two pictures that leave the screen alone, with different statuses: a four-component file reports
// 0 although nothing is drawn, while a palette screen is refused with -255. The bytes of the whole
// screen are compared because the status does not tell the first case from a drawn one.
TEST(JpegLoadExport, FourComponentsAndPaletteScreensDrawNothing) {
  TempDir dir;
  std::string cmyk = dir.Write("cmyk.jpg", JpegOf(JpegKind::kCmyk, 30, 20));
  TestScreen screen(HiddenScreen(40, 30));
  screen.Fill(kUntouched, kUntouched, kUntouched);
  std::vector<uint8_t> before = screen.Bytes();
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), cmyk.c_str(), 0, 0), 0);
  EXPECT_EQ(screen.Bytes(), before);

  TestScreen palette(HiddenScreen(40, 30, true));
  palette.FillIndex(7);
  before = palette.Bytes();
  std::string grey = dir.Write("grey.jpg", JpegOf(JpegKind::kGrey, 30, 20));
  EXPECT_EQ(CallHoralux("_JpegLoad@16", palette.record(), grey.c_str(), 0, 0), -255);
  EXPECT_EQ(palette.Bytes(), before);
}

TEST(JpegLoadExport, FindsAStreamBehindOtherData) {
  TempDir dir;
  std::vector<uint8_t> stream = JpegOf(JpegKind::kBaseline, 21, 13);
  std::vector<uint8_t> file = JpegFiller(3000);
  file.insert(file.end(), stream.begin(), stream.end());
  std::string path = dir.Write("packed.dat", file);
  TestScreen screen(HiddenScreen(30, 20));
  screen.Fill(kUntouched, kUntouched, kUntouched);
  // Offset -1 makes the loader look for the stream itself; the caller does not say that it starts
  // after 3000 bytes of other data.
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), 0, -1), 0);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, DecodeJpegReference(stream)));
  TestVar size = TestVar::Integers(2);
  EXPECT_EQ(CallHoralux("_JpegSize@16", size.record(), path.c_str(), -1), 0);
  EXPECT_EQ(size.Int(0), 21);
  EXPECT_EQ(size.Int(1), 13);
}

// Every failure, fatal library errors included: status, nothing drawn, zero
// size, and the file free again afterwards.
TEST(JpegExports, FailuresGiveTheirStatusAndCloseTheFile) {
  TempDir dir;
  std::vector<uint8_t> stream = JpegFailureStream();
  std::string jpeg = dir.Write("good.jpg", stream);
  std::string text = dir.Write("text.txt", JpegText40());
  std::string empty = dir.Write("empty.jpg", {});
  std::string missing = dir.PathOf("missing.jpg");
  for (const JpegFailureCase& c : JpegFailureCases()) {
    // The case's file kind is used as an index, so this order has to follow the order of that
    // enumeration.
    const std::string paths[] = {missing, text, empty, jpeg};
    const std::string& path = paths[static_cast<int>(c.file)];
    const int32_t offset = JpegFailureOffset(c, stream.size());
    TestScreen screen(HiddenScreen(20, 20));
    screen.Fill(kUntouched, kUntouched, kUntouched);
    std::vector<uint8_t> before = screen.Bytes();
    EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), 0, offset), c.load) << c.name;
    EXPECT_EQ(screen.Bytes(), before) << c.name;
    TestVar size = TestVar::Integers(2);
    // A value that is neither 0 nor a real size: the zeros expected below must therefore have been
    // written by the failing call.
    size.Int(0) = 99;
    size.Int(1) = 99;
    EXPECT_EQ(CallHoralux("_JpegSize@16", size.record(), path.c_str(), offset), c.size) << c.name;
    EXPECT_EQ(size.Int(0), 0) << c.name;
    EXPECT_EQ(size.Int(1), 0) << c.name;
    // A missing file cannot be opened exclusively either, so the check would say nothing about a
    // handle left behind.
    if (path != missing) {
      EXPECT_TRUE(OpensExclusively(path)) << c.name;
    }
  }
}

// Cases carry their own offset into the file. The guard check makes sure that writing two numbers
// stays inside the variable's storage.
TEST(JpegSizeExport, ReportsWidthAndHeight) {
  TempDir dir;
  for (const JpegSizeCase& c : JpegSizeCases()) {
    std::string path = dir.Write("size.jpg", JpegSizeFile(c));
    TestVar size = TestVar::Integers(2);
    EXPECT_EQ(CallHoralux("_JpegSize@16", size.record(), path.c_str(), c.offset), 0) << c.width;
    EXPECT_EQ(size.Int(0), c.width);
    EXPECT_EQ(size.Int(1), c.height);
    EXPECT_TRUE(size.GuardIntact());
    EXPECT_TRUE(OpensExclusively(path)) << c.width;
  }
}

// Tests the test helper: with a reader holding the file the exclusive open must be refused, and
// after the close it must succeed. If share modes had no effect here, the checks for files left
// open would pass whatever the DLL did.
TEST(JpegExports, OpenFileCheckSeesAnOpenFile) {
  TempDir dir;
  std::string path = dir.Write("held.jpg", JpegFiller(100));
  FILE* held = std::fopen(path.c_str(), "rb");
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(OpensExclusively(path)) << "the check above would prove nothing";
  std::fclose(held);
  EXPECT_TRUE(OpensExclusively(path));
}

// The fatal-error exit long-jumps out of libjpeg: many in a row must leave
// the DLL and its C runtime sound for the loads that follow.
TEST(JpegExports, RepeatedFatalErrorsLeaveLaterLoadsWorking) {
  TempDir dir;
  std::vector<uint8_t> stream = JpegOf(JpegKind::kProgressive, 32, 24);
  std::string good = dir.Write("good.jpg", stream);
  // The first 30 bytes keep the start of a real JPEG but no complete header, so decoding begins
  // and then ends in a fatal error.
  std::string bad = dir.Write("bad.jpg", std::vector<uint8_t>(stream.begin(), stream.begin() + 30));
  JpegReference ref = DecodeJpegReference(stream);
  TestScreen screen(HiddenScreen(32, 24));
  for (int round = 0; round < 50; ++round) {
    // Both exports fail in each round, which makes 100 fatal exits in one process. The same file
    // gives -2 from the load and -3 from the size query.
    ASSERT_EQ(CallHoralux("_JpegLoad@16", screen.record(), bad.c_str(), 0, 0), -2) << round;
    TestVar size = TestVar::Integers(2);
    ASSERT_EQ(CallHoralux("_JpegSize@16", size.record(), bad.c_str(), 0), -3) << round;
  }
  // Filled only after the failing rounds, so a correct picture can come only from the good load
  // that follows.
  screen.Fill(kUntouched, kUntouched, kUntouched);
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), good.c_str(), 0, 0), 0);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, ref));
  EXPECT_TRUE(OpensExclusively(bad));
  EXPECT_TRUE(OpensExclusively(good));
}

TEST(JpegSizeExport, WritesOnlyTwoElementsOfAnIntegerVariable) {
  TempDir dir;
  std::string path = dir.Write("picture.jpg", JpegOf(JpegKind::kBaseline, 37, 23));
  TestVar three = TestVar::Integers(3);
  // The third element is set beforehand to show that a longer variable is accepted and that only
  // its first two elements are written.
  three.Int(2) = 1234;
  EXPECT_EQ(CallHoralux("_JpegSize@16", three.record(), path.c_str(), 0), 0);
  EXPECT_EQ(three.Int(0), 37);
  EXPECT_EQ(three.Int(1), 23);
  EXPECT_EQ(three.Int(2), 1234);
  EXPECT_TRUE(three.GuardIntact());

  // Too short for width and height, or not integers: refused, nothing written.
  for (uint16_t dim1 : {0, 1}) {
    TestVar shortVar = TestVar::Integers(dim1);
    // The whole storage is copied, not only the elements, because a variable this short has no
    // second element to look at.
    std::vector<uint8_t> before(shortVar.Storage(), shortVar.Storage() + shortVar.StorageBytes());
    EXPECT_EQ(CallHoralux("_JpegSize@16", shortVar.record(), path.c_str(), 0), -255) << dim1;
    EXPECT_EQ(std::vector<uint8_t>(shortVar.Storage(), shortVar.Storage() + shortVar.StorageBytes()), before);
    EXPECT_TRUE(shortVar.GuardIntact()) << dim1;
  }
  // Four elements would be enough, so the refusal here is due to the element type alone.
  TestVar text = TestVar::Strings(4);
  text.SetStr(0, "keep");
  EXPECT_EQ(CallHoralux("_JpegSize@16", text.record(), path.c_str(), 0), -255);
  EXPECT_STREQ(text.Str(0), "keep");
  EXPECT_TRUE(text.GuardIntact());
}

TEST(JpegDecodeGuard, ExceptionDuringDecodeGives128AndClosesTheFile) {
  TempDir dir;
  std::string path = dir.Write("picture.jpg", JpegOf(JpegKind::kBaseline, 16, 16));
  // The sink throws as soon as it is handed decoded data, while the file is open and libjpeg is in
  // use. The exception has to come back as a step code instead of leaving the call, and the file
  // must be closed on the way.
  EXPECT_EQ(JpegDecodeWith(path.c_str(), 0, 0,
                           [](const uint8_t*, int32_t) -> int32_t { throw std::runtime_error("sink"); }),
            kJpegStepException);
  EXPECT_TRUE(OpensExclusively(path));
  // A fatal error right after: the long jump and the guard coexist.
  std::string text = dir.Write("text.txt", JpegText40());
  // A text file makes libjpeg fail fatally, so this call ends by the long jump instead of by a C++
  // exception; the earlier exception must not have upset that path.
  EXPECT_EQ(JpegDecode(text.c_str(), 0, 0), kJpegStepBadStream);
  EXPECT_TRUE(OpensExclusively(text));
}

TEST(IjgLib, ShowsTheCopyrightBox) {
  struct Seen {
    bool found = false;
    std::string text;
    bool infoIcon = false;
    bool onlyOk = false;
    HWND owner = nullptr;
  };
  // Static, because the callback captures nothing and can still reach it; it is reset below so
  // that a repeated run of the test starts with nothing seen.
  static Seen seen;
  seen = Seen();
  // The export does not return until its message box is closed, so the box is examined and
  // dismissed by a callback that runs meanwhile. The callback returns false as long as the box is
  // not there yet, and true once it has pressed OK.
  ModalScript script([](int) {
    HWND box = FindThreadWindow("#32770", "Copyright");
    if (!box) return false;
    seen.found = true;
    seen.text = WindowTextOf(GetDlgItem(box, 0xFFFF));
    HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
    // LoadIcon hands out a shared handle for a system icon, so comparing handles is enough to
    // identify the picture in the box.
    seen.infoIcon = icon != nullptr && icon == LoadIconA(nullptr, IDI_INFORMATION);
    seen.onlyOk = GetDlgItem(box, IDOK) && !GetDlgItem(box, IDCANCEL) && !GetDlgItem(box, IDYES);
    seen.owner = GetWindow(box, GW_OWNER);
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(CallHoraluxNoArgs("IJG_Lib"), IDOK);
  EXPECT_FALSE(script.timedOut());
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.infoIcon);
  EXPECT_TRUE(seen.onlyOk);
  EXPECT_EQ(seen.owner, nullptr);
  // A line of four dashes separates the two notices, and its position is the reference for the
  // order checks that follow.
  size_t rule = seen.text.find("\n----\n");
  ASSERT_NE(rule, std::string::npos) << seen.text;
  EXPECT_NE(seen.text.find("HORALUX"), std::string::npos) << "the library's notice comes first";
  EXPECT_LT(seen.text.find("HORALUX"), rule);
  EXPECT_GT(seen.text.find("Independent JPEG Group"), rule);
}

}  // namespace
