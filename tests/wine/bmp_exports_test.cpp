// _BmpLoad@16 and _BmpInfo@16 through the DLL's exports, on real 24-bit and
// 8-bit DIB screens, with files from the test BMP writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/fixtures/bmp_writer.h"

namespace {
constexpr uint8_t kPaletteFill = 0x5A;

struct Loaded {
  int32_t status;
  std::vector<uint8_t> paletteBuffer;
};

Loaded LoadInto(TestScreen& screen, const std::vector<uint8_t>& bytes) {
  TempDir dir;
  const std::string path = dir.Write("picture.bmp", bytes);
  Loaded result{0, std::vector<uint8_t>(1024, kPaletteFill)};
  result.status = CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, result.paletteBuffer.data());
  GdiFlush();
  return result;
}

std::vector<RGBQUAD> DibColourTable(TestScreen& screen) {
  std::vector<RGBQUAD> table(256);
  GetDIBColorTable(screen.dc(), 0, 256, table.data());
  return table;
}

uint32_t RgbOf(const RGBQUAD& q) { return uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue; }


// Compares the image placed at (atX, atY) with the writer's values.
void ExpectImage(TestScreen& screen, const BmpImage& image, int atX = 0, int atY = 0) {
  int mismatches = 0;
  const int w = std::min(image.width, screen.width() - atX);
  const int h = std::min(image.height, screen.height() - atY);
  for (int y = 0; y < h && mismatches < 5; ++y) {
    for (int x = 0; x < w && mismatches < 5; ++x) {
      if (screen.bytesPerPixel() == 1) {
        const uint32_t got = *screen.Pixel(atX + x, atY + y);
        if (got != image.Pixel(x, y)) {
          ++mismatches;
          ADD_FAILURE() << "index at " << x << "," << y << ": got " << got << " want " << image.Pixel(x, y);
        }
      } else if (screen.Rgb(atX + x, atY + y) != BmpExpectedRgb(image, x, y)) {
        ++mismatches;
        ADD_FAILURE() << "colour at " << x << "," << y << ": got " << std::hex << screen.Rgb(atX + x, atY + y)
                      << " want " << BmpExpectedRgb(image, x, y);
      }
    }
  }
}

// ------------------------------------------------------------ watched imports

int getDcCalls = 0;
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
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// ------------------------------------------------------------ _BmpLoad@16

TEST(BmpLoad, EveryDepthIntoAFullColourScreen) {
  for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
    TestScreen screen(HiddenScreen(24, 12, false));
    screen.Fill(1, 2, 3);
    const BmpImage image = BmpPattern(17, 9, depth);
    const Loaded loaded = LoadInto(screen, WriteBmp(image));
    ASSERT_EQ(loaded.status, 0) << depth << "-bit";
    ExpectImage(screen, image);
    EXPECT_EQ(screen.Rgb(17, 0), 0x030201u) << depth << "-bit: right of the image untouched";
    EXPECT_EQ(screen.Rgb(0, 9), 0x030201u) << depth << "-bit: below the image untouched";
    EXPECT_EQ(loaded.paletteBuffer, std::vector<uint8_t>(1024, kPaletteFill)) << "not touched on full colour";
    EXPECT_EQ(screen.record()->palette, nullptr);
  }
}

