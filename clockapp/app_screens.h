#pragma once
// The app's side of the host records: screens made as the host interpreter
// makes them (a memory DC holding a 24-bit bottom-up DIB section).
#include <windows.h>

#include "host/host_records.h"

struct AppScreen {
  HostScreen record{};
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};

// A full-colour screen of width x height shown in window (nullptr for an
// off-screen picture); autoRedraw on, the view covering the image.
bool MakeScreen(AppScreen& screen, int width, int height, HWND window);
void FreeScreen(AppScreen& screen);
