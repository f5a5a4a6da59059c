// The system's standard dialogs for scripts: message box, open-file dialog
// with the script's file-type list, beep and the copyright box, with one
// owner window the script chooses.
#include <windows.h>
#include <commdlg.h>

#include "host/exports.h"
#include "host/host_view.h"
#include "window/dialog_services_file_mask.h"
#include "window/dialog_services_tables.h"

namespace {
HWND ownerWindow = nullptr;
// A fixed buffer: taking and releasing the list cannot fail or leak.
char fileMask[kFileMaskBytes];
int32_t fileMaskHeld = 0;

// "全て (*.*)" in Shift JIS, "*.*", and the list's closing zero.
const char kDefaultFileMask[] = {'\x91', '\x53', '\x82', '\xC4', ' ', '(', '*', '.', '*', ')',
                                 '\0',   '*',    '.',    '*',    '\0', '\0'};

constexpr DWORD kOpenFileRecordSize = 76;  // the record without the Windows 2000 fields
constexpr DWORD kOpenFileFlags = OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
static_assert(kOpenFileFlags == 0x21004, "open-file flags");

const char kCopyrightCaption[] = "HORALUX.hpi";
const char kCopyrightText[] =
    "HORALUX.hpi  Version 2.0.0.2\n"
    "Clock, picture and window support for scripts.\n"
    "Copyright (C) The HORALUX developers. All rights reserved.";

// A window destroyed since the script chose it must not own a dialog.
void DropStaleOwner() {
  if (ownerWindow && !IsWindow(ownerWindow)) ownerWindow = nullptr;
}

void ReleaseFileMask() {
  fileMaskHeld = 0;
  ZeroMemory(fileMask, sizeof fileMask);
}
}  // namespace

HORALUX_EXPORT SetParentWnd(HostScreen* screen, int32_t clear, int32_t, int32_t) {
  return GuardExport(kOwnerNotVisible, [&] {
    int32_t status = kOwnerNotVisible;
    const LONG style = GetWindowLongA(screen->hwnd, GWL_STYLE);
    if (style & WS_VISIBLE) {
      ownerWindow = screen->hwnd;
      status = kOwnerSet;
    }
    if (clear != 0) {
      ownerWindow = nullptr;
      status = kOwnerCleared;
    }
    return status;
  });
}

HORALUX_EXPORT ExDialog(const char* text, const char* caption, int32_t style,
                        int32_t defaultButton) {
  return GuardExport(0, [&] {
    const UINT flags = MessageBoxFlags(style, defaultButton);
    DropStaleOwner();
    return MessageBoxStatus(MessageBoxA(ownerWindow, text, caption, flags));
  });
}

HORALUX_EXPORT Bell(int32_t hertz, int32_t milliseconds, int32_t, int32_t) {
  return GuardExport(0, [&] {
    Beep(static_cast<DWORD>(ClampBellFrequency(hertz)),
         static_cast<DWORD>(ClampBellDuration(milliseconds)));
    return int32_t{0};
  });
}

HORALUX_EXPORT SetFileMask(HostVar* var, int32_t pairs, int32_t, int32_t) {
  return GuardExport(kFileMaskRefused, [&] {
    var->type = kHostVarString;
    const ScriptVarView strings = ViewOfVar(var);
    // Built aside first, so that a refused list leaves a held one in use.
    char built[kFileMaskBytes];
    if (BuildFileMask(strings, pairs, built) != kFileMaskBuilt) return int32_t{kFileMaskRefused};
    CopyMemory(fileMask, built, sizeof fileMask);
    fileMaskHeld = 1;
    return int32_t{kFileMaskBuilt};
  });
}

HORALUX_EXPORT FileMaskFree(int32_t, int32_t, int32_t, int32_t) {
  return GuardExport(kFileMaskNotHeld, [&] {
    if (!fileMaskHeld) return int32_t{kFileMaskNotHeld};
    ReleaseFileMask();
    return int32_t{kFileMaskReleased};
  });
}

HORALUX_EXPORT GetOpenFile(HostVar* var, const char* extension, int32_t, int32_t) {
  return GuardExport(kFileNotChosen, [&] {
    DropStaleOwner();
    var->type = kHostVarString;
    const ScriptVarView path = ViewOfVar(var);
    const DWORD bufferBytes = static_cast<DWORD>(StringSlotBytes(path));
    if (bufferBytes < kFileBufferMinBytes) return int32_t{kFileBufferTooSmall};
    char* name = StringElement(path, 0);
    // The dialog reads the initial name up to its terminator.
    if (!memchr(name, '\0', bufferBytes)) name[bufferBytes - 1] = '\0';

    OPENFILENAMEA record;
    ZeroMemory(&record, sizeof record);
    record.lStructSize = kOpenFileRecordSize;
    record.hwndOwner = ownerWindow;
    record.lpstrFilter = fileMaskHeld ? fileMask : kDefaultFileMask;
    record.lpstrFile = name;
    record.nMaxFile = bufferBytes;
    record.Flags = kOpenFileFlags;
    record.lpstrDefExt = extension;
    const BOOL chosen = GetOpenFileNameA(&record);
    // A list serves exactly one dialog, whatever its outcome.
    if (fileMaskHeld) ReleaseFileMask();
    if (!chosen) return int32_t{kFileNotChosen};
    // With no owner this names no window, which repaints every window.
    InvalidateRect(ownerWindow, nullptr, TRUE);
    return int32_t{kFileChosen};
  });
}

extern "C" int32_t __cdecl MyCopyRight() {
  return GuardExport(0, [] {
    return static_cast<int32_t>(
        MessageBoxA(nullptr, kCopyrightText, kCopyrightCaption, MB_OK | MB_ICONINFORMATION));
  });
}
