// _BmpLoad@16 and _BmpInfo@16 through the DLL's exports, on real 24-bit and
// 8-bit DIB screens, with files from the test BMP writer. The cases are the
// native tests' tables (tests/cases/bmp_cases.h); these tests add what only
// the glue shows: DIB colour tables, palette objects, refresh, open files,
// the variable checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/cases/bmp_cases.h"
#include "tests/fixtures/bmp_writer.h"

namespace {
// Fills palette buffers before a call, so bytes that the loader leaves alone can be told from
// those it writes.
constexpr uint8_t kPaletteFill = 0x5A;

// What one load gave back. The buffer has 1024 bytes although 256 colours need 768, so writing
// past the end of the palette can be seen.
struct Loaded {
  int32_t status;
  std::vector<uint8_t> paletteBuffer;
};

Loaded LoadInto(TestScreen& screen, const std::vector<uint8_t>& bytes) {
  TempDir dir;
  const std::string path = dir.Write("picture.bmp", bytes);
  Loaded result{0, std::vector<uint8_t>(1024, kPaletteFill)};
  result.status = CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, result.paletteBuffer.data());
  // GDI may batch drawing calls; flushing completes them before the tests read the DIB's memory
  // directly.
  GdiFlush();
  return result;
}

std::vector<RGBQUAD> DibColourTable(TestScreen& screen) {
  std::vector<RGBQUAD> table(256);
  GetDIBColorTable(screen.dc(), 0, 256, table.data());
  return table;
}

// Fills a screen with index 200, or colour 0x030201, so untouched pixels show.
void Mark(TestScreen& screen) {
  if (screen.bytesPerPixel() == 1) {
    screen.FillIndex(200);
  } else {
    // This reads back as 0x030201, so the first argument is the lowest byte, blue.
    screen.Fill(1, 2, 3);
  }
}

// Packs a colour as 0xRRGGBB, the form in which the image tables hold theirs, so the two compare
// directly.
uint32_t RgbOf(const RGBQUAD& q) { return uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue; }


// Compares the image placed at (atX, atY) with the writer's values.
void ExpectImage(TestScreen& screen, const BmpImage& image, int atX = 0, int atY = 0) {
  // A palette screen is compared by index and a full colour one by colour. The helper returns a
  // text about the mismatches, which is empty when the image is right.
  const bool palette = screen.bytesPerPixel() == 1;
  EXPECT_EQ(BmpImageMismatches(image, palette, screen.width(), screen.height(), atX, atY,
                               [&](int32_t x, int32_t y) { return palette ? *screen.Pixel(x, y) : screen.Rgb(x, y); }),
            "");
}

// ------------------------------------------------------------ watched imports

int getDcCalls = 0;
// Each test that redirects an import stores the original function in the matching pointer before
// it calls the DLL, because the replacement forwards through it. The counters are globals as well
// and have to be reset in each test.
decltype(&GetDC) realGetDc = nullptr;
HDC WINAPI CountedGetDc(HWND hwnd) {
  ++getDcCalls;
  return realGetDc(hwnd);
}

int createFileCalls = 0;
int failCreateFileCall = 0;  // 1-based call to fail, 0 = none
decltype(&CreateFileA) realCreateFile = nullptr;
HANDLE WINAPI CountedCreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE templateFile) {
  // The count rises before the comparison, so the first call is number 1 and a setting of 0
  // matches none.
  if (++createFileCalls == failCreateFileCall) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  return realCreateFile(name, access, share, security, disposition, flags, templateFile);
}

int readFileCalls = 0;
DWORD secondReadLimit = 0;  // bytes the second read request delivers at most
decltype(&ReadFile) realReadFile = nullptr;
BOOL WINAPI LimitedReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED overlapped) {
  // Shortens the request itself, so the real ReadFile succeeds with fewer bytes, as it would at
  // the end of a shorter file.
  if (++readFileCalls == 2 && count > secondReadLimit) count = secondReadLimit;
  return realReadFile(file, buffer, count, got, overlapped);
}

decltype(&calloc) realCalloc = nullptr;
void* __cdecl NoLargeCalloc(size_t count, size_t size) {
  if (count * size > 4096) return nullptr;  // the whole-file buffer, not the palette scratch
  return realCalloc(count, size);
}

