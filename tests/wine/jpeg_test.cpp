// _JpegLoad@16, _JpegSize@16 and IJG_Lib through the DLL's exports, on real
// DIB sections; pixels are compared with libjpeg's own decode of the file.
// The exception guard is reached through the portable decoder linked into
// this executable, built by the same compiler as the DLL.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/jpeg_decode.h"
#include "image/jpeg_testing.h"
#include "testhost/test_host.h"
#include "tests/fixtures/jpeg_writer.h"

namespace {

constexpr uint8_t kUntouched = 0x5A;

// True when nobody holds the file open: an unshared open succeeds.
bool OpensExclusively(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::vector<uint8_t> Jpeg(JpegKind kind, int width, int height, bool jfif = true) {
  JpegFixture fixture;
  fixture.kind = kind;
  fixture.width = width;
  fixture.height = height;
  fixture.jfif = jfif;
  return WriteJpeg(fixture);
}

std::vector<uint8_t> Filler(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
  return bytes;
}

std::vector<uint8_t> Text40() {
  std::string text = "This is a plain text file, not a JPEG.\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

::testing::AssertionResult ShowsReference(TestScreen& screen, int x0, int y0, const JpegReference& ref) {
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      const uint8_t* p = screen.Pixel(x, y);
      int ix = x - x0, iy = y - y0;
      uint8_t want[3] = {kUntouched, kUntouched, kUntouched};
      if (ix >= 0 && iy >= 0 && ix < ref.width && iy < ref.height) {
        const uint8_t* s = ref.samples.data() + (static_cast<size_t>(iy) * ref.width + ix) * ref.components;
        want[0] = ref.components == 1 ? s[0] : s[2];
        want[1] = s[ref.components == 1 ? 0 : 1];
        want[2] = s[0];
      }
      if (std::memcmp(p, want, 3) != 0) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << ","
                                             << int(p[1]) << "," << int(p[2]) << ", want " << int(want[0])
                                             << "," << int(want[1]) << "," << int(want[2]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}


TEST(JpegLoadExport, DrawsWhatLibjpegDecodes) {
  struct Case {
    const char* name;
    JpegKind kind;
    int imageW, imageH, cursorX, cursorY, placedX, placedY;
  };
  const Case cases[] = {
      {"baseline", JpegKind::kBaseline, 40, 30, 10, 5, 10, 5},
      {"progressive", JpegKind::kProgressive, 33, 21, 0, 0, 0, 0},
      {"grey", JpegKind::kGrey, 25, 17, 3, 40, 3, 40},
      {"cut at both edges", JpegKind::kBaseline, 70, 80, 50, 30, 50, 30},
      {"position outside taken as 0", JpegKind::kBaseline, 20, 20, 64, -3, 0, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<uint8_t> stream = Jpeg(c.kind, c.imageW, c.imageH);
    JpegReference ref = DecodeJpegReference(stream);
    ASSERT_TRUE(ref.ok) << c.name;
    std::string path = dir.Write("picture.jpg", stream);
    TestScreen screen(HiddenScreen(64, 60));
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
  std::vector<uint8_t> stream = Jpeg(JpegKind::kBaseline, 40, 40);
  stream.resize(stream.size() * 2 / 3);  // inside the one scan's data
  JpegReference ref = DecodeJpegReference(stream);
  ASSERT_TRUE(ref.ok);
  ASSERT_GT(ref.warnings, 0);
  std::string path = dir.Write("cut.jpg", stream);
  TestScreen screen(HiddenScreen(40, 40));
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), 0, 0), 0);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, ref));
  TestVar size = TestVar::Integers(2);
  EXPECT_EQ(CallHoralux("_JpegSize@16", size.record(), path.c_str(), 0), 0);
  EXPECT_EQ(size.Int(0), 40);
  EXPECT_TRUE(OpensExclusively(path));
}

TEST(JpegLoadExport, OptionTwoGivesTheFastDct) {
  TempDir dir;
  std::vector<uint8_t> stream = Jpeg(JpegKind::kBaseline, 48, 40);
  std::string path = dir.Write("picture.jpg", stream);
  JpegReference fast = DecodeJpegReference(stream, 1);
  ASSERT_NE(fast.samples, DecodeJpegReference(stream, 0).samples);
  for (int32_t option : {2, 0x12}) {
    TestScreen screen(HiddenScreen(48, 40));
    EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), path.c_str(), option, 0), 0);
    EXPECT_TRUE(ShowsReference(screen, 0, 0, fast)) << "option " << option;
  }
}

