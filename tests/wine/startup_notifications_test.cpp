// The entry point's notifications, on its own source linked into this
// program: the first call starts the module, and every later one, whatever
// its reason, returns TRUE and changes nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/module_state.h"
#include "core/sine_table.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {
TEST(EntryPoint, LaterNotificationsReturnTrueAndChangeNothing) {
  HINSTANCE own = GetModuleHandleA(nullptr);
  ASSERT_EQ(moduleReady, 0) << "nothing may have started the module before";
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
