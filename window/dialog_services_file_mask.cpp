#include "window/dialog_services_file_mask.h"

#include <cstring>

#include "core/text_helpers.h"

namespace {
// Stands in for each terminator while the list is appended piece by piece;
// the sweep below turns it into the zero byte the filter format wants.
const char kMarker[] = "\x01";
constexpr unsigned char kSweptBelow = 8;

// Length of a string that must end within its slot, or -1 when it does not.
ptrdiff_t SlotStringLength(const char* slot, size_t slotBytes) {
  const void* end = std::memchr(slot, '\0', slotBytes);
  return end ? static_cast<const char*>(end) - slot : -1;
}
}  // namespace

unsigned FileMaskStringCount(unsigned count, int32_t pairs) {
  unsigned n = count & ~1u;
  if (n < 2) return 0;
  // In 64 bits: twice a large pair limit would overflow 32.
  const int64_t limit = 2 * static_cast<int64_t>(pairs);
  if (limit > 0 && limit < n) n = static_cast<unsigned>(limit);
  return n;
}

size_t FileMaskBytesNeeded(const ScriptVarView& strings, unsigned n) {
  size_t needed = 3;  // the two extra markers and the final terminator
  for (unsigned i = 0; i < n; ++i) {
    const ptrdiff_t length = SlotStringLength(StringElement(strings, i), StringSlotBytes(strings));
    if (length < 0) return 0;
    needed += static_cast<size_t>(length) + 1;
    if (needed > kFileMaskBytes) return kFileMaskBytes + 1;
  }
  return needed;
}

FileMaskStatus BuildFileMask(const ScriptVarView& strings, int32_t pairs, char* mask) {
  const unsigned n = FileMaskStringCount(strings.dim2, pairs);
  if (n == 0) return kFileMaskRefused;
  // Refused whole rather than cut to the pairs that fit: the script learns
  // that its list was not taken, and a held list stays in use.
  const size_t needed = FileMaskBytesNeeded(strings, n);
  if (needed == 0 || needed > kFileMaskBytes) return kFileMaskRefused;

  std::memset(mask, 0, kFileMaskBytes);
  for (unsigned i = 0; i < n; ++i) {
    AppendStr(mask, StringElement(strings, i));
    AppendStr(mask, kMarker);
  }
  AppendStr(mask, kMarker);
  AppendStr(mask, kMarker);
  for (size_t i = 0; i < kFileMaskBytes; ++i) {
    if (static_cast<unsigned char>(mask[i]) < kSweptBelow) mask[i] = '\0';
  }
  return kFileMaskBuilt;
}
