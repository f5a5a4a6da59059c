// The Windows part of the host emulation on its own: screens as the host
// makes them, what their windows show, and calls by name that find no export.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host_view.h"
#include "hostemu/dib_screen.h"
#include "hostemu/export_call.h"
#include "hostemu/host_var_record.h"
#include "testhost/test_host.h"

namespace {
// Builds screens with and without palette and window, then compares the record with what GDI
// itself says about the selected bitmap. The two have to agree, since the code under test draws
// through the record's pixel pointer while windows are painted through the device context.
TEST(DibScreen, RecordIsTheHostsDibSection) {
  const struct {
    int width, height;
    bool palette, window;
  } cases[] = {{5, 3, false, false}, {5, 3, true, true}, {240, 240, false, true}, {1, 1, true, false}};
  for (const auto& c : cases) {
    HWND window = c.window ? MakeScreenWindow("hostemu", WS_OVERLAPPEDWINDOW, c.width, c.height) : nullptr;
    DibScreen screen;
    ASSERT_TRUE(MakeDibScreen(&screen, c.width, c.height, c.palette, window)) << c.width;
    const HostScreen& r = screen.record;
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.paletteMode != 0, c.palette);
    EXPECT_EQ(r.hwnd, window);
    EXPECT_EQ(r.autoRedraw != 0, c.window);
    EXPECT_EQ(r.viewWidth, c.width);
    EXPECT_EQ(r.viewHeight, c.height);
    EXPECT_EQ(r.viewX, 0);
    EXPECT_EQ(r.viewY, 0);
    EXPECT_EQ(r.palette, nullptr);
    EXPECT_EQ(r.colorTable, screen.colorTable);

    DIBSECTION dib{};
    // GetObject fills a whole DIBSECTION only for a bitmap that is a DIB section; for another
    // bitmap it returns the smaller BITMAP size, so the returned length is itself a check.
    ASSERT_EQ(GetObjectA(GetCurrentObject(r.hdc, OBJ_BITMAP), sizeof dib, &dib), int{sizeof dib});
    EXPECT_EQ(dib.dsBm.bmBits, r.pixels);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, c.palette ? 8 : 24);
    EXPECT_GT(dib.dsBmih.biHeight, 0) << "rows bottom-up";
    // DIB rows are padded to four bytes: a 5 pixel row takes 15 bytes and then 16 at 24 bits, or 8
    // with a palette, so three rows make 48 or 24 bytes.
    const size_t bytes = static_cast<size_t>(HostRowStride(c.width, c.palette ? 1 : 3)) * c.height;
    EXPECT_EQ(dib.dsBm.bmWidthBytes * c.height, static_cast<LONG>(bytes));
    // GDI may batch its drawing, so it is flushed before the pixel memory is read directly.
    GdiFlush();
    for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(r.pixels[i], 0) << i;
    if (c.palette) {
      RGBQUAD table[256];
      ASSERT_EQ(GetDIBColorTable(r.hdc, 0, 256, table), 256u);
      // The starting table is a grey ramp, entry i being (i, i, i). The byte comparison with the
      // screen's own copy also covers the reserved byte.
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[i].rgbRed, i);
        ASSERT_EQ(table[i].rgbGreen, i);
        ASSERT_EQ(table[i].rgbBlue, i);
        ASSERT_EQ(std::memcmp(&table[i], &screen.colorTable[i], sizeof table[i]), 0) << i;
      }
    }
    FreeDibScreen(&screen);
    EXPECT_EQ(screen.record.hdc, nullptr);
    FreeDibScreen(&screen);  // a second time: nothing left to release
    if (window) DestroyWindow(window);
  }
}

TEST(DibScreen, RefusedSizeHoldsNothing) {
  // Zero, a negative side, and a square of 1048576 pixels a side, which at 3 bytes a pixel would
  // need about 3 TiB. Freeing the refused screen afterwards must be harmless, so callers can free
  // without looking at the result.
  for (int side : {0, -4, 1 << 20}) {
    DibScreen screen;
    EXPECT_FALSE(MakeDibScreen(&screen, side, side, false, nullptr)) << side;
    EXPECT_EQ(screen.record.hdc, nullptr);
    EXPECT_EQ(screen.record.pixels, nullptr);
    EXPECT_EQ(screen.bitmap, nullptr);
    FreeDibScreen(&screen);
  }
}

