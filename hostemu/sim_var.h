#pragma once
// A script variable with storage of its own, as the host makes one: its type
// and bounds, and its elements (dim1 integers, or dim2 strings of dim1 x 4
// bytes) followed by guard bytes, so that a caller can tell that nothing was
// written past the variable. Windows-free; hostemu/host_var_record.h makes
// the host's HostVar record of one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_conventions.h"

struct SimVar {
  uint16_t type = 0;
  uint16_t dim1 = 0;
  uint16_t dim2 = 0;
  std::vector<uint8_t> storage;  // the zeroed elements, then the guard bytes
};

constexpr size_t kSimVarGuardBytes = 256;
constexpr uint8_t kSimVarGuardValue = 0xCD;

// dim1 integers (dim2 0: the exports read no second bound of an integer variable).
SimVar IntegerVar(uint16_t dim1);
// dim2 strings of dim1 x 4 bytes; dim2 0 still holds one.
SimVar StringVar(uint16_t dim1, uint16_t dim2 = 1);

// The view the portable code takes; its data is the variable's storage.
ScriptVarView ViewOfSimVar(SimVar* var);

// Bytes of the elements, guard bytes not counted.
size_t SimVarBytes(const SimVar& var);

// Writes text into string element index, cut to fit its room with the
// terminating zero.
void SetVarString(SimVar* var, size_t index, const std::string& text);

// True while the guard bytes behind the elements are untouched.
bool SimVarGuardIntact(const SimVar& var);