TEST(BmpLoad, PaletteDepthsIntoAPaletteScreenInstallTheirTable) {
  for (uint16_t depth : {1, 4, 8}) {
    SCOPED_TRACE(std::to_string(depth) + "-bit");
    TestScreen screen(HiddenScreen(24, 12, true));
    screen.FillIndex(200);
    const BmpImage image = BmpPattern(17, 9, depth);
    const Loaded loaded = LoadInto(screen, WriteBmp(image));
    ASSERT_EQ(loaded.status, 0);
    ExpectImage(screen, image);
    EXPECT_EQ(*screen.Pixel(17, 0), 200) << "right of the image untouched";
    const int entries = 1 << depth;
    for (int i = 0; i < entries; ++i) {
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
    ASSERT_EQ(GetPaletteEntries(screen.record()->palette, 0, 1, &first), 1u);
    EXPECT_EQ(uint32_t{first.peRed} << 16 | uint32_t{first.peGreen} << 8 | first.peBlue, image.table[0]);
  }
}

TEST(BmpLoad, FullColourFilesOnAPaletteScreenChangeNothing) {
  for (uint16_t depth : {16, 24, 32}) {
    TestScreen screen(HiddenScreen(16, 8, true));
    screen.FillIndex(7);
    const std::vector<uint8_t> before = screen.Bytes();
    const Loaded loaded = LoadInto(screen, WriteBmp(BmpPattern(8, 4, depth)));
    EXPECT_EQ(loaded.status, -512) << depth;
    EXPECT_EQ(screen.Bytes(), before) << depth;
    EXPECT_EQ(screen.record()->palette, nullptr) << depth;
    EXPECT_EQ(RgbOf(DibColourTable(screen)[5]), 0x050505u) << depth;
    EXPECT_EQ(loaded.paletteBuffer, std::vector<uint8_t>(1024, kPaletteFill)) << depth;
  }
  TestScreen colour(HiddenScreen(8, 4, false));
  const BmpImage image = BmpPattern(8, 4, 24);
  ASSERT_EQ(LoadInto(colour, WriteBmp(image)).status, 0) << "the same file on full colour";
  ExpectImage(colour, image);
}

TEST(BmpLoad, BitFieldFilesAndTheirMasks) {
  struct Case {
    uint16_t depth;
    uint32_t red, green, blue;
    int32_t status;
  } cases[] = {
      {16, 0xF800, 0x7E0, 0x1F, 0},
      {16, 0x7C00, 0x3E0, 0x1F, 0},
      {32, 0xFF0000, 0xFF00, 0xFF, 0},
      {16, 0xF00, 0xF0, 0xF, -259},
  };
  for (const Case& c : cases) {
    BmpImage image = BmpPattern(9, 5, c.depth);
    image.compression = 3;
    image.masks[0] = c.red;
    image.masks[1] = c.green;
    image.masks[2] = c.blue;
    TestScreen screen(HiddenScreen(9, 5, false));
    screen.Fill(9, 9, 9);
    const Loaded loaded = LoadInto(screen, WriteBmp(image));
    ASSERT_EQ(loaded.status, c.status) << std::hex << c.red << " " << c.green << " " << c.blue;
    if (c.status == 0) {
      ExpectImage(screen, image);
    } else {
      EXPECT_EQ(screen.Rgb(0, 0), 0x090909u);
    }
  }
}

TEST(BmpLoad, RefusalsAndCutFiles) {
  const BmpImage image = BmpPattern(8, 6, 8);
  const std::vector<uint8_t> good = WriteBmp(image);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t status;
    bool drawn;
  };
  std::vector<Case> cases;
  auto bent = [&](const char* what, size_t offset, uint32_t value, int32_t status) {
    std::vector<uint8_t> bytes = good;
    PutLe32(bytes, offset, value);
    cases.push_back({what, bytes, status, false});
  };
  bent("run-length 8-bit", kBmpAtCompression, 1, -257);
  bent("run-length 4-bit", kBmpAtCompression, 2, -257);
  bent("small bfSize", kBmpAtFileSize, 100, -259);
  bent("bfSize below 58", kBmpAtFileSize, 57, -4);
  bent("biSize below 40", kBmpAtInfoSize, 39, -259);
  bent("top-down", kBmpAtHeight, static_cast<uint32_t>(-1000), -259);
  bent("bfSize 4 GiB", kBmpAtFileSize, 0xFFFFFFFFu, -16);
  std::vector<uint8_t> badSignature = good;
  badSignature[0] = 'X';
  cases.push_back({"bad signature", badSignature, -3, false});
  cases.push_back({"57 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 57), -2, false});
  cases.push_back({"cut after the headers", std::vector<uint8_t>(good.begin(), good.begin() + 14 + 40 + 1024 + 8),
                   -32, true});
  for (const Case& c : cases) {
    for (bool palette : {false, true}) {
      TestScreen screen(HiddenScreen(8, 6, palette));
      if (palette) {
        screen.FillIndex(9);
      } else {
        screen.Fill(9, 9, 9);
      }
      const std::vector<uint8_t> before = screen.Bytes();
      const Loaded loaded = LoadInto(screen, c.bytes);
      EXPECT_EQ(loaded.status, c.status) << c.what;
      if (!c.drawn) {
        EXPECT_EQ(screen.Bytes(), before) << c.what;
        EXPECT_EQ(screen.record()->palette, nullptr) << c.what;
        EXPECT_EQ(loaded.paletteBuffer[0], kPaletteFill) << c.what;
        continue;
      }
      // The bottom row arrived; the rest reads as zeros: index 0.
      for (int x = 0; x < 8; ++x) {
        if (palette) {
          EXPECT_EQ(*screen.Pixel(x, 5), image.Pixel(x, 5)) << x;
          EXPECT_EQ(*screen.Pixel(x, 0), 0) << x;
        } else {
          EXPECT_EQ(screen.Rgb(x, 5), BmpExpectedRgb(image, x, 5)) << x;
          EXPECT_EQ(screen.Rgb(x, 0), image.table[0]) << x;
        }
      }
    }
  }
}

TEST(BmpLoad, PlacementAndClipping) {
  struct Case {
    int cursorX, cursorY, atX, atY;
  } cases[] = {
      {5, 3, 5, 3},       // inside: at the drawing position, cut at right and bottom
      {-2, 3, 0, 3},      // outside on x only
      {5, 40, 5, 0},      // outside on y only
      {40, -1, 0, 0},
  };
  const BmpImage image = BmpPattern(30, 20, 24);
  for (const Case& c : cases) {
    TestScreen screen(HiddenScreen(24, 16, false));
    screen.Fill(1, 1, 1);
    screen.record()->cursorX = c.cursorX;
    screen.record()->cursorY = c.cursorY;
    ASSERT_EQ(LoadInto(screen, WriteBmp(image)).status, 0);
    SCOPED_TRACE(::testing::Message() << "cursor " << c.cursorX << "," << c.cursorY);
    ExpectImage(screen, image, c.atX, c.atY);
    if (c.atX > 0) {
      EXPECT_EQ(screen.Rgb(c.atX - 1, c.atY), 0x010101u);
    }
    if (c.atY > 0) {
      EXPECT_EQ(screen.Rgb(c.atX, c.atY - 1), 0x010101u);
    }
  }
}

TEST(BmpLoad, NeitherRefreshesTheWindowNorKeepsTheFile) {
  TestScreen screen(HiddenScreen(16, 16, true));
  ImportRedirect getDc("user32.dll", "GetDC", reinterpret_cast<void*>(CountedGetDc));
  ASSERT_TRUE(getDc.active());
  realGetDc = reinterpret_cast<decltype(realGetDc)>(getDc.original());
  getDcCalls = 0;
  TempDir dir;
  const std::string good = dir.Write("good.bmp", WriteBmp(BmpPattern(16, 16, 8)));
  std::vector<uint8_t> refused = WriteBmp(BmpPattern(16, 16, 8));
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
  HPALETTE before = screen.record()->oldPalette;
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), good.c_str(), 0, palette.data()), 0);
  EXPECT_NE(screen.record()->palette, first);
  EXPECT_EQ(screen.record()->oldPalette, before);
  EXPECT_EQ(GetObjectType(first), 0u) << "the first palette is deleted";
}

