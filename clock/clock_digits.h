#pragma once
// Digits stamped straight into a full-colour image from a strip of glyphs:
// 16 cells of 8 x 12 pixels side by side, pure black transparent.
#include <cstdint>

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 12;
constexpr int kGlyphCells = 16;
constexpr int kStripMinWidth = kGlyphWidth * kGlyphCells;  // 128
constexpr int kStripMinHeight = kGlyphHeight;

// Byte offset of glyph cell k in a strip row: 3 bytes x 8 pixels x k.
extern const int32_t glyphOffsets[kGlyphCells];

// Cell of a character: 0..9 digits, 10 ':', 11 ',', 12 'a', 14 'p', 13
// anything else (the '.'); 15 is never chosen.
int32_t GlyphCell(char c);

// Stamps count characters of text, 8 pixels apart, starting at destination
// (the top-left pixel of the first one). glyphRow is the top-left pixel of the
// strip's glyph row. Both images are bottom-up, so the row below lies at a
// stride lower address. Source pixels whose three bytes are all 0 are skipped.
void StampDigits(uint8_t* destination, int32_t destinationStride, const uint8_t* glyphRow,
                 int32_t stripStride, const char* text, int count);
