// The three settings dialogs, driven from a thread timer while
// _DoHluxDialog@16 runs their modal loops: what each shows, what OK stores,
// what Cancel and bad input leave alone, and where the dialog appears.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "resources/dialog_ids.h"
#include "testhost/test_host.h"

namespace {
// Opens each settings dialog through the library's export and plays the user's part on it while
// the export is still blocked in its modal loop. RunDialog is the hub: a ModalScript callback
// finds the open dialog and hands it to the test's act, which reads controls, enters values and
// presses a button, and the export's return value comes back in a DialogRun. What was stored is
// then read through the getter exports. The settings live in the library and outlast a dialog, so
// tests that compare stored values set them first.
struct AlarmTime {
  int32_t hour, minute, second, on;
  // Compares the on flag as a plain number, so 1 and another nonzero value count as different.
  bool operator==(const AlarmTime& o) const {
    return hour == o.hour && minute == o.minute && second == o.second && on == o.on;
  }
};
// Lets a failed EXPECT_EQ print a readable time. Values are not padded, so {5, 6, 7, 1} prints as
// 5:6:7 on.
std::ostream& operator<<(std::ostream& out, const AlarmTime& t) {
  return out << t.hour << ":" << t.minute << ":" << t.second << (t.on ? " on" : " off");
}

AlarmTime StoredAlarmTime() {
  TestVar var = TestVar::Integers(4);
  EXPECT_EQ(CallHoralux("_GetATime@16", var.record()), 0);
  return {var.Int(0), var.Int(1), var.Int(2), var.Int(3)};
}

// Asks with 34 elements of 4 bytes, 136 bytes in all, because the getter refuses a smaller
// variable even when the caption itself is short.
std::string StoredCaption() {
  TestVar var = TestVar::Strings(34);
  EXPECT_EQ(CallHoralux("_GetCaptStr@16", var.record()), 0);
  return var.Str(0);
}

// Sizes the variable so that a terminator fits after the text: 4 characters give 4 / 4 + 1 = 2
// elements, or 8 bytes. A failing ASSERT_EQ leaves only this helper; the calling test runs on.
void StoreCaption(const std::string& text) {
  TestVar var = TestVar::Strings(static_cast<uint16_t>(text.size() / 4 + 1));
  var.SetStr(0, text);
  ASSERT_EQ(CallHoralux("_SetCaptStr@16", var.record()), 0);
}

// Shared by RecordBeep and the tests, because a plain WINAPI callback can't carry state of its
// own. It outlives a BeepWatch, and the next one empties it.
std::vector<std::pair<DWORD, DWORD>> beeps;
BOOL WINAPI RecordBeep(DWORD frequency, DWORD duration) {
  beeps.emplace_back(frequency, duration);
  return TRUE;
}

// Beeps of the library are recorded instead of sounded.
class BeepWatch {
 public:
  BeepWatch() : redirect_("kernel32.dll", "Beep", reinterpret_cast<void*>(RecordBeep)) { beeps.clear(); }

