#pragma once
// The host's shared conventions, spelled once and free of <windows.h>: the
// variable types, the statuses every export may give, a result delivered
// negated, and a plain view of a script variable for the portable code.
#include <cstddef>
#include <cstdint>

// HostVar::type.
enum : uint16_t { kHostVarString = 2, kHostVarInteger = 4 };

// Statuses. 0 is success and failures are negative, except for the two
// positive error statuses a few exports give (a bad argument value, and a
// variable of the wrong type).
constexpr int32_t kHostOk = 0;
constexpr int32_t kHostBadArgument = 3;
constexpr int32_t kHostWrongVarType = 6;

// A number an export hands back is delivered negated (r as -r). Unsigned
// arithmetic, so the most negative value does not overflow.
constexpr int32_t DeliverNegated(int32_t result) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(result));
}

// A script variable as the portable code sees it: dim1 integers, or dim2
// strings of dim1 x 4 bytes each (a variable with dim2 0 still holds one).
struct ScriptVarView {
  uint16_t type = 0;
  uint16_t dim1 = 0;
  uint16_t dim2 = 0;
  void* data = nullptr;
};

inline bool IsIntegerVar(const ScriptVarView& var) { return var.type == kHostVarInteger; }
inline bool IsStringVar(const ScriptVarView& var) { return var.type == kHostVarString; }

// Integer elements.
inline size_t IntegerCount(const ScriptVarView& var) { return var.dim1; }
inline int32_t* IntegerElements(const ScriptVarView& var) { return static_cast<int32_t*>(var.data); }

// String elements: each has dim1 x 4 bytes of room.
inline size_t StringSlotBytes(const ScriptVarView& var) { return static_cast<size_t>(var.dim1) * 4u; }
inline size_t StringCount(const ScriptVarView& var) { return var.dim2 ? var.dim2 : 1u; }
inline char* StringElement(const ScriptVarView& var, size_t index) {
  return static_cast<char*>(var.data) + index * StringSlotBytes(var);
}

// Storage size in bytes, whatever the type.
inline size_t ScriptVarBytes(const ScriptVarView& var) {
  return IsStringVar(var) ? StringCount(var) * StringSlotBytes(var) : IntegerCount(var) * 4u;
}
