#pragma once
// Reads of the file layer shared by its POSIX side's native test
// (tests/native/file_reader_test.cpp) and its Win32 side's Wine test
// (tests/wine/file_reader_test.cpp): both sides must deliver the same bytes
// in the same requests. The Wine test adds the share mode and attributes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fileio/file_reader.h"

// A file read in requests of one size until the end: every request delivers
// what is left up to its size, then one delivers nothing without failing.
struct FileReadCase {
  const char* what;
  uint32_t fileBytes;
  uint32_t request;
};
inline const std::vector<FileReadCase>& FileReadCases() {
  static const std::vector<FileReadCase> cases = {
      {"1000 bytes in requests of 600", 1000, 600},
      {"70000 bytes in blocks of 65536", 70000, 65536},
      {"exactly one block", 65536, 65536},
      {"requests of one byte", 5, 1},
      {"empty file", 0, 16},
  };
  return cases;
}

// The file's contents: no two neighbouring bytes equal, no period of 256 alone.
inline std::vector<uint8_t> FileReadPattern(uint32_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1 + (i >> 8));
  return bytes;
}

// Reads the open file of a case, holding bytes, in requests of the case's
// size to the end, then once past it; leaves the file open.
inline void ExpectReadsInRequests(const FileReadCase& c, const std::vector<uint8_t>& bytes, FileHandle* file) {
  std::vector<uint8_t> buffer(c.request);
  for (uint32_t at = 0; at < c.fileBytes; at += c.request) {
    const uint32_t want = c.fileBytes - at < c.request ? c.fileBytes - at : c.request;
    ASSERT_EQ(FileRead(file, buffer.data(), c.request), want) << c.what << " at " << at;
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + want),
              std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + want)) << c.what << " at " << at;
  }
  bool failed = true;
  EXPECT_EQ(FileRead(file, buffer.data(), c.request, &failed), 0u) << c.what << ": nothing after the end";
  EXPECT_FALSE(failed) << c.what << ": the end of a file is no failure";
}
