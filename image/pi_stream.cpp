#include "image/pi_stream.h"

#include <cstring>

#include "fileio/file_reader.h"
#include "image/pi_codes.h"
#include "image/pi_header.h"
#include "image/pi_input.h"
#include "image/pi_memory.h"
#include "image/pi_testing.h"

// The input state and the lists' block; the decode loop shares them (pi_input.h).
uint8_t* piInput = nullptr;       // the current block
uint32_t piInputCount = 0;        // bytes the last read delivered
uint32_t piInputPos = 0;          // next byte to take
uint8_t piBitByte = 0;            // next bit is its top bit
int32_t piBitsLeft = 0;           // 0 to 8
uint8_t* piColorListBlock = nullptr;

namespace {
FileHandle piFile;
uint8_t* piColorLists[256] = {};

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
  PiMoveColor(list, at, n);
  return color;
}

bool PiInputFileIsOpen() { return piFile.IsOpen(); }
bool PiInputBlockHeld() { return piInput != nullptr; }
const uint8_t* PiColorList(int32_t color) {
  return color >= 0 && color < 256 ? piColorLists[color] : nullptr;
}
