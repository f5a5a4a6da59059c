// _SetParentWnd@16, _ExDialog@16, _Bell@16 and _MyCopyRight_: real message
// boxes read and pressed from a thread timer, and MessageBoxA and Beep
// redirected where their arguments are what is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// The owner is module-wide: each test that relies on having none clears it.
void ClearOwner() {
  // A nonzero second argument asks for clearing and is answered with -2 whatever window the record
  // holds, so a zeroed record is enough.
  HostScreen noWindow{};
  EXPECT_EQ(CallHoralux("_SetParentWnd@16", &noWindow, 1), -2);
}

// ---------------------------------------------------------------- real boxes

constexpr int kMessageTextId = 0xFFFF;
// ReadBox looks the icon up by this id; when the box has no such child, the view's icon stays
// null.
constexpr int kMessageIconId = 1088;

// Snapshot of a box taken while it is open, since its child windows are gone once a button has
// closed it. A view whose seen is still false means that no box was found, and its other fields
// are just defaults.
struct BoxView {
  bool seen = false;
  std::string text;
  HICON icon = nullptr;
  std::vector<int> buttons;  // IDOK .. IDNO that exist
  // Stays 0 when no button carries the default style.
  int defaultButton = 0;
  HWND owner = nullptr;
};

BoxView ReadBox(HWND box) {
  BoxView view;
  view.seen = true;
  view.text = WindowTextOf(GetDlgItem(box, kMessageTextId));
  HWND icon = GetDlgItem(box, kMessageIconId);
  if (icon) view.icon = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
  // The ids run from IDOK (1) to IDNO (7), so the list comes out in ascending id order, not in the
  // order shown on screen.
  for (int id = IDOK; id <= IDNO; ++id) {
    HWND button = GetDlgItem(box, id);
    if (!button) continue;
    view.buttons.push_back(id);
    // The low bits of a button style hold a type number, not separate flags. The masked value is
    // therefore compared whole: a bare test for BS_DEFPUSHBUTTON (1) would also accept
    // BS_AUTORADIOBUTTON (9).
    if ((GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      view.defaultButton = id;
    }
  }
  view.owner = GetWindow(box, GW_OWNER);
  return view;
}

// What the call returned, what the box looked like, and whether the watchdog had to end it. A run
// can have a seen view and still have timed out, when the button to press was not in the box.
struct BoxRun {
  int32_t status;
  BoxView view;
  bool timedOut;
};

// Runs a call that shows a message box with the caption, reads the box and
// presses one of its buttons (if it has that button; else the watchdog ends it).
template <typename Call>
BoxRun RunBox(const char* caption, int press, Call call) {
  BoxView view;
  // The script has to exist before call() runs, because call() does not return until the box is
  // closed. It fills view by reference from inside that modal wait.
  ModalScript script([&](int) {
    // Once the box is read, later ticks do nothing, so the button is not pressed twice and the
    // snapshot is not overwritten.
    if (view.seen) return false;
    HWND box = FindThreadWindow("#32770", caption);
    if (!box) return false;
    // Reading comes before pressing: SendMessageA returns after the click is handled, and by then
    // the box may be closing.
    view = ReadBox(box);
    if (HWND button = GetDlgItem(box, press)) SendMessageA(button, BM_CLICK, 0, 0);
    return false;
  }, 30, 100);
  const int32_t status = call();
  return BoxRun{status, view, script.timedOut()};
}

// LoadIconA with a null module gives shared system icons, so handles can be compared directly. A
// null id stands for a box without an icon, matching the null that ReadBox reports.
HICON SystemIcon(LPCSTR id) { return id ? LoadIconA(nullptr, id) : nullptr; }

// Turns ids into text so that a failed comparison prints them: {1, 2} becomes "1 2 ".
std::string ButtonList(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += std::to_string(id) + " ";
  return text;
}

TEST(ExDialog, BoxShowsIconButtonsAndDefaultAndReportsThePress) {
  // Bits 0-2 of style pick the icon and bits 4-6 the button set. 0x43 gives 3, the question mark,
  // and 4, Yes/No/Cancel; default position 3 is then Cancel. 0x67 matches neither an icon nor a
  // set and falls back to a plain OK box, and 0x5C shows the same icon as 0x54 because bit 3 is
  // ignored.
  const struct {
    int32_t style;
    int32_t defaultButton;
    LPCSTR icon;
    std::vector<int> buttons;
    int defaultId;
    int press;
    int32_t status;
  } cases[] = {
      {0x00, 1, nullptr, {IDOK}, IDOK, IDOK, -1},
      {0x67, 1, nullptr, {IDOK}, IDOK, IDOK, -1},
      {0x11, 2, IDI_ASTERISK, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, -4},
      {0x22, 1, IDI_EXCLAMATION, {IDCANCEL, IDRETRY}, IDRETRY, IDRETRY, -7},
      {0x31, 2, IDI_ASTERISK, {IDYES, IDNO}, IDNO, IDNO, -3},
      {0x43, 3, IDI_QUESTION, {IDCANCEL, IDYES, IDNO}, IDCANCEL, IDYES, -2},
      {0x54, 3, IDI_HAND, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, IDABORT, -5},
      {0x5C, 2, IDI_HAND, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, IDIGNORE, -6},
  };
  ClearOwner();
  for (const auto& c : cases) {
    // RunBox finds the box by its caption, so each case gets its own: style 0x11 yields "box 17".
    const std::string caption = "box " + std::to_string(c.style);
    BoxRun run = RunBox(caption.c_str(), c.press, [&] {
      return CallHoralux("_ExDialog@16", "Message text", caption.c_str(), c.style, c.defaultButton);
    });
    ASSERT_TRUE(run.view.seen) << caption;
    EXPECT_FALSE(run.timedOut) << caption;
    EXPECT_EQ(run.view.text, "Message text") << caption;
    EXPECT_EQ(run.view.icon, SystemIcon(c.icon)) << caption;
    std::vector<int> buttons = run.view.buttons;
    std::vector<int> expected = c.buttons;
    std::sort(buttons.begin(), buttons.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ButtonList(buttons), ButtonList(expected)) << caption;
    EXPECT_EQ(run.view.defaultButton, c.defaultId) << caption;
    EXPECT_EQ(run.status, c.status) << caption;
  }
}

TEST(ExDialog, BoxBelongsToTheChosenOwner) {
  TestScreen screen;
  ASSERT_EQ(CallHoralux("_SetParentWnd@16", screen.record(), 0), 0);
  BoxRun run = RunBox("owned", IDOK, [] { return CallHoralux("_ExDialog@16", "", "owned", 0, 1); });
  EXPECT_EQ(run.view.owner, screen.hwnd());
  EXPECT_EQ(run.status, -1);
  // Clears the module-wide owner while the screen still exists, so it does not carry over into
  // later tests.
  CallHoralux("_SetParentWnd@16", screen.record(), 1);
}

// ---------------------------------------------------------------- redirected box

struct BoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT flags;
};
// Globals, because FakeMessageBox is called through a plain function pointer and cannot capture
// state. BoxFake resets both.
std::vector<BoxCall> boxCalls;
int boxAnswer = IDOK;

