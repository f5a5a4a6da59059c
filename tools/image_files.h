#pragma once
// Writing pictures to files: 24-bit BMP for the clock assets, PNG for
// screenshots (stored deflate blocks: no compressor needed).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/rgb_image.h"

std::vector<uint8_t> EncodeBmp24(const RgbImage& image);
std::vector<uint8_t> EncodePng24(const RgbImage& image);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
