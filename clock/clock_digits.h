#pragma once
// Digits stamped straight into a full-colour image from a strip of glyphs:
// 16 cells of 8 x 12 pixels side by side, pure black transparent.
#include <cstdint>

#include "host/pixel_view.h"

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 12;
constexpr int kGlyphCells = 16;
constexpr int kStripMinWidth = kGlyphWidth * kGlyphCells;  // 128
constexpr int kStripMinHeight = kGlyphHeight;

// Where the clock face shows its digits: from x 76, at y 40 or at y 188.
constexpr int32_t kDigitsLeft = 76;
constexpr int32_t kDigitsUpperTop = 40;
constexpr int32_t kDigitsLowerTop = 188;

// The top-left pixel of the digits at row `top` of a full-colour clock screen.
inline uint8_t* DigitsAt(const PixelView& clock, int32_t top) {
  return RowFromTop(clock, top) + 3 * kDigitsLeft;
}

// The top-left pixel of a strip's glyph row: its bottom 12 rows hold the cells.
inline const uint8_t* GlyphRowOf(const PixelView& strip) {
  return RowFromTop(strip, strip.height - kGlyphHeight);
}

// Cell of a character: 0..9 digits, 10 ':', 11 ',', 12 'a', 14 'p', 13
// anything else (the '.'); 15 is never chosen.
int32_t GlyphCell(char c);

// Stamps count characters of text, 8 pixels apart, starting at destination
// (the top-left pixel of the first one). glyphRow is the top-left pixel of the
// strip's glyph row; cell k starts 24 x k bytes into it. Both images are
// bottom-up, so the row below lies at a stride lower address. Source pixels
// whose three bytes are all 0 are skipped.
void StampDigits(uint8_t* destination, int32_t destinationStride, const uint8_t* glyphRow,
                 int32_t stripStride, const char* text, int count);
