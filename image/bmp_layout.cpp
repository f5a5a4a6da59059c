#include "image/bmp_layout.h"

BmpHeader BmpReadHeader(const uint8_t* start) {
  BmpHeader header;
  header.bfSize = BmpGet32(start + 2);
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

bool BmpFitLayout(const BmpHeader& header, uint32_t fileBytes, BmpLayout* layout) {
  if (fileBytes < kBmpFileHeaderBytes) return false;
  const int64_t room = int64_t{fileBytes} - kBmpFileHeaderBytes;
  const int64_t masks = header.biCompression == kBmpBitFields ? 12 : 0;
  const int64_t table = 4 * int64_t{BmpTableEntries(header.biBitCount)};
  // Headers, masks and table: each term below 2^33, no overflow.
  const int64_t fixed = int64_t{header.biSize} + masks + table;
  const int64_t rowBytes = BmpRowBytes(header.biWidth, header.biBitCount);
  int64_t pixels = 0;
  int64_t needed = 0;
  // An overflowing product is beyond 2^63 in size: far outside any file,
  // whichever its sign.
  if (__builtin_mul_overflow(rowBytes, int64_t{header.biHeight}, &pixels)) return false;
  if (__builtin_add_overflow(fixed, pixels, &needed)) return false;
  if (needed < 0 || needed > room) return false;
  // A negative rows term could otherwise hide a table beyond the buffer.
  if (fixed > room) return false;
  layout->maskOffset = static_cast<uint32_t>(kBmpFileHeaderBytes + header.biSize);
  layout->tableOffset = layout->maskOffset;
  layout->pixelOffset = static_cast<uint32_t>(kBmpFileHeaderBytes + fixed);
  layout->rowBytes = rowBytes;
  return true;
}
