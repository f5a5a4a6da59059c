#pragma once
// Loading the clock's pictures into host screens, and saving the window.
#include <windows.h>

#include <string>

#include "host/host_records.h"

// Puts the picture file at the screen's top-left corner. The one place that
// will call the library's own BMP loader once it has one; until then the
// system's bitmap loader reads the file.
bool LoadPicture(HostScreen* screen, const std::string& path);

// Saves what the window shows, frame and title included, as a PNG file.
bool SaveWindowPng(HWND window, const std::string& path);
