// _DragWin@16, _UnActivate@16, _SetPriority@16 and _DelSysMenu@16 on real
// windows. The DLL's USER and KERNEL calls are watched through redirected
// imports that log each call and then make it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// Checks each exported function by its effect on real windows and by the exact sequence of system
// calls it makes. A Logged object swaps one import for a function that appends a line to callLog
// and passes the call on through a saved pointer, with window handles written as the names in
// windowNames. The watch classes group the redirects that one family of tests needs and empty the
// log, so they must be alive during the call under test. The log, the names and the saved pointers
// are globals shared by the tests, so a test sets up those it relies on.
std::vector<std::string> callLog;

std::string Hex(uintptr_t value) {
  char text[16];
  // The value is cut to 32 bits, so at most eight digits and the terminating zero go into the
  // buffer.
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// Window handles in the log read as names the test gives them.
std::vector<std::pair<HWND, std::string>> windowNames;
std::string NameOf(HWND hwnd) {
  for (const auto& named : windowNames) {
    if (named.first == hwnd) return named.second;
  }
  // A window without a name appears as its handle value, so a call on an unexpected window fails
  // the comparison of the logs.
  return hwnd ? Hex(reinterpret_cast<uintptr_t>(hwnd)) : "none";
}

// ---------------------------------------------------------------- logged calls

decltype(&ReleaseCapture) realReleaseCapture;
decltype(&SendMessageA) realSendMessage;
decltype(&ShowWindow) realShowWindow;
decltype(&SetForegroundWindow) realSetForeground;
decltype(&BringWindowToTop) realBringToTop;
decltype(&GetSystemMenu) realGetSystemMenu;
decltype(&EnableMenuItem) realEnableMenuItem;
decltype(&DeleteMenu) realDeleteMenu;
decltype(&DrawMenuBar) realDrawMenuBar;
decltype(&SetPriorityClass) realSetPriorityClass;
decltype(&SetThreadPriority) realSetThreadPriority;

BOOL WINAPI LoggedReleaseCapture() {
  callLog.push_back("release capture");
  return realReleaseCapture();
}
LRESULT WINAPI LoggedSendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  callLog.push_back("send " + NameOf(hwnd) + " " + Hex(msg) + " " + Hex(wp) + " " + Hex(lp));
  return realSendMessage(hwnd, msg, wp, lp);
}
BOOL WINAPI LoggedShowWindow(HWND hwnd, int command) {
  callLog.push_back("show " + NameOf(hwnd) + " " + std::to_string(command));
  return realShowWindow(hwnd, command);
}
BOOL WINAPI LoggedSetForeground(HWND hwnd) {
  callLog.push_back("foreground " + NameOf(hwnd));
  return realSetForeground(hwnd);
}
BOOL WINAPI LoggedBringToTop(HWND hwnd) {
  callLog.push_back("to top " + NameOf(hwnd));
  return realBringToTop(hwnd);
}
HMENU WINAPI LoggedGetSystemMenu(HWND hwnd, BOOL revert) {
  callLog.push_back("system menu " + NameOf(hwnd) + " " + std::to_string(revert));
  return realGetSystemMenu(hwnd, revert);
}
BOOL WINAPI LoggedEnableMenuItem(HMENU menu, UINT item, UINT flags) {
  callLog.push_back("enable " + Hex(item) + " " + Hex(flags));
  return realEnableMenuItem(menu, item, flags);
}
BOOL WINAPI LoggedDeleteMenu(HMENU menu, UINT item, UINT flags) {
  callLog.push_back("delete " + Hex(item) + " " + Hex(flags));
  return realDeleteMenu(menu, item, flags);
}
BOOL WINAPI LoggedDrawMenuBar(HWND hwnd) {
  callLog.push_back("draw menu bar " + NameOf(hwnd));
  return realDrawMenuBar(hwnd);
}
BOOL WINAPI LoggedSetPriorityClass(HANDLE process, DWORD priorityClass) {
  callLog.push_back("process " + Hex(priorityClass));
  return realSetPriorityClass(process, priorityClass);
}
BOOL WINAPI LoggedSetThreadPriority(HANDLE thread, int level) {
  callLog.push_back("thread " + std::to_string(level));
  return realSetThreadPriority(thread, level);
}

