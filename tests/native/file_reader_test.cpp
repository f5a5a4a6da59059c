#include "fileio/file_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
class FileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/horalux-file-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    path_ = pattern;
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    bytes_ = bytes;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
  std::vector<unsigned char> bytes_;
};

TEST_F(FileReaderTest, ReadsInRequestsUntilTheEnd) {
  FileHandle file;
  ASSERT_TRUE(FileOpenRead(path_.c_str(), &file));
  std::vector<unsigned char> buffer(600);
  EXPECT_EQ(FileRead(&file, buffer.data(), 600), 600u);
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 600),
            std::vector<unsigned char>(bytes_.begin(), bytes_.begin() + 600));
  EXPECT_EQ(FileRead(&file, buffer.data(), 600), 400u) << "the rest of the file";
  EXPECT_EQ(buffer[0], bytes_[600]);
  bool failed = true;
  EXPECT_EQ(FileRead(&file, buffer.data(), 600, &failed), 0u) << "nothing after the end";
  EXPECT_FALSE(failed) << "the end of a file is no failure";
  EXPECT_TRUE(FileClose(&file));
  EXPECT_FALSE(file.IsOpen());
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
