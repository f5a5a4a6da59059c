// POSIX side of the file-reading layer. Unix has no share modes; an advisory
// lock is the nearest honest equivalent and is not needed by the decoders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/file_reader.h"

bool FileOpenRead(const char* path, FileHandle* file) {
  file->value = -1;
  if (!path) return false;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info;
  // A directory opens on POSIX but not through CreateFileA: refuse it alike.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  file->value = fd;
  return true;
}

uint32_t FileRead(FileHandle* file, void* buffer, uint32_t count, bool* failed) {
  if (failed) *failed = false;
  if (!file->IsOpen()) {
    if (failed) *failed = true;
    return 0;
  }
  // ReadFile delivers the whole request unless the file ends; loop over short
  // reads so both sides agree.
  uint32_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < count) {
    ssize_t got = ::read(static_cast<int>(file->value), out + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      // As ReadFile: a request that fails delivers nothing.
      if (failed) *failed = true;
      return 0;
    }
    if (got == 0) break;
    total += static_cast<uint32_t>(got);
  }
  return total;
}

bool FileClose(FileHandle* file) {
  if (!file->IsOpen()) return false;
  int rc = ::close(static_cast<int>(file->value));
  file->value = -1;
  return rc == 0;
}