// Redirects one import of HORALUX.hpi to a logging function and keeps the
// original for it to call.
template <typename Fn>
struct Logged {
  // The saved pointer is filled in only after the redirect is in place, so the DLL must not make
  // the call before this constructor has returned.
  Logged(const char* dll, const char* name, Fn logger, Fn* real)
      : redirect(dll, name, reinterpret_cast<void*>(logger)) {
    *real = reinterpret_cast<Fn>(redirect.original());
  }
  ImportRedirect redirect;
};

// ---------------------------------------------------------------- system menu

constexpr UINT kSeparator = 0;
constexpr UINT kAboutWine = 0xF141;
// The Windows layout: Restore, Move, Size, Minimize, Maximize, a separator, Close.
const std::vector<UINT> kWindowsLayout = {SC_RESTORE,  SC_MOVE,  SC_SIZE,  SC_MINIMIZE,
                                          SC_MAXIMIZE, kSeparator, SC_CLOSE};

std::vector<UINT> MenuIds(HMENU menu) {
  std::vector<UINT> ids;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

// The tests compare this text instead of the vectors, so that a failure prints readable
// identifiers: a menu holding a separator and Close reads "sep F060 ".
std::string Describe(const std::vector<UINT>& ids) {
  std::string text;
  for (UINT id : ids) text += (id == kSeparator ? std::string("sep") : Hex(id)) + " ";
  return text;
}

// Works on a copy and drops the first match only; an identifier that is not in the list gives the
// list back unchanged.
std::vector<UINT> Without(std::vector<UINT> ids, UINT id) {
  for (auto it = ids.begin(); it != ids.end(); ++it) {
    if (*it == id) {
      ids.erase(it);
      break;
    }
  }
  return ids;
}

// Resets the window's system menu to the Windows layout. Wine's own holds
// two more items at its end, a separator and "About Wine".
HMENU WindowsSystemMenu(HWND hwnd) {
  // TRUE discards the window's modified menu and restores the default one, but returns no handle.
  // The second call, with FALSE, makes the window's own copy and returns it. Menu handles obtained
  // before the reset must not be used afterwards.
  GetSystemMenu(hwnd, TRUE);
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  // Where the item does not exist the delete fails, and the separator is then left alone as well.
  if (DeleteMenu(menu, kAboutWine, MF_BYCOMMAND)) {
    const int last = GetMenuItemCount(menu) - 1;
    // Deleted by position, because a delete by the identifier 0 would take the first separator,
    // the one in front of Close.
    if (last >= 0 && GetMenuItemID(menu, last) == kSeparator) DeleteMenu(menu, last, MF_BYPOSITION);
  }
  EXPECT_EQ(Describe(MenuIds(menu)), Describe(kWindowsLayout)) << "the starting layout";
  return menu;
}

// Covers the four menu calls that _DelSysMenu@16 is expected to make. The members install their
// redirects before the constructor's body empties the log, so the log begins with the call under
// test.
class SystemMenuWatch {
 public:
  SystemMenuWatch()
      : get_("user32.dll", "GetSystemMenu", LoggedGetSystemMenu, &realGetSystemMenu),
        enable_("user32.dll", "EnableMenuItem", LoggedEnableMenuItem, &realEnableMenuItem),
        delete_("user32.dll", "DeleteMenu", LoggedDeleteMenu, &realDeleteMenu),
        draw_("user32.dll", "DrawMenuBar", LoggedDrawMenuBar, &realDrawMenuBar) {
    callLog.clear();
  }

 private:
  Logged<decltype(&GetSystemMenu)> get_;
  Logged<decltype(&EnableMenuItem)> enable_;
  Logged<decltype(&DeleteMenu)> delete_;
  Logged<decltype(&DrawMenuBar)> draw_;
};

class DelSysMenuTest : public ::testing::Test {
 protected:
  // Each test gets a new fixture and with it a new window, so the name has to be tied to the new
  // handle every time.
  void SetUp() override { windowNames = {{screen.hwnd(), "screen"}}; }
  int32_t DelSysMenu(int32_t flags, int32_t position = 0) {
    return CallHoralux("_DelSysMenu@16", screen.record(), flags, position);
  }
  TestScreen screen;
};

TEST_F(DelSysMenuTest, EachBitGreysThenDeletesItsCommand) {
  const struct {
    int32_t flags;
    UINT command;
  } bits[] = {{0x01, SC_CLOSE}, {0x02, SC_MAXIMIZE}, {0x04, SC_MINIMIZE}, {0x08, SC_RESTORE},
              {0x10, SC_SIZE},  {0x20, SC_MOVE}};
  for (const auto& b : bits) {
    // The menu is reset for each bit, so every case starts from all seven items and its result
    // does not depend on the cases before it.
    HMENU menu = WindowsSystemMenu(screen.hwnd());
    SystemMenuWatch watch;
    EXPECT_EQ(DelSysMenu(b.flags), 0) << "flags " << b.flags;
    EXPECT_EQ(Describe(MenuIds(menu)), Describe(Without(kWindowsLayout, b.command)))
        << "flags " << b.flags;
    // The last number of the enable line is MF_GRAYED, 1, and that of the delete line is
    // MF_BYCOMMAND, 0. For flags 0x01 the log reads "system menu screen 0", "enable F060 1",
    // "delete F060 0", "draw menu bar screen".
    const std::vector<std::string> calls = {"system menu screen 0", "enable " + Hex(b.command) + " 1",
                                            "delete " + Hex(b.command) + " 0",
                                            "draw menu bar screen"};
    EXPECT_EQ(callLog, calls) << "flags " << b.flags;
  }
}

TEST_F(DelSysMenuTest, SeparatorBitDeletesWithoutGreying) {
  HMENU menu = WindowsSystemMenu(screen.hwnd());
  SystemMenuWatch watch;
  EXPECT_EQ(DelSysMenu(0x40), 0);
  EXPECT_EQ(Describe(MenuIds(menu)), Describe(Without(kWindowsLayout, kSeparator)));
  // "delete 0 0" is the identifier 0 by command, not the item at position 0, which would be
  // Restore.
  const std::vector<std::string> calls = {"system menu screen 0", "delete 0 0",
                                          "draw menu bar screen"};
  EXPECT_EQ(callLog, calls);
}

TEST_F(DelSysMenuTest, BitsActInTheirOrder) {
  HMENU menu = WindowsSystemMenu(screen.hwnd());
  SystemMenuWatch watch;
  // 0x7F joins the six command bits and the separator bit 0x40. The expected calls go from the
  // lowest bit, Close, up to 0x20, Move, then to the separator, and the menu bar is redrawn once
  // at the end rather than after each deletion.
  EXPECT_EQ(DelSysMenu(0x7F), 0);
  EXPECT_EQ(GetMenuItemCount(menu), 0) << Describe(MenuIds(menu));
  const std::vector<std::string> calls = {
      "system menu screen 0", "enable F060 1", "delete F060 0", "enable F030 1", "delete F030 0",
      "enable F020 1",        "delete F020 0", "enable F120 1", "delete F120 0", "enable F000 1",
      "delete F000 0",        "enable F010 1", "delete F010 0", "delete 0 0",
      "draw menu bar screen"};
  EXPECT_EQ(callLog, calls);
}

TEST_F(DelSysMenuTest, RepeatedOrMeaninglessBitsChangeNothing) {
  HMENU menu = WindowsSystemMenu(screen.hwnd());
  // The menu is not reset after this call, so all the later calls in this test start from a menu
  // without Close.
  ASSERT_EQ(DelSysMenu(0x01), 0);
  const std::vector<UINT> afterFirst = MenuIds(menu);
  EXPECT_EQ(DelSysMenu(0x01), 0) << "the second identical call";
  EXPECT_EQ(Describe(MenuIds(menu)), Describe(afterFirst));
  // None of these values contains a bit of 0x7F or the position bit 0x100; 0xFE80 is every other
  // bit of the low word at once. The menu bar is still redrawn, even though nothing was removed.
  for (int32_t flags : {0, 0x80, 0x200, 0x8000, 0xFE80}) {
    SystemMenuWatch watch;
    EXPECT_EQ(DelSysMenu(flags), 0) << "flags " << flags;
    EXPECT_EQ(Describe(MenuIds(menu)), Describe(afterFirst)) << "flags " << flags;
    EXPECT_EQ(callLog.back(), "draw menu bar screen") << "flags " << flags;
  }
}

TEST_F(DelSysMenuTest, ByPositionDeletesThatItemOrRefusesPastTheEnd) {
  // Flag 0x100 deletes by position, counted from 0. In the seven-item menu 6 is Close, the last
  // item, and 7 is the first position refused.
  const struct {
    int32_t position;
    int32_t status;
    std::vector<UINT> left;
  } cases[] = {
      {0, 0, {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, kSeparator, SC_CLOSE}},
      {6, 0, {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, kSeparator}},
      {7, -1, kWindowsLayout},
      {INT_MAX, -1, kWindowsLayout},
  };
  for (const auto& c : cases) {
    HMENU menu = WindowsSystemMenu(screen.hwnd());
    SystemMenuWatch watch;
    EXPECT_EQ(DelSysMenu(0x100, c.position), c.status) << "position " << c.position;
    EXPECT_EQ(Describe(MenuIds(menu)), Describe(c.left)) << "position " << c.position;
    // The log is tested for being empty first, because back() on an empty vector is undefined.
    const bool redrawn = !callLog.empty() && callLog.back() == "draw menu bar screen";
    EXPECT_EQ(redrawn, c.status == 0) << "position " << c.position;
  }
}

TEST_F(DelSysMenuTest, PositionPastTheEndAfterRemovalsKeepsThem) {
  // Close goes first; the six items left have no position 6.
  HMENU menu = WindowsSystemMenu(screen.hwnd());
  SystemMenuWatch watch;
  // 0x101 is the Close bit together with the position bit. Position 6 existed in the untouched
  // menu, so the refusal shows that the position is compared with what the bits have left, and
  // that the earlier removal is not undone.
  EXPECT_EQ(DelSysMenu(0x101, 6), -1);
  EXPECT_EQ(Describe(MenuIds(menu)), Describe(Without(kWindowsLayout, SC_CLOSE)));
  const std::vector<std::string> calls = {"system menu screen 0", "enable F060 1", "delete F060 0"};
  EXPECT_EQ(callLog, calls) << "no position delete and no redraw";
}

TEST_F(DelSysMenuTest, OutOfRangeArgumentsAreRefusedBeforeTheMenu) {
  // 0x10000 is the first value above the low 16 bits, and negative flags other than -1 are refused
  // too. A negative position is refused whatever the flags are, even 0, which would not use it,
  // and -1.
  const struct {
    int32_t flags;
    int32_t position;
  } cases[] = {{0x10000, 0}, {-2, 0}, {INT_MIN, 0}, {INT_MAX, 0}, {0x01, -1}, {0, -1},
               {-1, -1},     {0x100, INT_MIN}};
  for (const auto& c : cases) {
    HMENU menu = WindowsSystemMenu(screen.hwnd());
    SystemMenuWatch watch;
    EXPECT_EQ(DelSysMenu(c.flags, c.position), -1) << "flags " << c.flags << " position " << c.position;
    // The message after a check is evaluated only when the check fails, and then the log has an
    // entry, so front() is valid.
    EXPECT_TRUE(callLog.empty()) << "flags " << c.flags << ": " << callLog.front();
    EXPECT_EQ(Describe(MenuIds(menu)), Describe(kWindowsLayout));
  }
}

TEST_F(DelSysMenuTest, EverythingFormEmptiesTheMenu) {
  // The seven Windows items all go with their bits, so no item is left at
  // any position: refused, and the menu bar is not redrawn.
  {
    HMENU menu = WindowsSystemMenu(screen.hwnd());
    SystemMenuWatch watch;
    EXPECT_EQ(DelSysMenu(-1, 0), -1);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_NE(callLog.back(), "draw menu bar screen");
  }
  // With items of the window's own left over, every one of them goes.
  const struct {
    int extraItems;
    int32_t position;
  } cases[] = {{1, 0}, {3, 1}, {3, 2}};
  for (const auto& c : cases) {
    HMENU menu = WindowsSystemMenu(screen.hwnd());
    // Identifiers from 0x7000 upwards match none of the system commands, so the bits leave these
    // items in place.
    for (int i = 0; i < c.extraItems; ++i) AppendMenuA(menu, MF_STRING, 0x7000 + i, "Extra");
    SystemMenuWatch watch;
    EXPECT_EQ(DelSysMenu(-1, c.position), 0) << c.extraItems << " extra, position " << c.position;
    EXPECT_EQ(GetMenuItemCount(menu), 0) << Describe(MenuIds(menu));
    EXPECT_EQ(callLog.back(), "draw menu bar screen");
  }
}

TEST(DelSysMenu, WindowWithoutSystemMenu) {
  ScreenOptions options;
  // Without WS_SYSMENU in the style the window has no system menu. Deleting the six commands then
  // still reports success, while a position cannot be found in it and is refused.
  options.style = WS_POPUP;
  TestScreen screen(options);
  EXPECT_EQ(CallHoralux("_DelSysMenu@16", screen.record(), 0x3F, 0), 0);
  EXPECT_EQ(CallHoralux("_DelSysMenu@16", screen.record(), 0x100, 0), -1);
}

// ---------------------------------------------------------------- drag

WNDPROC screenProc = nullptr;
// Messages that the window receives, kept apart from callLog so that what the DLL calls and what
// the window then sees are compared separately.
std::vector<std::string> windowLog;

LRESULT CALLBACK WatchedScreenProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SYSCOMMAND) windowLog.push_back("syscommand " + Hex(wp) + " " + Hex(lp));
  if (msg == WM_ENTERSIZEMOVE) windowLog.push_back("enter move loop");
  if (msg == WM_EXITSIZEMOVE) windowLog.push_back("exit move loop");
  // Every message is passed on, logged or not. The default handling of WM_SYSCOMMAND starts the
  // move loop, so swallowing the message would leave no loop to observe.
  return CallWindowProcA(screenProc, hwnd, msg, wp, lp);
}

