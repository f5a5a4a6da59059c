#pragma once
// JPEG files of the tools, through libjpeg's own compressor.
#include <cstdint>
#include <vector>

#include "tools/rgb_image.h"

// A baseline JFIF stream of the image (YCbCr, quality 1 to 100); empty when
// libjpeg reports an error.
std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality);