// True when nobody holds the file open any more (the loader opens unshared).
bool FileIsFree(const std::string& path) {
  // Share mode 0 makes the opening fail while another handle is open. A missing file gives false
  // as well, so the path must exist for the answer to mean anything.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// ------------------------------------------------------------ _BmpLoad@16

TEST(BmpLoad, EveryDepthOnEveryScreenKind) {
  for (const BmpDepthCase& c : BmpDepthCases()) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.paletteScreen ? "-bit on a palette screen" : "-bit on full colour"));
    // The screen is larger than the 17 x 9 image, which leaves a marked border to check. A width
    // of 17 also needs row padding: at 24 bits a row has 51 bytes and is stored as 52.
    TestScreen screen(HiddenScreen(24, 12, c.paletteScreen));
    Mark(screen);
    const std::vector<uint8_t> before = screen.Bytes();
    const BmpImage image = BmpPattern(17, 9, c.depth);
    const Loaded loaded = LoadInto(screen, WriteBmp(image));
    ASSERT_EQ(loaded.status, c.status);
    // A refused depth must leave the pixels, the palette object, the colour table and the caller's
    // buffer as they were.
    if (c.status != kBmpLoaded) {
      EXPECT_EQ(screen.Bytes(), before);
      EXPECT_EQ(screen.record()->palette, nullptr);
      EXPECT_EQ(RgbOf(DibColourTable(screen)[5]), 0x050505u) << "the grey ramp stays";
      EXPECT_EQ(loaded.paletteBuffer, std::vector<uint8_t>(1024, kPaletteFill));
      continue;
    }
    ExpectImage(screen, image);
    if (!c.paletteScreen) {
      EXPECT_EQ(screen.Rgb(17, 0), 0x030201u) << "right of the image untouched";
      EXPECT_EQ(screen.Rgb(0, 9), 0x030201u) << "below the image untouched";
      EXPECT_EQ(loaded.paletteBuffer, std::vector<uint8_t>(1024, kPaletteFill)) << "not touched on full colour";
      EXPECT_EQ(screen.record()->palette, nullptr);
      continue;
    }
    EXPECT_EQ(*screen.Pixel(17, 0), 200) << "right of the image untouched";
    // A palette has 2^depth entries: at 4 bits that is 16 entries or 48 bytes, so byte 48 must
    // still hold the fill.
    const int entries = 1 << c.depth;
    for (int i = 0; i < entries; ++i) {
      // The buffer takes three bytes per colour in the order red, green, blue, while the table
      // holds 0xRRGGBB; the casts keep the low byte of each shift.
      ASSERT_EQ(loaded.paletteBuffer[3 * i], static_cast<uint8_t>(image.table[i] >> 16)) << "red " << i;
      ASSERT_EQ(loaded.paletteBuffer[3 * i + 1], static_cast<uint8_t>(image.table[i] >> 8)) << "green " << i;
      ASSERT_EQ(loaded.paletteBuffer[3 * i + 2], static_cast<uint8_t>(image.table[i])) << "blue " << i;
    }
    EXPECT_EQ(loaded.paletteBuffer[3 * entries], kPaletteFill) << "nothing past 3 x 2^D bytes";
    const std::vector<RGBQUAD> dib = DibColourTable(screen);
    for (int i = 0; i < 256; ++i) {
      const uint32_t want = i < entries ? image.table[i] : static_cast<uint32_t>(i) * 0x010101u;  // grey ramp kept
      ASSERT_EQ(RgbOf(dib[i]), want) << "DIB colour table entry " << i;
    }
    EXPECT_NE(screen.record()->palette, nullptr);
    EXPECT_EQ(screen.record()->paletteCount, entries);
    PALETTEENTRY first{};
    // The DIB's colour table and the palette object are separate copies of the colours, so the
    // object is read on its own.
    ASSERT_EQ(GetPaletteEntries(screen.record()->palette, 0, 1, &first), 1u);
    EXPECT_EQ(uint32_t{first.peRed} << 16 | uint32_t{first.peGreen} << 8 | first.peBlue, image.table[0]);
  }
}

