#include "fileio/file_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/cases/file_reader_cases.h"

namespace {
// A scratch file of the given bytes, removed afterwards.
class ScratchFile {
 public:
  explicit ScratchFile(const std::vector<uint8_t>& bytes) {
    char pattern[] = "/tmp/horalux-file-XXXXXX";
    int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    path_ = pattern;
    if (!bytes.empty()) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    close(fd);
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class FileReaderTest : public ::testing::Test {
 protected:
  ScratchFile file_{FileReadPattern(1000)};
  const std::string path_ = file_.path();
};

TEST(FileReader, ReadsInRequestsUntilTheEnd) {
  for (const FileReadCase& c : FileReadCases()) {
    const std::vector<uint8_t> bytes = FileReadPattern(c.fileBytes);
    ScratchFile scratch(bytes);
    FileHandle file;
    ASSERT_TRUE(FileOpenRead(scratch.path().c_str(), &file)) << c.what;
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

TEST_F(FileReaderTest, ClosedHandleReadsNothing) {
  FileHandle file;
  unsigned char byte = 0;
  bool failed = false;
  EXPECT_EQ(FileRead(&file, &byte, 1, &failed), 0u);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(FileClose(&file));
}
}  // namespace
