#pragma once
// What each of horalux-encode's input readers learns from a file's header
// before any pixel is read: the size, to be checked against what a Pi file
// holds before memory is taken for the picture.
#include <cstdint>
#include <string>

#include "cli/decode_formats.h"

struct InputHeader {
  int64_t width = 0;
  int64_t height = 0;
  // The shortest file that can hold what the header claims, and the file's
  // length; 0 where the format cannot tell.
  uint64_t leastFileBytes = 0;
  uint64_t fileBytes = 0;
  HeaderFacts facts;  // the library's loaders only
};

// The length of a regular file; 0 for anything else (a pipe, a device).
uint64_t FileBytesOf(const std::string& path);
