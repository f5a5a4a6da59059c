#include "cli/encode_colors.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {
uint32_t Packed(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

// Fresh colour lists give the shortest codes to the colours just below a
// colour's own index, so neighbours in brightness get neighbouring indices.
uint32_t Brightness(uint32_t c) { return 299 * (c >> 16) + 587 * (c >> 8 & 0xFF) + 114 * (c & 0xFF); }

// The picture's own colours, or false when it has more than colorCount.
bool IndexExactly(const RgbPicture& picture, int32_t colorCount, IndexedPicture* out) {
  std::unordered_map<uint32_t, uint8_t> seen;
  std::vector<uint32_t> colors;
  const size_t total = static_cast<size_t>(picture.width) * picture.height;
  for (size_t i = 0; i < total; ++i) {
    const uint32_t c = Packed(&picture.rgb[3 * i]);
    if (seen.emplace(c, 0).second) {
      if (static_cast<int32_t>(colors.size()) == colorCount) return false;
      colors.push_back(c);
    }
  }
  std::sort(colors.begin(), colors.end(),
            [](uint32_t a, uint32_t b) { return Brightness(a) != Brightness(b) ? Brightness(a) < Brightness(b) : a < b; });
  for (size_t k = 0; k < colors.size(); ++k) {
    seen[colors[k]] = static_cast<uint8_t>(k);
    out->palette[3 * k] = static_cast<uint8_t>(colors[k] >> 16);
    out->palette[3 * k + 1] = static_cast<uint8_t>(colors[k] >> 8);
    out->palette[3 * k + 2] = static_cast<uint8_t>(colors[k]);
  }
  for (size_t i = 0; i < total; ++i) out->indices[i] = seen[Packed(&picture.rgb[3 * i])];
  out->usedColors = static_cast<int32_t>(colors.size());
  return true;
}

struct AttrFree { void operator()(liq_attr* a) const { liq_attr_destroy(a); } };
struct ImageFree { void operator()(liq_image* i) const { liq_image_destroy(i); } };
struct ResultFree { void operator()(liq_result* r) const { liq_result_destroy(r); } };

const char* LiqReason(liq_error e) {
  switch (e) {
    case LIQ_QUALITY_TOO_LOW: return "quality too low";
    case LIQ_VALUE_OUT_OF_RANGE: return "value out of range";
    case LIQ_OUT_OF_MEMORY: return "out of memory";
    case LIQ_BUFFER_TOO_SMALL: return "buffer too small";
    case LIQ_INVALID_POINTER: return "invalid pointer";
    case LIQ_UNSUPPORTED: return "unsupported";
    default: return "aborted";
  }
}

std::string Quantise(const RgbPicture& picture, int32_t colorCount, bool dither, IndexedPicture* out) {
  const size_t total = static_cast<size_t>(picture.width) * picture.height;
  std::vector<uint8_t> rgba(total * 4);
  for (size_t i = 0; i < total; ++i) {
    std::copy_n(&picture.rgb[3 * i], 3, &rgba[4 * i]);
    rgba[4 * i + 3] = 255;
  }
  std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
  if (!attr) return "quantiser: cannot start (out of memory)";
  liq_error e = liq_set_max_colors(attr.get(), colorCount);
  if (e != LIQ_OK) return std::string("quantiser: ") + LiqReason(e);
  std::unique_ptr<liq_image, ImageFree> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
  if (!image) return "quantiser: cannot take the picture";
  liq_result* raw = nullptr;
  e = liq_image_quantize(image.get(), attr.get(), &raw);
  if (e != LIQ_OK) return std::string("quantiser: ") + LiqReason(e);
  std::unique_ptr<liq_result, ResultFree> result(raw);
  liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
  e = liq_write_remapped_image(result.get(), image.get(), out->indices.data(), out->indices.size());
  if (e != LIQ_OK) return std::string("quantiser: ") + LiqReason(e);
  const liq_palette* palette = liq_get_palette(result.get());
  const int32_t count = static_cast<int32_t>(std::min<unsigned>(palette->count, static_cast<unsigned>(colorCount)));
  for (int32_t k = 0; k < count; ++k) {
    out->palette[3 * k] = palette->entries[k].r;
    out->palette[3 * k + 1] = palette->entries[k].g;
    out->palette[3 * k + 2] = palette->entries[k].b;
  }
  for (uint8_t v : out->indices) {
    if (v >= count) return "quantiser: index beyond its palette";
  }
  out->usedColors = count;
  out->quantised = true;
  return "";
}
}  // namespace

std::string IndexPicture(const RgbPicture& picture, int32_t colorCount, bool dither, IndexedPicture* out) {
  out->width = picture.width;
  out->height = picture.height;
  out->colorCount = colorCount;
  out->quantised = false;
  try {
    out->indices.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    out->palette.assign(3 * static_cast<size_t>(colorCount), 0);
    if (IndexExactly(picture, colorCount, out)) return "";
    std::fill(out->palette.begin(), out->palette.end(), 0);
    return Quantise(picture, colorCount, dither, out);
  } catch (const std::bad_alloc&) {
    return "no memory for the picture";
  }
}
