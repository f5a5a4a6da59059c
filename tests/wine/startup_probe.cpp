// Loads HORALUX.hpi in a process of its own and reports what the start-up
// did: a refusal box (its caption, text and icon) or a clean load.
//   horalux_startup_probe.exe REPORT-FILE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// Rewrites the report whole at each stage, so that whatever ends the process leaves the facts
// known so far on disk. main records the platform, sets a thread timer and loads the DLL. A
// message box raised during the load pumps messages on the same thread, and that pump runs the
// timer callback, which reads the box and presses OK. The exit code is 2 without an argument, 3
// for a failed load and 0 for a good one.
std::string report;
const char* reportPath = nullptr;

void WriteReport() {
  FILE* f = std::fopen(reportPath, "wb");
  if (!f) return;
  std::fputs(report.c_str(), f);
  std::fclose(f);
}

BOOL CALLBACK FindBox(HWND hwnd, LPARAM out) {
  char cls[32] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (std::string(cls) == "#32770") {
    *reinterpret_cast<HWND*>(out) = hwnd;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK CloseRefusalBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  char caption[256] = {}, text[256] = {};
  GetWindowTextA(box, caption, sizeof caption);
  // The text control of a message box has the identifier -1, which is 0xFFFF as a word.
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
  report += "box-caption=" + std::string(caption) + "\n";
  report += "box-text=" + std::string(text) + "\n";
  report += std::string("box-icon-stop=") + (icon == LoadIconA(nullptr, IDI_HAND) ? "1" : "0") + "\n";
  report += std::string("box-ok-only=") +
            (GetDlgItem(box, IDOK) && !GetDlgItem(box, IDCANCEL) ? "1" : "0") + "\n";
  // Written before the click, because the click may end the process and nothing after it would
  // run.
  WriteReport();
  SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  reportPath = argv[1];
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  report = "platform=" + std::to_string(version.dwPlatformId) + "\n";
  WriteReport();
  SetTimer(nullptr, 0, 50, CloseRefusalBox);
  HMODULE module = LoadLibraryA("HORALUX.hpi");
  report += std::string("loaded=") + (module ? "1" : "0") + "\n";
  WriteReport();
  return module ? 0 : 3;
}