// Returns at once without a modal loop, so no script is needed to press a button. Text and caption
// are copied, and a null pointer is recorded as an empty string.
int WINAPI FakeMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  boxCalls.push_back({owner, text ? text : "", caption ? caption : "", flags});
  return boxAnswer;
}

// Starts a fresh recording: boxCalls counts from construction, and the given answer is what the
// redirected box returns.
class BoxFake {
 public:
  explicit BoxFake(int answer = IDOK)
      : redirect_("user32.dll", "MessageBoxA", reinterpret_cast<void*>(FakeMessageBox)) {
    boxCalls.clear();
    boxAnswer = answer;
  }

 private:
  ImportRedirect redirect_;
};

TEST(ExDialog, EveryAnswerTranslated) {
  // The seven classic button ids map to -1 through -7; an answer outside them, including 0, maps
  // to 0.
  const struct {
    int answer;
    int32_t status;
  } cases[] = {{IDOK, -1},    {IDYES, -2},    {IDNO, -3}, {IDCANCEL, -4},
               {IDABORT, -5}, {IDIGNORE, -6}, {IDRETRY, -7},
               {0, 0},  // the box could not be shown
               {IDTRYAGAIN, 0}, {IDCONTINUE, 0}, {32000, 0}};
  for (const auto& c : cases) {
    BoxFake fake(c.answer);
    EXPECT_EQ(CallHoralux("_ExDialog@16", "t", "c", 0x40, 1), c.status) << "answer " << c.answer;
  }
}

