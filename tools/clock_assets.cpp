/*
 * Computes both pictures from constants alone, so each run gives the same pixels. The face asks
 * one function for the colour at each coordinate; it tests its layers in turn and returns at the
 * first hit, so the order of the tests decides what covers what. The digit strip starts out black
 * and receives only glyph and outline pixels, which leaves the rest transparent.
 */
#include "tools/clock_assets.h"

#include <cmath>
#include <cstdint>

namespace {
// 6 x 10 glyphs in cells 0..14; each is placed at (1, 1) of its cell and gets
// a dark outline, so the digits read on any face.
const char* const kGlyphs[15][10] = {
    {".####.", "##..##", "##..##", "##.###", "##.###", "###.##", "###.##", "##..##", "##..##", ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"},
    {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "##....", "######"},
    {".####.", "##..##", "....##", "....##", "..###.", "....##", "....##", "....##", "##..##", ".####."},
    {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##.", "...##."},
    {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "....##", "##..##", ".####."},
    {".####.", "##..##", "##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", ".####."},
    {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", ".##...", ".##...", ".##..."},
    {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", "##..##", ".####."},
    {".####.", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "##..##", ".####."},
    {"......", "......", "..##..", "..##..", "......", "......", "..##..", "..##..", "......", "......"},
    {"......", "......", "......", "......", "......", "......", "......", "..##..", "..##..", ".##..."},
    {"......", "......", "......", ".####.", "....##", ".#####", "##..##", "##..##", "##.###", ".###.#"},
    {"......", "......", "......", "......", "......", "......", "......", "......", "..##..", "..##.."},
    {"......", "......", "......", "#####.", "##..##", "##..##", "##..##", "#####.", "##....", "##...."},
};

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kGlyphInk = {255, 244, 214};
constexpr Rgb kGlyphEdge = {24, 28, 44};  // dark, but not the transparent pure black

constexpr double kPi = 3.14159265358979323846;

// Clamps t, then adds 0.5 so that the cast rounds to nearest: Mix(252, 226, 0.25) is 252 - 6.5 +
// 0.5 = 246.
uint8_t Mix(uint8_t a, uint8_t b, double t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return static_cast<uint8_t>(a + (b - a) * t + 0.5);
}

Rgb Blend(Rgb a, Rgb b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

// Distance of (x, y) from the tick at angle degrees (clockwise from 12),
// across the tick, in pixels.
double AcrossTick(double x, double y, double degrees) {
  // The tick points along (sin a, -cos a), as y grows downwards; the dot product with its normal
  // (cos a, sin a) is the distance. It measures to an endless line through the centre, so the
  // caller must limit the radius.
  const double a = degrees * kPi / 180;
  return std::fabs(x * std::cos(a) + y * std::sin(a));
}

// Clamps the point into the box shrunk by radius and tests the distance to that nearest point. For
// the plate, corner (71, 36) clamps to (76, 41): 25 + 25 exceeds 25, so it is outside. The box
// must be at least twice the radius wide and high.
bool InRoundedBox(double x, double y, double left, double top, double right, double bottom,
                  double radius) {
  const double cx = x < left + radius ? left + radius : (x > right - radius ? right - radius : x);
  const double cy = y < top + radius ? top + radius : (y > bottom - radius ? bottom - radius : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= left && x <= right &&
         y >= top && y <= bottom;
}

Rgb FacePixel(int px, int py) {
  // Measured from pixel centres, so the dial's centre lies between four pixels and the face stays
  // symmetric.
  const double x = px + 0.5 - 120, y = py + 0.5 - 120;
  const double r = std::sqrt(x * x + y * y);
  const Rgb bezelDark = {28, 36, 58}, bezelLight = {86, 102, 140};
  const Rgb dialCentre = {252, 249, 240}, dialEdge = {226, 220, 202};
  const Rgb ring = {176, 150, 96}, ink = {40, 44, 60}, plate = {36, 46, 78};
  if (r > 119) return Blend(bezelLight, bezelDark, (x + y + 240) / 480);
  // The blend runs from 0 at radius 119 to 0.8 at 113, so the ring lightens inwards.
  if (r > 113) return Blend(ring, {236, 214, 160}, (113 + 6 - r) / 6 * 0.8);
  Rgb c = Blend(dialCentre, dialEdge, r / 113);
  // The digit plate behind the upper digit position (x 76..163, y 40..51).
  if (InRoundedBox(px, py, 71, 36, 168, 55, 5)) return plate;
  // Minute ticks, and longer, wider hour ticks.
  double degrees = std::atan2(x, -y) * 180 / kPi;
  // atan2 gives -180 to 180; the shift makes it 0 to 360 clockwise from 12.
  if (degrees < 0) degrees += 360;
  // Only the nearest tick can cover the pixel: 88 degrees rounds to 90, an hour tick. 359 rounds
  // to 360, which also counts as an hour.
  const double minuteTick = std::round(degrees / 6) * 6;
  const bool hour = static_cast<int>(minuteTick) % 30 == 0;
  const double across = AcrossTick(x, y, minuteTick);
  if (hour && r >= 90 && r <= 109 && across <= 2.2) return ink;
  if (!hour && r >= 102 && r <= 109 && across <= 0.7) return ink;
  // The hub the hands turn on.
  if (r <= 5) return ink;
  if (r <= 7) return ring;
  return c;
}
}  // namespace

RgbImage DrawClockFace() {
  RgbImage face(kFacePixels, kFacePixels);
  for (int y = 0; y < kFacePixels; ++y) {
    for (int x = 0; x < kFacePixels; ++x) {
      const Rgb c = FacePixel(x, y);
      face.Set(x, y, c.r, c.g, c.b);
    }
  }
  return face;
}

RgbImage DrawDigitStrip() {
  RgbImage strip(kStripWidth, kStripHeight);  // all pure black: transparent
  for (int cell = 0; cell < 15; ++cell) {
    // The range tests must come before the table lookup, because the outline search asks for
    // positions outside the glyph.
    auto ink = [&](int gx, int gy) {
      return gx >= 0 && gx < 6 && gy >= 0 && gy < 10 && kGlyphs[cell][gy][gx] == '#';
    };
    for (int y = 0; y < kStripHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int gx = x - 1, gy = y - 1;
        bool edge = false;
        // A pixel belongs to the outline when it or one of its eight neighbours is ink. The
        // one-pixel margin holds the outline inside its own cell.
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) edge = edge || ink(gx + dx, gy + dy);
        }
        const Rgb c = ink(gx, gy) ? kGlyphInk : kGlyphEdge;
        if (ink(gx, gy) || edge) strip.Set(8 * cell + x, y, c.r, c.g, c.b);
      }
    }
  }
  return strip;
}
