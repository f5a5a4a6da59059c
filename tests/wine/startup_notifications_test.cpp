// The entry point on its own source linked into this program, with the
// version query, the message box and the process exit faked: which platforms
// are refused and how, and that every notification after the first returns
// TRUE and changes nothing. The refusal runs on a thread of its own, whose
// exit stands in for the process's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/core_testing.h"
#include "core/module_state.h"
#include "core/sine_table.h"
#include "testhost/test_host.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {
struct StartupLog {
  DWORD platform = 0;       // what the fake version query reports
  bool queryFails = false;  // fail without filling anything in
  DWORD sizeSeen = 0;
  int boxes = 0;
  HWND owner = reinterpret_cast<HWND>(1);
  std::string text, caption;
  UINT type = 0;
};
StartupLog startupLog;

BOOL WINAPI FakeGetVersionExA(OSVERSIONINFOA* info) {
  startupLog.sizeSeen = info->dwOSVersionInfoSize;
  if (startupLog.queryFails) return FALSE;
  info->dwMajorVersion = 5;
  info->dwPlatformId = startupLog.platform;
  return TRUE;
}
int WINAPI FakeMessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  ++startupLog.boxes;
  startupLog.owner = owner;
  startupLog.text = text ? text : "(null)";
  startupLog.caption = caption ? caption : "(null)";
  startupLog.type = type;
  return IDOK;
}
void WINAPI FakeExitProcess(UINT code) { ExitThread(code); }

constexpr DWORD kStartedNormally = 100;
DWORD WINAPI ProcessAttach(void*) {
  return DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr) == TRUE ? kStartedNormally : 101;
}

// The first process attach of a freshly loaded module; the thread's exit
// code, 1 when the start-up ended the process.
DWORD FirstAttach() {
  moduleReady = 0;  // as at load
  HMODULE self = GetModuleHandleA(nullptr);
  ImportRedirect version("kernel32.dll", "GetVersionExA", reinterpret_cast<void*>(FakeGetVersionExA), self);
  ImportRedirect box("user32.dll", "MessageBoxA", reinterpret_cast<void*>(FakeMessageBoxA), self);
  ImportRedirect exit("kernel32.dll", "ExitProcess", reinterpret_cast<void*>(FakeExitProcess), self);
  EXPECT_TRUE(version.active() && box.active() && exit.active());
  HANDLE thread = CreateThread(nullptr, 0, ProcessAttach, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code;
}

TEST(EntryPoint, OnlyTheWindows95AndNtFamiliesStart) {
  const struct {
    DWORD platform;
    bool queryFails;
    bool refused;
    const char* what;
  } cases[] = {{0, false, true, "Win32s"},
               {1, false, false, "Windows 95 family"},
               {2, false, false, "NT family"},
               {3, false, true, "platform 3"},
               {0xFFFFFFFFu, false, true, "platform 0xFFFFFFFF"},
               {2, true, true, "failed query: the zeroed identifier reads as Win32s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startupLog = StartupLog();
    startupLog.platform = c.platform;
    startupLog.queryFails = c.queryFails;
    sineTable[90] = 0;
    const DWORD code = FirstAttach();
    EXPECT_EQ(startupLog.sizeSeen, 148u);
    if (c.refused) {
      EXPECT_EQ(code, 1u) << "the process must end with code 1";
      EXPECT_EQ(startupLog.boxes, 1);
      EXPECT_EQ(startupLog.owner, nullptr);
      EXPECT_EQ(startupLog.text, "I cannot run under your Windows OS.");
      EXPECT_EQ(startupLog.caption, "dll");
      EXPECT_EQ(startupLog.type, static_cast<UINT>(MB_OK | MB_ICONHAND));
      EXPECT_EQ(moduleReady, 0);
      EXPECT_EQ(sineTable[90], 0) << "the table was built before the refusal";
    } else {
      EXPECT_EQ(code, kStartedNormally);
      EXPECT_EQ(startupLog.boxes, 0);
      EXPECT_EQ(moduleReady, 1);
      EXPECT_EQ(moduleInstance, GetModuleHandleA(nullptr));
      EXPECT_EQ(sineTable[90], 4096);
    }
  }
}

TEST(EntryPoint, LaterNotificationsReturnTrueAndChangeNothing) {
  moduleReady = 0;  // as at load
  HINSTANCE own = GetModuleHandleA(nullptr);
  EXPECT_EQ(DllMain(own, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(moduleReady, 1);
  EXPECT_EQ(moduleInstance, own);
  EXPECT_EQ(sineTable[90], 4096);

  // A rebuilt table would put 71 back; a taken-over instance would make the
  // dialogs look for their templates in another module.
  sineTable[1] = 1234;
  HINSTANCE other = GetModuleHandleA("kernel32.dll");
  const DWORD reasons[] = {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH};
  for (DWORD reason : reasons) {
    EXPECT_EQ(DllMain(other, reason, nullptr), TRUE) << "reason " << reason;
    EXPECT_EQ(moduleReady, 1) << "reason " << reason;
    EXPECT_EQ(moduleInstance, own) << "reason " << reason;
    EXPECT_EQ(sineTable[1], 1234) << "reason " << reason;
  }
  sineTable[1] = 71;
}
}  // namespace
