#include "cli/encode_colors.h"

#include <endian.h>
#include <sys/mman.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/cpu_features.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if HORALUX_X86
#include <tmmintrin.h>
#endif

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

// One pixel's order into *order; false when it would be one colour too many.
// A pixel with a byte after it is read as one word.
inline bool OrderOfPixel(const uint8_t* rgb, bool lastOfAll, ColorTable& table, int32_t limit, uint8_t* order) {
  uint32_t key;
  if (!lastOfAll) {
    std::memcpy(&key, rgb, 4);
    key = le32toh(key) & 0xFFFFFF;
  } else {
    key = KeyOf(rgb);
  }
  const uint32_t s = SlotOf(key);
  if (table.key[s] == key) {
    *order = table.order[s];
    return true;
  }
  const int32_t met = OrderOf(table, key, limit);
  *order = static_cast<uint8_t>(met);
  return met >= 0;
}

// Writes each pixel's order of first meeting; false when the pixels bring
// the table past colorCount colours.
bool OrdersOfPixels(const uint8_t* rgb, size_t total, int32_t colorCount, ColorTable& table, uint8_t* orders) {
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen pixels of one colour are 48 bytes equal to themselves moved by
  // one pixel: one look-up for the lot. Drawings are mostly such runs; a
  // dithered photo loses little on the test.
  const bool vector = CpuUseSse2();
  for (; vector && i + 16 <= total; i += 16, rgb += 48) {
    const auto at = [rgb](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + offset)); };
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(0), at(3)), _mm_cmpeq_epi8(at(16), at(19))),
                                       _mm_cmpeq_epi8(at(29), at(32)));
    if (_mm_movemask_epi8(same) == 0xFFFF) {
      uint8_t order;
      if (!OrderOfPixel(rgb, false, table, colorCount, &order)) return false;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(orders + i), _mm_set1_epi8(static_cast<char>(order)));
      continue;
    }
    for (size_t k = 0; k < 16; ++k) {
      if (!OrderOfPixel(rgb + 3 * k, i + k + 1 == total, table, colorCount, orders + i + k)) return false;
    }
  }
#endif
  for (; i < total; ++i, rgb += 3) {
    if (!OrderOfPixel(rgb, i + 1 == total, table, colorCount, orders + i)) return false;
  }
  return true;
}

void StartTable(ColorTable* table) {
  std::fill(std::begin(table->key), std::end(table->key), ColorTable::kEmpty);
  table->count = 0;
}

// The index image is written once and read by every stage after it; in
// huge pages, where the kernel gives them on request, its first touch costs
// a fault each 2 MB instead of each 4 KB.
void AskForHugePages(uint8_t* bytes, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint: may be refused
#else
  (void)bytes;
  (void)size;
#endif
}

// The index image and a black palette for a picture of this size.
bool StartIndexed(int32_t width, int32_t height, int32_t colorCount, IndexedPicture* out) {
  out->width = width;
  out->height = height;
  out->colorCount = colorCount;
  out->quantised = false;
  out->usedColors = 0;
  out->palette.assign(3 * static_cast<size_t>(colorCount), 0);
  if (!PiMakeIndexImage(width, height, &out->indices)) return false;
  AskForHugePages(out->indices.pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
  return true;
}

#if HORALUX_X86
// Up to sixteen values, sixteen bytes at a time through one shuffle.
__attribute__((target("ssse3"))) size_t MapSixteenAtATime(const uint8_t* table, uint8_t* values, size_t count) {
  const __m128i lookup = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(values + i);
    _mm_storeu_si128(at, _mm_shuffle_epi8(lookup, _mm_loadu_si128(at)));
  }
  return i;
}
#endif

// values[i] = table[values[i]], where every value is below `used`.
void MapThrough(const uint8_t* table, int32_t used, uint8_t* values, size_t count) {
  size_t i = 0;
#if HORALUX_X86
  if (used <= 16 && CpuUseSsse3()) i = MapSixteenAtATime(table, values, count);
#else
  (void)used;
#endif
  for (; i < count; ++i) values[i] = table[values[i]];
}

