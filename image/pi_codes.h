#pragma once
// The Pi codes as data, shared by the decoder, the encoder and the test
// fixture so that reading and writing cannot drift apart: position codes and
// their copy offsets, the length code, the colour code of a rank, and the
// colour lists' initial order and move rule.
#include <cstddef>
#include <cstdint>
#include <cstring>

// A code as written: count bits of bits, the first bit most significant.
struct PiCode {
  uint32_t bits;
  int32_t count;
};

// Position codes 0 to 4: 00, 01, 10, 110, 111. After the two bits 1 1 one
// more bit tells 3 from 4.
constexpr int32_t kPiPositionCount = 5;
constexpr int32_t kPiNoPosition = -1;
constexpr PiCode kPiPositionCodes[kPiPositionCount] = {{0, 2}, {1, 2}, {2, 2}, {6, 3}, {7, 3}};
constexpr int32_t kPiLongPositionPrefix = 3;

// Source offset of a copy with position code `code` in a picture `width`
// wide. Code 0 repeats the pair to the left when the two pixels left of the
// position are equal, else the two pairs to the left. In the width's type:
// the DLL's decoder keeps positions in 32-bit registers.
template <typename Int>
constexpr Int PiCopyOffset(int32_t code, Int width, bool leftPixelsEqual) {
  return code == 0   ? Int{leftPixelsEqual ? -2 : -4}
         : code == 1 ? -width
         : code == 2 ? -2 * width
         : code == 3 ? -width + 1
                     : -width - 1;
}

// Length code for a count of pixel pairs: 0 for 1; else k ones, a zero and k
// bits for 2^k + bits. A prefix longer than kPiMaxLengthPrefix ones is
// overlong.
constexpr int32_t kPiMaxLengthPrefix = 30;
constexpr uint32_t kPiMaxCopyPairs = 0x7FFFFFFFu;

constexpr int32_t PiFloorLog2(uint32_t v) {
  int32_t k = 0;
  while (v >>= 1) ++k;
  return k;
}

constexpr int32_t PiLengthCodeBits(uint32_t pairs) { return 2 * PiFloorLog2(pairs) + 1; }

// Colour codes: a number n from 1 to N (the rank in the previous colour's
// list, 1 at the most recent end). Rows 1 0, 1 1, 0 0 0, 0 0 1, 0 1 0 xx,
// then after 0 1 1 a suffix of 3 bits for 16 colours; for 256 colours each
// further 1 adds a suffix bit up to 7, a 0 ending the prefix below 7.
constexpr int32_t PiColorMaxSuffixBits(int32_t colorCount) { return colorCount == 16 ? 3 : 7; }
// First n of the row whose suffix has `suffixBits` bits (2 to 7).
constexpr int32_t PiColorRowBase(int32_t suffixBits) { return (1 << suffixBits) + 1; }

constexpr PiCode PiColorCode(int32_t n, int32_t colorCount) {
  if (n <= 2) return {static_cast<uint32_t>(n + 1), 2};  // 1 0, 1 1
  if (n <= 4) return {static_cast<uint32_t>(n - 3), 3};  // 0 0 0, 0 0 1
  if (n <= 8) return {(2u << 2) | static_cast<uint32_t>(n - 5), 5};  // 0 1 0 xx
  const int32_t k = PiFloorLog2(static_cast<uint32_t>(n - 1));        // suffix bits, 3 to 7
  const int32_t maxK = PiColorMaxSuffixBits(colorCount);
  // 0 1 1, then k - 3 ones and a closing zero unless k is the last row.
  uint32_t prefix = 3;
  int32_t prefixCount = 3;
  for (int32_t i = 3; i < k; ++i) {
    prefix = prefix << 1 | 1u;
    ++prefixCount;
  }
  if (k < maxK) {
    prefix <<= 1;
    ++prefixCount;
  }
  return {prefix << k | static_cast<uint32_t>(n - PiColorRowBase(k)), prefixCount + k};
}

static_assert(PiColorCode(1, 16).bits == 2 && PiColorCode(1, 16).count == 2, "1 0");
static_assert(PiColorCode(4, 16).bits == 1 && PiColorCode(4, 16).count == 3, "0 0 1");
static_assert(PiColorCode(16, 16).bits == 0x1F && PiColorCode(16, 16).count == 6, "0 1 1 111");
static_assert(PiColorCode(16, 256).bits == 0x37 && PiColorCode(16, 256).count == 7, "0 1 1 0 111");
static_assert(PiColorCode(256, 256).bits == 0x1FFF && PiColorCode(256, 256).count == 14,
              "0 1 1 1 1 1 1 1111111");

// Colour lists: list p starts p + 1, p + 2, ... wrapping, and ends with p
// itself at the most recent end (position N - 1).
constexpr uint8_t PiInitialListEntry(int32_t p, int32_t k, int32_t colorCount) {
  return static_cast<uint8_t>((p + 1 + k) % colorCount);
}

// Position in a list of the colour with rank n.
constexpr int32_t PiListPosition(int32_t n, int32_t colorCount) { return colorCount - n; }

// A colour list: its entries and their number, the colour count. Passed as
// one value, so that a place in the list cannot be passed as its length.
struct PiListView {
  uint8_t* entries;
  int32_t count;
};

// The move after every use, the rule every faster move is tested against:
// the colour at `at` goes to the most recent end, the entries after it move
// one place toward the start.
inline void PiMoveToRecent(PiListView list, int32_t at) {
  const uint8_t color = list.entries[at];
  std::memmove(list.entries + at, list.entries + at + 1, static_cast<size_t>(list.count - 1 - at));
  list.entries[list.count - 1] = color;
}
