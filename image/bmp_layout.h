#pragma once
// The fields of a BMP file's headers and where its parts lie. Every size or
// offset derived from the file's fields is computed here, in 64-bit checked
// arithmetic, so no field value can wrap a position into the buffer.
#include <cstdint>

// Bytes the loader needs at the start of a file (file header, a 40-byte info
// header and the first mask).
constexpr uint32_t kBmpHeaderBytes = 58;
constexpr uint32_t kBmpFileHeaderBytes = 14;
constexpr uint32_t kBmpMinInfoBytes = 40;

enum : uint32_t { kBmpPlain = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3 };

struct BmpHeader {
  uint32_t bfSize = 0;
  uint32_t bfOffBits = 0;       // where the file says its pixel array starts
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;         // rows bottom-up when positive
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
};

inline uint16_t BmpGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t BmpGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// "BM" and a zero first reserved field; start holds at least kBmpHeaderBytes.
inline bool BmpHasSignature(const uint8_t* start) {
  return start[0] == 0x42 && start[1] == 0x4D && start[6] == 0 && start[7] == 0;
}

// Reads the header fields from the first kBmpHeaderBytes of a file.
BmpHeader BmpReadHeader(const uint8_t* start);

// Source row length: (width x depth + 7) / 8 truncated toward zero, rounded up
// to a multiple of 4 (two low bits cleared; negative for a negative width).
int64_t BmpRowBytes(int32_t width, uint16_t bitCount);

// Table entries a depth can index: 2^D for 8 bits or fewer, else 0.
uint32_t BmpTableEntries(uint16_t bitCount);

// Table entries the header declares: biClrUsed when it is below 2^D and not
// 0, else 2^D; none above 8 bits.
uint32_t BmpDeclaredEntries(const BmpHeader& header);

// Where the pixels start when the offset field is not used: right after the
// headers, the masks (bit-field files) and a full 2^D table. Below 2^33.
int64_t BmpComputedPixelOffset(const BmpHeader& header);

struct BmpLayout {
  uint32_t maskOffset = 0;     // three masks (bit-field files)
  uint32_t tableOffset = 0;    // 4-byte entries, tableEntries of them
  uint32_t tableEntries = 0;   // the entries before the pixel array, at most 2^D
  uint32_t pixelOffset = 0;    // the file's first (bottom) row
  int64_t rowBytes = 0;
};

// Lays the file out after its info header and checks that it fits into
// fileBytes. The pixel array starts at bfOffBits when that lies at or after
// the headers, masks and declared table and the rows from there fit;
// otherwise right after the masks and a full 2^D-entry table, where files
// whose writer left bfOffBits wrong have always been read. The rows must
// then fit from there (rowBytes x height, that sum negative also fails).
// False when they do not, and for every top-down file (negative height).
bool BmpFitLayout(const BmpHeader& header, uint32_t fileBytes, BmpLayout* layout);
