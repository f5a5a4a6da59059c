// The library's entry point: refuses platforms it cannot run on, keeps its
// module handle and builds the sine table. Nothing is torn down at unload.
#include <windows.h>

#include "core/core_testing.h"
#include "core/module_state.h"
#include "core/sine_table.h"

int32_t moduleReady = 0;
HINSTANCE moduleInstance = nullptr;

namespace {
constexpr DWORD kOsVersionInfoSize = 148;  // sizeof(OSVERSIONINFOA)
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reason;
  (void)reserved;
  // Every notification after the first (thread attach/detach, process
  // detach, a repeated call) ends here.
  if (moduleReady) return TRUE;
  moduleInstance = instance;

  OSVERSIONINFOA version;
  ZeroMemory(&version, sizeof version);
  version.dwOSVersionInfoSize = kOsVersionInfoSize;
  // Its result is not looked at: a query that fails leaves the zeroed
  // identifier 0, refused like Win32s rather than run on a platform nobody
  // checked.
  GetVersionExA(&version);
  // Win32s (0) and anything unknown (> 2) are refused; 1 is the Windows 95
  // family, 2 the NT family.
  if (version.dwPlatformId == 0 || version.dwPlatformId > 2) {
    MessageBoxA(nullptr, "I cannot run under your Windows OS.", "dll", MB_OK | MB_ICONHAND);
    ExitProcess(1);
  }
  BuildSineTable();
  moduleReady = 1;
  return TRUE;
}
