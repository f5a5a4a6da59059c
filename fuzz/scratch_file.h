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

// /tmp/STEM-PID.EXTENSION
inline std::string ScratchName(const std::string& stem, const std::string& extension) {
  return "/tmp/" + stem + "-" + std::to_string(getpid()) + extension;
}