TEST(BmpLoad, OpenFailuresOnEitherOpening) {
  TempDir dir;
  const std::string path = dir.Write("p.bmp", WriteBmp(BmpPattern(4, 4, 24)));
  for (int failing : {1, 2}) {
    TestScreen screen(HiddenScreen(4, 4, false));
    screen.Fill(5, 5, 5);
    ImportRedirect open("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(CountedCreateFile));
    ASSERT_TRUE(open.active());
    realCreateFile = reinterpret_cast<decltype(realCreateFile)>(open.original());
    createFileCalls = 0;
    failCreateFileCall = failing;
    EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, nullptr), -1) << "opening " << failing;
    EXPECT_EQ(createFileCalls, failing);
    GdiFlush();
    EXPECT_EQ(screen.Rgb(0, 0), 0x050505u);
  }
  TestScreen screen(HiddenScreen(4, 4, false));
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), dir.PathOf("missing.bmp").c_str(), 0, nullptr), -1);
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
    EXPECT_EQ(readFileCalls, 2);
    GdiFlush();
    for (int y = 0; y < 4; ++y) {
      const uint32_t want = c.rowsDrawn < 0 ? 0x050505u : (3 - y < c.rowsDrawn ? BmpExpectedRgb(image, 0, y) : 0u);
      EXPECT_EQ(screen.Rgb(0, y), want) << "limit " << c.limit << ", row " << y;
    }
  }
}

