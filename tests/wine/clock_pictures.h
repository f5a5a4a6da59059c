#pragma once
// Pictures for the clock tests: a face whose every pixel tells its place, and
// a digit strip whose every glyph pixel tells its cell and place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testhost/test_host.h"

// Face pixel (x, y): blue x, green y, red 0x30 (no hand or glyph has red 0x30).
inline uint32_t FaceRgb(int x, int y) {
  return (0x30u << 16) | ((static_cast<uint32_t>(y) & 0xff) << 8) | (static_cast<uint32_t>(x) & 0xff);
}

inline void PaintFace(TestScreen& face) {
  for (int y = 0; y < face.height(); ++y) {
    for (int x = 0; x < face.width(); ++x) {
      uint8_t* p = face.Pixel(x, y);
      const uint32_t rgb = FaceRgb(x, y);
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
}

// Glyph pixel (x, y) of cell k: blue 16k + x, green 0x10 + y, red 0xE1; pure
// black where (x + y) is a multiple of 3. Rows above the bottom 12 are 0xEE.
inline uint32_t GlyphRgb(int cell, int x, int y) {
  if ((x + y) % 3 == 0) return 0;
  return (0xE1u << 16) | ((0x10u + y) << 8) | (16u * cell + x);
}

inline void PaintStrip(TestScreen& strip) {
  strip.Fill(0xEE, 0xEE, 0xEE);
  const int top = strip.height() - 12;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < strip.width(); ++x) {
      uint8_t* p = strip.Pixel(x, top + y);
      const uint32_t rgb = x < 128 ? GlyphRgb(x / 8, x % 8, y) : 0x777777;
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
}

// The cell each character of the clock text is drawn with.
inline int CellOf(char c) {
  static const std::string kCells = "0123456789:,a.p";
  const size_t at = kCells.find(c);
  return at == std::string::npos ? 13 : static_cast<int>(at);
}

// Whether the 11 characters of text are stamped at (x0, y0) over the face.
inline ::testing::AssertionResult DigitsShown(TestScreen& screen, int x0, int y0,
                                              const std::string& text) {
  for (int i = 0; i < 11; ++i) {
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int px = x0 + 8 * i + x, py = y0 + y;
        uint32_t want = GlyphRgb(CellOf(text[i]), x, y);
        if (want == 0) want = FaceRgb(px, py);
        const uint32_t got = screen.Rgb(px, py);
        if (got != want) {
          return ::testing::AssertionFailure()
                 << "character " << i << " ('" << text[i] << "') pixel (" << px << ", " << py
                 << "): got 0x" << std::hex << got << ", want 0x" << want;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether the area (x0..x0+w-1, y0..y0+h-1) shows the face unchanged.
inline ::testing::AssertionResult FaceShown(TestScreen& screen, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      if (screen.Rgb(x, y) != FaceRgb(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                             << std::hex << screen.Rgb(x, y) << ", not the face's";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

