// Win32 side of the file-reading layer.
#include <windows.h>

#include "fileio/file_reader.h"

namespace {
// Read-only, hidden, system and archive: matches any existing file's attributes.
constexpr DWORD kOpenAttributes = 0x27;
}

bool FileOpenRead(const char* path, FileHandle* file) {
  file->value = -1;
  if (!path) return false;
  HANDLE h = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, kOpenAttributes, nullptr);
  // CreateFileA signals failure with INVALID_HANDLE_VALUE, not null. That value is -1, the same as
  // FileHandle's closed mark.
  if (h == INVALID_HANDLE_VALUE) return false;
  file->value = reinterpret_cast<intptr_t>(h);
  return true;
}

uint32_t FileRead(FileHandle* file, void* buffer, uint32_t count, bool* failed) {
  if (failed) *failed = false;
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with got 0, so failed stays false there. A closed
  // handle counts as a failed request.
  if (!file->IsOpen() ||
      !ReadFile(reinterpret_cast<HANDLE>(file->value), buffer, count, &got, nullptr)) {
    if (failed) *failed = true;
    return 0;
  }
  return got;
}

bool FileClose(FileHandle* file) {
  if (!file->IsOpen()) return false;
  BOOL ok = CloseHandle(reinterpret_cast<HANDLE>(file->value));
  // Cleared even if CloseHandle failed, so a second close returns false without reusing the old
  // value.
  file->value = -1;
  return ok != FALSE;
}
