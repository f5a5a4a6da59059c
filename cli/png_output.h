#pragma once
// Writes a simulated screen as a PNG: full-colour screens as 8-bit RGB,
// palette screens as indexed PNGs with the installed palette.
#include <cstdint>
#include <cstdio>
#include <string>

#include "hostemu/sim_screen.h"

// zlib's level for the image data, chosen by measurement: on a 4096 x 4096
// photo, level 2 converts in about a fifth of the time of libpng's default
// settings (level 6, every filter tried) for some 15% more bytes; see
// docs/horalux-decode.md for the figures per level.
constexpr int kDefaultPngLevel = 2;

struct PngSettings {
  int level = kDefaultPngLevel;  // 0 (stored) to 9 (smallest)
  // Called now and then with the rows written so far; may be null.
  void (*progress)(void* context, int32_t rowsDone, int32_t rows) = nullptr;
  void* progressContext = nullptr;
};

// Writes the PNG to out, which stays open. Returns an empty string on
// success, else what went wrong (with the system's reason for a failed write).
std::string WriteScreenPng(const SimScreen& screen, FILE* out, const PngSettings& settings);
