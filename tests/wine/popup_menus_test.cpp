// Popup menus from script string arrays: built, shown on real menus picked
// and dismissed from a timer, and destroyed slot by slot or all at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// Drives the exports _CreatePopup@16, _DoPopup@16 and _DestroyPopup@16 and checks the menus they
// build. The menus sit in numbered slots that outlast a call, so the fixture empties them before
// and after a test. MenuOf gets at a slot's handle by showing it through FakeTrackPopupMenu, which
// writes its arguments to the shared track record; ordinary menu calls then inspect the handle.
// Tests that open a real menu set up a ModalScript first, because _DoPopup@16 does not return
// until the menu closes.
constexpr int32_t kSlotFree = INT32_MIN + 1;  // 0x80000001

// What TrackPopupMenu was asked to show, when redirected.
struct TrackCall {
  int calls = 0;
  HMENU menu = nullptr;
  UINT flags = 0;
  // Starting reserved at -1 lets a test tell a 0 that was passed from a field nobody wrote.
  int x = 0, y = 0, reserved = -1;
  HWND owner = nullptr;
  const RECT* exclude = nullptr;
  // With TPM_RETURNCMD the result is the chosen item's id, so the default 0 stands for a dismissed
  // menu.
  BOOL answer = 0;
};
TrackCall track;

// Returns at once instead of running the modal menu loop. Signature and WINAPI must match the real
// function, since the caller reaches it through a patched import.
BOOL WINAPI FakeTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                               const RECT* exclude) {
  ++track.calls;
  track.menu = menu;
  track.flags = flags;
  track.x = x;
  track.y = y;
  track.reserved = reserved;
  track.owner = owner;
  track.exclude = exclude;
  return track.answer;
}

HMENU WINAPI FailingCreatePopupMenu() { return nullptr; }

struct Item {
  bool separator;
  UINT id;
  std::string text;
  bool operator==(const Item& o) const {
    return separator == o.separator && id == o.id && text == o.text;
  }
};

// gtest uses this to print an Item in a failed comparison; it has to share Item's namespace to be
// found.
std::ostream& operator<<(std::ostream& os, const Item& item) {
  return os << (item.separator ? "separator" : "item") << " " << item.id << " \"" << item.text
            << "\"";
}

std::vector<Item> ItemsOf(HMENU menu) {
  std::vector<Item> items;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    // TRUE looks items up by position. Ids would not do, because separators share id 0.
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    // Text items are enabled and unchecked; the system greys separators itself.
    if (!separator) {
      EXPECT_EQ(info.fState & (MFS_DISABLED | MFS_CHECKED), 0u) << "item " << i;
    }
    items.push_back({separator, info.wID, text});
  }
  return items;
}

// One array element per text. An empty text is still an element, so it becomes a menu item of its
// own.
TestVar Strings(const std::vector<std::string>& texts, uint16_t dim1 = 4) {
  TestVar var = TestVar::Strings(dim1, static_cast<uint16_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) var.SetStr(i, texts[i]);
  return var;
}

class PopupMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new window's activation messages would otherwise reach the menu's
    // loop and close it at once.
    SetForegroundWindow(screen.hwnd());
    PumpMessages(50);
    // The status is ignored: with no slot in use the call returns -1, which is no failure here.
    CallHoralux("_DestroyPopup@16", 0);
    track = TrackCall();
  }
  void TearDown() override { CallHoralux("_DestroyPopup@16", 0); }

  // The menu of a slot, as _DoPopup@16 hands it to the system (null when
  // the slot is free).
  HMENU MenuOf(int32_t slot) {
    // The redirect ends with this object, so a later _DoPopup@16 in the same test opens a real
    // menu.
    ImportRedirect fake("user32.dll", "TrackPopupMenu",
                        reinterpret_cast<void*>(FakeTrackPopupMenu));
    // Clearing the record makes calls count this showing alone. It also wipes any answer a test
    // has set before.
    track = TrackCall();
    const int32_t status = CallHoralux("_DoPopup@16", screen.record(), 0, 0, slot);
    if (status == kSlotFree) return nullptr;
    EXPECT_EQ(track.calls, 1);
    return track.menu;
  }

  TestScreen screen;
};

// Keys posted to the open menu, once it is up.
ModalScript::Step PressKeys(std::vector<WPARAM> keys, HWND* menuWindow = nullptr) {
  // The keys are captured by value because the step runs after PressKeys has returned; menuWindow
  // must outlive the script.
  return [keys, menuWindow](int) {
    // #32768 is the system's window class for menus.
    HWND menu = FindThreadWindow("#32768");
    if (!menu || !IsWindowVisible(menu)) return false;
    if (menuWindow) *menuWindow = menu;
    PostKeys(menu, keys);
    return true;
  };
}

