#pragma once
// Loading the clock's pictures into host screens through the library's own
// loaders, and saving the window.
#include <windows.h>

#include <cstdint>
#include <string>

#include "host/host_records.h"

enum class PictureFormat { kUnknown, kBmp, kJpeg, kPi };

// By the name's extension (.bmp, .jpg, .jpeg, .pi in any case), else by the
// file's first bytes; kUnknown when neither tells.
PictureFormat PictureFormatOf(const std::string& path);

struct PictureLoad {
  const char* loader = nullptr;  // the export called; nullptr for an unknown format
  bool found = false;            // the library has that export
  int32_t status = 0;            // what it returned
  bool drawn = false;            // the picture is in the screen (maybe with a warning)
};

// Loads the picture file into the screen's top-left corner with the
// library's loader for the format.
PictureLoad LoadPicture(HMODULE library, HostScreen* screen, const std::string& path,
                        PictureFormat format);

// What went wrong or what to warn of, for people: the export, its status and
// the status's sentence.
std::string PictureLoadText(PictureFormat format, const PictureLoad& load);

// What a screenshot shows outside a shaped window's region: a desktop teal.
constexpr COLORREF kDesktopColour = RGB(0, 128, 128);

// Saves what the window shows, frame and title included, as a PNG file;
// outside the window's region, if it has one, kDesktopColour.
bool SaveWindowPng(HWND window, const std::string& path);