TEST(BmpLoad, NoMemoryForTheFileBuffer) {
  TempDir dir;
  const std::string path = dir.Write("p.bmp", WriteBmp(BmpPattern(64, 64, 24)));
  TestScreen screen(HiddenScreen(64, 64, false));
  screen.Fill(5, 5, 5);
  ImportRedirect alloc("msvcrt.dll", "calloc", reinterpret_cast<void*>(NoLargeCalloc));
  ASSERT_TRUE(alloc.active());
  realCalloc = reinterpret_cast<decltype(realCalloc)>(alloc.original());
  EXPECT_EQ(CallHoralux("_BmpLoad@16", screen.record(), path.c_str(), 0, nullptr), -16);
  GdiFlush();
  EXPECT_EQ(screen.Rgb(0, 0), 0x050505u);
  EXPECT_TRUE(FileIsFree(path));
}

// ------------------------------------------------------------ _BmpInfo@16

TEST(BmpInfo, SevenFactsAndCompressionCodes) {
  struct Case {
    uint32_t compression;
    int32_t code;
  } cases[] = {{0, 0}, {3, 1}, {2, 2}, {1, 3}, {5, 65535}};
  for (const Case& c : cases) {
    BmpImage image = BmpPattern(300, 2, 4);
    image.compression = c.compression;
    image.xPelsPerMeter = 3780;
    image.yPelsPerMeter = 1234;
    std::vector<uint8_t> bytes = WriteBmp(image);
    PutLe32(bytes, kBmpAtHeight, static_cast<uint32_t>(-2));
    TempDir dir;
    const std::string path = dir.Write("p.bmp", bytes);
    TestVar var = TestVar::Integers(7);
    ASSERT_EQ(CallHoralux("_BmpInfo@16", var.record(), path.c_str()), 0) << c.compression;
    const int32_t want[7] = {c.code, 300, -2, 4, static_cast<int32_t>(bytes.size()), 3780, 1234};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(var.Int(i), want[i]) << "element " << i;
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
  failCreateFileCall = 0;
  TestVar six = TestVar::Integers(6);
  EXPECT_EQ(CallHoralux("_BmpInfo@16", six.record(), path.c_str()), -2);
  EXPECT_TRUE(six.GuardIntact());
  TestVar text = TestVar::Strings(16);
  EXPECT_EQ(CallHoralux("_BmpInfo@16", text.record(), path.c_str()), -1);
  EXPECT_EQ(createFileCalls, 0);
}

TEST(BmpInfo, FileFailures) {
  std::vector<uint8_t> good = WriteBmp(BmpPattern(2, 2, 24));
  std::vector<uint8_t> smallSize = good;
  PutLe32(smallSize, kBmpAtFileSize, 40);
  std::vector<uint8_t> notBmp = good;
  notBmp[6] = 1;
  TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    int32_t status;
    int32_t element4;
  } cases[] = {
      {"missing", dir.PathOf("none.bmp"), -16, -99},
      {"57 bytes", dir.Write("short.bmp", std::vector<uint8_t>(good.begin(), good.begin() + 57)), -17, -99},
      {"reserved field", dir.Write("bad.bmp", notBmp), -18, -99},
      {"bfSize below 58", dir.Write("small.bmp", smallSize), -19, 40},
  };
  for (const Case& c : cases) {
    TestVar var = TestVar::Integers(7);
    for (int i = 0; i < 7; ++i) var.Int(i) = -99;
    EXPECT_EQ(CallHoralux("_BmpInfo@16", var.record(), c.path.c_str()), c.status) << c.what;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(var.Int(i), i == 4 ? c.element4 : -99) << c.what << ", element " << i;
  }
}
}  // namespace
