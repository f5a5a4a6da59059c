/*
 * Builds a GDI-backed screen record, tears it down and shows it in a window. MakeDibScreen leaves
 * the DIB section selected into a memory DC, so that drawing through the record's hdc and writing
 * through its pixels reach the same image, and FreeDibScreen undoes this in reverse. A window from
 * MakeScreenWindow holds just a pointer to a HostScreen, set by ShowScreenIn, which its procedure
 * hands to PaintScreen on WM_PAINT. The record must therefore stay in place until the window is
 * given another one or nullptr.
 */
#include "hostemu/dib_screen.h"

#include <cstring>

#include "hostemu/sim_screen.h"

bool MakeDibScreen(DibScreen* screen, int width, int height, bool palette, HWND window) {
  *screen = DibScreen{};
  // BITMAPINFO itself declares a single colour entry; this struct gives the 256 entries that GDI
  // reads straight behind the header of an 8-bit DIB.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;  // bottom-up, as the host keeps it
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(palette ? 8 : 24);
  info.header.biCompression = BI_RGB;
  if (palette) {
    info.header.biClrUsed = 256;
    uint8_t rgb[768];
    FreshScreenPalette(rgb);
    for (int i = 0; i < 256; ++i) {
      screen->colorTable[i].rgbRed = rgb[3 * i];
      screen->colorTable[i].rgbGreen = rgb[3 * i + 1];
      screen->colorTable[i].rgbBlue = rgb[3 * i + 2];
      info.colors[i] = screen->colorTable[i];
    }
  }
  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return false;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    return false;
  }
  screen->bitmap = bitmap;
  // The DC's first bitmap is kept because FreeDibScreen must select it back before it can delete
  // the DIB.
  screen->oldBitmap = SelectObject(memory, bitmap);
  std::memset(bits, 0, static_cast<size_t>(ScreenMemoryBytes(width, height, palette)));

  HostScreen& r = screen->record;
  r.width = width;
  r.height = height;
  r.paletteMode = palette ? 1 : 0;
  r.hdc = memory;
  // The memory belongs to the DIB section and goes with DeleteObject on the bitmap; it is not
  // freed on its own.
  r.pixels = static_cast<uint8_t*>(bits);
  r.colorTable = screen->colorTable;
  r.hwnd = window;
  r.autoRedraw = window ? 1 : 0;
  r.viewWidth = width;
  r.viewHeight = height;
  return true;
}

void FreeDibScreen(DibScreen* screen) {
  HostScreen& r = screen->record;
  // A null hdc marks a screen that was not made or is already freed.
  if (!r.hdc) return;
  if (r.palette) {
    SelectPalette(r.hdc, r.oldPalette, TRUE);
    DeleteObject(r.palette);
  }
  SelectObject(r.hdc, screen->oldBitmap);
  DeleteObject(screen->bitmap);
  DeleteDC(r.hdc);
  *screen = DibScreen{};
}

void PaintScreen(HWND window, const HostScreen* screen) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (screen && screen->hdc) {
    BitBlt(dc, 0, 0, screen->viewWidth, screen->viewHeight, screen->hdc, screen->viewX,
           screen->viewY, SRCCOPY);
  }
  EndPaint(window, &ps);
}

namespace {
const char kScreenWindowClass[] = "HoraluxHostScreen";

LRESULT CALLBACK ScreenWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PaintScreen(hwnd, reinterpret_cast<const HostScreen*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    return 0;
  }
  // A nonzero answer tells Windows the background is dealt with, so no erase flickers before the
  // repaint.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

bool RegisterScreenWindowClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = ScreenWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kScreenWindowClass;
  // Only success is remembered, so a failed registration is tried again on the next call.
  registered = RegisterClassA(&wc) != 0;
  return registered;
}
}  // namespace

HWND MakeScreenWindow(const char* title, DWORD style, int clientWidth, int clientHeight) {
  if (!RegisterScreenWindowClass()) return nullptr;
  RECT frame{0, 0, clientWidth, clientHeight};
  // The frame grows outwards from the client area, so left and top can turn negative; the window's
  // size is the difference of the edges.
  AdjustWindowRect(&frame, style, FALSE);
  return CreateWindowExA(0, kScreenWindowClass, title, style, 40, 40, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

void ShowScreenIn(HWND window, const HostScreen* screen) {
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(screen));
}