TEST(ExDialog, PassesTextCaptionAndOnlyTheCombinedFlags) {
  ClearOwner();
  BoxFake fake;
  // 0x31 splits into icon 1 and button set 3, and position 2 adds MB_DEFBUTTON2. With -1 both
  // three-bit fields are 7 and add nothing, leaving MB_DEFBUTTON3. In 0x7FFFFF8C the icon field is
  // 4 and the button field 0, so just MB_ICONSTOP remains.
  CallHoralux("_ExDialog@16", "the text", "the caption", 0x31, 2);
  CallHoralux("_ExDialog@16", "", "", -1, 3);  // every ignored bit set
  CallHoralux("_ExDialog@16", "", "", 0x7FFFFF8C, 0);
  ASSERT_EQ(boxCalls.size(), 3u);
  EXPECT_EQ(boxCalls[0].owner, nullptr);
  EXPECT_EQ(boxCalls[0].text, "the text");
  EXPECT_EQ(boxCalls[0].caption, "the caption");
  EXPECT_EQ(boxCalls[0].flags, static_cast<UINT>(MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2));
  EXPECT_EQ(boxCalls[1].flags, static_cast<UINT>(MB_DEFBUTTON3));
  EXPECT_EQ(boxCalls[2].flags, static_cast<UINT>(MB_ICONSTOP));
}

// ---------------------------------------------------------------- owner

TEST(SetParentWnd, VisibleHiddenAndCleared) {
  TestScreen first;
  ScreenOptions hiddenOptions;
  hiddenOptions.visible = false;
  TestScreen hidden(hiddenOptions);
  BoxFake fake;

  EXPECT_EQ(CallHoralux("_SetParentWnd@16", first.record(), 0), 0);
  // The owner cannot be queried, so a box is shown after each change and its recorded owner is
  // checked at the end.
  CallHoralux("_ExDialog@16", "", "", 0, 1);
  EXPECT_EQ(CallHoralux("_SetParentWnd@16", hidden.record(), 0), -1);
  CallHoralux("_ExDialog@16", "", "", 0, 1);
  // Clearing wins over a visible window, and a hidden one.
  EXPECT_EQ(CallHoralux("_SetParentWnd@16", first.record(), 1), -2);
  CallHoralux("_ExDialog@16", "", "", 0, 1);
  // Sets an owner again so that the next clearing has something to clear; -7 shows that the flag
  // need not be 1.
  EXPECT_EQ(CallHoralux("_SetParentWnd@16", first.record(), 0), 0);
  EXPECT_EQ(CallHoralux("_SetParentWnd@16", hidden.record(), -7), -2);
  CallHoralux("_ExDialog@16", "", "", 0, 1);

  ASSERT_EQ(boxCalls.size(), 4u);
  EXPECT_EQ(boxCalls[0].owner, first.hwnd());
  EXPECT_EQ(boxCalls[1].owner, first.hwnd()) << "a hidden window left the owner as it was";
  EXPECT_EQ(boxCalls[2].owner, nullptr);
  EXPECT_EQ(boxCalls[3].owner, nullptr);
}

