// Popup menus built from the script's string arrays, kept in eight slots
// until the script destroys them.
#include <new>

#include "host/exports.h"
#include "host/host_view.h"
#include "window/popup_items.h"

namespace {
HMENU popupMenus[kPopupSlotCount];
int32_t popupInUse[kPopupSlotCount];

bool SlotInUse(int32_t slot) { return popupInUse[slot] == kPopupInUseMarker; }

void AppendLabel(HMENU menu, UINT id, const PopupLabel& label) noexcept {
  if (label.terminated) {
    AppendMenuA(menu, MF_STRING, id, label.text);
    return;
  }
  // The script's buffer lacks its terminator: the system must not read on.
  char* copy = new (std::nothrow) char[label.length + 1];
  if (!copy) return;  // a failed append is ignored like any other
  for (size_t i = 0; i < label.length; ++i) copy[i] = label.text[i];
  copy[label.length] = '\0';
  AppendMenuA(menu, MF_STRING, id, copy);
  delete[] copy;
}

void FillPopup(HMENU menu, const ScriptVarView& strings, uint32_t items) noexcept {
  uint32_t nextId = 1;
  for (uint32_t i = 0; i < items; ++i) {
    const PopupEntry entry = PopupEntryAt(strings, i, nextId);
    if (entry.separator) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendLabel(menu, entry.id, entry.label);
    }
  }
}

void DestroySlot(int32_t slot) {
  DestroyMenu(popupMenus[slot]);
  popupMenus[slot] = nullptr;
  popupInUse[slot] = 0;
}
}  // namespace

HORALUX_EXPORT CreatePopup(HostVar* var, int32_t limit, int32_t slotArg, int32_t) {
  return GuardExport(kPopupCreateFailed, [&]() -> int32_t {
    const int32_t slot = PopupSlot(slotArg);
    if (SlotInUse(slot)) return kPopupSlotInUse;  // before the type test: the menu stays
    const ScriptVarView strings = ViewOfVar(var);
    if (!IsStringVar(strings)) return kPopupNotStrings;
    // dim2 strings, and none when it is 0.
    const uint32_t items = PopupItemCount(limit, strings.dim2);
    HMENU menu = CreatePopupMenu();
    if (!menu) return kPopupCreateFailed;
    popupMenus[slot] = menu;
    FillPopup(menu, strings, items);
    popupInUse[slot] = kPopupInUseMarker;
    return kPopupOk;
  });
}

HORALUX_EXPORT DoPopup(HostScreen* screen, int32_t x, int32_t y, int32_t slotArg) {
  return GuardExport(0, [&]() -> int32_t {
    const int32_t slot = PopupSlot(slotArg);
    if (!SlotInUse(slot)) return kPopupSlotFree;
    // TPM_RETURNCMD alone: left- and top-aligned at (x, y), left button, no
    // WM_COMMAND to the owner.
    const BOOL picked =
        TrackPopupMenu(popupMenus[slot], TPM_RETURNCMD, x, y, 0, screen->hwnd, nullptr);
    return DeliverNegated(picked);
  });
}

HORALUX_EXPORT DestroyPopup(int32_t which, int32_t, int32_t, int32_t) {
  return GuardExport(kPopupNothingDestroyed, [&]() -> int32_t {
    const int32_t target = PopupDestroyTarget(which);
    if (target != kPopupEverySlot) {
      if (!SlotInUse(target)) return kPopupNothingDestroyed;
      DestroySlot(target);
      return kPopupOk;
    }
    bool destroyed = false;
    for (int32_t slot = 0; slot < kPopupSlotCount; ++slot) {
      if (SlotInUse(slot)) {
        DestroySlot(slot);
        destroyed = true;
      }
    }
    return destroyed ? kPopupOk : kPopupNothingDestroyed;
  });
}