TEST(JpegLoadExport, FourComponentsAndPaletteScreensDrawNothing) {
  TempDir dir;
  std::string cmyk = dir.Write("cmyk.jpg", Jpeg(JpegKind::kCmyk, 30, 20, false));
  TestScreen screen(HiddenScreen(40, 30));
  screen.Fill(kUntouched, kUntouched, kUntouched);
  std::vector<uint8_t> before = screen.Bytes();
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), cmyk.c_str(), 0, 0), 0);
  EXPECT_EQ(screen.Bytes(), before);

  TestScreen palette(HiddenScreen(40, 30, true));
  palette.FillIndex(7);
  before = palette.Bytes();
  std::string grey = dir.Write("grey.jpg", Jpeg(JpegKind::kGrey, 30, 20));
  EXPECT_EQ(CallHoralux("_JpegLoad@16", palette.record(), grey.c_str(), 0, 0), -255);
  EXPECT_EQ(palette.Bytes(), before);
}

TEST(JpegLoadExport, FindsAStreamBehindOtherData) {
  TempDir dir;
  std::vector<uint8_t> stream = Jpeg(JpegKind::kBaseline, 21, 13);
  std::vector<uint8_t> file = Filler(3000);
  file.insert(file.end(), stream.begin(), stream.end());
  std::string path = dir.Write("packed.dat", file);
  TestScreen screen(HiddenScreen(30, 20));
  screen.Fill(kUntouched, kUntouched, kUntouched);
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
  std::vector<uint8_t> stream = Jpeg(JpegKind::kBaseline, 16, 16);
  std::string jpeg = dir.Write("good.jpg", stream);
  std::string text = dir.Write("text.txt", Text40());
  std::string missing = dir.PathOf("missing.jpg");
  struct Case {
    const char* name;
    std::string path;
    int32_t offset, load, size;
  };
  const Case cases[] = {
      {"missing file", missing, 0, -1, -1},
      {"missing file, searched", missing, -1, -1, -1},
      {"40-byte text, searched", text, -1, -128, -128},
      {"40-byte text", text, 0, -2, -3},
      {"offset past the end", jpeg, static_cast<int32_t>(stream.size()) + 50, -2, -3},
  };
  for (const Case& c : cases) {
    TestScreen screen(HiddenScreen(20, 20));
    screen.Fill(kUntouched, kUntouched, kUntouched);
    std::vector<uint8_t> before = screen.Bytes();
    EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), c.path.c_str(), 0, c.offset), c.load) << c.name;
    EXPECT_EQ(screen.Bytes(), before) << c.name;
    TestVar size = TestVar::Integers(2);
    size.Int(0) = 99;
    size.Int(1) = 99;
    EXPECT_EQ(CallHoralux("_JpegSize@16", size.record(), c.path.c_str(), c.offset), c.size) << c.name;
    EXPECT_EQ(size.Int(0), 0) << c.name;
    EXPECT_EQ(size.Int(1), 0) << c.name;
    if (c.path != missing) {
      EXPECT_TRUE(OpensExclusively(c.path)) << c.name;
    }
  }
}

