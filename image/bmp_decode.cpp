#include "image/bmp_decode.h"

#include <cstdlib>
#include <cstring>

#include "fileio/file_reader.h"
#include "image/bmp_layout.h"

namespace {
// The open file, for the length of one read only.
FileHandle bmpFile;

constexpr uint32_t kStartBytes = 1024;
constexpr int32_t kPaletteBytes = 768;

// Opens the file, makes one read request of count bytes and closes it.
// False when it cannot be opened; *got is what the read delivered.
bool ReadFileOnce(const char* path, uint8_t* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!FileOpenRead(path, &bmpFile)) return false;
  *got = FileRead(&bmpFile, buffer, count);
  FileClose(&bmpFile);
  return true;
}

bool IsDepth(uint16_t d) { return d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32; }

// Each mask on its own; mixed sets pass.
bool MasksAccepted(const uint8_t* masks) {
  const uint32_t red = BmpGet32(masks);
  const uint32_t green = BmpGet32(masks + 4);
  const uint32_t blue = BmpGet32(masks + 8);
  const bool redOk = red == 0x7C00 || red == 0xF800 || red == 0xFF0000;
  const bool greenOk = green == 0x3E0 || green == 0x7E0 || green == 0xFF00;
  const bool blueOk = blue == 0x1F || blue == 0xFF;
  return redOk && greenOk && blueOk;
}

