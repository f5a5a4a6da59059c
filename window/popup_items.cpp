/*
 * Builds menu entries one string at a time; the caller's nextId is the only state carried between
 * calls, so ids follow the order of the calls.
 */
#include "window/popup_items.h"

#include <cstring>

int32_t PopupSlot(int32_t slot) { return slot >= 0 && slot < kPopupSlotCount ? slot : 0; }

int32_t PopupDestroyTarget(int32_t which) {
  constexpr int32_t kFirst = 256;
  return which >= kFirst && which < kFirst + kPopupSlotCount ? which - kFirst : kPopupEverySlot;
}

uint32_t PopupItemCount(int32_t limit, uint32_t strings) {
  // Without the test for a positive limit, a limit of 0 would yield no items instead of all.
  if (limit > 0 && static_cast<uint32_t>(limit) < strings) return static_cast<uint32_t>(limit);
  return strings;
}

namespace {
PopupLabel ReadLabel(const char* buffer, size_t bytes) {
  if (bytes == 0) return {"", 0, true};  // a zero-length buffer holds only an empty text
  const void* end = std::memchr(buffer, 0, bytes);
  if (!end) return {buffer, bytes, false};
  return {buffer, static_cast<size_t>(static_cast<const char*>(end) - buffer), true};
}
}  // namespace

PopupEntry PopupEntryAt(const ScriptVarView& strings, uint32_t index, uint32_t& nextId) {
  PopupEntry entry{};
  entry.label = ReadLabel(StringElement(strings, index), StringSlotBytes(strings));
  // Only a lone minus sign is a separator; "--" and "" are ordinary items.
  entry.separator = entry.label.terminated && entry.label.length == 1 && entry.label.text[0] == '-';
  // Separators use up no number: the strings "Open", "-", "Exit" get the ids 1, 0, 2.
  if (!entry.separator) entry.id = nextId++;
  return entry;
}
