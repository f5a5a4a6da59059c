#include "image/bmp_layout.h"

#include <algorithm>

BmpHeader BmpReadHeader(const uint8_t* start) {
  BmpHeader header;
  header.bfSize = BmpGet32(start + 2);
  header.bfOffBits = BmpGet32(start + 10);
  header.biSize = BmpGet32(start + 14);
  header.biWidth = static_cast<int32_t>(BmpGet32(start + 18));
  header.biHeight = static_cast<int32_t>(BmpGet32(start + 22));
  header.biBitCount = BmpGet16(start + 28);
  header.biCompression = BmpGet32(start + 30);
  header.biXPelsPerMeter = static_cast<int32_t>(BmpGet32(start + 38));
  header.biYPelsPerMeter = static_cast<int32_t>(BmpGet32(start + 42));
  header.biClrUsed = BmpGet32(start + 46);
  return header;
}

int64_t BmpRowBytes(int32_t width, uint16_t bitCount) {
  // |width x depth| < 2^47: exact in 64 bits.
  int64_t bytes = (static_cast<int64_t>(width) * bitCount + 7) / 8;
  return (bytes + 3) & ~int64_t{3};
}

uint32_t BmpTableEntries(uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

uint32_t BmpDeclaredEntries(const BmpHeader& header) {
  const uint32_t full = BmpTableEntries(header.biBitCount);
  return header.biClrUsed > 0 && header.biClrUsed < full ? header.biClrUsed : full;
}

int64_t BmpComputedPixelOffset(const BmpHeader& header) {
  return int64_t{kBmpFileHeaderBytes} + header.biSize + (header.biCompression == kBmpBitFields ? 12 : 0) +
         4 * int64_t{BmpTableEntries(header.biBitCount)};
}

namespace {
// Whether rows of rowBytes x height bytes from file offset start lie within
// fileBytes; a negative rows term must still end after the file header.
bool RowsFit(int64_t start, int64_t rowBytes, int32_t height, uint32_t fileBytes) {
  int64_t rows = 0;
  int64_t end = 0;
  // An overflowing product is beyond 2^63 in size: far outside any file,
  // whichever its sign.
  if (__builtin_mul_overflow(rowBytes, int64_t{height}, &rows)) return false;
  if (__builtin_add_overflow(start, rows, &end)) return false;
  return start <= fileBytes && end >= kBmpFileHeaderBytes && end <= fileBytes;
}
}  // namespace

bool BmpFitLayout(const BmpHeader& header, uint32_t fileBytes, BmpLayout* layout) {
  if (header.biHeight < 0) return false;
  // Offsets below 2^33: no overflow.
  const int64_t maskOffset = int64_t{kBmpFileHeaderBytes} + header.biSize;
  const int64_t afterMasks = maskOffset + (header.biCompression == kBmpBitFields ? 12 : 0);
  const int64_t computed = BmpComputedPixelOffset(header);
  const int64_t declaredEnd = afterMasks + 4 * int64_t{BmpDeclaredEntries(header)};
  const int64_t rowBytes = BmpRowBytes(header.biWidth, header.biBitCount);
  int64_t pixelOffset = header.bfOffBits;
  if (pixelOffset < declaredEnd || !RowsFit(pixelOffset, rowBytes, header.biHeight, fileBytes)) {
    pixelOffset = computed;
    if (!RowsFit(pixelOffset, rowBytes, header.biHeight, fileBytes)) return false;
  }
  layout->maskOffset = static_cast<uint32_t>(maskOffset);
  // The table starts right after the info header, also in a bit-field file
  // of 8 bits or fewer (where its first entries are the masks' bytes).
  layout->tableOffset = layout->maskOffset;
  const int64_t tableRoom = (pixelOffset - maskOffset) / 4;
  layout->tableEntries = static_cast<uint32_t>(std::min<int64_t>(tableRoom, BmpTableEntries(header.biBitCount)));
  layout->pixelOffset = static_cast<uint32_t>(pixelOffset);
  layout->rowBytes = rowBytes;
  return true;
}
