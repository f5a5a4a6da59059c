#pragma once
// One scratch file per fuzzing process for the loaders that read a file,
// removed when the process exits normally.
#include <unistd.h>

#include <cstdio>
#include <string>

struct ScratchFile {
  std::string path;
  ~ScratchFile() { std::remove(path.c_str()); }
};

// DIR/STEM-PID.EXTENSION, DIR in memory where the system has a memory file
// system: the file is written anew for every input, and several fuzzing
// processes share the disk. Else /tmp.
inline std::string ScratchName(const std::string& stem, const std::string& extension) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
  return dir + stem + "-" + std::to_string(getpid()) + extension;
}
