/*
 * Exercises opening, reading and closing a file through a FileHandle, with real files in a scratch
 * folder.
 */
#include "fileio/file_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/cases/file_reader_cases.h"
#include "tests/native/scratch_folder.h"

namespace {
class FileReaderTest : public ::testing::Test {
 protected:
  // Must stay declared before path_: members are initialised in order, and path_ is made by
  // writing into this folder.
  ScratchFolder scratch_;
  const std::string path_ = scratch_.Write("pattern", FileReadPattern(1000));
};

TEST(FileReader, ReadsInRequestsUntilTheEnd) {
  for (const FileReadCase& c : FileReadCases()) {
    const std::vector<uint8_t> bytes = FileReadPattern(c.fileBytes);
    ScratchFolder scratch;
    FileHandle file;
    ASSERT_TRUE(FileOpenRead(scratch.Write("f", bytes).c_str(), &file)) << c.what;
    // A fatal failure inside the helper only leaves the helper; this wrapper also ends the test,
    // before the handle is used again.
    ASSERT_NO_FATAL_FAILURE(ExpectReadsInRequests(c, bytes, &file));
    EXPECT_TRUE(FileClose(&file)) << c.what;
    EXPECT_FALSE(file.IsOpen()) << c.what;
  }
}

TEST_F(FileReaderTest, RefusesWhatIsNotAnExistingFile) {
  FileHandle file;
  EXPECT_FALSE(FileOpenRead((path_ + ".missing").c_str(), &file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(FileOpenRead("/tmp", &file)) << "a folder is not a file";
  EXPECT_FALSE(FileOpenRead(nullptr, &file));
  EXPECT_FALSE(FileOpenRead("", &file));
}

// A never opened handle reads 0 bytes with the failure flag set, and closing it fails too.
TEST_F(FileReaderTest, ClosedHandleReadsNothing) {
  FileHandle file;
  unsigned char byte = 0;
  bool failed = false;
  EXPECT_EQ(FileRead(&file, &byte, 1, &failed), 0u);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(FileClose(&file));
}
}  // namespace
