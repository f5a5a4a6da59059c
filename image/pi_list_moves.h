#pragma once
// The decoder's moves of a colour to the most recent end of its list: the
// effect of PiMoveToRecent (pi_codes.h) without a memmove, by word moves for
// any processor and a byte shuffle for processors with SSSE3. Their helpers
// live in namespace pi_list_moves.
#include <cstdint>
#include <cstring>

#include "core/cpu_features.h"
#include "image/machine_words.h"
#include "image/pi_codes.h"

#if HORALUX_X86
#include <tmmintrin.h>
#endif

namespace pi_list_moves {
// d[i] = d[i + 1] for i from 0 to count - 1, count at least sizeof(T), in
// steps of sizeof(T): the last step is loaded first and stored last, over
// bytes that already hold what it writes.
template <typename T>
inline void ShiftDownByOne(uint8_t* d, int32_t count) {
  constexpr int32_t kStep = sizeof(T);
  uint8_t* end = d + count;
  T last = LoadUnaligned<T>(end - kStep + 1);
  for (; end - d > kStep; d += kStep) StoreUnaligned<T>(d, LoadUnaligned<T>(d + 1));
  StoreUnaligned<T>(end - kStep, last);
}

// Byte masks for the last kBytes bytes of a list: entry k keeps bytes 0 to
// k - 1, as little-endian machine words.
template <int32_t kBytes>
struct TailMasks {
  MachineWord words[kBytes][kBytes / kMachineWordBytes];
};

template <int32_t kBytes>
constexpr TailMasks<kBytes> MakeTailMasks() {
  TailMasks<kBytes> m{};
  for (int32_t k = 0; k < kBytes; ++k) {
    for (int32_t b = 0; b < k; ++b) {
      m.words[k][b / kMachineWordBytes] |= MachineWord{0xFF} << (8 * (b % kMachineWordBytes));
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
inline void MoveWithinTail(uint8_t* tail, int32_t at, const TailMasks<kBytes>& masks) {
  constexpr int32_t kWords = kBytes / kMachineWordBytes;
  constexpr int32_t kTopShift = 8 * (kMachineWordBytes - 1);
  MachineWord w[kWords], moved[kWords];
  std::memcpy(w, tail, sizeof w);
  MachineWord color = tail[at];
  for (int32_t i = 0; i + 1 < kWords; ++i) moved[i] = w[i] >> 8 | w[i + 1] << kTopShift;
  moved[kWords - 1] = w[kWords - 1] >> 8 | color << kTopShift;
  const MachineWord* keep = masks.words[at];
  for (int32_t i = 0; i < kWords; ++i) w[i] = (w[i] & keep[i]) | (moved[i] & ~keep[i]);
  std::memcpy(tail, w, sizeof w);
}

// A move of any depth by the widest word steps that fit.
inline void MoveByWords(PiListView list, int32_t at) {
  uint8_t color = list.entries[at];
  int32_t count = list.count - 1 - at;
  uint8_t* d = list.entries + at;
  if (count >= 8) {
    ShiftDownByOne<uint64_t>(d, count);
  } else if (count >= 4) {
    ShiftDownByOne<uint32_t>(d, count);
  } else if (count >= 2) {
    ShiftDownByOne<uint16_t>(d, count);
  } else if (count == 1) {
    d[0] = d[1];
  }
  list.entries[list.count - 1] = color;
}

#if HORALUX_X86
// Byte shuffles for a 16-byte tail: entry a keeps bytes 0 to a - 1, moves
// bytes a + 1 to 15 one place down, and puts byte a last.
struct TailShuffles {
  uint8_t bytes[16][16];
};

constexpr TailShuffles MakeTailShuffles() {
  TailShuffles t{};
  for (int32_t a = 0; a < 16; ++a) {
    for (int32_t i = 0; i < 16; ++i) t.bytes[a][i] = static_cast<uint8_t>(i < a ? i : i < 15 ? i + 1 : a);
  }
  return t;
}

inline constexpr TailShuffles kTailShuffles = MakeTailShuffles();

__attribute__((target("ssse3"))) inline __m128i Load16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) inline void Store16(void* p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
#endif
}  // namespace pi_list_moves

// Moves entry at of a list to the most recent end. A 16-colour list is one
// tail of 16 bytes; in a 256-colour list the recent colours, which most codes
// name, lie in its last 16 or 32 bytes.
inline void PiMoveColor(PiListView list, int32_t at) {
  using namespace pi_list_moves;
  const int32_t n = list.count;
  if (n - at <= 16) {
    MoveWithinTail<16>(list.entries + n - 16, at - (n - 16), kTailMasks16);
  } else if (n - at <= 32) {
    MoveWithinTail<32>(list.entries + n - 32, at - (n - 32), kTailMasks32);
  } else {
    MoveByWords(list, at);
  }
}

#if HORALUX_X86
// PiMoveColor with SSSE3: a move within the last 16 bytes is one shuffle;
// within the last 32, two 16-byte halves, the upper shifted down by one and
// the lower blended with its own shift by the masks of kTailMasks16 (whose
// words lie in memory as 16 mask bytes); deeper, 16-byte steps.
__attribute__((target("ssse3"))) inline void PiMoveColorShuffle(PiListView list, int32_t at) {
  using namespace pi_list_moves;
  const int32_t n = list.count;
  const int32_t fromEnd = n - at;
  if (fromEnd <= 16) {
    uint8_t* tail = list.entries + n - 16;
    Store16(tail, _mm_shuffle_epi8(Load16(tail), Load16(kTailShuffles.bytes[16 - fromEnd])));
    return;
  }
  const uint8_t color = list.entries[at];
  if (fromEnd <= 32) {
    uint8_t* tail = list.entries + n - 32;
    const __m128i low = Load16(tail), high = Load16(tail + 16);
    const __m128i keep = Load16(kTailMasks16.words[32 - fromEnd]);
    const __m128i lowMoved = _mm_alignr_epi8(high, low, 1);
    Store16(tail, _mm_or_si128(_mm_and_si128(keep, low), _mm_andnot_si128(keep, lowMoved)));
    Store16(tail + 16, _mm_alignr_epi8(_mm_cvtsi32_si128(color), high, 1));
    return;
  }
  // More than 32 entries move: as ShiftDownByOne, in 16-byte steps.
  uint8_t* d = list.entries + at;
  uint8_t* const end = list.entries + n - 1;
  const __m128i last = Load16(end - 15);
  for (; end - d > 16; d += 16) Store16(d, Load16(d + 1));
  Store16(end - 16, last);
  list.entries[n - 1] = color;
}
#endif
