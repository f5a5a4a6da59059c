#pragma once
// What the stream's readers (pi_stream.cpp) and the decode loop
// (pi_decode.cpp) share: the input state, the colour lists' block, the
// colour-code tables and the list moves. The decode loop reads codes itself
// from a bit place held in a register, and stores the input state back after
// every code, so that between codes it means what the readers leave.
#include <cstdint>
#include <cstring>

#include "image/pi_codes.h"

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

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// d[i] = d[i + 1] for i from 0 to count - 1, count at least sizeof(T), in
// steps of sizeof(T): the last step is loaded first and stored last, over
// bytes that already hold what it writes.
template <typename T>
void ShiftDownByOne(uint8_t* d, int32_t count) {
  constexpr int32_t kStep = sizeof(T);
  uint8_t* end = d + count;
  T last = Load<T>(end - kStep + 1);
  for (; end - d > kStep; d += kStep) Store<T>(d, Load<T>(d + 1));
  Store<T>(end - kStep, last);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "list words are little-endian");

// List words are machine words: 8 bytes natively, 4 in the DLL.
using ListWord = uintptr_t;
constexpr int32_t kListWordBytes = sizeof(ListWord);

// Byte masks for the last kBytes bytes of a list: entry k keeps bytes 0 to
// k - 1, as little-endian words.
template <int32_t kBytes>
struct TailMasks {
  ListWord words[kBytes][kBytes / kListWordBytes];
};

template <int32_t kBytes>
constexpr TailMasks<kBytes> MakeTailMasks() {
  TailMasks<kBytes> m{};
  for (int32_t k = 0; k < kBytes; ++k) {
    for (int32_t b = 0; b < k; ++b) {
      m.words[k][b / kListWordBytes] |= ListWord{0xFF} << (8 * (b % kListWordBytes));
    }
  }
  return m;
}

inline constexpr TailMasks<16> kTailMasks16 = MakeTailMasks<16>();
inline constexpr TailMasks<32> kTailMasks32 = MakeTailMasks<32>();

// Moves entry at of the last kBytes bytes of a list (tail) to the most
// recent end, without a branch: the bytes before at stay, the others take
// their next byte, and the last takes the colour. All words are loaded before
// any is stored.
template <int32_t kBytes>
inline void MoveInTail(uint8_t* tail, int32_t at, const TailMasks<kBytes>& masks) {
  constexpr int32_t kWords = kBytes / kListWordBytes;
  constexpr int32_t kTopShift = 8 * (kListWordBytes - 1);
  ListWord w[kWords], moved[kWords];
  std::memcpy(w, tail, sizeof w);
  ListWord color = tail[at];
  for (int32_t i = 0; i + 1 < kWords; ++i) moved[i] = w[i] >> 8 | w[i + 1] << kTopShift;
  moved[kWords - 1] = w[kWords - 1] >> 8 | color << kTopShift;
  const ListWord* keep = masks.words[at];
  for (int32_t i = 0; i < kWords; ++i) w[i] = (w[i] & keep[i]) | (moved[i] & ~keep[i]);
  std::memcpy(tail, w, sizeof w);
}

// Moves entry at of a list of n to the most recent end; the entries after it
// each move one place toward the start.
inline void MoveToRecentEnd(uint8_t* list, int32_t at, int32_t n) {
  uint8_t color = list[at];
  int32_t count = n - 1 - at;
  uint8_t* d = list + at;
  if (count >= 8) {
    ShiftDownByOne<uint64_t>(d, count);
  } else if (count >= 4) {
    ShiftDownByOne<uint32_t>(d, count);
  } else if (count >= 2) {
    ShiftDownByOne<uint16_t>(d, count);
  } else if (count == 1) {
    d[0] = d[1];
  }
  list[n - 1] = color;
}

// Moves entry at of a list of n to the most recent end. A 16-colour list is
// one tail of 16 bytes; in a 256-colour list the recent colours, which most
// codes name, lie in its last 16 or 32 bytes.
inline void PiMoveColor(uint8_t* list, int32_t at, int32_t n) {
  if (n - at <= 16) {
    MoveInTail<16>(list + n - 16, at - (n - 16), kTailMasks16);
  } else if (n - at <= 32) {
    MoveInTail<32>(list + n - 32, at - (n - 32), kTailMasks32);
  } else {
    MoveToRecentEnd(list, at, n);
  }
}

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
  if constexpr (sizeof(uintptr_t) == 8) {
    uint64_t v;
    std::memcpy(&v, q, 8);
    return static_cast<uint32_t>((__builtin_bswap64(v) << s) >> 32);
  } else {
    uint32_t v;
    std::memcpy(&v, q, 4);
    return __builtin_bswap32(v) << s | uint32_t{q[4]} >> (8 - s);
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