TEST(SetParentWnd, DestroyedOwnerIsDropped) {
  BoxFake fake;
  HWND gone = nullptr;
  {
    TestScreen doomed;
    gone = doomed.hwnd();
    ASSERT_EQ(CallHoralux("_SetParentWnd@16", doomed.record(), 0), 0);
  }
  // Confirms the window is really gone. No _SetParentWnd@16 call follows, so _ExDialog@16 itself
  // must notice the dead handle.
  ASSERT_FALSE(IsWindow(gone));
  CallHoralux("_ExDialog@16", "", "", 0, 1);
  ASSERT_EQ(boxCalls.size(), 1u);
  EXPECT_EQ(boxCalls[0].owner, nullptr);
}

// ---------------------------------------------------------------- beep

struct BeepCall {
  DWORD frequency;
  DWORD duration;
};
std::vector<BeepCall> beepCalls;
BOOL WINAPI FakeBeep(DWORD frequency, DWORD duration) {
  beepCalls.push_back({frequency, duration});
  return TRUE;
}

TEST(Bell, ClampedToneReachesBeep) {
  // Frequency is held to 37..32767 and duration to at least 1, while 100000 passes unchanged.
  // INT_MIN must come out as 37: compared as unsigned it would be 2147483648 and clamp to the
  // upper end instead.
  const struct {
    int32_t frequency;
    int32_t duration;
    DWORD beepFrequency;
    DWORD beepDuration;
  } cases[] = {{20, 0, 37, 1},          {40000, 10, 32767, 10},  {440, 250, 440, 250},
               {37, 1, 37, 1},          {32767, 5, 32767, 5},    {INT_MIN, INT_MIN, 37, 1},
               {INT_MAX, 100000, 32767, 100000}};
  ImportRedirect beep("kernel32.dll", "Beep", reinterpret_cast<void*>(FakeBeep));
  for (const auto& c : cases) {
    // One redirect serves all cases, so the record is emptied for each.
    beepCalls.clear();
    EXPECT_EQ(CallHoralux("_Bell@16", c.frequency, c.duration), 0);
    ASSERT_EQ(beepCalls.size(), 1u);
    EXPECT_EQ(beepCalls[0].frequency, c.beepFrequency) << c.frequency << " Hz";
    EXPECT_EQ(beepCalls[0].duration, c.beepDuration) << c.duration << " ms";
  }
}

// ---------------------------------------------------------------- copyright

TEST(MyCopyRight, ThreeLinesWithOkAndTheInformationIcon) {
  BoxRun run = RunBox("HORALUX.hpi", IDOK, [] { return CallHoraluxNoArgs("_MyCopyRight_"); });
  ASSERT_TRUE(run.view.seen);
  // The button id comes back as it is, 1 for IDOK, unlike _ExDialog@16, which turns the same press
  // into -1.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.view.icon, LoadIconA(nullptr, IDI_ASTERISK));
  EXPECT_EQ(ButtonList(run.view.buttons), ButtonList({IDOK}));
  EXPECT_EQ(run.view.owner, nullptr);
  // Two line breaks separate three lines.
  EXPECT_EQ(std::count(run.view.text.begin(), run.view.text.end(), '\n'), 2) << run.view.text;
  EXPECT_NE(run.view.text.find("Copyright"), std::string::npos) << run.view.text;
}

TEST(MyCopyRight, NoOwnerEvenWhenOneIsChosen) {
  TestScreen screen;
  // An owner is set first, so the null owner recorded below cannot come from there being none to
  // use.
  ASSERT_EQ(CallHoralux("_SetParentWnd@16", screen.record(), 0), 0);
  BoxFake fake(IDOK);
  EXPECT_EQ(CallHoraluxNoArgs("_MyCopyRight_"), IDOK);
  ASSERT_EQ(boxCalls.size(), 1u);
  EXPECT_EQ(boxCalls[0].owner, nullptr);
  EXPECT_EQ(boxCalls[0].caption, "HORALUX.hpi");
  EXPECT_EQ(boxCalls[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  CallHoralux("_SetParentWnd@16", screen.record(), 1);
}
}  // namespace