 private:
  ImportRedirect redirect_;
};

struct DialogRun {
  // Neither 0 nor -1, so a status that was not filled in can't pass for OK or Cancel.
  int32_t status = INT32_MIN;
  bool appeared = false;
  bool timedOut = false;
  std::string title;
};

// Acts on the open dialog once per tick (step 0, 1, ...) until it returns
// true. The dialog must then end by itself; the watchdog ends it otherwise.
using DialogAct = std::function<bool(HWND dialog, int step)>;

// Blocks until the dialog has ended. The callback runs inside the CallHoralux call below, which is
// why it can capture the locals here, and the caller's variables in act, by reference.
DialogRun RunDialog(TestScreen& screen, int32_t kind, const DialogAct& act) {
  DialogRun run;
  int step = 0;
  bool acted = false;
  ModalScript script([&](int) {
    HWND dialog = FindThreadWindow("#32770");
    if (!dialog) return false;
    // The title is taken at first sight, before act runs, since act may end the dialog.
    if (!run.appeared) run.title = WindowTextOf(dialog);
    run.appeared = true;
    // Once act has returned true it is not called again, even if the dialog is still found on a
    // later tick. The step number counts calls of act, not timer ticks, so step 0 is the first
    // call with an open dialog.
    if (!acted) acted = act(dialog, step++);
    return false;
  });
  run.status = CallHoralux("_DoHluxDialog@16", screen.record(), kind);
  run.timedOut = script.timedOut();
  return run;
}

std::string ItemText(HWND dialog, int id) { return WindowTextOf(GetDlgItem(dialog, id)); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// Goes through the button itself, so a radio button changes its check mark as it would for a user.
// Press only sends the dialog the notification and leaves the button's state alone, which is
// enough for OK and Cancel. Both return after the message has been handled.
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void Press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// The ids of the checked buttons among first to last.
std::vector<int> CheckedIds(HWND dialog, int first, int last) {
  // Returning the whole list lets a test demand exactly one checked button: none or two checked
  // gives a vector that differs from the one-element vector expected.
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) {
    if (Checked(dialog, id)) ids.push_back(id);
  }
  return ids;
}

// ---------------------------------------------------------------- choosing the dialog

TEST(DoHluxDialog, KindChoosesTheTemplateAndCancelReturnsMinusOne) {
  // Kinds other than 1 and 2 open the alarm dialog. 0x10001 has 1 in its low 16 bits, so it would
  // open the form dialog if the kind were cut to 16 bits.
  const struct {
    int32_t kind;
    const char* title;
  } cases[] = {{0, "Alarm Setting."},        {1, "Window Form Setting."}, {2, "Design Setting."},
               {3, "Alarm Setting."},        {-1, "Alarm Setting."},      {0x10001, "Alarm Setting."}};
  TestScreen screen;
  for (const auto& c : cases) {
    DialogRun run = RunDialog(screen, c.kind, [](HWND dialog, int) {
      Press(dialog, IDCANCEL);
      return true;
    });
    EXPECT_TRUE(run.appeared) << "kind " << c.kind;
    EXPECT_FALSE(run.timedOut) << "kind " << c.kind;
    EXPECT_EQ(run.title, c.title) << "kind " << c.kind;
    EXPECT_EQ(run.status, -1) << "kind " << c.kind;
  }
}

TEST(DoHluxDialog, ClosingTheDialogReturnsMinusOne) {
  TestScreen screen;
  for (int32_t kind : {0, 1, 2}) {
    DialogRun run = RunDialog(screen, kind, [](HWND dialog, int) {
      // Posted rather than sent, so the dialog's own message loop picks it up after this callback
      // has returned.
      PostMessageA(dialog, WM_CLOSE, 0, 0);
      return true;
    });
    EXPECT_TRUE(run.appeared);
    EXPECT_FALSE(run.timedOut) << "kind " << kind;
    EXPECT_EQ(run.status, -1) << "kind " << kind;
  }
}

TEST(DoHluxDialog, OkReturnsZero) {
  TestScreen screen;
  // Gives the alarm dialog a valid time to show, so pressing OK on the untouched fields is
  // accepted.
  CallHoralux("_SetATime@16", 1, 2, 3, 0);
  for (int32_t kind : {0, 1, 2}) {
    DialogRun run = RunDialog(screen, kind, [](HWND dialog, int) {
      Press(dialog, IDOK);
      return true;
    });
    EXPECT_FALSE(run.timedOut) << "kind " << kind;
    EXPECT_EQ(run.status, 0) << "kind " << kind;
  }
}

TEST(DoHluxDialog, DialogThatCannotBeShownReturnsMinusOne) {
  // The window is created and destroyed at once to get a handle that no longer names a window.
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  TestScreen screen;
  // Only a copy of the record gets the dead handle; the record owned by screen keeps its own
  // window.
  HostScreen broken = *screen.record();
  broken.hwnd = gone;
  bool appeared = false;
  ModalScript script([&](int) {
    HWND dialog = FindThreadWindow("#32770");
    if (dialog) {
      appeared = true;
      // If a dialog did appear, this ends it instead of leaving the test blocked, and the checks
      // below then report it.
      Press(dialog, IDOK);
    }
    return dialog != nullptr;
  });
  EXPECT_EQ(CallHoralux("_DoHluxDialog@16", &broken, 0), -1);
  EXPECT_FALSE(appeared);
  EXPECT_EQ(CallHoralux("_DoHluxDialog@16", nullptr, 1), -1);
}

// ---------------------------------------------------------------- the shared frame

TEST(DoHluxDialog, DialogTopLeftLiesOnTheHostWindowsAndItIsOwnedByIt) {
  TestScreen screen;
  const POINT places[] = {{200, 150}, {13, 420}, {0, 0}};
  for (const POINT& place : places) {
    // The host is moved first and its rectangle read back afterwards, so the expected corner is
    // where the window really is and not merely where it was asked to go.
    SetWindowPos(screen.hwnd(), nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT host = {};
    GetWindowRect(screen.hwnd(), &host);
    for (int32_t kind : {0, 1, 2}) {
      RECT seen = {};
      HWND owner = nullptr;
      bool visible = false;
      DialogRun run = RunDialog(screen, kind, [&](HWND dialog, int) {
        // Everything about the dialog is gathered while it is open, because its handle is of no
        // use once RunDialog has returned.
        GetWindowRect(dialog, &seen);
        owner = GetWindow(dialog, GW_OWNER);
        visible = IsWindowVisible(dialog) != FALSE;
        Press(dialog, IDCANCEL);
        return true;
      });
      SCOPED_TRACE(testing::Message() << "kind " << kind << " host at " << host.left << ", " << host.top);
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(seen.left, host.left);
      EXPECT_EQ(seen.top, host.top);
      EXPECT_EQ(owner, screen.hwnd());
      EXPECT_TRUE(visible);
    }
  }
}

struct PlaceCall {
  HWND window, insertAfter;
  int x, y, cx, cy;
  UINT flags;
};
std::vector<PlaceCall> placeCalls;
// Must be set before the library places a dialog, since RecordSetWindowPos forwards each call
// through it. Without the forwarding the dialog would be neither moved nor shown.
decltype(&SetWindowPos) realSetWindowPos = nullptr;
BOOL WINAPI RecordSetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  placeCalls.push_back({window, after, x, y, cx, cy, flags});
  return realSetWindowPos(window, after, x, y, cx, cy, flags);
}

// Moved only: no size, no z-order change, frame recomputed, shown.
TEST(DoHluxDialog, PlacementMovesAndShowsWithoutSizeOrZOrder) {
  TestScreen screen;
  RECT host = {};
  GetWindowRect(screen.hwnd(), &host);
  ImportRedirect place("user32.dll", "SetWindowPos", reinterpret_cast<void*>(RecordSetWindowPos));
  realSetWindowPos = reinterpret_cast<decltype(realSetWindowPos)>(place.original());
  for (int32_t kind : {0, 1, 2}) {
    // Cleared for each kind, so the count below covers a single dialog.
    placeCalls.clear();
    HWND shown = nullptr;
    RunDialog(screen, kind, [&](HWND dialog, int) {
      shown = dialog;
      Press(dialog, IDCANCEL);
      return true;
    });
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    // Has to stop the test on failure: with an empty list the access to the first element below
    // would be invalid.
    ASSERT_EQ(placeCalls.size(), 1u);
    const PlaceCall& c = placeCalls[0];
    EXPECT_EQ(c.window, shown);
    EXPECT_EQ(c.insertAfter, nullptr);
    EXPECT_EQ(c.x, host.left);
    EXPECT_EQ(c.y, host.top);
    EXPECT_EQ(c.cx, 0);
    EXPECT_EQ(c.cy, 0);
    // 0x65 is SWP_SHOWWINDOW 0x40 + SWP_FRAMECHANGED 0x20 + SWP_NOZORDER 0x04 + SWP_NOSIZE 0x01.
    // The last two are why the zero size and the null insertAfter have no effect.
    EXPECT_EQ(c.flags, 0x65u);
  }
}

TEST(DoHluxDialog, FocusStartsOnTheHourEditOrOnOk) {
  TestScreen screen;
  const struct {
    int32_t kind;
    int focusId;
  } cases[] = {{0, IDC_HOUR}, {1, IDOK}, {2, IDOK}};
  for (const auto& c : cases) {
    HWND focus = nullptr, expected = nullptr;
    RunDialog(screen, c.kind, [&](HWND dialog, int) {
      // GetFocus reports only the focus of the calling thread; it works here because the callback
      // runs on the thread that runs the dialog.
      focus = GetFocus();
      expected = GetDlgItem(dialog, c.focusId);
      Press(dialog, IDCANCEL);
      return true;
    });
    // Without this check a missing control and a missing focus would both be null and compare
    // equal.
    EXPECT_NE(expected, nullptr) << "kind " << c.kind;
    EXPECT_EQ(focus, expected) << "kind " << c.kind;
  }
}

// ---------------------------------------------------------------- alarm dialog

struct AlarmShown {
  std::string hour, minute, second, caption;
  std::vector<int> amPm, onOff;
};

// Reads what the dialog shows and leaves with Cancel, so looking at it does not store anything. If
// no dialog appears, the empty result fails the callers' comparisons.
AlarmShown ShowAlarmDialog(TestScreen& screen) {
  AlarmShown shown;
  RunDialog(screen, 0, [&](HWND dialog, int) {
    shown = {ItemText(dialog, IDC_HOUR),
             ItemText(dialog, IDC_MINUTE),
             ItemText(dialog, IDC_SECOND),
             ItemText(dialog, IDC_CAPTION),
             CheckedIds(dialog, IDC_AM, IDC_PM),
             CheckedIds(dialog, IDC_ALARM_ON, IDC_ALARM_OFF)};
    Press(dialog, IDCANCEL);
    return true;
  });
  return shown;
}

// Hours from 12 on are shown less 12 with p.m. checked: 15 shows 3 and 23 shows 11. Noon therefore
// shows 0 p.m. and midnight 0 a.m., not 12. Minutes and seconds appear without a leading zero, so
// 7 shows as 7.
TEST(AlarmDialog, ShowsTheStoredTimeInTwelveHourForm) {
  TestScreen screen;
  const struct {
    AlarmTime stored;
    const char* hour;
    int amPm;
    int onOff;
  } cases[] = {{{15, 7, 9, 1}, "3", IDC_PM, IDC_ALARM_ON},   {{0, 0, 0, 0}, "0", IDC_AM, IDC_ALARM_OFF},
               {{12, 30, 5, 0}, "0", IDC_PM, IDC_ALARM_OFF}, {{11, 59, 59, 1}, "11", IDC_AM, IDC_ALARM_ON},
               {{23, 1, 2, 1}, "11", IDC_PM, IDC_ALARM_ON}};
  StoreCaption("shown caption");
  for (const auto& c : cases) {
    CallHoralux("_SetATime@16", c.stored.hour, c.stored.minute, c.stored.second, c.stored.on);
    AlarmShown shown = ShowAlarmDialog(screen);
    SCOPED_TRACE(testing::Message() << "stored " << c.stored);
    EXPECT_EQ(shown.hour, c.hour);
    EXPECT_EQ(shown.minute, std::to_string(c.stored.minute));
    EXPECT_EQ(shown.second, std::to_string(c.stored.second));
    EXPECT_EQ(shown.caption, "shown caption");
    EXPECT_EQ(shown.amPm, std::vector<int>{c.amPm});
    EXPECT_EQ(shown.onOff, std::vector<int>{c.onOff});
  }
}

// The numbers are kept as text so that a test can also type an empty field, letters or a value too
// large for an int.
struct AlarmEntry {
  const char* hour;
  const char* minute;
  const char* second;
  int amPm;   // IDC_AM or IDC_PM
  int onOff;  // IDC_ALARM_ON or IDC_ALARM_OFF
  const char* caption;
};

void EnterAlarm(HWND dialog, const AlarmEntry& e) {
  SetDlgItemTextA(dialog, IDC_HOUR, e.hour);
  SetDlgItemTextA(dialog, IDC_MINUTE, e.minute);
  SetDlgItemTextA(dialog, IDC_SECOND, e.second);
  Click(dialog, e.amPm);
  Click(dialog, e.onOff);
  SetDlgItemTextA(dialog, IDC_CAPTION, e.caption);
}

// An entered 12 counts as 0 before p.m. adds 12, so 12 a.m. stores 0 and 12 p.m. stores 12, the
// same as 0 p.m. Text that doesn't start with a number reads 0, so ab with p.m. stores hour 12 and
// minute x1 stores 0.
TEST(AlarmDialog, OkStoresTheEnteredTime) {
  const struct {
    const char* what;
    AlarmEntry entry;
    AlarmTime want;
  } cases[] = {
      {"12 p.m. is noon", {"12", "0", "0", IDC_PM, IDC_ALARM_ON, "noon"}, {12, 0, 0, 1}},
      {"12 a.m. is midnight", {"12", "30", "15", IDC_AM, IDC_ALARM_OFF, "midnight"}, {0, 30, 15, 0}},
      {"an empty hour reads 0", {"", "5", "6", IDC_AM, IDC_ALARM_ON, ""}, {0, 5, 6, 1}},
      {"p.m. adds 12", {"11", "59", "59", IDC_PM, IDC_ALARM_ON, "late"}, {23, 59, 59, 1}},
      {"0 p.m. is noon", {"0", "1", "2", IDC_PM, IDC_ALARM_OFF, "x"}, {12, 1, 2, 0}},
      {"a.m. keeps the hour", {"7", "45", "0", IDC_AM, IDC_ALARM_ON, "Wake up"}, {7, 45, 0, 1}},
      {"no number reads 0", {"ab", "x1", "", IDC_PM, IDC_ALARM_OFF, "text"}, {12, 0, 0, 0}},
  };
  TestScreen screen;
  BeepWatch beepWatch;
  for (const auto& c : cases) {
    // Both the time and the caption stored here differ from what each case expects, so an OK that
    // stored nothing would be noticed.
    CallHoralux("_SetATime@16", 5, 6, 7, 1);
    StoreCaption("before");
    DialogRun run = RunDialog(screen, 0, [&](HWND dialog, int) {
      EnterAlarm(dialog, c.entry);
      Press(dialog, IDOK);
      return true;
    });
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(StoredAlarmTime(), c.want);
    EXPECT_EQ(StoredCaption(), c.entry.caption);
  }
  EXPECT_TRUE(beeps.empty());
}

// Hours above 12 are refused even where they would make sense on a 24-hour clock, as are minutes
// and seconds above 59. 4294967295 would become -1 in a signed 32-bit number and slip past a check
// for the upper limit alone.
TEST(AlarmDialog, BadInputBeepsKeepsTheDialogOpenAndStoresNothing) {
  const struct {
    const char* what;
    AlarmEntry bad;
    int fixId;
    const char* fixText;
    AlarmTime want;
  } cases[] = {
      {"hour 13", {"13", "10", "20", IDC_PM, IDC_ALARM_OFF, "new"}, IDC_HOUR, "1", {13, 10, 20, 0}},
      {"hour 23", {"23", "10", "20", IDC_AM, IDC_ALARM_OFF, "new"}, IDC_HOUR, "11", {11, 10, 20, 0}},
      {"hour 4294967295", {"4294967295", "0", "0", IDC_AM, IDC_ALARM_ON, "new"}, IDC_HOUR, "2", {2, 0, 0, 1}},
      {"minute 60", {"3", "60", "0", IDC_AM, IDC_ALARM_ON, "new"}, IDC_MINUTE, "59", {3, 59, 0, 1}},
      {"second 60", {"3", "0", "60", IDC_PM, IDC_ALARM_ON, "new"}, IDC_SECOND, "0", {15, 0, 0, 1}},
  };
  TestScreen screen;
  BeepWatch beepWatch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AlarmTime before = {5, 6, 7, 1};
    CallHoralux("_SetATime@16", before.hour, before.minute, before.second, before.on);
    StoreCaption("before");
    // One BeepWatch serves all the cases, so the list is emptied here to make the count at the end
    // of the case its own.
    beeps.clear();
    std::vector<std::pair<DWORD, DWORD>> beepsAfterBadOk;
    AlarmTime storedWhileOpen = {};
    std::string captionWhileOpen, hourWhileOpen;
    DialogRun run = RunDialog(screen, 0, [&](HWND dialog, int step) {
      if (step == 0) {
        EnterAlarm(dialog, c.bad);
        Press(dialog, IDOK);
        // Asks for another call on a later tick. Had the bad OK closed the dialog, that call would
        // not come, beepsAfterBadOk would stay empty and the comparison below would fail.
        return false;
      }
      // Still open a tick later, with the user's input.
      beepsAfterBadOk = beeps;
      // The getters are called while the dialog is still open, to show that the refused OK stored
      // neither the time nor the caption.
      storedWhileOpen = StoredAlarmTime();
      captionWhileOpen = StoredCaption();
      hourWhileOpen = ItemText(dialog, IDC_HOUR);
      // Only the bad field is corrected. The other fields must have kept their input for the
      // second OK to give the wanted time: hour 13 p.m. corrected to 1 stores 13:10:20.
      SetDlgItemTextA(dialog, c.fixId, c.fixText);
      Press(dialog, IDOK);
      return true;
    });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(beepsAfterBadOk, (std::vector<std::pair<DWORD, DWORD>>{{440, 100}}));
    EXPECT_EQ(storedWhileOpen, before);
    EXPECT_EQ(captionWhileOpen, "before");
    EXPECT_EQ(hourWhileOpen, c.bad.hour);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(StoredAlarmTime(), c.want);
    EXPECT_EQ(StoredCaption(), "new");
    // Still the one beep from the bad OK; the accepted one adds none.
    EXPECT_EQ(beeps.size(), 1u);
  }
}