// The orders met become indices into the palette's brightness order.
void FinishExactly(ColorTable& table, int32_t colorCount, IndexedPicture* out) {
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
  const size_t total = static_cast<size_t>(out->width) * out->height;
  MapThrough(indexOfOrder, table.count, out->indices.pixels, total);
  out->usedColors = table.count;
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
  e = liq_write_remapped_image(result.get(), image.get(), out->indices.pixels, total);
  if (e != LIQ_OK) return std::string("quantiser: ") + LiqReason(e);
  const liq_palette* palette = liq_get_palette(result.get());
  const int32_t count = static_cast<int32_t>(std::min<unsigned>(palette->count, static_cast<unsigned>(colorCount)));
  for (int32_t k = 0; k < count; ++k) {
    out->palette[3 * k] = palette->entries[k].r;
    out->palette[3 * k + 1] = palette->entries[k].g;
    out->palette[3 * k + 2] = palette->entries[k].b;
  }
  if (std::any_of(out->indices.pixels, out->indices.pixels + total, [count](uint8_t v) { return v >= count; })) {
    return "quantiser: index beyond its palette";
  }
  out->usedColors = count;
  out->quantised = true;
  return "";
}
}  // namespace

std::string IndexPicture(const RgbPicture& picture, int32_t colorCount, bool dither, IndexedPicture* out,
                         ProgressLine* progress) {
  try {
    if (!StartIndexed(picture.width, picture.height, colorCount, out)) return "no memory for the picture";
    ColorTable table;
    StartTable(&table);
    const size_t total = static_cast<size_t>(picture.width) * picture.height;
    if (OrdersOfPixels(picture.rgb.data(), total, colorCount, table, out->indices.pixels)) {
      FinishExactly(table, colorCount, out);
      return "";
    }
    return Quantise(picture, colorCount, dither, out, progress);
  } catch (const std::bad_alloc&) {
    return "no memory for the picture";
  }
}

namespace {
// ReadIndexedPicture's sink: its bands indexed while the colours last, then
// kept as full colour.
struct RowIndexing {
  int32_t colorCount = 16;
  IndexedPicture* out = nullptr;
  RgbPicture* kept = nullptr;
  ColorTable table;
  bool exact = true;
};

std::string StartRows(void* context, int32_t width, int32_t height) {
  RowIndexing* r = static_cast<RowIndexing*>(context);
  r->kept->width = width;
  r->kept->height = height;
  StartTable(&r->table);
  return StartIndexed(width, height, r->colorCount, r->out) ? "" : "no memory for the picture";
}

// The rows before y again as the colours their orders stand for.
void RebuildRows(const ColorTable& table, const uint8_t* orders, size_t pixels, uint8_t* rgb) {
  for (size_t i = 0; i < pixels; ++i, rgb += 3) {
    const uint32_t key = table.keys[orders[i]];
    rgb[0] = static_cast<uint8_t>(key);
    rgb[1] = static_cast<uint8_t>(key >> 8);
    rgb[2] = static_cast<uint8_t>(key >> 16);
  }
}

std::string TakeRows(void* context, int32_t y, int32_t rows, const uint8_t* rgb) {
  RowIndexing* r = static_cast<RowIndexing*>(context);
  const size_t width = static_cast<size_t>(r->kept->width);
  const size_t before = width * static_cast<size_t>(y), pixels = width * static_cast<size_t>(rows);
  if (r->exact) {
    if (OrdersOfPixels(rgb, pixels, r->colorCount, r->table, r->out->indices.pixels + before)) return "";
    r->exact = false;
    r->kept->rgb.resize(3 * width * static_cast<size_t>(r->kept->height));
    RebuildRows(r->table, r->out->indices.pixels, before, r->kept->rgb.data());
  }
  std::copy_n(rgb, 3 * pixels, r->kept->rgb.data() + 3 * before);
  return "";
}
}  // namespace

std::string ReadIndexedPicture(const std::string& path, int32_t colorCount, bool dither, IndexedPicture* out,
                               RgbPicture* kept, ProgressLine* progress) {
  RowIndexing indexing;
  indexing.colorCount = colorCount;
  indexing.out = out;
  indexing.kept = kept;
  RowSink sink;
  sink.context = &indexing;
  sink.start = StartRows;
  sink.take = TakeRows;
  try {
    const std::string problem = ReadPictureRows(path, sink, &kept->format);
    if (!problem.empty()) return problem;
    if (indexing.exact) {
      FinishExactly(indexing.table, colorCount, out);
      return "";
    }
    return Quantise(*kept, colorCount, dither, out, progress);
  } catch (const std::bad_alloc&) {
    return "no memory for the picture";
  }
}
