// BlitScreen, RefreshScreen and SetScreenPalette on real windows and DIB
// sections. GDI calls are watched by redirecting this executable's own
// imports, so the routines run unchanged.
#include "core/screen_refresh.h"

#include <gtest/gtest.h>

#include <vector>

#include "testhost/test_host.h"

namespace {
// Records GDI calls so that tests can check which calls a routine makes as well as what it leaves
// behind. While a GdiWatch lives, the Logged functions stand in for the real ones: they note the
// call in the shared gdiLog, then pass it on through the matching real pointer. A new watch clears
// the log, so tests set up their screens and device contexts first and create the watch just
// before the calls they count. The palette tests also read back the screen record, the DIB's
// colour table and the GDI palette itself.
struct GdiLog {
  int getDc = 0;
  int releaseDc = 0;
  int bitBlt = 0;
  int realize = 0;
  struct Select {
    HDC dc;
    HPALETTE palette;
    BOOL background;
  };
  std::vector<Select> selects;
};
GdiLog gdiLog;

// decltype copies the calling convention along with the signature. These pointers stay null until
// the first GdiWatch fills them, so no Logged function may run before that.
decltype(&GetDC) realGetDc = nullptr;
decltype(&ReleaseDC) realReleaseDc = nullptr;
decltype(&BitBlt) realBitBlt = nullptr;
decltype(&SelectPalette) realSelectPalette = nullptr;
decltype(&RealizePalette) realRealizePalette = nullptr;

HDC WINAPI LoggedGetDc(HWND hwnd) {
  ++gdiLog.getDc;
  return realGetDc(hwnd);
}
int WINAPI LoggedReleaseDc(HWND hwnd, HDC dc) {
  ++gdiLog.releaseDc;
  return realReleaseDc(hwnd, dc);
}
BOOL WINAPI LoggedBitBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, DWORD rop) {
  ++gdiLog.bitBlt;
  return realBitBlt(d, x, y, w, h, s, sx, sy, rop);
}
HPALETTE WINAPI LoggedSelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  // Entries are added in call order, which lets tests check that a palette is selected and later
  // put back.
  gdiLog.selects.push_back({dc, palette, background});
  return realSelectPalette(dc, palette, background);
}
UINT WINAPI LoggedRealizePalette(HDC dc) {
  ++gdiLog.realize;
  return realRealizePalette(dc);
}

// Watches the GDI calls of this executable for the life of the object.
class GdiWatch {
 public:
  // GetModuleHandleA(nullptr) names the executable, so just its own imports are redirected; calls
  // that system DLLs make among themselves are not counted.
  GdiWatch()
      : getDc_("user32.dll", "GetDC", reinterpret_cast<void*>(LoggedGetDc), GetModuleHandleA(nullptr)),
        releaseDc_("user32.dll", "ReleaseDC", reinterpret_cast<void*>(LoggedReleaseDc),
                   GetModuleHandleA(nullptr)),
        bitBlt_("gdi32.dll", "BitBlt", reinterpret_cast<void*>(LoggedBitBlt), GetModuleHandleA(nullptr)),
        select_("gdi32.dll", "SelectPalette", reinterpret_cast<void*>(LoggedSelectPalette),
                GetModuleHandleA(nullptr)),
        realize_("gdi32.dll", "RealizePalette", reinterpret_cast<void*>(LoggedRealizePalette),
                 GetModuleHandleA(nullptr)) {
    // The originals can be fetched only once the redirects exist, so no watched call may be made
    // before these five lines are done.
    realGetDc = reinterpret_cast<decltype(realGetDc)>(getDc_.original());
    realReleaseDc = reinterpret_cast<decltype(realReleaseDc)>(releaseDc_.original());
    realBitBlt = reinterpret_cast<decltype(realBitBlt)>(bitBlt_.original());
    realSelectPalette = reinterpret_cast<decltype(realSelectPalette)>(select_.original());
    realRealizePalette = reinterpret_cast<decltype(realRealizePalette)>(realize_.original());
    // Cleared last, so the counts start at zero for this watch.
    gdiLog = GdiLog();
  }

 private:
  ImportRedirect getDc_, releaseDc_, bitBlt_, select_, realize_;
};

std::vector<uint8_t> Triples(int count, int seed) {
  std::vector<uint8_t> rgb(3 * static_cast<size_t>(count));
  // The cast wraps at 256: seed 3 gives 3, 40, 77 and so on, and byte 7 is 262 - 256 = 6.
  // Different seeds give tables that differ in each position.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(seed + 37 * i);
  return rgb;
}

void PaintPattern(TestScreen& screen) {
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      // A pixel's colour tells its position: blue is x * 4, green y * 4, red fixed. DIB pixels
      // store blue first. Up to 64 pixels a side stay below 256, as 63 * 4 = 252.
      uint8_t* p = screen.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>(y * 4);
      p[2] = 0x80;
    }
  }
}

