/*
 * Builds and frees a host screen: a 24-bit DIB section selected into a memory DC. The record
 * points at the DIB's own bits, so GDI drawing and direct pixel writes reach the same image.
 */
#include "clockapp/app_screens.h"

#include <cstring>

#include "core/pixel_view.h"

bool MakeScreen(AppScreen& screen, int width, int height, HWND window) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the host keeps it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return false;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    return false;
  }
  screen.bitmap = bitmap;
  // Kept because FreeScreen must select it back before deleting the bitmap.
  screen.oldBitmap = SelectObject(memory, bitmap);
  std::memset(bits, 0, static_cast<size_t>(HostRowStride(width, 3)) * height);
  HostScreen& r = screen.record;
  r = HostScreen{};
  r.width = width;
  r.height = height;
  r.hdc = memory;
  r.pixels = static_cast<uint8_t*>(bits);
  r.hwnd = window;
  r.autoRedraw = window ? 1 : 0;
  r.viewWidth = width;
  r.viewHeight = height;
  return true;
}

void FreeScreen(AppScreen& screen) {
  // The reset below clears hdc, so freeing twice, or freeing a screen that was never made, does
  // nothing.
  if (!screen.record.hdc) return;
  SelectObject(screen.record.hdc, screen.oldBitmap);
  DeleteObject(screen.bitmap);
  DeleteDC(screen.record.hdc);
  screen = AppScreen{};
}
