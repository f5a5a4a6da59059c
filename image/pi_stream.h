#pragma once
// The Pi bit stream: file input in 65,536-byte blocks, the bit reader, the
// position, length and colour codes, and the move-to-front colour lists.
// One decode at a time; the state is module-wide.
#include <cstdint>

#include "fileio/file_reader.h"

constexpr uint32_t kPiBlockBytes = 65536;
// The colour lists' block: 256 lists of up to 256 entries, plus room for the
// table of list starts that the format's own layout keeps beside them.
constexpr uint32_t kPiColorListBytes = 66560;

// Results of the reads below; no valid result is negative.
enum : int32_t {
  kPiEndOfInput = -1,
  kPiOverlongLength = -255,
};

// Results of PiOpenInput.
enum : int32_t {
  kPiInputOk = 0,
  kPiInputCannotOpen = -1,
  kPiInputNoData = -2,     // the first block cannot be read or is empty
  kPiInputNoMemory = -3,   // the input block cannot be had
};

extern FileHandle piFile;
extern uint8_t* piInput;       // the current block
extern uint32_t piInputCount;  // bytes the last read delivered
extern uint32_t piInputPos;    // next byte to take
extern uint8_t piBitByte;      // next bit is its top bit
extern int32_t piBitsLeft;     // 0 to 8
extern uint8_t* piColorLists[256];

// Opens fileName again and reads its first block; reading starts at
// piDataStart.
int32_t PiOpenInput(const char* fileName);
// Closes the file if the end of input has not already done so, frees the block.
void PiCloseInput();

int32_t PiReadBits(int32_t count);  // count 0 to 30, first bit most significant
int32_t PiReadPosition();           // 0 to 4
int32_t PiReadLength();             // pixel pairs, 1 to 2^31 - 1

// Builds fresh lists for piColorCount colours; false when their block cannot
// be had (then there is nothing to free).
bool PiInitColorLists();
void PiFreeColorLists();
// The colour after previous (0 to piColorCount - 1), moved to the most recent end.
int32_t PiReadColor(int32_t previous);
