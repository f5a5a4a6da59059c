#include "cli/encode_colors.h"

#include <endian.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {
// Fresh colour lists give the shortest codes to the colours just below a
// colour's own index, so neighbours in brightness get neighbouring indices.
uint32_t Brightness(uint32_t c) { return 299 * (c >> 16) + 587 * (c >> 8 & 0xFF) + 114 * (c & 0xFF); }

// The colours met so far, each with the order it was first met in: open
// addressing over a table four times the largest palette, so lookups stay
// short and nothing is allocated per pixel. Keys are a pixel's three bytes
// as a little-endian word (red lowest).
struct ColorTable {
  static constexpr uint32_t kSlots = 1024;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no three bytes make this
  uint32_t key[kSlots];
  uint8_t order[kSlots];
  uint32_t keys[256];  // in the order first met
  int32_t count = 0;
};

uint32_t SlotOf(uint32_t key) { return (key * 0x9E3779B1u) >> 22; }  // the top 10 bits

// The key's order of first meeting, or -1 when it would be one too many.
int32_t OrderOf(ColorTable& t, uint32_t key, int32_t limit) {
  uint32_t s = SlotOf(key);
  while (t.key[s] != key) {
    if (t.key[s] == ColorTable::kEmpty) {
      if (t.count == limit) return -1;
      t.key[s] = key;
      t.order[s] = static_cast<uint8_t>(t.count);
      t.keys[t.count] = key;
      return t.count++;
    }
    s = (s + 1) & (ColorTable::kSlots - 1);
  }
  return t.order[s];
}

uint32_t KeyOf(const uint8_t* rgb) { return rgb[0] | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]} << 16; }
uint32_t PackedOfKey(uint32_t key) { return (key & 0xFF) << 16 | (key & 0xFF00) | key >> 16; }

// Writes each pixel's order of first meeting; false when the picture has
// more than colorCount colours.
bool OrdersOfPixels(const uint8_t* rgb, size_t total, int32_t colorCount, ColorTable& table, uint8_t* orders) {
  // Neighbouring pixels often share a colour: the last one is kept aside.
  uint32_t last = ColorTable::kEmpty;
  uint8_t lastOrder = 0;
  for (size_t i = 0; i < total; ++i, rgb += 3) {
    uint32_t key;
    if (i + 1 < total) {
      // One load for the three bytes; the last pixel has no fourth byte after it.
      std::memcpy(&key, rgb, 4);
      key = le32toh(key) & 0xFFFFFF;
    } else {
      key = KeyOf(rgb);
    }
    if (key != last) {
      const uint32_t s = SlotOf(key);
      const int32_t order = table.key[s] == key ? table.order[s] : OrderOf(table, key, colorCount);
      if (order < 0) return false;
      last = key;
      lastOrder = static_cast<uint8_t>(order);
    }
    orders[i] = lastOrder;
  }
  return true;
}

// The picture's own colours, or false when it has more than colorCount.
// One pass writes each pixel's order of first meeting; the orders are then
// mapped to the palette's brightness order.
bool IndexExactly(const RgbPicture& picture, int32_t colorCount, IndexedPicture* out) {
  ColorTable table;
  std::fill(std::begin(table.key), std::end(table.key), ColorTable::kEmpty);
  const size_t total = static_cast<size_t>(picture.width) * picture.height;
  uint8_t* indices = out->indices.data();
  if (!OrdersOfPixels(picture.rgb.data(), total, colorCount, table, indices)) return false;
  std::vector<uint32_t> colors;
  for (int32_t k = 0; k < table.count; ++k) colors.push_back(PackedOfKey(table.keys[k]));
  std::sort(colors.begin(), colors.end(),
            [](uint32_t a, uint32_t b) { return Brightness(a) != Brightness(b) ? Brightness(a) < Brightness(b) : a < b; });
  uint8_t indexOfOrder[256] = {};
  for (size_t k = 0; k < colors.size(); ++k) {
    out->palette[3 * k] = static_cast<uint8_t>(colors[k] >> 16);
    out->palette[3 * k + 1] = static_cast<uint8_t>(colors[k] >> 8);
    out->palette[3 * k + 2] = static_cast<uint8_t>(colors[k]);
    indexOfOrder[OrderOf(table, KeyOf(&out->palette[3 * k]), colorCount)] = static_cast<uint8_t>(k);
  }
  for (size_t i = 0; i < total; ++i) indices[i] = indexOfOrder[indices[i]];
  out->usedColors = table.count;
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

// libimagequant's progress, in percent, of choosing the palette and then of
// mapping the pixels to it, as the line's; 1 lets it go on.
int QuantiseProgress(float percent, void* line) {
  ShowProgress(static_cast<ProgressLine*>(line), "quantising", percent / 100.0);
  return 1;
}
int RemapProgress(float percent, void* line) {
  ShowProgress(static_cast<ProgressLine*>(line), "remapping", percent / 100.0);
  return 1;
}

std::string Quantise(const RgbPicture& picture, int32_t colorCount, bool dither, IndexedPicture* out,
                     ProgressLine* progress) {
  const size_t total = static_cast<size_t>(picture.width) * picture.height;
  std::vector<uint8_t> rgba(total * 4);
  for (size_t i = 0; i < total; ++i) {
    std::copy_n(&picture.rgb[3 * i], 3, &rgba[4 * i]);
    rgba[4 * i + 3] = 255;
  }
  std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
  if (!attr) return "quantiser: cannot start (out of memory)";
  if (progress) liq_attr_set_progress_callback(attr.get(), QuantiseProgress, progress);
  liq_error e = liq_set_max_colors(attr.get(), colorCount);
  if (e != LIQ_OK) return std::string("quantiser: ") + LiqReason(e);
  std::unique_ptr<liq_image, ImageFree> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
  if (!image) return "quantiser: cannot take the picture";
  liq_result* raw = nullptr;
  e = liq_image_quantize(image.get(), attr.get(), &raw);
  if (e != LIQ_OK) return std::string("quantiser: ") + LiqReason(e);
  std::unique_ptr<liq_result, ResultFree> result(raw);
  if (progress) liq_result_set_progress_callback(result.get(), RemapProgress, progress);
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

std::string IndexPicture(const RgbPicture& picture, int32_t colorCount, bool dither, IndexedPicture* out,
                         ProgressLine* progress) {
  out->width = picture.width;
  out->height = picture.height;
  out->colorCount = colorCount;
  out->quantised = false;
  try {
    out->indices.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    out->palette.assign(3 * static_cast<size_t>(colorCount), 0);
    if (IndexExactly(picture, colorCount, out)) return "";
    std::fill(out->palette.begin(), out->palette.end(), 0);
    return Quantise(picture, colorCount, dither, out, progress);
  } catch (const std::bad_alloc&) {
    return "no memory for the picture";
  }
}
