#pragma once
// Pictures of at most 256 colours for formats with a palette (Pi), made from
// full-colour pictures.
#include <cstdint>
#include <vector>

#include "tools/rgb_image.h"

struct PaletteImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // rows top-down, one palette index a pixel
  std::vector<uint8_t> palette;  // red, green, blue triples
};

// Exact when the picture has at most maxColours colours. Otherwise the two
// closest colours (centres weighted by their pixels) merge, again and again,
// until maxColours (at most 256) are left: a smooth gradient loses steps,
// not its shape.
PaletteImage ReduceColours(const RgbImage& image, int maxColours);

// The full-colour picture a palette picture stands for.
RgbImage ExpandPalette(const PaletteImage& image);
