#include "image/pi_stream.h"

#include <cstring>

#include "fileio/file_reader.h"
#include "image/pi_codes.h"
#include "image/pi_header.h"
#include "image/pi_memory.h"
#include "image/pi_testing.h"

namespace {
FileHandle piFile;
uint8_t* piInput = nullptr;       // the current block
uint32_t piInputCount = 0;        // bytes the last read delivered
uint32_t piInputPos = 0;          // next byte to take
uint8_t piBitByte = 0;            // next bit is its top bit
int32_t piBitsLeft = 0;           // 0 to 8
uint8_t* piColorLists[256] = {};
uint8_t* piColorListBlock = nullptr;

// The input has ended once the file is closed while reading; from then on
// every read answers the end at once.
int32_t EndInput() {
  FileClose(&piFile);
  piBitsLeft = 0;
  return kPiEndOfInput;
}

// Takes the next byte into piBitByte; 0, or kPiEndOfInput. The end is
// noticed when the last byte of the file is taken, so that byte is never used.
int32_t TakeByte() {
  if (!piFile.IsOpen()) return kPiEndOfInput;
  // Only when the data start lay beyond a short first block.
  if (piInputPos >= piInputCount) return EndInput();
  piBitByte = piInput[piInputPos++];
  piBitsLeft = 8;
  if (piInputPos >= piInputCount) {
    if (piInputCount < kPiBlockBytes) return EndInput();
    piInputCount = FileRead(&piFile, piInput, kPiBlockBytes);
    if (piInputCount == 0) return EndInput();
    piInputPos = 0;
  }
  return 0;
}

// One bit, or kPiEndOfInput. Small, so that every code reader inlines it.
inline int32_t TakeBit() {
  if (piBitsLeft == 0 && TakeByte() < 0) return kPiEndOfInput;
  int32_t bit = piBitByte >> 7;
  piBitByte = static_cast<uint8_t>(piBitByte << 1);
  --piBitsLeft;
  return bit;
}

// The fast path reads a whole code at once from a window of the next 32
// bits: piBitByte's unread bits, then the next bytes of the block. It is
// taken only while those four bytes lie before the block's last byte, whose
// taking is what notices the end of a block or of the file; otherwise the
// code is read bit by bit. A code so read leaves the input state exactly as
// the bit-by-bit path would.
inline bool PeekBits(uint32_t* window) {
  if (piInputPos + 4 >= piInputCount) return false;
  const uint8_t* q = piInput + piInputPos;
  uint32_t next = uint32_t{q[0]} << 24 | uint32_t{q[1]} << 16 | uint32_t{q[2]} << 8 | q[3];
  // Bits of piBitByte below its unread ones are zero, except in a stale byte
  // at the start of a decode, when none is unread.
  uint32_t top = (uint32_t{piBitByte} << 24) & ~(UINT32_MAX >> piBitsLeft);
  *window = top | next >> piBitsLeft;
  return true;
}

// Consumes count bits (1 to 24) of a window PeekBits has just given, without
// a branch: the bits left of the last byte taken follow from the count alone,
// and piBitByte holds them at its top, as the bit-by-bit path leaves it.
inline void SkipBits(uint32_t window, int32_t count) {
  int32_t left = (piBitsLeft - count) & 7;
  piInputPos += static_cast<uint32_t>((count - piBitsLeft + left) >> 3);
  piBitByte = static_cast<uint8_t>(((window << count) >> 24) & (0xFF00u >> left));
  piBitsLeft = left;
}

// SkipBits for up to 32 bits, where the window may lack the last byte's rest.
inline void SkipLongBits(int32_t count) {
  if (count <= piBitsLeft) {
    piBitByte = static_cast<uint8_t>(piBitByte << count);
    piBitsLeft -= count;
    return;
  }
  int32_t fromBytes = count - piBitsLeft;
  int32_t bytes = (fromBytes + 7) >> 3;
  int32_t usedOfLast = fromBytes - 8 * (bytes - 1);
  piInputPos += static_cast<uint32_t>(bytes);
  piBitByte = static_cast<uint8_t>(piInput[piInputPos - 1] << usedOfLast);
  piBitsLeft = 8 - usedOfLast;
}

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

constexpr ColorCodeTable kColorCodes16 = MakeColorCodeTable(true);
constexpr ColorCodeTable kColorCodes256 = MakeColorCodeTable(false);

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

// Colour code number n, 1 to piColorCount, or kPiEndOfInput; bit by bit.
int32_t ReadColorCodeByBits() {
  int32_t bit = TakeBit();
  if (bit < 0) return bit;
  if (bit == 1) {
    bit = TakeBit();
    return bit < 0 ? bit : 1 + bit;
  }
  bit = TakeBit();
  if (bit < 0) return bit;
  if (bit == 0) {
    bit = TakeBit();
    return bit < 0 ? bit : 3 + bit;
  }
  bit = TakeBit();
  if (bit < 0) return bit;
  int32_t suffixBits = 2;
  if (bit == 1) {
    // Prefix 0 1 1: three suffix bits for 16 colours; for 256 each further
    // 1 adds a suffix bit, up to seven.
    suffixBits = 3;
    if (piColorCount != 16) {
      while (suffixBits < PiColorMaxSuffixBits(piColorCount)) {
        bit = TakeBit();
        if (bit < 0) return bit;
        if (bit == 0) break;
        ++suffixBits;
      }
    }
  }
  int32_t suffix = PiReadBits(suffixBits);
  if (suffix < 0) return suffix;
  return PiColorRowBase(suffixBits) + suffix;
}

int32_t ReadColorCode() {
  uint32_t window;
  if (!PeekBits(&window)) return ReadColorCodeByBits();
  const ColorCodeTable& table = piColorCount == 16 ? kColorCodes16 : kColorCodes256;
  ColorCodeEntry e = table.entries[window >> 25];
  uint32_t suffix = (window << e.prefixBits) >> (32 - e.suffixBits);
  SkipBits(window, e.prefixBits + e.suffixBits);
  return static_cast<int32_t>(e.base + suffix);
}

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

constexpr TailMasks<16> kTailMasks16 = MakeTailMasks<16>();
constexpr TailMasks<32> kTailMasks32 = MakeTailMasks<32>();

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
}  // namespace

