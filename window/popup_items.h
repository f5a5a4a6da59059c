#pragma once
// Slot choice and item numbering of the script's popup menus. No system calls:
// the export glue turns the entries into menu items.
#include <cstddef>
#include <cstdint>

#include "host/host_conventions.h"

constexpr int32_t kPopupSlotCount = 8;
constexpr int32_t kPopupInUseMarker = 0xFF00;  // any other marker value means free

// Statuses of the popup exports (0x80000001 reaches the script as 2147483647).
constexpr int32_t kPopupOk = kHostOk;
constexpr int32_t kPopupSlotInUse = -1;
constexpr int32_t kPopupCreateFailed = -2;
constexpr int32_t kPopupNotStrings = kHostWrongVarType;
constexpr int32_t kPopupSlotFree = INT32_MIN + 1;
constexpr int32_t kPopupNothingDestroyed = -1;

// Slot numbers outside 0..7 fall back to slot 0.
int32_t PopupSlot(int32_t slot);

// 256..263 name one slot; anything else means every slot.
constexpr int32_t kPopupEverySlot = -1;
int32_t PopupDestroyTarget(int32_t which);

// How many strings of an array with `strings` entries become items: a limit
// in 1..strings-1 cuts the array, anything else takes it all.
uint32_t PopupItemCount(int32_t limit, uint32_t strings);

// One string of the script's array, never read past its own buffer. An
// unterminated buffer yields its full length and terminated false.
struct PopupLabel {
  const char* text;
  size_t length;
  bool terminated;
};

// A menu entry: a separator (id 0), or a text item numbered 1, 2, 3 ... in
// the order of the strings.
struct PopupEntry {
  bool separator;
  uint32_t id;
  PopupLabel label;
};

// Entry for string `index` of a string variable; `nextId` carries the
// numbering from one string to the next (start it at 1).
PopupEntry PopupEntryAt(const ScriptVarView& strings, uint32_t index, uint32_t& nextId);
