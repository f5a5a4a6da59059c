/*
 * Copies text into an image glyph by glyph: StampDigits picks each character's cell through
 * GlyphCell and StampGlyph copies the pixels that are not black. Nothing is clipped, so the caller
 * must leave room for 8 pixels a character and 12 rows below the start.
 */
#include "clock/clock_digits.h"

namespace {
// Byte offset of glyph cell k in a strip row: 3 bytes x 8 pixels x k.
const int32_t glyphOffsets[kGlyphCells] = {0,   24,  48,  72,  96,  120, 144, 168,
                                           192, 216, 240, 264, 288, 312, 336, 360};
}  // namespace

int32_t GlyphCell(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  switch (c) {
    case ':': return 10;
    case ',': return 11;
    case 'a': return 12;
    case 'p': return 14;
    default: return 13;
  }
}

namespace {
void StampGlyph(uint8_t* destination, int32_t destinationStride, const uint8_t* glyph,
                int32_t stripStride) {
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int x = 0; x < 3 * kGlyphWidth; x += 3) {
      if (glyph[x] | glyph[x + 1] | glyph[x + 2]) {
        destination[x] = glyph[x];
        destination[x + 1] = glyph[x + 1];
        destination[x + 2] = glyph[x + 2];
      }
    }
    // Rows run bottom-up in memory, so subtracting the stride moves one row down the picture.
    destination -= destinationStride;
    glyph -= stripStride;
  }
}
}  // namespace

void StampDigits(uint8_t* destination, int32_t destinationStride, const uint8_t* glyphRow,
                 int32_t stripStride, const char* text, int count) {
  for (int i = 0; i < count && text[i] != '\0'; ++i) {
    // For "12:", the colon is character 2 and cell 10: it is read 240 bytes into the strip row and
    // written 48 bytes along.
    StampGlyph(destination + 3 * kGlyphWidth * i, destinationStride,
               glyphRow + glyphOffsets[GlyphCell(text[i])], stripStride);
  }
}