// Pixel value i of a row of 1-, 4- or 8-bit pixels.
inline uint32_t PackedIndex(const uint8_t* row, int32_t i, uint16_t depth) {
  switch (depth) {
    case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1u;
    case 4: return (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 0xFu;
    default: return row[i];
  }
}

void IndexRow(const uint8_t* src, uint8_t* dst, int32_t count, uint16_t depth) {
  if (depth == 8) {
    std::memcpy(dst, src, static_cast<size_t>(count));
    return;
  }
  for (int32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(PackedIndex(src, i, depth));
}

inline uint8_t Expand5(uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); }
inline uint8_t Expand6(uint32_t g) { return static_cast<uint8_t>(g << 2 | g >> 4); }

struct ColourSource {
  uint16_t depth = 0;
  bool green6 = false;         // 16-bit 5-6-5 instead of 5-5-5
  uint8_t table[256][4] = {};  // blue, green, red and a spare byte of each table entry
};

void ColourRow(const ColourSource& source, const uint8_t* src, uint8_t* dst, int32_t count) {
  switch (source.depth) {
    case 24:
      std::memcpy(dst, src, 3 * static_cast<size_t>(count));
      return;
    case 32:
      for (int32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
      return;
    case 16:
      for (int32_t i = 0; i < count; ++i, src += 2, dst += 3) {
        const uint32_t word = BmpGet16(src);
        dst[0] = Expand5(word & 0x1F);
        if (source.green6) {
          dst[1] = Expand6(word >> 5 & 0x3F);
          dst[2] = Expand5(word >> 11 & 0x1F);
        } else {
          dst[1] = Expand5(word >> 5 & 0x1F);
          dst[2] = Expand5(word >> 10 & 0x1F);
        }
      }
      return;
    case 8: {
      // Four-byte stores, each but the last one's spare byte overwritten by the next pixel.
      int32_t i = 0;
      for (; i + 1 < count; ++i, dst += 3) std::memcpy(dst, source.table[src[i]], 4);
      if (i < count) std::memcpy(dst, source.table[src[i]], 3);
      return;
    }
    default:
      for (int32_t i = 0; i < count; ++i, dst += 3) {
        std::memcpy(dst, source.table[PackedIndex(src, i, source.depth)], 3);
      }
      return;
  }
}
}  // namespace

int32_t BmpDrawFileImage(const uint8_t* file, uint32_t fileBytes, const PixelView& target,
                         uint8_t* paletteBuffer, BmpPaletteInstall install, void* context) {
  if (fileBytes < kBmpHeaderBytes) return kBmpTooShort;
  const BmpHeader header = BmpReadHeader(file);
  const uint16_t depth = header.biBitCount;
  if (header.biSize < kBmpMinInfoBytes) return kBmpBadLayout;
  if (!IsDepth(depth)) return kBmpBadDepth;
  if (target.paletteMode && depth > 8) return kBmpNeedsFullColour;
  if (header.biCompression == kBmpBitFields ? header.biClrUsed != 0 : header.biCompression != kBmpPlain) {
    return kBmpBadCompression;
  }
  BmpLayout layout;
  if (!BmpFitLayout(header, fileBytes, &layout)) return kBmpBadLayout;
  const bool bitFields = header.biCompression == kBmpBitFields;
  if (bitFields && !MasksAccepted(file + layout.maskOffset)) return kBmpBadLayout;

  const int32_t x = PlaceCoordinate(target.cursorX, target.width);
  const int32_t y = PlaceCoordinate(target.cursorY, target.height);
  const int32_t w = ClippedExtent(header.biWidth, x, target.width);
  const int32_t h = ClippedExtent(header.biHeight, y, target.height);

  const uint32_t entries = BmpTableEntries(depth);
  const uint8_t* table = file + layout.tableOffset;
  if (target.paletteMode) {
    uint8_t scratch[kPaletteBytes];
    uint8_t* rgb = paletteBuffer ? paletteBuffer : scratch;
    for (uint32_t i = 0; i < entries; ++i) {
      rgb[3 * i] = table[4 * i + 2];
      rgb[3 * i + 1] = table[4 * i + 1];
      rgb[3 * i + 2] = table[4 * i];
    }
    if (install) install(context, static_cast<int32_t>(entries), rgb);
  }
  if (w <= 0 || h <= 0) return kBmpLoaded;

  // Here width and height are positive, so is rowBytes, and every row read
  // lies inside the layout that BmpFitLayout checked.
  const uint8_t* bottomRow = file + layout.pixelOffset;
  const int32_t bytesPerPixel = BytesPerPixel(target);
  ColourSource source;
  source.depth = depth;
  source.green6 = depth == 16 && bitFields && BmpGet32(file + layout.maskOffset + 4) == 0x7E0;
  for (uint32_t i = 0; i < entries && !target.paletteMode; ++i) {
    std::memcpy(source.table[i], table + 4 * i, 3);
  }
  for (int32_t k = 0; k < h; ++k) {
    const int64_t fileRow = int64_t{header.biHeight} - 1 - k;
    const uint8_t* src = bottomRow + static_cast<size_t>(fileRow * layout.rowBytes);
    uint8_t* dst = RowFromTop(target, y + k) + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    if (target.paletteMode) {
      IndexRow(src, dst, w, depth);
    } else {
      ColourRow(source, src, dst, w);
    }
  }
  return kBmpLoaded;
}

int32_t BmpLoadFile(const char* path, const PixelView& target, uint8_t* paletteBuffer,
                    BmpPaletteInstall install, void* context) {
  uint8_t start[kStartBytes];
  uint32_t got = 0;
  if (!ReadFileOnce(path, start, kStartBytes, &got)) return kBmpCannotOpen;
  if (got < kBmpHeaderBytes) return kBmpTooShort;
  if (!BmpHasSignature(start)) return kBmpNotBmp;
  const uint32_t bfSize = BmpGet32(start + 2);
  if (bfSize < kBmpHeaderBytes) return kBmpSizeTooSmall;
  if (bfSize > kBmpMaxFileBytes) return kBmpNoMemory;
  // Cleared first: what a short read leaves undelivered reads as zeros.
  auto* buffer = static_cast<uint8_t*>(std::calloc(bfSize, 1));
  if (!buffer) return kBmpNoMemory;
  int32_t status;
  if (!ReadFileOnce(path, buffer, bfSize, &got)) {
    status = kBmpCannotOpen;
  } else if (got < kBmpHeaderBytes) {
    status = kBmpTooShort;  // the headers themselves are missing: refuse, draw nothing
  } else {
    // The layout is checked against the buffer actually allocated, not the
    // bfSize of the second read, which may differ if the file changed.
    status = BmpDrawFileImage(buffer, bfSize, target, paletteBuffer, install, context);
    if (status == kBmpLoaded && got < bfSize) status = kBmpDrawnShort;
  }
  std::free(buffer);
  return status;
}

namespace {
int32_t CompressionCode(uint32_t compression) {
  switch (compression) {
    case kBmpPlain: return kBmpCodePlain;
    case kBmpBitFields: return kBmpCodeBitFields;
    case kBmpRle4: return kBmpCodeRle4;
    case kBmpRle8: return kBmpCodeRle8;
    default: return kBmpCodeOther;
  }
}
}  // namespace

int32_t BmpReadInfo(const char* path, int32_t facts[kBmpInfoFacts]) {
  uint8_t start[kStartBytes];
  uint32_t got = 0;
  if (!ReadFileOnce(path, start, kStartBytes, &got)) return kBmpInfoCannotOpen;
  if (got < kBmpHeaderBytes) return kBmpInfoTooShort;
  if (!BmpHasSignature(start)) return kBmpInfoNotBmp;
  const BmpHeader header = BmpReadHeader(start);
  facts[4] = static_cast<int32_t>(header.bfSize);
  if (header.bfSize < kBmpHeaderBytes) return kBmpInfoSizeTooSmall;
  facts[0] = CompressionCode(header.biCompression);
  facts[1] = header.biWidth;
  facts[2] = header.biHeight;
  facts[3] = header.biBitCount;
  facts[5] = header.biXPelsPerMeter;
  facts[6] = header.biYPelsPerMeter;
  return kBmpInfoRead;
}

const char* BmpLoadStatusText(int32_t status) {
  switch (status) {
    case kBmpLoaded: return "image drawn";
    case kBmpCannotOpen: return "the file cannot be opened";
    case kBmpTooShort: return "fewer than 58 bytes at the start of the file";
    case kBmpNotBmp: return "not a BMP file (no \"BM\", or reserved field not zero)";
    case kBmpSizeTooSmall: return "file size field below 58";
    case kBmpNoMemory: return "no memory for the whole-file buffer";
    case kBmpDrawnShort: return "image drawn, but the file is shorter than its size field";
    case kBmpBadDepth: return "unsupported bits per pixel";
    case kBmpBadCompression: return "run-length or unknown compression, or bit fields with a colour count";
    case kBmpBadLayout: return "info header too short, layout outside the file, or masks not accepted";
    case kBmpNeedsFullColour: return "a 16-, 24- or 32-bit file on a palette screen";
    default: return "unknown status";
  }
}

const char* BmpInfoStatusText(int32_t status) {
  switch (status) {
    case kBmpInfoRead: return "facts written";
    case kBmpInfoNotIntegers: return "the variable is not an integer variable";
    case kBmpInfoTooFewElements: return "the variable has fewer than 7 elements";
    case kBmpInfoCannotOpen: return "the file cannot be opened";
    case kBmpInfoTooShort: return "fewer than 58 bytes at the start of the file";
    case kBmpInfoNotBmp: return "not a BMP file (no \"BM\", or reserved field not zero)";
    case kBmpInfoSizeTooSmall: return "file size field below 58";
    default: return "unknown status";
  }
}
