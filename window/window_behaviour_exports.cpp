// Services on the host's window and process: drag by the client area, give
// up the foreground, priorities, system-menu commands. No state is kept.
#include <windows.h>

#include "host/exports.h"
#include "host/host_records.h"
#include "window/window_behaviour_tables.h"

namespace {
constexpr WPARAM kMoveByCaption = SC_MOVE | HTCAPTION;  // 0xF012
constexpr DWORD kOsVersionInfoSize = 148;               // sizeof(OSVERSIONINFOA)

// Greys the command before deleting it; the results are not needed: a
// command the menu does not hold is simply not there afterwards either.
void RemoveSysCommand(HMENU menu, UINT command) {
  if (command != 0) EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
  DeleteMenu(menu, command, MF_BYCOMMAND);
}
}  // namespace

HORALUX_EXPORT DragWin(HostScreen* screen, int32_t, int32_t, int32_t) {
  return GuardExport(0, [&] {
    // A capture the host holds from the button press would keep the mouse
    // from the system's move loop.
    ReleaseCapture();
    SendMessageA(screen->hwnd, WM_SYSCOMMAND, kMoveByCaption, 0);
    return int32_t{0};
  });
}

HORALUX_EXPORT UnActivate(HostScreen* screen, int32_t, int32_t, int32_t) {
  return GuardExport(kUnActivateNotForeground, [&] {
    HWND foreground = GetForegroundWindow();
    OSVERSIONINFOA version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = kOsVersionInfoSize;
    GetVersionExA(&version);
    if (foreground != screen->hwnd) return int32_t{kUnActivateNotForeground};

    // Hiding lets the system pick the window to activate next; showing
    // again keeps the script's window on the screen.
    ShowWindow(screen->hwnd, SW_HIDE);
    HWND next = GetForegroundWindow();
    ShowWindow(screen->hwnd, SW_SHOW);
    if (!next) return int32_t{kUnActivateDone};
    // The Windows 95 family is given the window raised instead.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
      SetForegroundWindow(next);
    } else {
      BringWindowToTop(next);
    }
    return int32_t{kUnActivateDone};
  });
}

HORALUX_EXPORT SetPriority(int32_t processCode, int32_t threadCode, int32_t, int32_t) {
  return GuardExport(0, [&] {
    SetPriorityClass(GetCurrentProcess(), ProcessPriorityClass(processCode));
    SetThreadPriority(GetCurrentThread(), ThreadPriorityLevel(threadCode));
    return int32_t{0};
  });
}

HORALUX_EXPORT DelSysMenu(HostScreen* screen, int32_t flags, int32_t position, int32_t) {
  return GuardExport(kDelSysMenuRefused, [&] {
    if (!DelSysMenuArgsValid(flags, position)) return int32_t{kDelSysMenuRefused};
    HMENU menu = GetSystemMenu(screen->hwnd, FALSE);
    for (const SysCommandBit& entry : kSysCommandBits) {
      if (flags & entry.bit) RemoveSysCommand(menu, entry.command);
    }
    if (flags & kDelSysMenuByPosition) {
      // Counted after the removals above, which stay done when the
      // position turns out to be past the end.
      if (position > GetMenuItemCount(menu) - 1) return int32_t{kDelSysMenuRefused};
      DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
    if (flags == kDelSysMenuEverything) {
      const int count = GetMenuItemCount(menu);
      for (int i = 0; i < count; ++i) DeleteMenu(menu, 0, MF_BYPOSITION);
    }
    DrawMenuBar(screen->hwnd);
    return int32_t{kDelSysMenuDone};
  });
}