TEST(AlarmDialog, CancelStoresNothing) {
  TestScreen screen;
  BeepWatch beepWatch;
  const AlarmTime before = {20, 15, 10, 1};
  CallHoralux("_SetATime@16", before.hour, before.minute, before.second, before.on);
  StoreCaption("kept");
  // Covers both ways out, Cancel and closing the window. The settings are stored once before the
  // loop, so the second pass also relies on the first having changed nothing.
  for (bool close : {false, true}) {
    DialogRun run = RunDialog(screen, 0, [&](HWND dialog, int) {
      // The entry is valid and differs from the stored settings in each field, so a store on the
      // way out would show.
      EnterAlarm(dialog, {"3", "4", "5", IDC_AM, IDC_ALARM_OFF, "dropped"});
      if (close) {
        PostMessageA(dialog, WM_CLOSE, 0, 0);
      } else {
        Press(dialog, IDCANCEL);
      }
      return true;
    });
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(StoredAlarmTime(), before);
    EXPECT_EQ(StoredCaption(), "kept");
  }
  EXPECT_TRUE(beeps.empty());
}

TEST(AlarmDialog, CaptionIsReadBackAtMost127Characters) {
  TestScreen screen;
  for (size_t length : {126u, 127u, 128u, 200u}) {
    std::string text;
    // The repeating alphabet makes a shifted or wrongly cut text differ from the expected one.
    // Lengths 126 and 127 come back whole, 128 loses its last character and 200 its last 73.
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    DialogRun run = RunDialog(screen, 0, [&](HWND dialog, int) {
      EnterAlarm(dialog, {"1", "2", "3", IDC_AM, IDC_ALARM_ON, text.c_str()});
      Press(dialog, IDOK);
      return true;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(StoredCaption(), text.substr(0, 127)) << "length " << length;
  }
}

// ---------------------------------------------------------------- form and design dialogs

TEST(FormDialog, ShowsAndStoresEveryForm) {
  TestScreen screen;
  for (int32_t from = 0; from < 5; ++from) {
    for (int32_t to = 0; to < 5; ++to) {
      CallHoralux("_SetFormType@16", from);
      std::vector<int> shown;
      DialogRun run = RunDialog(screen, 1, [&](HWND dialog, int) {
        // Read before the click, which moves the check mark to the new choice.
        shown = CheckedIds(dialog, IDC_FORM_FIRST, IDC_FORM_LAST);
        Click(dialog, IDC_FORM_FIRST + to);
        Press(dialog, IDOK);
        return true;
      });
      SCOPED_TRACE(testing::Message() << "form " << from << " to " << to);
      EXPECT_EQ(shown, std::vector<int>{IDC_FORM_FIRST + from});
      EXPECT_EQ(run.status, 0);
      // The getter returns the form negated, so form 3 comes back as -3.
      EXPECT_EQ(CallHoralux("_GetFormType@16"), -to);
    }
  }
}

TEST(FormDialog, CancelKeepsTheForm) {
  TestScreen screen;
  CallHoralux("_SetFormType@16", 2);
  DialogRun run = RunDialog(screen, 1, [](HWND dialog, int) {
    // Picks a form other than the stored 2, so a Cancel that stored the choice would return -4.
    Click(dialog, IDC_FORM_FIRST + 4);
    Press(dialog, IDCANCEL);
    return true;
  });
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(CallHoralux("_GetFormType@16"), -2);
}

TEST(DesignDialog, ShowsAndStoresEveryDesign) {
  TestScreen screen;
  for (int32_t from = 0; from < 6; ++from) {
    for (int32_t to = 0; to < 6; ++to) {
      // Splits one counter into the 3 digital and 2 analog designs: 5 gives digital 5 % 3 = 2 and
      // analog 5 / 3 = 1. The two loops so cover all 36 changes.
      const int32_t fromDigital = from % 3, fromAnalog = from / 3;
      const int32_t toDigital = to % 3, toAnalog = to / 3;
      CallHoralux("_SetDesign@16", fromDigital, fromAnalog);
      std::vector<int> digitalShown, analogShown;
      DialogRun run = RunDialog(screen, 2, [&](HWND dialog, int) {
        digitalShown = CheckedIds(dialog, IDC_DIGITAL_FIRST, IDC_DIGITAL_LAST);
        analogShown = CheckedIds(dialog, IDC_ANALOG_FIRST, IDC_ANALOG_LAST);
        // The two groups of buttons are independent: the second click must not undo the first, or
        // the digital value read back would be wrong.
        Click(dialog, IDC_DIGITAL_FIRST + toDigital);
        Click(dialog, IDC_ANALOG_FIRST + toAnalog);
        Press(dialog, IDOK);
        return true;
      });
      SCOPED_TRACE(testing::Message() << "design " << fromDigital << "/" << fromAnalog << " to " << toDigital
                                      << "/" << toAnalog);
      EXPECT_EQ(digitalShown, std::vector<int>{IDC_DIGITAL_FIRST + fromDigital});
      EXPECT_EQ(analogShown, std::vector<int>{IDC_ANALOG_FIRST + fromAnalog});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(CallHoralux("_GetDesign@16", 0), -toDigital);
      EXPECT_EQ(CallHoralux("_GetDesign@16", 1), -toAnalog);
    }
  }
}

TEST(DesignDialog, CancelKeepsTheDesign) {
  TestScreen screen;
  CallHoralux("_SetDesign@16", 1, 0);
  DialogRun run = RunDialog(screen, 2, [](HWND dialog, int) {
    // Both choices differ from the stored 1 and 0, so storing either of them on Cancel would be
    // seen.
    Click(dialog, IDC_DIGITAL_FIRST + 2);
    Click(dialog, IDC_ANALOG_FIRST + 1);
    Press(dialog, IDCANCEL);
    return true;
  });
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(CallHoralux("_GetDesign@16", 0), -1);
  EXPECT_EQ(CallHoralux("_GetDesign@16", 1), 0);
}
}  // namespace
