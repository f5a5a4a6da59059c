// The clock app's menu on a test screen: the popup is picked by keyboard,
// the dialogs and the copyright box behind it are filled and pressed, and
// what the app does with the answers is checked: the alarm rings at the
// time set, the window takes the form chosen, the design is stored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clockapp/app_menu.h"
#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"
#include "tests/wine/window_forms.h"

namespace {
constexpr int32_t kSlotFree = static_cast<int32_t>(0x80000001u);
constexpr int kHour = 1006, kMinute = 1007, kSecond = 1008, kPm = 1002, kAlarmOn = 1003;
constexpr int kFormFirst = 1001, kDigitsNone = 1003, kHandsOff = 1005;

ScreenOptions ClockWindow() {
  ScreenOptions o;
  o.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // the app's frame
  o.title = "HORALUX clock menu test";
  return o;
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void Press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

struct MenuRun {
  bool close = false;          // what RunClockMenu said
  std::string boxTitle;        // the dialog or message box acted on
  bool timedOut = false;
  std::vector<std::string> items;  // the menu as shown: labels, "-" for separators
};

// Opens the menu, reads its entries, picks the item-th text item by
// keyboard (0: dismisses it), then hands the dialog or box that follows,
// if any, to act, which presses its buttons, once it has the control
// readyControl (0: at once).
MenuRun Pick(TestScreen& screen, int item, const std::function<void(HWND)>& act = nullptr,
             int readyControl = 0) {
  MenuRun run;
  bool picked = false;
  ModalScript script([&](int) {
    if (!picked) {
      HWND menuWindow = FindThreadWindow("#32768");
      if (!menuWindow || !IsWindowVisible(menuWindow)) return false;
      HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char label[64] = {};
        if (GetMenuStringA(menu, i, label, sizeof label, MF_BYPOSITION) == 0 &&
            (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR)) {
          run.items.push_back("-");
        } else {
          run.items.push_back(label);
        }
      }
      std::vector<WPARAM> keys(item, VK_DOWN);
      keys.push_back(item == 0 ? VK_ESCAPE : VK_RETURN);
      PostKeys(menuWindow, keys);
      picked = true;
      return !act;
    }
    HWND box = FindThreadWindow("#32770");
    if (!box || !IsWindowVisible(box)) return false;
    if (readyControl && !GetDlgItem(box, readyControl)) return false;
    run.boxTitle = WindowTextOf(box);
    act(box);
    return true;
  });
  run.close = RunClockMenu(screen.record(), POINT{120, 140});
  run.timedOut = script.timedOut();
  return run;
}

class ClockAppMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(MakeClockMenu(HoraluxModule()), 0); }
  static void TearDownTestSuite() { FreeClockMenu(); }
  void TearDown() override { EXPECT_EQ(CallHoralux("_SetFormType@16", 0), 0); }
  TestScreen screen{ClockWindow()};
};

TEST_F(ClockAppMenu, ShowsItsSevenEntriesAndDismissingDoesNothing) {
  const MenuRun run = Pick(screen, 0);
  EXPECT_FALSE(run.timedOut);
  EXPECT_FALSE(run.close);
  EXPECT_EQ(run.items, (std::vector<std::string>{"Alarm Setting...", "Alarm Sound...",
                                                 "Window Form...", "Design...", "-", "About",
                                                 "Exit"}));
}

TEST_F(ClockAppMenu, ExitAsksToCloseTheWindow) {
  const MenuRun run = Pick(screen, kMenuExit);
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.close);
  EXPECT_TRUE(IsWindow(screen.hwnd())) << "the app closes it, not the menu";
}

