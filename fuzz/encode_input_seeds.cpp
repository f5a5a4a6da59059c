// Seeds for fuzz_encode_input: small PNGs of each colour type and depth the
// simplified write API makes (grey, grey+alpha, RGB, RGBA, 8 and 16 bits,
// and a palette), and PPMs of one and two bytes a sample.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {
std::vector<uint8_t> Png(png_uint_32 format, png_uint_32 width, png_uint_32 height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  // The size is in bytes, so the 16-bit formats get two per component and the fill below covers
  // them whole.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
  std::vector<uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
  for (size_t i = 0; i < colormap.size(); ++i) colormap[i] = static_cast<uint8_t>(i * 11);
  if (format & PNG_FORMAT_FLAG_COLORMAP) {
    image.colormap_entries = 16;
    for (auto& p : pixels) p %= 16;
  }
  png_alloc_size_t size = 0;
  // With no buffer given, this call only reports the size needed; the second call writes. The
  // first 0 keeps 16-bit input at 16 bits, the second means rows without gaps.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colormap.data())) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap.data())) return {};
  // The second call sets size to the bytes really written, so any surplus is cut off.
  out.resize(size);
  return out;
}

// Builds a binary PPM whose header carries a comment line, so the seed also leads a reader through
// comment skipping.
std::vector<uint8_t> Ppm(int width, int height, int maxval) {
  const std::string head = "P6\n# seed\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                           std::to_string(maxval) + "\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  // PPM samples take two bytes, high byte first, once maxval exceeds 255. With maxval 1000, sample
  // 18 is 954 and is stored as 3, 186.
  const int bytes = maxval > 255 ? 2 : 1;
  for (int i = 0; i < width * height * 3; ++i) {
    // The remainder keeps each sample within 0 to maxval.
    const int v = (i * 53) % (maxval + 1);
    if (bytes == 2) out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const struct {
    const char* name;
    png_uint_32 format;
  } pngs[] = {
      {"grey8.png", PNG_FORMAT_GRAY},
      {"grey16.png", PNG_FORMAT_LINEAR_Y},
      {"greyalpha8.png", PNG_FORMAT_GA},
      {"greyalpha16.png", PNG_FORMAT_LINEAR_Y_ALPHA},
      {"rgb8.png", PNG_FORMAT_RGB},
      {"rgb16.png", PNG_FORMAT_LINEAR_RGB},
      {"rgba8.png", PNG_FORMAT_RGBA},
      {"rgba16.png", PNG_FORMAT_LINEAR_RGB_ALPHA},
      {"palette.png", PNG_FORMAT_RGB_COLORMAP},
  };
  for (const auto& p : pngs) SaveSeed(dir, p.name, Png(p.format, 7, 5));
  // 255 is the largest maxval with one-byte samples; 1000 and 65535 both need two, the latter
  // being the format's maximum.
  SaveSeed(dir, "ppm255.ppm", Ppm(7, 5, 255));
  SaveSeed(dir, "ppm1000.ppm", Ppm(5, 3, 1000));
  SaveSeed(dir, "ppm65535.ppm", Ppm(4, 4, 65535));
  return 0;
}