TEST_F(PopupMenus, FourStringsPickTheSecondTextByKeyboard) {
  TestVar var = Strings({"Open", "-", "Close", ""});
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 0), 0);
  // Ids number the text items only: the separator takes none, so "Close" is 2, not 3, and the
  // empty string is a normal item with id 3.
  EXPECT_EQ(ItemsOf(MenuOf(0)), (std::vector<Item>{{false, 1, "Open"}, {true, 0, ""},
                                                   {false, 2, "Close"}, {false, 3, ""}}));
  // Down selects "Open", the next skips the separator to "Close".
  ModalScript script(PressKeys({VK_DOWN, VK_DOWN, VK_RETURN}));
  // A pick comes back as the negated id: "Close" has id 2, hence -2.
  EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 60, 70, 0), -2);
  EXPECT_FALSE(script.timedOut());
  EXPECT_TRUE(script.finished());
}

TEST_F(PopupMenus, TheEmptyItemAndAnyRepeatOfTheMenu) {
  TestVar var = Strings({"Open", "-", "Close", ""});
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 4), 0);
  // The second round shows that picking an item leaves the menu in its slot.
  for (int round = 0; round < 2; ++round) {
    ModalScript script(PressKeys({VK_UP, VK_RETURN}));  // up from nothing: the last item
    EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 10, 10, 4), -3) << "round " << round;
    EXPECT_FALSE(script.timedOut());
  }
}

TEST_F(PopupMenus, DismissedMenusReturnZero) {
  TestVar var = Strings({"One", "Two"});
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 1), 0);
  {
    ModalScript script(PressKeys({VK_ESCAPE}));
    EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 30, 30, 1), 0);
    EXPECT_FALSE(script.timedOut());
  }
  {
    // EndMenu closes the calling thread's open menu, so the step waits until the menu window
    // exists.
    ModalScript script([](int) {
      if (!FindThreadWindow("#32768")) return false;
      EndMenu();
      return true;
    });
    EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 30, 30, 1), 0);
    EXPECT_FALSE(script.timedOut());
  }
}

TEST_F(PopupMenus, ShownWithReturnCommandOnlyAtThePointForTheScreensWindow) {
  TestVar var = Strings({"A", "B", "C"});
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 6), 0);
  ImportRedirect fake("user32.dll", "TrackPopupMenu", reinterpret_cast<void*>(FakeTrackPopupMenu));
  // The redirect is made here rather than through MenuOf, which would reset this answer and show
  // the menu at 0, 0.
  track.answer = 3;
  EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), -20, 1234, 6), -3);
  EXPECT_EQ(track.flags, static_cast<UINT>(TPM_RETURNCMD));
  EXPECT_EQ(track.x, -20);
  EXPECT_EQ(track.y, 1234);
  EXPECT_EQ(track.reserved, 0);
  EXPECT_EQ(track.owner, screen.hwnd());
  EXPECT_EQ(track.exclude, nullptr);
  EXPECT_TRUE(IsMenu(track.menu));
}

TEST_F(PopupMenus, OutOfRangeSlotsMeanSlotZero) {
  TestVar var = Strings({"Zero"});
  // Slots run from 0 to 7. Slot 9 lands in 0, not in 1 as a remainder by 8 would give; the last
  // check finds slot 1 free.
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 9), 0);
  HMENU zero = MenuOf(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(MenuOf(8), zero);
  EXPECT_EQ(MenuOf(-1), zero);
  // Both -1 and 8 turn into slot 0, which is taken, so the answer is the "in use" status -1.
  EXPECT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, -1), -1);
  EXPECT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 8), -1);
  EXPECT_EQ(MenuOf(1), nullptr);
}

TEST_F(PopupMenus, SlotInUseIsTestedBeforeTheVariableType) {
  TestVar texts = Strings({"Kept"});
  TestVar numbers = TestVar::Integers(4);
  ASSERT_EQ(CallHoralux("_CreatePopup@16", texts.record(), 0, 3), 0);
  HMENU kept = MenuOf(3);
  // Wrong type and slot in use at once: -1 wins over the type error 6 that the free slot 4 gives
  // below.
  EXPECT_EQ(CallHoralux("_CreatePopup@16", numbers.record(), 0, 3), -1);
  EXPECT_EQ(CallHoralux("_CreatePopup@16", texts.record(), 0, 3), -1);
  EXPECT_EQ(MenuOf(3), kept);
  EXPECT_EQ(ItemsOf(kept), (std::vector<Item>{{false, 1, "Kept"}}));
  // On a free slot the type decides, and the slot stays free.
  EXPECT_EQ(CallHoralux("_CreatePopup@16", numbers.record(), 0, 4), 6);
  EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 0, 0, 4), kSlotFree);
}

