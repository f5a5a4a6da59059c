#pragma once
// The file-reading layer of the loaders: open an existing file read-only and
// unshared, read a byte count, close. A Win32 side (CreateFileA/ReadFile) and
// a POSIX side implement it; the decoders see only these functions.
#include <cstdint>

struct FileHandle {
  intptr_t value = -1;
  bool IsOpen() const { return value != -1; }
};

// Opens an existing file for reading only, shared with no other opener.
// Returns false (and a closed handle) when it cannot be opened.
bool FileOpenRead(const char* path, FileHandle* file);

// One read request of up to count bytes at the current position; returns the
// number of bytes delivered, 0 when the request fails or at the end. Where a
// caller must tell the two apart, failed is set when the request failed.
uint32_t FileRead(FileHandle* file, void* buffer, uint32_t count, bool* failed = nullptr);

// Closes the file; returns false when closing failed. The handle is closed
// afterwards either way.
bool FileClose(FileHandle* file);
