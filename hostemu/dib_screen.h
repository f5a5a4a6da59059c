#pragma once
// A host screen as the host interpreter makes one: a DIB section selected
// into a memory DC (24-bit, or 8-bit with a 256-entry colour table),
// optionally shown in a real window that repaints from it.
#include <windows.h>

#include "host/host_records.h"

// The record the library is handed and what the host keeps beside it. The
// record points into the struct (colorTable): it stays in place while made.
struct DibScreen {
  HostScreen record{};
  RGBQUAD colorTable[256]{};
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};

// Makes a zeroed width x height screen; a palette screen's colour table
// starts as the grey ramp. window (nullptr for an off-screen picture) is
// where it shows: autoRedraw is on with a window, and the view, at (0, 0),
// covers the image. False, with nothing held, when GDI refuses.
bool MakeDibScreen(DibScreen* screen, int width, int height, bool palette, HWND window);

// Releases the DIB and its DC, and the last palette the library installed
// in the screen (the host deletes that one); the window is the caller's.
// Does nothing for a screen not made, so it may be called on every way out.
void FreeDibScreen(DibScreen* screen);

// A WM_PAINT as the host answers it: the screen's view copied to the
// window's client area (nothing for a null or freed screen).
void PaintScreen(HWND window, const HostScreen* screen);

// A top-level window of the given client size that repaints from the
// screen ShowScreenIn gives it and never erases its background. Hidden
// until the caller shows it.
HWND MakeScreenWindow(const char* title, DWORD style, int clientWidth, int clientHeight);
// The screen a MakeScreenWindow window repaints from (nullptr: none).
void ShowScreenIn(HWND window, const HostScreen* screen);
