#pragma once
// The script's file-type list in the open-file dialog's filter format: pairs
// of zero-terminated description and pattern strings, then one more zero.
#include <cstddef>
#include <cstdint>

#include "host/host_conventions.h"

constexpr size_t kFileMaskBytes = 4128;

enum FileMaskStatus : int32_t {
  kFileMaskBuilt = kHostOk,
  // Fewer than two strings, a string without its terminator in its slot, or
  // a list that does not fit the buffer; the buffer is left as it was.
  kFileMaskRefused = -1,
};

// The strings a list takes: count rounded down to even, cut to 2 x pairs
// when that is positive and smaller; 0 when fewer than two remain.
unsigned FileMaskStringCount(unsigned count, int32_t pairs);

// Bytes the list of the first n strings takes before the sweep of control
// bytes: each string and its terminator, two more zeros and the final one.
// Stops counting (and returns kFileMaskBytes + 1) once the buffer is full, and
// returns 0 when a string has no terminator within its slot.
size_t FileMaskBytesNeeded(const ScriptVarView& strings, unsigned n);

// Builds the list of the variable's dim2 strings (none when it is 0) into the
// kFileMaskBytes bytes at mask, padded with zeros.
// Every byte below 8 becomes a zero, so a string ends early at any such
// byte. A refused list leaves mask untouched.
FileMaskStatus BuildFileMask(const ScriptVarView& strings, int32_t pairs, char* mask);