TEST(BmpLoad, LayoutsOfFilesInUse) {
  for (const BmpLayoutCase& c : BmpLayoutCases()) {
    const BmpImage image = BmpLayoutImage(c);
    const std::vector<uint8_t> bytes = BmpLayoutFile(c);
    for (bool palette : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (palette ? " on a palette screen" : " on full colour"));
      TestScreen screen(HiddenScreen(12, 8, palette));
      Mark(screen);
      const std::vector<uint8_t> before = screen.Bytes();
      const Loaded loaded = LoadInto(screen, bytes);
      // The expected status depends on the depth and the kind of screen as well as on the file.
      const int32_t want = BmpStatusOnScreen(c.depth, palette, c.status);
      EXPECT_EQ(loaded.status, want);
      // The wrong status has been reported already; comparing pixels after it would only add
      // failures that follow from it.
      if (loaded.status != want) continue;
      if (loaded.status != kBmpLoaded) {
        EXPECT_EQ(screen.Bytes(), before);
        EXPECT_EQ(screen.record()->palette, nullptr);
        continue;
      }
      ExpectImage(screen, image);
      if (!palette) continue;
      const std::vector<uint8_t> rgb = BmpExpectedPalette(image);
      EXPECT_EQ(std::vector<uint8_t>(loaded.paletteBuffer.begin(), loaded.paletteBuffer.begin() + rgb.size()), rgb);
      EXPECT_EQ(loaded.paletteBuffer[rgb.size()], kPaletteFill) << "nothing past 3 x 2^D bytes";
      const std::vector<RGBQUAD> dib = DibColourTable(screen);
      const int entries = 1 << c.depth;
      for (int i = 0; i < entries; ++i) {
        const uint32_t colour = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(RgbOf(dib[i]), colour) << "DIB colour table entry " << i;
      }
      EXPECT_EQ(screen.record()->paletteCount, entries);
    }
  }
}

TEST(BmpLoad, BitFieldFilesAndTheirMasks) {
  for (const BmpMaskCase& c : BmpMaskCases()) {
    const BmpImage image = BmpMaskImage(c);
    TestScreen screen(HiddenScreen(8, 4, false));
    // A grey that reads the same in any channel order; a file with refused masks must leave it in
    // place.
    screen.Fill(9, 9, 9);
    const std::vector<uint8_t> before = screen.Bytes();
    const Loaded loaded = LoadInto(screen, WriteBmp(image));
    SCOPED_TRACE(::testing::Message() << std::hex << c.depth << "-bit masks " << c.red << " " << c.green << " "
                                      << c.blue);
    ASSERT_EQ(loaded.status, c.status);
    if (c.status == kBmpLoaded) {
      ExpectImage(screen, image);
    } else {
      EXPECT_EQ(screen.Bytes(), before);
    }
  }
}

TEST(BmpLoad, RefusalsChangeNothing) {
  for (const BmpRefusalCase& c : BmpRefusalCases()) {
    const std::vector<uint8_t> bytes = BmpRefusalFile(c);
    // Each refusal is tried on both kinds of screen, since a palette screen has more to leave
    // alone: the palette object and the caller's buffer.
    for (bool palette : {false, true}) {
      TestScreen screen(HiddenScreen(8, 6, palette));
      Mark(screen);
      const std::vector<uint8_t> before = screen.Bytes();
      const Loaded loaded = LoadInto(screen, bytes);
      EXPECT_EQ(loaded.status, c.status) << c.what;
      EXPECT_EQ(screen.Bytes(), before) << c.what;
      EXPECT_EQ(screen.record()->palette, nullptr) << c.what;
      EXPECT_EQ(loaded.paletteBuffer, std::vector<uint8_t>(1024, kPaletteFill)) << c.what;
    }
  }
}