TEST_F(ClockAppMenu, AlarmDialogArmsTheClockOnOkOnly) {
  FakeClock clock;
  AlarmLog alarm;
  TestScreen face(ScreenOptions{240, 240, false, -1, -1, false});
  ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 0, 0, 0, 0), 0);
  ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, ""), 0);
  ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
  const struct {
    const char *hour, *minute, *second;
    int button;
    int ringHour, ringMinute, ringSecond;  // when the clock should ring, or -1
    int quietHour, quietMinute, quietSecond;
  } cases[] = {
      // Cancel stores nothing, so nothing is armed.
      {"8", "0", "0", IDCANCEL, -1, 0, 0, 8, 0, 0},
      // 7 p.m.: the clock rings at 19:30:15 and not the second before.
      {"7", "30", "15", IDOK, 19, 30, 15, 19, 30, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button == IDOK ? "OK" : "Cancel");
    const MenuRun run = Pick(screen, kMenuAlarm, [&](HWND dialog) {
      SetDlgItemTextA(dialog, kHour, c.hour);
      SetDlgItemTextA(dialog, kMinute, c.minute);
      SetDlgItemTextA(dialog, kSecond, c.second);
      Click(dialog, kPm);
      Click(dialog, kAlarmOn);
      Press(dialog, c.button);
    });
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.close);
    EXPECT_EQ(run.boxTitle, "Alarm Setting.");
    clock.TickAt(c.quietHour, c.quietMinute, c.quietSecond);
    EXPECT_EQ(alarm.count(), 0u);
    if (c.ringHour >= 0) {
      clock.TickAt(c.ringHour, c.ringMinute, c.ringSecond);
      EXPECT_EQ(alarm.beeps.size(), 1u);
    }
  }
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
}

constexpr int kFileNameBox = 1148;  // the open-file dialog's ComboBoxEx32
constexpr int kFileTypeList = 1136;

// What the Alarm Sound dialog showed.
struct SoundDialog {
  std::string startName;
  std::vector<std::string> types;
};

// Picks Alarm Sound...; in the open-file dialog types the name and presses
// the button (IDOK: Open).
MenuRun PickSound(TestScreen& screen, const std::string& typed, int button, SoundDialog* seen) {
  return Pick(
      screen, kMenuSound,
      [&](HWND dialog) {
        seen->startName = WindowTextOf(GetDlgItem(dialog, kFileNameBox));
        HWND list = GetDlgItem(dialog, kFileTypeList);
        for (int i = 0; i < static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)); ++i) {
          char text[128] = {};
          SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
          seen->types.push_back(text);
        }
        SetWindowTextA(GetDlgItem(dialog, kFileNameBox), typed.c_str());
        // Posted, not sent: a "does not exist" box would block a sent press.
        PostMessageA(dialog, WM_COMMAND, button, 0);
      },
      kFileTypeList);
}

TEST_F(ClockAppMenu, AlarmSoundListsWavFilesAndTheChoiceRingsCancelKeepsIt) {
  TempDir dir;
  const std::vector<uint8_t> riff{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const std::string first = dir.Write("first.wav", riff);
  const std::string chime = dir.Write("chime.wav", riff);
  FakeClock clock;
  AlarmLog alarm;
  TestScreen face(ScreenOptions{240, 240, false, -1, -1, false});
  ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 6, 0, 0, 1), 0);
  ASSERT_EQ(SetAlarmSound(first.c_str()), 0);
  ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
  const struct {
    const char* what;
    std::string typed;
    int button;
    std::string starts;  // the name the dialog starts with (in the sound's folder)
    std::string rings;   // the sound the alarm then plays
  } cases[] = {
      {"Open", chime, IDOK, "first.wav", chime},
      {"Cancel", first, IDCANCEL, "chime.wav", chime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SoundDialog seen;
    const MenuRun run = PickSound(screen, c.typed, c.button, &seen);
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.close);
    EXPECT_EQ(run.boxTitle, "Open");
    EXPECT_EQ(seen.startName, c.starts);
    EXPECT_EQ(seen.types, (std::vector<std::string>{"WAV sounds (*.wav)", "All files (*.*)"}));
    alarm.sounds.clear();
    clock.TickAt(6, 0, 0);
    clock.TickAt(6, 0, 1);  // a new second, so that the next round rings again
    ASSERT_EQ(alarm.sounds.size(), 1u);
    EXPECT_EQ(alarm.sounds[0].name, c.rings);
    EXPECT_TRUE(alarm.beeps.empty());
  }
  EXPECT_EQ(CallHoralux("_FileMaskFree@16"), -1) << "the list serves its one dialog";
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
  EXPECT_EQ(SetAlarmSound(""), 0);
  EXPECT_EQ(CallHoralux("_SetAlarm@16", 0, 0, 0, 0), 0);
}

