#pragma once
// Writes a simulated screen as a PNG: full-colour screens as 8-bit RGB,
// palette screens as indexed PNGs with the installed palette.
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/sim_screen.h"

// zlib's level for the image data. Level 1 writes a 4096 x 4096 photo in
// about a quarter of the time of libpng's default (6) for some 10-25% more
// bytes; see docs/horalux-decode.md for the figures.
constexpr int kDefaultPngLevel = 1;

struct PngSettings {
  int level = kDefaultPngLevel;  // 0 (stored) to 9 (smallest)
  // Called now and then with the rows written so far; may be null.
  void (*progress)(int32_t rowsDone, int32_t rows) = nullptr;
};

// Writes the PNG to out, which stays open. Returns an empty string on
// success, else what went wrong (with the system's reason for a failed write).
std::string WriteScreenPng(const SimScreen& screen, FILE* out, const PngSettings& settings);
