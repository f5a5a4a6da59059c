#pragma once
// Cases of the BMP loader shared by the native tests of the portable core
// (tests/native/bmp_decode_test.cpp) and the Wine tests of the exports
// (tests/wine/bmp_exports_test.cpp): one table, run in both layers. Each
// layer adds what only it can see (the palette callback there, palette
// objects and DIB colour tables here).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "image/bmp_decode.h"
#include "tests/fixtures/bmp_writer.h"

// The statuses as scripts see them; the tables below use the names.
static_assert(kBmpCannotOpen == -1 && kBmpTooShort == -2 && kBmpNotBmp == -3 && kBmpSizeTooSmall == -4 &&
                  kBmpNoMemory == -16 && kBmpDrawnShort == -32 && kBmpBadDepth == -256 &&
                  kBmpBadCompression == -257 && kBmpBadLayout == -259 && kBmpNeedsFullColour == -512,
              "_BmpLoad@16 statuses");
static_assert(kBmpInfoNotIntegers == -1 && kBmpInfoTooFewElements == -2 && kBmpInfoCannotOpen == -16 &&
                  kBmpInfoTooShort == -17 && kBmpInfoNotBmp == -18 && kBmpInfoSizeTooSmall == -19,
              "_BmpInfo@16 statuses");

// How a screen of screenW x screenH pixels differs from the image drawn at
// (atX, atY) and cut at the right and bottom edges. pixelAt(x, y) gives
// screen pixel (x, y): its index on a palette screen, else its 0xRRGGBB
// colour. The writer's own values are the reference: pixel values as
// indices, BmpExpectedRgb as colours. Empty when all match; else the first
// few differences, one a line.
inline std::string BmpImageMismatches(const BmpImage& image, bool paletteScreen, int32_t screenW, int32_t screenH,
                                      int32_t atX, int32_t atY, const std::function<uint32_t(int32_t, int32_t)>& pixelAt) {
  std::ostringstream out;
  int shown = 0;
  for (int32_t y = 0; y < image.height && atY + y < screenH && shown < 5; ++y) {
    for (int32_t x = 0; x < image.width && atX + x < screenW && shown < 5; ++x) {
      const uint32_t want = paletteScreen ? image.Pixel(x, y) : BmpExpectedRgb(image, x, y);
      const uint32_t got = pixelAt(atX + x, atY + y);
      if (got == want) continue;
      ++shown;
      out << (paletteScreen ? "index" : "colour") << " at " << x << "," << y << ": got " << std::hex << got
          << " want " << want << std::dec << "\n";
    }
  }
  return out.str();
}

// What a file loading as `fullColour` on a full-colour screen gives on either
// kind: a palette screen takes only table files (8 bits or fewer).
inline int32_t BmpStatusOnScreen(uint16_t depth, bool paletteScreen, int32_t fullColour) {
  return paletteScreen && depth > 8 ? kBmpNeedsFullColour : fullColour;
}

// Every depth on both kinds of screen.
struct BmpDepthCase {
  uint16_t depth;
  bool paletteScreen;
  int32_t status;
};
inline std::vector<BmpDepthCase> BmpDepthCases() {
  std::vector<BmpDepthCase> cases;
  for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
    cases.push_back({depth, false, kBmpLoaded});
    cases.push_back({depth, true, BmpStatusOnScreen(depth, true, kBmpLoaded)});
  }
  return cases;
}