TEST(DragWin, RunsTheMoveLoopAsIfByTheCaption) {
  TestScreen screen;
  windowNames = {{screen.hwnd(), "screen"}};
  screenProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      screen.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedScreenProc)));
  windowLog.clear();
  callLog.clear();
  SetCapture(screen.hwnd());  // as a host's button-down handler would
  bool inLoop = false;
  {
    Logged<decltype(&ReleaseCapture)> release("user32.dll", "ReleaseCapture", LoggedReleaseCapture,
                                              &realReleaseCapture);
    Logged<decltype(&SendMessageA)> send("user32.dll", "SendMessageA", LoggedSendMessage,
                                         &realSendMessage);
    // The call below does not return until the move ends, so both the look inside the loop and the
    // key that ends it have to come from this callback.
    ModalScript script([&](int tick) {
      if (tick < 2) return false;
      // With the entry as the latest message and no exit after it, the loop is still running at
      // this moment.
      inLoop = !windowLog.empty() && windowLog.back() == "enter move loop";
      // Escape cancels the move. It is posted, not sent, because the loop takes its keys from the
      // message queue.
      PostMessageA(screen.hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
      return true;
    });
    EXPECT_EQ(CallHoralux("_DragWin@16", screen.record()), 0);
    EXPECT_FALSE(script.timedOut()) << "the move loop did not end";
  }
  // Puts the window's own procedure back before screen goes out of scope, so its destruction is no
  // longer logged.
  SetWindowLongPtrA(screen.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(screenProc));
  EXPECT_TRUE(inLoop) << "the timer did not run inside the move loop";
  // 112 is WM_SYSCOMMAND in hexadecimal, and F012 is SC_MOVE, F010, with HTCAPTION, 2, in its low
  // bits. The capture set above has to be released first, since the move loop needs the mouse for
  // itself.
  const std::vector<std::string> calls = {"release capture", "send screen 112 F012 0"};
  EXPECT_EQ(callLog, calls);
  const std::vector<std::string> messages = {"syscommand F012 0", "enter move loop",
                                             "exit move loop"};
  EXPECT_EQ(windowLog, messages);
}