TEST(BmpLoad, CutFileDrawsWhatArrivedAndReportsIt) {
  const BmpImage image = BmpPattern(8, 6, 8);
  const std::vector<uint8_t> good = WriteBmp(image);
  // Keeps the file header (14), the info header (40), 256 colours of 4 bytes and 8 pixel bytes.
  // BMP rows run from the bottom up, so those 8 bytes are row 5 of the screen.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + 14 + 40 + 1024 + 8);  // the bottom row
  for (bool palette : {false, true}) {
    TestScreen screen(HiddenScreen(8, 6, palette));
    Mark(screen);
    EXPECT_EQ(LoadInto(screen, cut).status, kBmpDrawnShort);
    // The bottom row arrived; the rest reads as zeros: index 0.
    for (int x = 0; x < 8; ++x) {
      if (palette) {
        EXPECT_EQ(*screen.Pixel(x, 5), image.Pixel(x, 5)) << x;
        EXPECT_EQ(*screen.Pixel(x, 0), 0) << x;
      } else {
        EXPECT_EQ(screen.Rgb(x, 5), BmpExpectedRgb(image, x, 5)) << x;
        // On full colour the zeros still pass through the colour table, so the rows that did not
        // arrive take the colour of entry 0, which need not be black.
        EXPECT_EQ(screen.Rgb(x, 0), image.table[0]) << x;
      }
    }
  }
}

TEST(BmpLoad, PlacementAndClipping) {
  for (const BmpPlacementCase& c : BmpPlacementCases()) {
    const BmpImage image = BmpPattern(c.imageW, c.imageH, 24);
    TestScreen screen(HiddenScreen(c.screenW, c.screenH, false));
    screen.Fill(1, 1, 1);
    // The drawing position has to be set before the load, which places the image by it.
    screen.record()->cursorX = c.cursorX;
    screen.record()->cursorY = c.cursorY;
    ASSERT_EQ(LoadInto(screen, WriteBmp(image)).status, 0);
    SCOPED_TRACE(::testing::Message() << "cursor " << c.cursorX << "," << c.cursorY);
    int wrong = 0;
    for (int y = 0; y < c.screenH; ++y) {
      for (int x = 0; x < c.screenW; ++x) {
        // Pixels that the image covers are looked up relative to its corner (atX, atY); the others
        // must keep the fill.
        const uint32_t want = BmpPlacedAt(c, x, y) ? BmpExpectedRgb(image, x - c.atX, y - c.atY) : 0x010101u;
        // The count rises for each wrong pixel, but only the first five are reported one by one.
        if (screen.Rgb(x, y) != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BmpLoad, NeitherRefreshesTheWindowNorKeepsTheFile) {
  TestScreen screen(HiddenScreen(16, 16, true));
  ImportRedirect getDc("user32.dll", "GetDC", reinterpret_cast<void*>(CountedGetDc));
  // Without an active redirect the counter would stay at 0 and the check further down would pass
  // without testing anything.
  ASSERT_TRUE(getDc.active());
  realGetDc = reinterpret_cast<decltype(realGetDc)>(getDc.original());
  getDcCalls = 0;
  TempDir dir;
  const std::string good = dir.Write("good.bmp", WriteBmp(BmpPattern(16, 16, 8)));
  std::vector<uint8_t> refused = WriteBmp(BmpPattern(16, 16, 8));
  // Compression 1 is BI_RLE8, which the loader refuses. This takes the refusal path through a file
  // that is really there, so that its closing can be checked too.
  PutLe32(refused, kBmpAtCompression, 1);
  const std::string bad = dir.Write("bad.bmp", refused);
  std::vector<uint8_t> palette(768);
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), good.c_str(), 0, palette.data()), 0);
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), bad.c_str(), 0, palette.data()), -257);
  EXPECT_EQ(getDcCalls, 0) << "the loader does not copy to the window";
  EXPECT_TRUE(FileIsFree(good));
  EXPECT_TRUE(FileIsFree(bad));
  // Loading twice replaces the installed palette.
  HPALETTE first = screen.record()->palette;
  // The palette that was selected before the first load. The second load must keep this one and
  // not record its own first palette, which it deletes.
  HPALETTE before = screen.record()->oldPalette;
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), good.c_str(), 0, palette.data()), 0);
  EXPECT_NE(screen.record()->palette, first);
  EXPECT_EQ(screen.record()->oldPalette, before);
  // GetObjectType returns 0 for a handle that is no longer a GDI object.
  EXPECT_EQ(GetObjectType(first), 0u) << "the first palette is deleted";
}

