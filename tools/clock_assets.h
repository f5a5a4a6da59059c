#pragma once
// The clock app's pictures, drawn in code: a 240 x 240 face and a digit
// strip of 16 glyph cells of 8 x 12 pixels (0-9 : , a . p and an empty 16th),
// pure black for transparent.
#include "tools/rgb_image.h"

constexpr int kFacePixels = 240;
constexpr int kStripWidth = 128;
constexpr int kStripHeight = 12;

RgbImage DrawClockFace();
RgbImage DrawDigitStrip();