TEST_F(ClockAppMenu, WindowFormDialogShapesTheWindow) {
  // Each form in turn, back to the standard one last: it takes the region away.
  for (int form : {1, 2, 3, 4, 0}) {
    const MenuRun run = Pick(screen, kMenuForm, [&](HWND dialog) {
      Click(dialog, kFormFirst + form);
      Press(dialog, IDOK);
    });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.boxTitle, "Window Form Setting.");
    EXPECT_EQ(CallHoralux("_GetFormType@16"), -form);
    EXPECT_TRUE(window_forms::HasFormRegion(screen.hwnd(), form));
  }
  // Cancel leaves the form as it was.
  Pick(screen, kMenuForm, [](HWND dialog) {
    Click(dialog, kFormFirst + 3);
    Press(dialog, IDOK);
  });
  const MenuRun cancelled = Pick(screen, kMenuForm, [](HWND dialog) {
    Click(dialog, kFormFirst + 4);
    Press(dialog, IDCANCEL);
  });
  EXPECT_FALSE(cancelled.timedOut);
  EXPECT_TRUE(window_forms::HasFormRegion(screen.hwnd(), 3));
}

TEST_F(ClockAppMenu, ApplyWindowFormRedoesTheSamePolygonEachTime) {
  // The library shifts the points in place: the app must start from client
  // points each time, or the form would creep down and right.
  ASSERT_EQ(CallHoralux("_SetFormType@16", 2), 0);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(ApplyWindowForm(screen.record()), 2);
    EXPECT_TRUE(window_forms::HasFormRegion(screen.hwnd(), 2)) << "round " << round;
  }
}

TEST_F(ClockAppMenu, DesignDialogStoresTheDesignForTheClock) {
  ASSERT_EQ(CallHoralux("_SetDesign@16", 0, 0), 0);
  const MenuRun run = Pick(screen, kMenuDesign, [](HWND dialog) {
    Click(dialog, kDigitsNone);
    Click(dialog, kHandsOff);
    Press(dialog, IDOK);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.boxTitle, "Design Setting.");
  EXPECT_EQ(CallHoralux("_GetDesign@16", 0), -2);
  EXPECT_EQ(CallHoralux("_GetDesign@16", 1), -1);
  EXPECT_EQ(CallHoralux("_SetDesign@16", 0, 0), 0);
}

TEST_F(ClockAppMenu, AboutShowsTheCopyrightBox) {
  const MenuRun run = Pick(screen, kMenuAbout, [](HWND box) {
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_FALSE(run.close);
  EXPECT_EQ(run.boxTitle, "HORALUX.hpi");
}

TEST(ClockAppMenuSlot, FreeClockMenuDestroysItsSlotAndItCanBeBuiltAgain) {
  ASSERT_EQ(MakeClockMenu(HoraluxModule()), 0);
  EXPECT_EQ(MakeClockMenu(HoraluxModule()), -1) << "the slot is in use";
  TestScreen screen(ClockWindow());
  FreeClockMenu();
  EXPECT_EQ(CallHoralux("_DoPopup@16", screen.record(), 10, 10, 0), kSlotFree);
  EXPECT_EQ(CallHoralux("_DestroyPopup@16", 256), -1);
  EXPECT_EQ(MakeClockMenu(HoraluxModule()), 0);
  FreeClockMenu();
}
}  // namespace