// ---------------------------------------------------------------- foreground

DWORD fakePlatform = VER_PLATFORM_WIN32_NT;
// Stays 0 until the DLL asks for the version, then holds the size it passed in: 148 for
// OSVERSIONINFOA, five DWORDs and 128 characters.
DWORD versionRecordSize = 0;
BOOL WINAPI FakeGetVersionEx(OSVERSIONINFOA* info) {
  versionRecordSize = info->dwOSVersionInfoSize;
  info->dwPlatformId = fakePlatform;
  return TRUE;
}

// Logs the three calls that can change which window is in front and fixes the platform the DLL is
// told, so both of its ways of raising a window can be tested on one system.
class ForegroundWatch {
 public:
  explicit ForegroundWatch(DWORD platform)
      : show_("user32.dll", "ShowWindow", LoggedShowWindow, &realShowWindow),
        foreground_("user32.dll", "SetForegroundWindow", LoggedSetForeground, &realSetForeground),
        top_("user32.dll", "BringWindowToTop", LoggedBringToTop, &realBringToTop),
        version_("kernel32.dll", "GetVersionExA", reinterpret_cast<void*>(FakeGetVersionEx)) {
    fakePlatform = platform;
    versionRecordSize = 0;
    callLog.clear();
  }

 private:
  Logged<decltype(&ShowWindow)> show_;
  Logged<decltype(&SetForegroundWindow)> foreground_;
  Logged<decltype(&BringWindowToTop)> top_;
  // A plain redirect is enough here, because the fake answers by itself and never calls the
  // original.
  ImportRedirect version_;
};