// Layouts that files in use have, and misleading ones: a gap before the
// pixels, a table where no pixel needs one (16 to 32 bits), tables shorter
// than 2^D, bfOffBits into the table or past the end, biClrUsed above 2^D.
// Each runs on both screen kinds: the screen must show the source picture
// (black past the file's entries), the palette the file's entries, then black.
enum class BmpOffBits { kAtPixels, kIntoTable, kPastTheEnd, kZero };
struct BmpLayoutCase {
  const char* what;
  uint16_t depth;
  int32_t tableEntries;  // entries written; -1: 2^D for 8 bits or fewer, none above
  uint32_t colorsUsed;
  uint32_t gapBytes;     // zeros between the table and the pixels
  BmpOffBits offBits;
  int32_t status;        // on a full-colour screen; BmpStatusOnScreen gives the other kind
};
inline const std::vector<BmpLayoutCase>& BmpLayoutCases() {
  using O = BmpOffBits;
  static const std::vector<BmpLayoutCase> cases = {
      {"gap before the pixels, 8-bit", 8, -1, 0, 100, O::kAtPixels, kBmpLoaded},
      {"gap before the pixels, 1-bit", 1, -1, 0, 6, O::kAtPixels, kBmpLoaded},
      {"gap of 2 bytes, 24-bit", 24, -1, 0, 2, O::kAtPixels, kBmpLoaded},
      {"table of 256 on 24 bits", 24, 256, 0, 0, O::kAtPixels, kBmpLoaded},
      {"table of 16 on 16 bits", 16, 16, 16, 0, O::kAtPixels, kBmpLoaded},
      {"table of 2 and a gap on 32 bits", 32, 2, 2, 8, O::kAtPixels, kBmpLoaded},
      {"1 entry at 1 bit", 1, 1, 1, 0, O::kAtPixels, kBmpLoaded},
      {"1 entry at 4 bits", 4, 1, 1, 0, O::kAtPixels, kBmpLoaded},
      {"2 entries at 4 bits", 4, 2, 2, 0, O::kAtPixels, kBmpLoaded},
      {"1 entry at 8 bits", 8, 1, 1, 0, O::kAtPixels, kBmpLoaded},
      {"2 entries at 8 bits", 8, 2, 2, 0, O::kAtPixels, kBmpLoaded},
      {"17 entries at 8 bits", 8, 17, 17, 0, O::kAtPixels, kBmpLoaded},
      {"255 entries at 8 bits", 8, 255, 255, 0, O::kAtPixels, kBmpLoaded},
      {"17 entries and a gap at 8 bits", 8, 17, 17, 40, O::kAtPixels, kBmpLoaded},
      {"full table, biClrUsed 16", 8, 256, 16, 0, O::kAtPixels, kBmpLoaded},
      // bfOffBits not usable: the pixels are sought after a full table, as
      // always; a short table then leaves no room for them.
      {"bfOffBits into a full table", 8, -1, 0, 0, O::kIntoTable, kBmpLoaded},
      {"bfOffBits into a short table", 8, 17, 17, 0, O::kIntoTable, kBmpBadLayout},
      {"bfOffBits past the end, 4-bit", 4, -1, 0, 0, O::kPastTheEnd, kBmpLoaded},
      {"bfOffBits past the end, 24-bit", 24, -1, 0, 0, O::kPastTheEnd, kBmpLoaded},
      {"bfOffBits 0, 24-bit", 24, -1, 0, 0, O::kZero, kBmpLoaded},
      {"biClrUsed above 2^D, 1-bit", 1, -1, 3, 0, O::kAtPixels, kBmpLoaded},
      {"biClrUsed above 2^D, 4-bit", 4, -1, 300, 0, O::kAtPixels, kBmpLoaded},
      {"biClrUsed above 2^D, 8-bit", 8, -1, 1000, 0, O::kAtPixels, kBmpLoaded},
      {"biClrUsed above 2^D over a short table", 4, 2, 17, 0, O::kAtPixels, kBmpBadLayout},
  };
  return cases;
}

// The source picture of a case (9 x 6 pixels): with a short table its values
// run one past the last entry, so black shows too.
inline BmpImage BmpLayoutImage(const BmpLayoutCase& c) {
  BmpImage image = BmpPattern(9, 6, c.depth, 7);
  image.tableEntries = c.tableEntries;
  image.colorsUsed = c.colorsUsed;
  image.gapBytes = c.gapBytes;
  if (c.depth > 8 && c.tableEntries > 0) {
    for (int32_t i = 0; i < c.tableEntries; ++i) image.table.push_back(0x10203u * static_cast<uint32_t>(i + 1));
  }
  const size_t entries = BmpWrittenEntries(image);
  if (c.depth <= 8 && entries < image.table.size()) {
    for (uint32_t& v : image.pixels) v %= static_cast<uint32_t>(entries + 1);
  }
  return image;
}

inline std::vector<uint8_t> BmpLayoutFile(const BmpLayoutCase& c) {
  BmpImage image = BmpLayoutImage(c);
  const size_t tableStart = 14 + image.infoSize;
  std::vector<uint8_t> bytes = WriteBmp(image);
  switch (c.offBits) {
    case BmpOffBits::kAtPixels: break;
    case BmpOffBits::kIntoTable: PutLe32(bytes, kBmpAtOffBits, static_cast<uint32_t>(tableStart + 8)); break;
    case BmpOffBits::kPastTheEnd: PutLe32(bytes, kBmpAtOffBits, static_cast<uint32_t>(bytes.size() + 4)); break;
    case BmpOffBits::kZero: PutLe32(bytes, kBmpAtOffBits, 0); break;
  }
  return bytes;
}

