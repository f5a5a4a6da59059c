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

// Colour code number n, 1 to piColorCount, or kPiEndOfInput.
int32_t ReadColorCode() {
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
  int32_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t bit = TakeBit();
    if (bit < 0) return bit;
    value = (value << 1) | bit;
  }
  return value;
}

int32_t PiReadPosition() {
  int32_t code = PiReadBits(2);
  if (code < kPiLongPositionPrefix) return code;  // also the end of input
  int32_t bit = TakeBit();
  return bit < 0 ? bit : kPiLongPositionPrefix + bit;
}

int32_t PiReadLength() {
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
  PiMoveColor({list, n}, at);
  return color;
}

bool PiInputFileIsOpen() { return piFile.IsOpen(); }
bool PiInputBlockHeld() { return piInput != nullptr; }
const uint8_t* PiColorList(int32_t color) {
  return color >= 0 && color < 256 ? piColorLists[color] : nullptr;
}