TEST(RefreshScreen, CopiesTheViewToTheWindowAtOnce) {
  ScreenOptions options;
  options.width = 64;
  options.height = 48;
  // The window shows a quarter of the screen, so the view can be moved inside it.
  options.clientWidth = 32;
  options.clientHeight = 24;
  TestScreen screen(options);
  PumpMessages(50);
  PaintPattern(screen);
  screen.record()->viewX = 5;
  screen.record()->viewY = 7;
  RefreshScreen(screen.record());
  // Client pixel (0, 0) shows screen pixel (5, 7). No messages are pumped after the refresh, so
  // the copy must have been made during the call.
  EXPECT_EQ(screen.WindowPixel(0, 0), RGB(0x80, 7 * 4, 5 * 4));
  // (31, 23) plus the view offset is (36, 30): the far corner shows that the whole client area was
  // copied.
  EXPECT_EQ(screen.WindowPixel(31, 23), RGB(0x80, 30 * 4, 36 * 4));
}

TEST(RefreshScreen, DrawsOnlyForAWindowThatAsksForIt) {
  const struct {
    const char* what;
    uint16_t autoRedraw;
    bool window;
    bool drawn;
  } cases[] = {
      {"autoRedraw 0 touches no device context", 0, true, false},
      // GetDC(0) would hand out the whole display.
      {"a screen without a window draws nowhere", 1, false, false},
      {"any nonzero autoRedraw draws, and gives the window's DC back", 0x0100, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScreen screen;
    // Works on a copy, so the screen's own record keeps its window handle and settings.
    HostScreen record = *screen.record();
    // 0x0100 has a zero low byte, so a test of that byte alone would take it for off.
    record.autoRedraw = c.autoRedraw;
    if (!c.window) record.hwnd = nullptr;
    GdiWatch watch;
    RefreshScreen(&record);
    const int calls = c.drawn ? 1 : 0;
    EXPECT_EQ(gdiLog.getDc, calls);
    // The three counts must agree: a draw takes one DC, copies once and gives the DC back.
    EXPECT_EQ(gdiLog.bitBlt, calls);
    EXPECT_EQ(gdiLog.releaseDc, calls);
    EXPECT_TRUE(gdiLog.selects.empty()) << "a screen without a palette selects none";
  }
}

TEST(BlitScreen, DisplayMode2RealisesThePaletteAndCopiesNothing) {
  ScreenOptions options;
  options.palette = true;
  TestScreen screen(options);
  std::vector<uint8_t> rgb = Triples(16, 3);
  // Installed before the watch starts, so its own SelectPalette calls stay out of the log.
  SetScreenPalette(screen.record(), 16, rgb.data());
  HPALETTE installed = screen.record()->palette;
  ASSERT_NE(installed, nullptr);
  screen.record()->displayMode = 2;

  HDC target = GetDC(screen.hwnd());
  // Remembered to check that the target ends with the palette it came with.
  HGDIOBJ before = GetCurrentObject(target, OBJ_PAL);
  {
    GdiWatch watch;
    BlitScreen(target, screen.record());
    EXPECT_EQ(gdiLog.bitBlt, 0);
    EXPECT_EQ(gdiLog.realize, 1);
    // One selection brings the screen's palette in, the other puts the target's own back.
    ASSERT_EQ(gdiLog.selects.size(), 2u);
    EXPECT_EQ(gdiLog.selects[0].dc, target);
    EXPECT_EQ(gdiLog.selects[0].palette, installed);
    EXPECT_FALSE(gdiLog.selects[0].background) << "selected as a foreground palette";
    EXPECT_EQ(gdiLog.selects[1].palette, before) << "the target's palette is put back";
    EXPECT_FALSE(gdiLog.selects[1].background);
  }
  // Asks the device context itself, not just the logged arguments.
  EXPECT_EQ(GetCurrentObject(target, OBJ_PAL), before);
  ReleaseDC(screen.hwnd(), target);
}

TEST(BlitScreen, WithoutPaletteOnlyCopies) {
  TestScreen screen;
  HDC target = GetDC(screen.hwnd());
  // Created after GetDC, so the log holds BlitScreen's calls alone.
  GdiWatch watch;
  BlitScreen(target, screen.record());
  EXPECT_EQ(gdiLog.bitBlt, 1);
  EXPECT_TRUE(gdiLog.selects.empty());
  EXPECT_EQ(gdiLog.realize, 0);
  ReleaseDC(screen.hwnd(), target);
}

TEST(SetScreenPalette, FillsTheColourTableAndSelectsANewPalette) {
  ScreenOptions options;
  options.palette = true;
  TestScreen screen(options);
  HostScreen* r = screen.record();
  std::vector<uint8_t> rgb = Triples(16, 11);
  SetScreenPalette(r, 16, rgb.data());

  ASSERT_NE(r->palette, nullptr);
  EXPECT_EQ(r->paletteCount, 16);
  // A fresh memory DC holds the stock palette, and that is what the first installation has to
  // remember.
  EXPECT_EQ(r->oldPalette, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetCurrentObject(r->hdc, OBJ_PAL), r->palette);

  RGBQUAD table[256];
  // Reads the colours back from the DIB selected into the DC, so the record's copy and the bitmap
  // are checked separately.
  ASSERT_EQ(GetDIBColorTable(r->hdc, 0, 256, table), 256u);
  for (int i = 0; i < 16; ++i) {
    // The source is red, green, blue while RGBQUAD stores blue first, so swapped channels would
    // show here.
    EXPECT_EQ(r->colorTable[i].rgbRed, rgb[3 * i]) << i;
    EXPECT_EQ(r->colorTable[i].rgbGreen, rgb[3 * i + 1]) << i;
    EXPECT_EQ(r->colorTable[i].rgbBlue, rgb[3 * i + 2]) << i;
    EXPECT_EQ(r->colorTable[i].rgbReserved, 0) << i;
    EXPECT_EQ(table[i].rgbRed, rgb[3 * i]) << i;
    EXPECT_EQ(table[i].rgbGreen, rgb[3 * i + 1]) << i;
    EXPECT_EQ(table[i].rgbBlue, rgb[3 * i + 2]) << i;
  }
  // Entries from count up keep what they held (the test host's grey ramp).
  EXPECT_EQ(table[16].rgbRed, 16);
  EXPECT_EQ(table[255].rgbBlue, 255);

  PALETTEENTRY entries[16];
  ASSERT_EQ(GetPaletteEntries(r->palette, 0, 16, entries), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(entries[i].peRed, rgb[3 * i]) << i;
    EXPECT_EQ(entries[i].peGreen, rgb[3 * i + 1]) << i;
    EXPECT_EQ(entries[i].peBlue, rgb[3 * i + 2]) << i;
    // PC_NOCOLLAPSE asks the system to give a colour its own place in the system palette instead
    // of merging it with an equal one.
    EXPECT_EQ(entries[i].peFlags, PC_NOCOLLAPSE) << i;
  }
}

TEST(SetScreenPalette, SecondInstallationKeepsTheOriginalAndDeletesTheFirst) {
  ScreenOptions options;
  options.palette = true;
  TestScreen screen(options);
  HostScreen* r = screen.record();
  std::vector<uint8_t> first = Triples(256, 1), second = Triples(2, 9);
  SetScreenPalette(r, 256, first.data());
  HPALETTE firstPalette = r->palette;
  HPALETTE original = r->oldPalette;
  // Shows that the handle was a live palette, so that the 0 found later means it was deleted.
  ASSERT_EQ(GetObjectType(firstPalette), static_cast<DWORD>(OBJ_PAL));

  SetScreenPalette(r, 2, second.data());
  // The second installation must not take the first palette for the original.
  EXPECT_EQ(r->oldPalette, original);
  EXPECT_NE(r->palette, firstPalette);
  // GetObjectType returns 0 for a handle that is no longer valid.
  EXPECT_EQ(GetObjectType(firstPalette), 0u) << "the first palette was not deleted";
  EXPECT_EQ(GetObjectType(r->palette), static_cast<DWORD>(OBJ_PAL));
  EXPECT_EQ(GetCurrentObject(r->hdc, OBJ_PAL), r->palette);
  EXPECT_EQ(r->paletteCount, 2);
  // Entries 2..255 still hold the first installation's colours.
  EXPECT_EQ(r->colorTable[2].rgbRed, first[6]);
  EXPECT_EQ(r->colorTable[0].rgbRed, second[0]);
}

// Each installation selects into the memory DC in the background and
// realises nothing there: realisation happens on the window's DC at refresh.
TEST(SetScreenPalette, SelectsInTheBackgroundAndRealisesNothing) {
  ScreenOptions options;
  options.palette = true;
  TestScreen screen(options);
  HostScreen* r = screen.record();
  std::vector<uint8_t> first = Triples(4, 2), second = Triples(8, 6);
  // Stays alive over both installations, so their selections form one list.
  GdiWatch watch;
  SetScreenPalette(r, 4, first.data());
  HPALETTE firstPalette = r->palette, original = r->oldPalette;
  SetScreenPalette(r, 8, second.data());
  const struct {
    HPALETTE palette;
    const char* what;
  } expected[] = {{firstPalette, "first palette in"},
                  {original, "original back before the second"},
                  {r->palette, "second palette in"}};
  // The first installation selects once; the second selects twice, since a palette must leave the
  // DC before it can be deleted.
  ASSERT_EQ(gdiLog.selects.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gdiLog.selects[i].dc, r->hdc) << expected[i].what;
    EXPECT_EQ(gdiLog.selects[i].palette, expected[i].palette) << expected[i].what;
    EXPECT_TRUE(gdiLog.selects[i].background) << expected[i].what;
  }
  EXPECT_EQ(gdiLog.realize, 0);
  EXPECT_EQ(gdiLog.getDc, 0);
}

TEST(SetScreenPalette, CountAbove256IsCutToTheTable) {
  ScreenOptions options;
  options.palette = true;
  TestScreen screen(options);
  // The source holds all 300 colours, so the cut to 256 is due to the table's size and not to the
  // data running out.
  std::vector<uint8_t> rgb = Triples(300, 5);
  SetScreenPalette(screen.record(), 300, rgb.data());
  EXPECT_EQ(screen.record()->paletteCount, 256);
}
}  // namespace