// What a palette screen's palette buffer must hold after a file: its 2^D
// entries as red, green, blue, black past the file's own.
inline std::vector<uint8_t> BmpExpectedPalette(const BmpImage& image) {
  std::vector<uint8_t> rgb(3u << image.bitCount, 0);
  for (size_t i = 0; i < BmpWrittenEntries(image) && i < image.table.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(image.table[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(image.table[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(image.table[i]);
  }
  return rgb;
}

// Bit-field files: the masks are checked one by one against 5-5-5 and 5-6-5
// (full-colour screen, BmpPattern(5, 3, depth)).
struct BmpMaskCase {
  uint16_t depth;
  uint32_t red, green, blue;
  int32_t status;
};
inline const std::vector<BmpMaskCase>& BmpMaskCases() {
  static const std::vector<BmpMaskCase> cases = {
      {16, 0xF800, 0x7E0, 0x1F, kBmpLoaded},     // 5-6-5
      {16, 0x7C00, 0x3E0, 0x1F, kBmpLoaded},     // 5-5-5
      {32, 0xFF0000, 0xFF00, 0xFF, kBmpLoaded},
      {24, 0xFF0000, 0xFF00, 0xFF, kBmpLoaded},  // copied byte-wise all the same
      {32, 0x7C00, 0x7E0, 0x1F, kBmpLoaded},     // masks only choose 5-5-5/5-6-5
      {16, 0xFF0000, 0x3E0, 0x1F, kBmpLoaded},   // mixed sets pass
      {16, 0xF00, 0xF0, 0xF, kBmpBadLayout},
      {16, 0xF801, 0x7E0, 0x1F, kBmpBadLayout},  // red alone wrong
      {16, 0xF800, 0x7E1, 0x1F, kBmpBadLayout},  // green alone wrong
      {16, 0xF800, 0x7E0, 0x3F, kBmpBadLayout},  // blue alone wrong
      {16, 0xF800, 0, 0x1F, kBmpBadLayout},
  };
  return cases;
}

inline BmpImage BmpMaskImage(const BmpMaskCase& c) {
  BmpImage image = BmpPattern(5, 3, c.depth);
  image.compression = 3;
  image.masks[0] = c.red;
  image.masks[1] = c.green;
  image.masks[2] = c.blue;
  return image;
}

// Refused files: one field of a sound 8-bit file bent (or the file cut),
// each refused before anything is drawn or installed, on either screen kind.
struct BmpRefusalCase {
  const char* what;
  size_t offset;  // field to bend, or kBmpCutFile to cut the file to `value` bytes
  uint32_t value;
  int width;      // field size in bytes: 1, 2 or 4
  int32_t status;
  const char* cause;  // part of the tools' sentence, which names the real cause
};
constexpr size_t kBmpCutFile = SIZE_MAX;

inline const std::vector<BmpRefusalCase>& BmpRefusalCases() {
  static const std::vector<BmpRefusalCase> cases = {
      {"empty file", kBmpCutFile, 0, 0, kBmpTooShort, "only 0 bytes"},
      {"57 bytes", kBmpCutFile, 57, 0, kBmpTooShort, "only 57 bytes"},
      {"not BM", 1, 'N', 1, kBmpNotBmp, "does not start with \"BM\""},
      {"bad signature", 0, 'X', 1, kBmpNotBmp, "does not start with \"BM\""},
      {"lower-case bm", 0, 'b', 1, kBmpNotBmp, "does not start with \"BM\""},
      {"reserved byte 6", 6, 1, 1, kBmpNotBmp, "first reserved field (bytes 6 and 7) is not 0"},
      {"reserved byte 7", 7, 1, 1, kBmpNotBmp, "first reserved field (bytes 6 and 7) is not 0"},
      {"bfSize 57", kBmpAtFileSize, 57, 4, kBmpSizeTooSmall, "size field gives 57 bytes, fewer than the 58"},
      {"bfSize 0", kBmpAtFileSize, 0, 4, kBmpSizeTooSmall, "size field gives 0 bytes"},
      {"bfSize 4 GiB", kBmpAtFileSize, UINT32_MAX, 4, kBmpNoMemory, "size field claims 4294967295 bytes (4095 MiB), more than the 256 MiB"},
      {"bfSize beyond the buffer limit", kBmpAtFileSize, kBmpMaxFileBytes + 1, 4, kBmpNoMemory, "size field claims 268435457 bytes"},
      {"bfSize below the layout", kBmpAtFileSize, 200, 4, kBmpBadLayout, "9 x 6 pixels of 8 bits do not fit within the 200 bytes"},
      {"small bfSize", kBmpAtFileSize, 100, 4, kBmpBadLayout, "within the 100 bytes"},
      {"biSize 39", kBmpAtInfoSize, 39, 4, kBmpBadLayout, "a BMP with a 39-byte info header;"},
      {"biSize 12 (core header)", kBmpAtInfoSize, 12, 4, kBmpBadLayout, "12-byte info header (OS/2 1.x)"},
      {"biSize beyond the file", kBmpAtInfoSize, 100000, 4, kBmpBadLayout, "after its headers and colour table (byte 101038)"},
      {"2 bits", kBmpAtBitCount, 2, 2, kBmpBadDepth, "2 bits per pixel; the loader reads 1, 4, 8"},
      {"0 bits", kBmpAtBitCount, 0, 2, kBmpBadDepth, "0 bits per pixel"},
      {"64 bits", kBmpAtBitCount, 64, 2, kBmpBadDepth, "64 bits per pixel"},
      {"run-length 8-bit", kBmpAtCompression, 1, 4, kBmpBadCompression, "a run-length (RLE8) compressed BMP (compression 1)"},
      {"run-length 4-bit", kBmpAtCompression, 2, 4, kBmpBadCompression, "a run-length (RLE4) compressed BMP (compression 2)"},
      {"JPEG inside", kBmpAtCompression, 4, 4, kBmpBadCompression, "a JPEG compressed BMP (compression 4)"},
      {"top-down", kBmpAtHeight, static_cast<uint32_t>(-100), 4, kBmpBadLayout, "top-down BMP (negative height)"},
      {"top-down, layout sum positive", kBmpAtHeight, static_cast<uint32_t>(-6), 4, kBmpBadLayout, "top-down BMP"},
      {"top-down, taller", kBmpAtHeight, static_cast<uint32_t>(-1000), 4, kBmpBadLayout, "top-down BMP"},
      {"width beyond the file", kBmpAtWidth, 100000, 4, kBmpBadLayout, "100000 x 6 pixels of 8 bits do not fit"},
      {"width INT32_MAX", kBmpAtWidth, INT32_MAX, 4, kBmpBadLayout, "2147483647 x 6 pixels"},
      {"height INT32_MAX", kBmpAtHeight, INT32_MAX, 4, kBmpBadLayout, "9 x 2147483647 pixels"},
      {"height INT32_MIN", kBmpAtHeight, 0x80000000u, 4, kBmpBadLayout, "top-down BMP"},
  };
  return cases;
}

// The sound file the refusals bend: 9 x 6 pixels, 8 bits.
inline BmpImage BmpRefusalImage() { return BmpPattern(9, 6, 8); }

inline std::vector<uint8_t> BmpRefusalFile(const BmpRefusalCase& c) {
  std::vector<uint8_t> bytes = WriteBmp(BmpRefusalImage());
  if (c.offset == kBmpCutFile) {
    bytes.resize(c.value);
  } else if (c.width == 1) {
    bytes[c.offset] = static_cast<uint8_t>(c.value);
  } else if (c.width == 2) {
    PutLe16(bytes, c.offset, static_cast<uint16_t>(c.value));
  } else {
    PutLe32(bytes, c.offset, c.value);
  }
  return bytes;
}

// Placement at the drawing position, per axis, cut at the right and bottom
// edges (24-bit BmpPattern(imageW, imageH, 24) on a full-colour screen).
struct BmpPlacementCase {
  int32_t screenW, screenH, imageW, imageH;
  int32_t cursorX, cursorY, atX, atY;
};
inline const std::vector<BmpPlacementCase>& BmpPlacementCases() {
  static const std::vector<BmpPlacementCase> cases = {
      {20, 10, 3, 2, 3, 2, 3, 2},
      {20, 10, 3, 2, -1, 2, 0, 2},
      {20, 10, 3, 2, 20, 2, 0, 2},
      {20, 10, 3, 2, 3, -5, 3, 0},
      {20, 10, 3, 2, 3, 10, 3, 0},
      {20, 10, 3, 2, 19, 9, 19, 9},  // one pixel of the image shows
      {20, 10, 3, 2, INT32_MIN, INT32_MAX, 0, 0},
      {24, 16, 30, 20, 5, 3, 5, 3},  // larger than the screen: cut at both edges
      {24, 16, 30, 20, -2, 3, 0, 3},
      {24, 16, 30, 20, 5, 40, 5, 0},
      {24, 16, 30, 20, 40, -1, 0, 0},
  };
  return cases;
}

// Whether screen pixel (x, y) shows image pixel (x - atX, y - atY).
inline bool BmpPlacedAt(const BmpPlacementCase& c, int32_t x, int32_t y) {
  return x >= c.atX && x < c.atX + c.imageW && y >= c.atY && y < c.atY + c.imageH;
}

// _BmpInfo@16's seven facts from files of every compression code.
struct BmpInfoCase {
  uint32_t compression;
  int32_t code;                 // fact 0
  int32_t width, height;        // height written as biHeight (negative: top-down)
  uint16_t depth;
  int32_t xPelsPerMeter, yPelsPerMeter;
  uint32_t infoSize;            // written over biSize; not examined
};
inline const std::vector<BmpInfoCase>& BmpInfoCases() {
  static const std::vector<BmpInfoCase> cases = {
      {0, kBmpCodePlain, 321, -7, 8, 3780, -1, 12},
      {3, kBmpCodeBitFields, 321, -7, 8, 3780, -1, 12},
      {2, kBmpCodeRle4, 321, -7, 8, 3780, -1, 12},
      {1, kBmpCodeRle8, 321, -7, 8, 3780, -1, 12},
      {4, kBmpCodeOther, 321, -7, 8, 3780, -1, 12},
      {0xFFFFFFFF, kBmpCodeOther, 321, -7, 8, 3780, -1, 12},
      {0, kBmpCodePlain, 300, -2, 4, 3780, 1234, 40},
      {3, kBmpCodeBitFields, 300, -2, 4, 3780, 1234, 40},
      {2, kBmpCodeRle4, 300, -2, 4, 3780, 1234, 40},
      {1, kBmpCodeRle8, 300, -2, 4, 3780, 1234, 40},
      {5, kBmpCodeOther, 300, -2, 4, 3780, 1234, 40},
  };
  return cases;
}

inline std::vector<uint8_t> BmpInfoFile(const BmpInfoCase& c) {
  BmpImage image = BmpPattern(c.width, c.height < 0 ? -c.height : c.height, c.depth);
  image.compression = c.compression;
  image.xPelsPerMeter = c.xPelsPerMeter;
  image.yPelsPerMeter = c.yPelsPerMeter;
  std::vector<uint8_t> bytes = WriteBmp(image);
  PutLe32(bytes, kBmpAtHeight, static_cast<uint32_t>(c.height));
  PutLe32(bytes, kBmpAtInfoSize, c.infoSize);
  return bytes;
}

// The facts the file of a case gives, in order.
inline std::vector<int32_t> BmpInfoFacts(const BmpInfoCase& c, size_t fileBytes) {
  return {c.code, c.width, c.height, c.depth, static_cast<int32_t>(fileBytes), c.xPelsPerMeter,
          c.yPelsPerMeter};
}

// _BmpInfo@16 on files it refuses, or reads despite a lying size: only
// fact 4 (bfSize) may be written before a refusal.
struct BmpInfoFailureCase {
  const char* what;
  std::vector<uint8_t> bytes;
  int32_t status;
  bool fact4Written;
  int32_t fact4;
};
inline std::vector<BmpInfoFailureCase> BmpInfoFailureCases() {
  const std::vector<uint8_t> good = WriteBmp(BmpPattern(2, 2, 24));
  auto withSize = [&](uint32_t size) {
    std::vector<uint8_t> bytes = good;
    PutLe32(bytes, kBmpAtFileSize, size);
    return bytes;
  };
  auto withByte = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  return {
      {"bfSize 57", withSize(57), kBmpInfoSizeTooSmall, true, 57},
      {"bfSize 40", withSize(40), kBmpInfoSizeTooSmall, true, 40},
      {"reserved byte 6", withByte(6, 1), kBmpInfoNotBmp, false, 0},
      {"reserved byte 7", withByte(7, 1), kBmpInfoNotBmp, false, 0},
      {"57 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 57), kBmpInfoTooShort, false, 0},
      {"empty", {}, kBmpInfoTooShort, false, 0},
      {"bfSize far beyond the file", withSize(0xFFFFFFF0u), kBmpInfoRead, true, -16},
  };
}
