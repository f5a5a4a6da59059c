#include "clockapp/app_pictures.h"

#include "clockapp/app_screens.h"
#include "tools/image_files.h"

bool LoadPicture(HostScreen* screen, const std::string& path) {
  HANDLE loaded = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                             LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!loaded) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(loaded);
  BITMAP size{};
  GetObjectA(bitmap, sizeof size, &size);
  HDC source = CreateCompatibleDC(screen->hdc);
  HGDIOBJ old = SelectObject(source, bitmap);
  const BOOL copied =
      BitBlt(screen->hdc, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
  GdiFlush();
  return copied != FALSE;
}

bool SaveWindowPng(HWND window, const std::string& path) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return false;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  AppScreen copy;
  if (!MakeScreen(copy, width, height, nullptr)) return false;
  HDC windowDc = GetWindowDC(window);
  BitBlt(copy.record.hdc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
  ReleaseDC(window, windowDc);
  GdiFlush();

  RgbImage image(width, height);
  const int stride = (width * 3 + 3) & ~3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = copy.record.pixels + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) image.Set(x, y, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  FreeScreen(copy);
  return WriteBytes(path, EncodePng24(image));
}