int32_t PiOpenInput(const char* fileName) {
  if (!FileOpenRead(fileName, &piFile)) return kPiInputCannotOpen;
  piInputPos = static_cast<uint32_t>(piDataStart);
  piBitsLeft = 0;
  piInput = static_cast<uint8_t*>(PiTake(kPiBlockBytes));
  if (!piInput) {
    FileClose(&piFile);
    return kPiInputNoMemory;
  }
  piInputCount = FileRead(&piFile, piInput, kPiBlockBytes);
  if (piInputCount == 0) {
    FileClose(&piFile);
    PiRelease(piInput);
    piInput = nullptr;
    return kPiInputNoData;
  }
  return kPiInputOk;
}

void PiCloseInput() {
  if (piFile.IsOpen()) FileClose(&piFile);
  PiRelease(piInput);
  piInput = nullptr;
  piInputCount = 0;
  piInputPos = 0;
  piBitsLeft = 0;
}

int32_t PiReadBits(int32_t count) {
  uint32_t window;
  if (count > 0 && count <= 24 && PeekBits(&window)) {
    SkipBits(window, count);
    return static_cast<int32_t>(window >> (32 - count));
  }
  int32_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t bit = TakeBit();
    if (bit < 0) return bit;
    value = (value << 1) | bit;
  }
  return value;
}

int32_t PiReadPosition() {
  uint32_t window;
  if (PeekBits(&window)) {
    uint32_t r = window >> 30;
    if (r < 3) {
      SkipBits(window, 2);
      return static_cast<int32_t>(r);
    }
    SkipBits(window, 3);
    return static_cast<int32_t>(3 + ((window >> 29) & 1));
  }
  int32_t code = PiReadBits(2);
  if (code < kPiLongPositionPrefix) return code;  // also the end of input
  int32_t bit = TakeBit();
  return bit < 0 ? bit : kPiLongPositionPrefix + bit;
}

int32_t PiReadLength() {
  uint32_t window;
  // Up to 15 ones in the prefix the whole code (2k + 1 bits) fits the window.
  if (PeekBits(&window) && ~window >= (uint32_t{1} << 16)) {
    if (!(window >> 31)) {
      SkipBits(window, 1);
      return 1;
    }
    int32_t k = __builtin_clz(~window);
    uint32_t rest = (window << (k + 1)) >> (32 - k);
    if (k <= 11) {
      SkipBits(window, 2 * k + 1);
    } else {
      SkipLongBits(2 * k + 1);
    }
    return static_cast<int32_t>((uint32_t{1} << k) + rest);
  }
  int32_t bit = TakeBit();
  if (bit <= 0) return bit < 0 ? bit : 1;
  int32_t k = 1;
  for (;;) {
    bit = TakeBit();
    if (bit < 0) return bit;
    if (bit == 0) break;
    if (k == kPiMaxLengthPrefix) return kPiOverlongLength;
    ++k;
  }
  int32_t rest = PiReadBits(k);
  if (rest < 0) return rest;
  return static_cast<int32_t>((uint32_t{1} << k) + static_cast<uint32_t>(rest));
}

bool PiInitColorLists() {
  piColorListBlock = static_cast<uint8_t*>(PiTake(kPiColorListBytes));
  if (!piColorListBlock) return false;
  int32_t n = piColorCount;
  for (int32_t p = 0; p < n; ++p) {
    uint8_t* list = piColorListBlock + p * n;
    piColorLists[p] = list;
    for (int32_t k = 0; k < n; ++k) list[k] = PiInitialListEntry(p, k, n);
  }
  return true;
}

void PiFreeColorLists() {
  PiRelease(piColorListBlock);
  piColorListBlock = nullptr;
  std::memset(piColorLists, 0, sizeof piColorLists);
}

int32_t PiReadColor(int32_t previous) {
  int32_t n = piColorCount;
  if (previous < 0 || previous >= n || !piColorLists[previous]) return kPiEndOfInput;
  int32_t code = ReadColorCode();
  if (code < 0) return code;
  // The list's start by its place in the block, the address its table entry
  // holds: the next colour's list then waits on no load of that entry.
  uint8_t* list = piColorListBlock + previous * n;
  int32_t at = PiListPosition(code, n);
  uint8_t color = list[at];
  // A 16-colour list is one tail of 16 bytes; in a 256-colour list the
  // recent colours, which most codes name, lie in its last 16 or 32 bytes.
  if (n - at <= 16) {
    MoveInTail<16>(list + n - 16, at - (n - 16), kTailMasks16);
  } else if (n - at <= 32) {
    MoveInTail<32>(list + n - 32, at - (n - 32), kTailMasks32);
  } else {
    MoveToRecentEnd(list, at, n);
  }
  return color;
}

bool PiInputFileIsOpen() { return piFile.IsOpen(); }
bool PiInputBlockHeld() { return piInput != nullptr; }
const uint8_t* PiColorList(int32_t color) {
  return color >= 0 && color < 256 ? piColorLists[color] : nullptr;
}