TEST(JpegExports, OpenFileCheckSeesAnOpenFile) {
  TempDir dir;
  std::string path = dir.Write("held.jpg", Filler(100));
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
  std::vector<uint8_t> stream = Jpeg(JpegKind::kProgressive, 32, 24);
  std::string good = dir.Write("good.jpg", stream);
  std::string bad = dir.Write("bad.jpg", std::vector<uint8_t>(stream.begin(), stream.begin() + 30));
  JpegReference ref = DecodeJpegReference(stream);
  TestScreen screen(HiddenScreen(32, 24));
  for (int round = 0; round < 50; ++round) {
    ASSERT_EQ(CallHoralux("_JpegLoad@16", screen.record(), bad.c_str(), 0, 0), -2) << round;
    TestVar size = TestVar::Integers(2);
    ASSERT_EQ(CallHoralux("_JpegSize@16", size.record(), bad.c_str(), 0), -3) << round;
  }
  screen.Fill(kUntouched, kUntouched, kUntouched);
  EXPECT_EQ(CallHoralux("_JpegLoad@16", screen.record(), good.c_str(), 0, 0), 0);
  EXPECT_TRUE(ShowsReference(screen, 0, 0, ref));
  EXPECT_TRUE(OpensExclusively(bad));
  EXPECT_TRUE(OpensExclusively(good));
}

TEST(JpegSizeExport, WritesOnlyTwoElementsOfAnIntegerVariable) {
  TempDir dir;
  std::string path = dir.Write("picture.jpg", Jpeg(JpegKind::kBaseline, 37, 23));
  TestVar three = TestVar::Integers(3);
  three.Int(2) = 1234;
  EXPECT_EQ(CallHoralux("_JpegSize@16", three.record(), path.c_str(), 0), 0);
  EXPECT_EQ(three.Int(0), 37);
  EXPECT_EQ(three.Int(1), 23);
  EXPECT_EQ(three.Int(2), 1234);
  EXPECT_TRUE(three.GuardIntact());

  // Too short for width and height, or not integers: refused, nothing written.
  for (uint16_t dim1 : {0, 1}) {
    TestVar shortVar = TestVar::Integers(dim1);
    std::vector<uint8_t> before(shortVar.Storage(), shortVar.Storage() + shortVar.StorageBytes());
    EXPECT_EQ(CallHoralux("_JpegSize@16", shortVar.record(), path.c_str(), 0), -255) << dim1;
    EXPECT_EQ(std::vector<uint8_t>(shortVar.Storage(), shortVar.Storage() + shortVar.StorageBytes()), before);
    EXPECT_TRUE(shortVar.GuardIntact()) << dim1;
  }
  TestVar text = TestVar::Strings(4);
  text.SetStr(0, "keep");
  EXPECT_EQ(CallHoralux("_JpegSize@16", text.record(), path.c_str(), 0), -255);
  EXPECT_STREQ(text.Str(0), "keep");
  EXPECT_TRUE(text.GuardIntact());
}

TEST(JpegDecodeGuard, ExceptionDuringDecodeGives128AndClosesTheFile) {
  TempDir dir;
  std::string path = dir.Write("picture.jpg", Jpeg(JpegKind::kBaseline, 16, 16));
  EXPECT_EQ(JpegDecodeWith(path.c_str(), 0, 0,
                           [](const uint8_t*, int32_t) -> int32_t { throw std::runtime_error("sink"); }),
            kJpegStepException);
  EXPECT_TRUE(OpensExclusively(path));
  // A fatal error right after: the long jump and the guard coexist.
  std::string text = dir.Write("text.txt", Text40());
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
  static Seen seen;
  seen = Seen();
  ModalScript script([](int) {
    HWND box = FindThreadWindow("#32770", "Copyright");
    if (!box) return false;
    seen.found = true;
    seen.text = WindowTextOf(GetDlgItem(box, 0xFFFF));
    HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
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
  size_t rule = seen.text.find("\n----\n");
  ASSERT_NE(rule, std::string::npos) << seen.text;
  EXPECT_NE(seen.text.find("HORALUX"), std::string::npos) << "the library's notice comes first";
  EXPECT_LT(seen.text.find("HORALUX"), rule);
  EXPECT_GT(seen.text.find("Independent JPEG Group"), rule);
}

}  // namespace