TEST(DibScreen, FreeDeletesTheLastInstalledPalette) {
  DibScreen screen;
  ASSERT_TRUE(MakeDibScreen(&screen, 4, 4, true, nullptr));
  // LOGPALETTE has room for one entry in its declaration, so a one-colour palette needs no extra
  // allocation.
  LOGPALETTE logical{0x300, 1, {{10, 20, 30, 0}}};
  HPALETTE palette = CreatePalette(&logical);
  ASSERT_NE(palette, nullptr);
  // As the library installs one.
  screen.record.palette = palette;
  // SelectPalette returns the palette it displaces, and the record keeps that one beside the new
  // one.
  screen.record.oldPalette = SelectPalette(screen.record.hdc, palette, TRUE);
  // The handle is copied first, so the check below does not depend on what the release leaves in
  // the struct.
  HBITMAP bitmap = screen.bitmap;
  FreeDibScreen(&screen);
  // GetObjectType gives 0 for a handle that no longer names a GDI object, which is how the
  // deletion is seen from outside.
  EXPECT_EQ(GetObjectType(palette), 0u);
  EXPECT_EQ(GetObjectType(bitmap), 0u);
}

TEST(ScreenWindow, ShowsTheScreensView) {
  HWND window = MakeScreenWindow("hostemu view", WS_OVERLAPPEDWINDOW, 200, 100);
  ASSERT_NE(window, nullptr);
  // The requested 200 x 100 is the client area, not the outer size with frame and caption; the
  // pixel checks below rely on it.
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
  DibScreen screen;
  ASSERT_TRUE(MakeDibScreen(&screen, 256, 128, false, window));
  // Image pixel (x, y) gets blue x, green y.
  GdiFlush();
  const PixelView view = ViewOfScreen(&screen.record);
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      // A 24-bit DIB pixel is stored blue, green, red. With each pixel carrying its own
      // coordinates, a colour read from the window tells which image pixel was shown there.
      uint8_t* p = RowFromTop(view, y) + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 200;
    }
  }
  // The view is as large as the client area, so it is shown unscaled and only shifted: window (0,
  // 0) shows image (5, 3), and window (199, 99) shows image (204, 102), hence RGB(200, 102, 204).
  screen.record.viewX = 5;
  screen.record.viewY = 3;
  screen.record.viewWidth = 200;
  screen.record.viewHeight = 100;
  ShowScreenIn(window, &screen.record);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  PumpMessages(50);
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 3, 5));
  EXPECT_EQ(GetPixel(dc, 199, 99), RGB(200, 102, 204));
  ReleaseDC(window, dc);
  // The window lets go of the screen before the screen is freed, so a later paint cannot reach a
  // released device context.
  ShowScreenIn(window, nullptr);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);  // no screen: paints nothing, and does not fault
  FreeDibScreen(&screen);
  DestroyWindow(window);
}

TEST(CallExport, FindsExportsByName) {
  int32_t status = 12345;
  ASSERT_TRUE(CallExport(HoraluxModule(), "_SetFormType@16", &status, 3));
  EXPECT_EQ(status, 0);
  // The @16 in the name stands for 16 bytes of stdcall arguments, four 32-bit values; the helper
  // accepts calls that name fewer.
  ASSERT_TRUE(CallExport(HoraluxModule(), "_GetFormType@16", &status));
  EXPECT_EQ(status, -3) << "the form, delivered negated";
  // The DLL keeps the form type between calls, as the read above shows, so 3 must not stay in
  // force for what runs next.
  ASSERT_TRUE(CallExport(HoraluxModule(), "_SetFormType@16", &status, 0));

  // A variable record goes as its address.
  SimVar time = IntegerVar(4);
  HostVar record = RecordOfVar(&time);
  ASSERT_TRUE(CallExport(HoraluxModule(), "_GetATime@16", &status, &record));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(SimVarGuardIntact(time));
}

// Names have to match exactly, decoration included: the cases are an unknown name, a real export
// without its underscore and suffix, and a good name with no module. The start value 12345 shows
// that a failed lookup does not write the status.
TEST(CallExport, MissingExportLeavesTheStatus) {
  const struct {
    HMODULE module;
    const char* name;
  } cases[] = {{HoraluxModule(), "_NoSuchExport@16"}, {HoraluxModule(), "SetFormType@16"}, {nullptr, "_GetFormType@16"}};
  for (const auto& c : cases) {
    int32_t status = 12345;
    EXPECT_FALSE(CallExport(c.module, c.name, &status, 1, 2, 3, 4)) << c.name;
    EXPECT_FALSE(CallExportNoArgs(c.module, c.name, &status)) << c.name;
    EXPECT_EQ(status, 12345) << c.name;
  }
  EXPECT_NE(FindExportNoArgs(HoraluxModule(), "IJG_Lib"), nullptr);
}

TEST(CallExport, ArgumentsAsTheHostPassesThem) {
  int value = 0;
  EXPECT_EQ(ExportArg(&value), reinterpret_cast<intptr_t>(&value));
  EXPECT_EQ(ExportArg(nullptr), 0);
  EXPECT_EQ(ExportArg(-1), -1);
  // An unsigned 16-bit value is widened with zeros and arrives as 65535, while the int -1 above
  // keeps its sign.
  EXPECT_EQ(ExportArg(uint16_t{0xFFFF}), 0xFFFF);
}

}  // namespace
