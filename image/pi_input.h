#pragma once
// What the stream's readers (pi_stream.cpp) and the decode loop
// (pi_decode.cpp) share: the input state, the colour lists' block, the
// colour-code tables and the list moves (pi_list_moves.h). The decode loop
// reads codes itself from a bit place held in a register, and stores the
// input state back wherever a reader or the loop's end takes it up, so that
// there it means what the readers leave.
#include <cstdint>

#include "image/machine_words.h"
#include "image/pi_codes.h"
#include "image/pi_list_moves.h"

// Defined in pi_stream.cpp; see there.
extern uint8_t* piInput;
extern uint32_t piInputCount;
extern uint32_t piInputPos;
extern uint8_t piBitByte;
extern int32_t piBitsLeft;
extern uint8_t* piColorListBlock;

// One row of a colour table for the top seven bits of a code: the prefix's
// length, the suffix's length and the number of the suffix 0.
struct ColorCodeEntry {
  uint8_t prefixBits;
  uint8_t suffixBits;
  uint16_t base;
};

struct ColorCodeTable {
  ColorCodeEntry entries[128];
};

// The table for the top seven bits of a code. The codes 1 to 4 count as a
// one- or two-bit prefix with a one-bit suffix.
constexpr ColorCodeTable MakeColorCodeTable(bool sixteen) {
  ColorCodeTable table{};
  for (uint32_t v = 0; v < 128; ++v) {
    ColorCodeEntry e{};
    if (v >> 6) {
      e = {1, 1, 1};              // 1 x
    } else if ((v >> 5) == 0) {
      e = {2, 1, 3};              // 0 0 x
    } else if ((v >> 4) == 2) {
      e = {3, 2, 5};              // 0 1 0 xx
    } else if (sixteen) {
      e = {3, 3, 9};              // 0 1 1 xxx
    } else {
      // 0 1 1, then up to four 1s ended by a 0 unless there are four.
      uint8_t ones = 0;
      while (ones < 4 && ((v >> (3 - ones)) & 1)) ++ones;
      uint8_t suffix = static_cast<uint8_t>(3 + ones);
      e = {static_cast<uint8_t>(ones == 4 ? 7 : 4 + ones), suffix,
           static_cast<uint16_t>((1 << suffix) + 1)};
    }
    table.entries[v] = e;
  }
  return table;
}

inline constexpr ColorCodeTable kColorCodes16 = MakeColorCodeTable(true);
inline constexpr ColorCodeTable kColorCodes256 = MakeColorCodeTable(false);

// The tables read every code the shared code rules (and so the encoder) write.
constexpr bool TableReadsEveryCode(const ColorCodeTable& table, int32_t colorCount) {
  for (int32_t n = 1; n <= colorCount; ++n) {
    const PiCode code = PiColorCode(n, colorCount);
    const uint32_t window = code.bits << (32 - code.count);
    const ColorCodeEntry e = table.entries[window >> 25];
    if (e.prefixBits + e.suffixBits != code.count) return false;
    const uint32_t suffix = (window << e.prefixBits) >> (32 - e.suffixBits);
    if (e.base + suffix != static_cast<uint32_t>(n)) return false;
  }
  return true;
}
static_assert(TableReadsEveryCode(kColorCodes16, 16), "16-colour table and code rules agree");
static_assert(TableReadsEveryCode(kColorCodes256, 256), "256-colour table and code rules agree");

// The decode loop's place in the block is a bit count: the bits before the
// next unread one. It stands for the input state whenever piInputPos is at
// least 1, for then piBitByte's unread bits are those of the block's byte
// piInputPos - 1 (after a block is read again they are the last one's).
inline uint32_t PiBitPlace() { return piInputPos * 8 - static_cast<uint32_t>(piBitsLeft); }

// Places below this one may read a code from PiWindowAt: the window's 8 bytes
// lie in the block, and a code of up to 32 bits stops before the block's last
// byte, whose taking is what notices the end of a block or of the file. Zero
// when the place does not stand for the state.
inline uint32_t PiWindowLimit() {
  if (piInputPos == 0 || piInputCount < 8) return 0;
  return (piInputCount - 7) * 8;
}

// The next 32 bits from place bit, first bit most significant.
inline uint32_t PiWindowAt(const uint8_t* in, uint32_t bit) {
  const uint8_t* q = in + (bit >> 3);
  uint32_t s = bit & 7;
  if constexpr (kMachineWordBytes == 8) {
    return static_cast<uint32_t>((__builtin_bswap64(LoadUnaligned<uint64_t>(q)) << s) >> 32);
  } else {
    return __builtin_bswap32(LoadUnaligned<uint32_t>(q)) << s | uint32_t{q[4]} >> (8 - s);
  }
}

// Stores the input state at place bit (at least 1), as the bit-by-bit
// readers leave it: piBitByte holds the unread bits at its top, zeros below.
inline void PiStoreBitPlace(const uint8_t* in, uint32_t bit) {
  uint32_t pos = (bit + 7) >> 3;
  uint32_t left = (0u - bit) & 7;
  piInputPos = pos;
  piBitsLeft = static_cast<int32_t>(left);
  piBitByte = static_cast<uint8_t>(in[pos - 1] << (8 - left));
}