TEST(BmpLoad, NullPaletteBufferStillInstallsThePalette) {
  const BmpImage image = BmpPattern(4, 2, 1);
  TempDir dir;
  const std::string path = dir.Write("p.bmp", WriteBmp(image));
  TestScreen screen(HiddenScreen(4, 2, true));
  // The buffer is optional: with null the colours still reach the DIB and the palette object. At a
  // depth of 1 there are two of them.
  ASSERT_EQ(CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, nullptr), kBmpLoaded);
  GdiFlush();
  ExpectImage(screen, image);
  const std::vector<RGBQUAD> dib = DibColourTable(screen);
  EXPECT_EQ(RgbOf(dib[0]), image.table[0]);
  EXPECT_EQ(RgbOf(dib[1]), image.table[1]);
  EXPECT_EQ(screen.record()->paletteCount, 2);
}

TEST(BmpLoad, OpenFailuresOnEitherOpening) {
  TempDir dir;
  const std::string path = dir.Write("p.bmp", WriteBmp(BmpPattern(4, 4, 24)));
  // One load opens the file twice, so each opening is made to fail in turn.
  for (int failing : {1, 2}) {
    TestScreen screen(HiddenScreen(4, 4, false));
    screen.Fill(5, 5, 5);
    ImportRedirect open("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(CountedCreateFile));
    ASSERT_TRUE(open.active());
    realCreateFile = reinterpret_cast<decltype(realCreateFile)>(open.original());
    createFileCalls = 0;
    failCreateFileCall = failing;
    EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, nullptr), -1) << "opening " << failing;
    // Shows that the loader stops at the failed opening and does not try again.
    EXPECT_EQ(createFileCalls, failing);
    GdiFlush();
    EXPECT_EQ(screen.Rgb(0, 0), 0x050505u);
  }
  TestScreen screen(HiddenScreen(4, 4, false));
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), dir.PathOf("missing.bmp").c_str(), 0, nullptr), -1);
  // Also covers a failure of the second opening, after which no handle from the first may remain.
  EXPECT_TRUE(FileIsFree(path));
}

TEST(BmpLoad, SecondReadDecidesWhatIsDrawn) {
  // The file is read twice; if it delivers less the second time, the
  // headers must be there (else -2, nothing drawn) and the rest reads as zeros.
  const BmpImage image = BmpPattern(4, 4, 24);  // rows of 12 bytes
  TempDir dir;
  const std::string path = dir.Write("p.bmp", WriteBmp(image));
  struct Case {
    DWORD limit;
    int32_t status;
    // -1 means that nothing is drawn at all. Limits 57 and 58 lie on either side of the boundary
    // between refusal and a short drawing; 58 delivers 4 pixel bytes, enough for the 3-byte pixel
    // in column 0, which is the one checked.
    int rowsDrawn;  // counted from the bottom
  } cases[] = {{20, -2, -1}, {57, -2, -1}, {54 + 12, -32, 1}, {58, -32, 1}};
  for (const Case& c : cases) {
    TestScreen screen(HiddenScreen(4, 4, false));
    screen.Fill(5, 5, 5);
    ImportRedirect read("kernel32.dll", "ReadFile", reinterpret_cast<void*>(LimitedReadFile));
    ASSERT_TRUE(read.active());
    realReadFile = reinterpret_cast<decltype(realReadFile)>(read.original());
    readFileCalls = 0;
    secondReadLimit = c.limit;
    EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, nullptr), c.status) << c.limit;
    // With more or fewer reads the limit would not have met the reading it is meant for.
    EXPECT_EQ(readFileCalls, 2);
    GdiFlush();
    for (int y = 0; y < 4; ++y) {
      // 3 - y counts rows from the bottom, the order in which they arrive: with one row drawn, y =
      // 3 has the image's colour and y = 0 to 2 are black. A refusal leaves the fill.
      const uint32_t want = c.rowsDrawn < 0 ? 0x050505u : (3 - y < c.rowsDrawn ? BmpExpectedRgb(image, 0, y) : 0u);
      EXPECT_EQ(screen.Rgb(0, y), want) << "limit " << c.limit << ", row " << y;
    }
  }
}

