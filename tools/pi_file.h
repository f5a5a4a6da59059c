#pragma once
// Pi files of the tools, through the product's Pi encoder (the one
// horalux-encode uses).
#include <cstdint>
#include <vector>

#include "tools/palette_image.h"

// A 256-colour Pi file of the picture (palette entries beyond its own are
// black); empty when the picture does not fit the format.
std::vector<uint8_t> EncodePi(const PaletteImage& image);