ScreenOptions Titled(const char* title) {
  ScreenOptions options;
  options.title = title;
  return options;
}

TEST(UnActivate, HandsOverTheForegroundOnlyFromTheForeground) {
  // Two real windows, the screen's created last; the case decides which of
  // them is in the foreground when the script asks.
  const struct {
    const char* what;
    DWORD platform;
    bool screenInFront;
    int32_t status;
    std::vector<std::string> calls;
    const char* foregroundAfter;  // nullptr: not looked at
  } cases[] = {
      {"NT family", VER_PLATFORM_WIN32_NT, true, 0,
       {"show screen 0", "show screen 5", "foreground other"}, "other"},
      // Raising a window need not activate it: the foreground is not asked.
      {"Windows 95 family raises the next window", VER_PLATFORM_WIN32_WINDOWS, true, 0,
       {"show screen 0", "show screen 5", "to top other"}, nullptr},
      {"refused when not in the foreground", VER_PLATFORM_WIN32_NT, false, -1, {}, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScreen other(Titled("other"));
    TestScreen screen(Titled("screen"));
    windowNames = {{screen.hwnd(), "screen"}, {other.hwnd(), "other"}};
    HWND front = c.screenInFront ? screen.hwnd() : other.hwnd();
    SetForegroundWindow(front);
    // Lets the activation messages be handled before the foreground window is checked; the
    // assertion stops the test if the starting position was not reached.
    PumpMessages(50);
    ASSERT_EQ(GetForegroundWindow(), front);
    {
      ForegroundWatch watch(c.platform);
      EXPECT_EQ(CallHoralux("_UnActivate@16", screen.record()), c.status);
      // Checked in the refused case as well, so the version is expected to be asked for even when
      // the window is not in front.
      EXPECT_EQ(versionRecordSize, 148u);
      // "show screen 0" is SW_HIDE and "show screen 5" is SW_SHOW. Hiding the screen makes the
      // system bring another window forward; the screen is then shown again, and only after that
      // is the other window raised. The refused case must make none of these calls.
      EXPECT_EQ(callLog, c.calls);
    }
    PumpMessages(50);
    if (c.foregroundAfter) {
      EXPECT_EQ(NameOf(GetForegroundWindow()), c.foregroundAfter);
    }
    EXPECT_TRUE(IsWindowVisible(screen.hwnd()));
  }
}

// The foreground as the DLL sees it, scripted call by call.
std::vector<HWND> foregroundAnswers;
// Gives out the prepared answers one per call, from the front of the list, and null once they are
// used up.
HWND WINAPI ScriptedGetForeground() {
  callLog.push_back("get foreground");
  if (foregroundAnswers.empty()) return nullptr;
  HWND answer = foregroundAnswers.front();
  foregroundAnswers.erase(foregroundAnswers.begin());
  return answer;
}

TEST(UnActivate, NoWindowToHandTheForegroundTo) {
  TestScreen screen(Titled("screen"));
  windowNames = {{screen.hwnd(), "screen"}};
  ForegroundWatch watch(VER_PLATFORM_WIN32_NT);
  ImportRedirect foreground("user32.dll", "GetForegroundWindow",
                            reinterpret_cast<void*>(ScriptedGetForeground));
  // The first answer lets the function past its check that the screen is in front. The second is
  // read between hiding and showing, and null means that no window took over. The screen must then
  // be shown again, no window is raised, and the result is still 0.
  foregroundAnswers = {screen.hwnd(), nullptr};
  EXPECT_EQ(CallHoralux("_UnActivate@16", screen.record()), 0);
  const std::vector<std::string> calls = {"get foreground", "show screen 0", "get foreground",
                                          "show screen 5"};
  EXPECT_EQ(callLog, calls);
  EXPECT_TRUE(IsWindowVisible(screen.hwnd()));
}

// ---------------------------------------------------------------- priority

struct Priorities {
  DWORD processClass;
  int threadLevel;
};
// Reads the level of the calling thread, so it has to run on the same thread as the
// _SetPriority@16 call it checks.
Priorities CurrentPriorities() {
  return {GetPriorityClass(GetCurrentProcess()), GetThreadPriority(GetCurrentThread())};
}

TEST(SetPriority, EveryCodeReadsBack) {
  // Codes 1 and 2 choose idle and high; each of the other codes tried gives the normal class.
  const struct {
    int32_t code;
    DWORD priorityClass;
  } processes[] = {{1, IDLE_PRIORITY_CLASS},   {2, HIGH_PRIORITY_CLASS}, {0, NORMAL_PRIORITY_CLASS},
                   {3, NORMAL_PRIORITY_CLASS}, {-1, NORMAL_PRIORITY_CLASS},
                   {0x100, NORMAL_PRIORITY_CLASS}};
  // Codes 1 to 6 climb from idle to time critical and leave out normal, which is what 0 and the
  // codes just outside that range, 7 and -1, give.
  const struct {
    int32_t code;
    int level;
  } threads[] = {{1, THREAD_PRIORITY_IDLE},         {2, THREAD_PRIORITY_LOWEST},
                 {3, THREAD_PRIORITY_BELOW_NORMAL}, {4, THREAD_PRIORITY_ABOVE_NORMAL},
                 {5, THREAD_PRIORITY_HIGHEST},      {6, THREAD_PRIORITY_TIME_CRITICAL},
                 {0, THREAD_PRIORITY_NORMAL},       {7, THREAD_PRIORITY_NORMAL},
                 {-1, THREAD_PRIORITY_NORMAL}};
  // Tries every pairing, 6 process codes with 9 thread codes or 54 calls, so that an effect of one
  // argument on the other would show.
  for (const auto& p : processes) {
    for (const auto& t : threads) {
      // Start away from the expected values, so that a call doing nothing fails.
      SetPriorityClass(GetCurrentProcess(), p.priorityClass == IDLE_PRIORITY_CLASS
                                                ? BELOW_NORMAL_PRIORITY_CLASS
                                                : IDLE_PRIORITY_CLASS);
      SetThreadPriority(GetCurrentThread(),
                        t.level == THREAD_PRIORITY_LOWEST ? THREAD_PRIORITY_HIGHEST
                                                          : THREAD_PRIORITY_LOWEST);
      EXPECT_EQ(CallHoralux("_SetPriority@16", p.code, t.code), 0);
      const Priorities now = CurrentPriorities();
      EXPECT_EQ(now.processClass, p.priorityClass) << "codes " << p.code << ", " << t.code;
      EXPECT_EQ(now.threadLevel, t.level) << "codes " << p.code << ", " << t.code;
    }
  }
  // The priorities belong to the test process and outlast this test, so they are put back to
  // normal for the tests that follow.
  CallHoralux("_SetPriority@16", 0, 0);
  EXPECT_EQ(CurrentPriorities().processClass, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(CurrentPriorities().threadLevel, THREAD_PRIORITY_NORMAL);
}

TEST(SetPriority, ProcessFirstThenThread) {
  callLog.clear();
  {
    Logged<decltype(&SetPriorityClass)> process("kernel32.dll", "SetPriorityClass",
                                                LoggedSetPriorityClass, &realSetPriorityClass);
    Logged<decltype(&SetThreadPriority)> thread("kernel32.dll", "SetThreadPriority",
                                                LoggedSetThreadPriority, &realSetThreadPriority);
    EXPECT_EQ(CallHoralux("_SetPriority@16", 2, 6), 0);
    EXPECT_EQ(CallHoralux("_SetPriority@16", 0, 0), 0);
  }
  // Classes are logged in hexadecimal and levels in decimal: 80 is HIGH_PRIORITY_CLASS, 20
  // NORMAL_PRIORITY_CLASS, 15 THREAD_PRIORITY_TIME_CRITICAL and 0 THREAD_PRIORITY_NORMAL.
  const std::vector<std::string> calls = {"process 80", "thread 15", "process 20", "thread 0"};
  EXPECT_EQ(callLog, calls);
}

// Reads the level back on the worker itself, because GetCurrentThread refers to whichever thread
// calls it, and hands it over through the pointer.
DWORD WINAPI CallSetPriorityOnThisThread(LPVOID result) {
  CallHoralux("_SetPriority@16", 0, 5);
  *static_cast<int*>(result) = GetThreadPriority(GetCurrentThread());
  return 0;
}

TEST(SetPriority, OnlyTheCallingThread) {
  // Starts this thread at normal, so that a change made for the worker but reaching this thread
  // would show in the last check.
  CallHoralux("_SetPriority@16", 0, 0);
  // INT_MIN is not a thread level, so a worker that stored nothing cannot pass.
  int workerLevel = INT_MIN;
  HANDLE worker = CreateThread(nullptr, 0, CallSetPriorityOnThisThread, &workerLevel, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  // The worker writes to a local variable of this function, so its result may be read only after
  // it has ended.
  EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_EQ(workerLevel, THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}
}  // namespace
