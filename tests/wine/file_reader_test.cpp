// The Win32 side of the loaders' file layer: existing files only, read-only,
// and shared with no other opener while open.
#include "fileio/file_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "testhost/test_host.h"
#include "tests/cases/file_reader_cases.h"

namespace {
// Each case writes its own file, reads it back in the case's request sizes and then closes the
// handle. The read after the close has to report failure through its flag, because a count of 0
// alone is also what the end of a file gives.
TEST(FileReader, ReadsRequestsUntilTheEnd) {
  for (const FileReadCase& c : FileReadCases()) {
    TempDir dir;
    const std::vector<uint8_t> bytes = FileReadPattern(c.fileBytes);
    std::string path = dir.Write("data.bin", bytes);
    FileHandle file;
    ASSERT_TRUE(FileOpenRead(path.c_str(), &file)) << c.what;
    // A fatal failure inside a helper function leaves only that helper; the macro makes it end
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(ExpectReadsInRequests(c, bytes, &file));
    EXPECT_TRUE(FileClose(&file)) << c.what;
    uint8_t byte = 0;
    bool failed = false;
    EXPECT_EQ(FileRead(&file, &byte, 1, &failed), 0u);
    EXPECT_TRUE(failed) << c.what << ": a closed handle cannot be read";
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(FileReader, SharesTheFileWithNobodyWhileOpen) {
  TempDir dir;
  std::string path = dir.Write("data.bin", FileReadPattern(16));
  FileHandle file;
  ASSERT_TRUE(FileOpenRead(path.c_str(), &file));
  // The second open offers both read and write sharing, so a refusal can come only from the share
  // mode of the handle already open.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_TRUE(FileClose(&file));
  // Closed means closed: the file can be removed at once.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(FileReader, OpensOnlyExistingFiles) {
  TempDir dir;
  FileHandle file;
  std::string missing = dir.PathOf("missing.bin");
  EXPECT_FALSE(FileOpenRead(missing.c_str(), &file));
  EXPECT_FALSE(file.IsOpen());
  // A lookup that fails shows that the refused open left no new file behind.
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES) << "must not create it";
  EXPECT_FALSE(FileOpenRead(nullptr, &file));
  EXPECT_FALSE(FileOpenRead(dir.path().c_str(), &file)) << "a folder is not a file";
}

TEST(FileReader, OpensReadOnlyAndHiddenFiles) {
  TempDir dir;
  std::string path = dir.Write("locked.bin", FileReadPattern(4));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  FileHandle file;
  ASSERT_TRUE(FileOpenRead(path.c_str(), &file));
  uint8_t buffer[8] = {};
  // Eight bytes are asked of a four-byte file: the short count is a normal result.
  EXPECT_EQ(FileRead(&file, buffer, 8), 4u);
  EXPECT_TRUE(FileClose(&file));
}
}  // namespace