TEST(BmpLoad, NoMemoryForTheFileBuffer) {
  TempDir dir;
  // 64 x 64 pixels of 3 bytes are 12288 bytes, above the 4096 at which the replacement calloc
  // starts to fail.
  const std::string path = dir.Write("p.bmp", WriteBmp(BmpPattern(64, 64, 24)));
  TestScreen screen(HiddenScreen(64, 64, false));
  screen.Fill(5, 5, 5);
  ImportRedirect alloc("msvcrt.dll", "calloc", reinterpret_cast<void*>(NoLargeCalloc));
  ASSERT_TRUE(alloc.active());
  realCalloc = reinterpret_cast<decltype(realCalloc)>(alloc.original());
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, nullptr), -16);
  GdiFlush();
  EXPECT_EQ(screen.Rgb(0, 0), 0x050505u);
  // The failed allocation must not leave the file open.
  EXPECT_TRUE(FileIsFree(path));
}

// ------------------------------------------------------------ _BmpInfo@16

TEST(BmpInfo, SevenFactsAndCompressionCodes) {
  for (const BmpInfoCase& c : BmpInfoCases()) {
    const std::vector<uint8_t> bytes = BmpInfoFile(c);
    TempDir dir;
    const std::string path = dir.Write("p.bmp", bytes);
    // Exactly as many elements as there are facts, so an eighth write would hit the guard.
    TestVar var = TestVar::Integers(7);
    ASSERT_EQ(CallHoralux("_BmpInfo@16", var.record(), path.c_str()), 0) << c.compression;
    // The file's length goes into the expected facts, so it is taken from the bytes that were
    // written.
    const std::vector<int32_t> want = BmpInfoFacts(c, bytes.size());
    for (int i = 0; i < 7; ++i) EXPECT_EQ(var.Int(i), want[i]) << "element " << i << ", compression " << c.compression;
    EXPECT_TRUE(var.GuardIntact());
    EXPECT_TRUE(FileIsFree(path));
  }
}

TEST(BmpInfo, VariableIsCheckedBeforeTheFileIsOpened) {
  TempDir dir;
  const std::string path = dir.Write("p.bmp", WriteBmp(BmpPattern(2, 2, 24)));
  ImportRedirect open("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(CountedCreateFile));
  ASSERT_TRUE(open.active());
  realCreateFile = reinterpret_cast<decltype(realCreateFile)>(open.original());
  createFileCalls = 0;
  // Needed because this is a global that an earlier test in the same process may have left at 2.
  failCreateFileCall = 0;
  // One element short of the seven needed, which gives -2; the string variable below gives -1.
  TestVar six = TestVar::Integers(6);
  EXPECT_EQ(CallHoralux("_BmpInfo@16", six.record(), path.c_str()), -2);
  EXPECT_TRUE(six.GuardIntact());
  TestVar text = TestVar::Strings(16);
  EXPECT_EQ(CallHoralux("_BmpInfo@16", text.record(), path.c_str()), -1);
  // No opening for either variable shows that the check comes first, although the file itself is
  // good.
  EXPECT_EQ(createFileCalls, 0);
}

TEST(BmpInfo, FileFailures) {
  TempDir dir;
  // A copy, because the case of the missing file is appended below. cases and paths must grow
  // together, as the loop uses one index for both.
  std::vector<BmpInfoFailureCase> cases = BmpInfoFailureCases();
  std::vector<std::string> paths;
  // The size is read before the new path is added, so the files are named p0.bmp, p1.bmp and so
  // on.
  for (const BmpInfoFailureCase& c : cases) paths.push_back(dir.Write("p" + std::to_string(paths.size()) + ".bmp", c.bytes));
  cases.push_back({"missing", {}, kBmpInfoCannotOpen, false, 0});
  paths.push_back(dir.PathOf("none.bmp"));
  for (size_t k = 0; k < cases.size(); ++k) {
    const BmpInfoFailureCase& c = cases[k];
    TestVar var = TestVar::Integers(7);
    // A mark that shows which elements a failing call has written.
    for (int i = 0; i < 7; ++i) var.Int(i) = -99;
    EXPECT_EQ(CallHoralux("_BmpInfo@16", var.record(), paths[k].c_str()), c.status) << c.what;
    // Element 4 is checked apart from the others, because some failing cases expect it to be
    // written all the same.
    EXPECT_EQ(var.Int(4), c.fact4Written ? c.fact4 : -99) << c.what;
    if (c.status != kBmpInfoRead) {
      for (int i : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(var.Int(i), -99) << c.what << ", element " << i;
    }
    EXPECT_TRUE(var.GuardIntact()) << c.what;
  }
}
}  // namespace
