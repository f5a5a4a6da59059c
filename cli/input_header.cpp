/*
 * Measures a file by its metadata, following links, without opening it.
 */
#include "cli/input_header.h"

#include <sys/stat.h>

uint64_t FileBytesOf(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) ? static_cast<uint64_t>(s.st_size) : 0;
}