TEST_F(PopupMenus, ItemLimitCutsOnlyBelowTheStringCount) {
  // The limit counts array elements, separators included: limit 3 keeps "a", "b" and the
  // separator. Zero, negative and larger limits keep all five.
  TestVar var = Strings({"a", "b", "-", "c", "d"});
  const struct {
    int32_t limit;
    size_t items;
  } cases[] = {{2, 2}, {0, 5}, {7, 5}, {5, 5}, {-1, 5}, {3, 3}, {1, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), c.limit, 2), 0) << "limit " << c.limit;
    const std::vector<Item> items = ItemsOf(MenuOf(2));
    EXPECT_EQ(items.size(), c.items) << "limit " << c.limit;
    const std::vector<Item> all = {{false, 1, "a"}, {false, 2, "b"}, {true, 0, ""},
                                   {false, 3, "c"}, {false, 4, "d"}};
    for (size_t i = 0; i < items.size() && i < all.size(); ++i) {
      EXPECT_EQ(items[i], all[i]) << "limit " << c.limit << " item " << i;
    }
    // 256 + 2 frees slot 2 alone; without it the next round's creation would return -1.
    ASSERT_EQ(CallHoralux("_DestroyPopup@16", 258), 0);
  }
}

TEST_F(PopupMenus, AnArrayWithoutStringsGivesAnEmptyMenuInUse) {
  TestVar var = TestVar::Strings(4, 0);
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 5), 0);
  HMENU menu = MenuOf(5);
  ASSERT_NE(menu, nullptr);
  // GetMenuItemCount gives -1 for an invalid handle, so 0 means a real but empty menu.
  EXPECT_EQ(GetMenuItemCount(menu), 0);
}

TEST_F(PopupMenus, LabelsStopAtTheEndOfTheirBuffer) {
  // dim1 = 1: buffers of 4 bytes; the second is full, the guard bytes follow.
  TestVar var = TestVar::Strings(1, 2);
  var.SetStr(0, "-");
  // Written byte by byte without a terminator, so a reader that looks only for a null would run on
  // into the guard bytes.
  for (int i = 0; i < 4; ++i) var.Str(1)[i] = "wxyz"[i];
  ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 7), 0);
  EXPECT_EQ(ItemsOf(MenuOf(7)), (std::vector<Item>{{true, 0, ""}, {false, 1, "wxyz"}}));
  EXPECT_TRUE(var.GuardIntact());
}

TEST_F(PopupMenus, FailedMenuCreationLeavesTheSlotFree) {
  TestVar var = Strings({"x"});
  {
    ImportRedirect fail("user32.dll", "CreatePopupMenu",
                        reinterpret_cast<void*>(FailingCreatePopupMenu));
    EXPECT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 1), -2);
  }
  EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 0, 0, 1), kSlotFree);
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 257), -1);
  // The redirect is gone, and the same slot takes a menu: the failure left nothing behind.
  EXPECT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 1), 0);
}

TEST_F(PopupMenus, FreeSlotsAreNeverShown) {
  ImportRedirect fake("user32.dll", "TrackPopupMenu", reinterpret_cast<void*>(FakeTrackPopupMenu));
  // 8 and -3 mean slot 0, which is free as well.
  for (int32_t slot : {0, 7, 8, -3}) {
    EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 0, 0, slot), kSlotFree) << slot;
  }
  EXPECT_EQ(track.calls, 0);
}

TEST_F(PopupMenus, DestroyOneSlotOrEverySlot) {
  TestVar var = Strings({"m"});
  for (int32_t slot : {0, 2, 5}) {
    ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, slot), 0);
  }
  // Fetched before anything is destroyed, because MenuOf returns null for a freed slot.
  HMENU m0 = MenuOf(0), m2 = MenuOf(2), m5 = MenuOf(5);

  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 258), 0);
  // IsMenu shows that the menu itself is gone, not just its slot's entry.
  EXPECT_FALSE(IsMenu(m2));
  EXPECT_TRUE(IsMenu(m0));
  EXPECT_TRUE(IsMenu(m5));
  EXPECT_EQ(MenuOf(2), nullptr);
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 258), -1);
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 257), -1);

  // 2 is no single-slot form: every slot in use goes.
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 2), 0);
  EXPECT_FALSE(IsMenu(m0));
  EXPECT_FALSE(IsMenu(m5));
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(MenuOf(slot), nullptr) << slot;
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 0), -1);
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 256), -1);

  // Slots are free again.
  EXPECT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, 2), 0);
  // 263 names slot 7 alone. That slot is free, so the call fails and leaves the menu in slot 2 for
  // the next line.
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 263), -1);
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 264), 0);  // outside 256..263: all slots
  EXPECT_EQ(MenuOf(2), nullptr);
}

TEST_F(PopupMenus, AllSlotsAtOnce) {
  TestVar var = Strings({"m"});
  std::vector<HMENU> menus;
  for (int32_t slot = 0; slot < 8; ++slot) {
    ASSERT_EQ(CallHoralux("_CreatePopup@16", var.record(), 0, slot), 0);
    menus.push_back(MenuOf(slot));
  }
  for (size_t i = 0; i < menus.size(); ++i) {
    // Compares each pair once, so two slots sharing a handle would show.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(menus[i], menus[j]);
  }
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", -1), 0);
  for (HMENU menu : menus) EXPECT_FALSE(IsMenu(menu));
}
}  // namespace
