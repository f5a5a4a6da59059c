#pragma once
// The native tests' scratch space: a folder of its own per use, files written
// into it by name, and everything in it removed with it (also what a tool
// under test wrote there).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/horalux-test-XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    EXPECT_FALSE(dir_.empty()) << "no scratch folder";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // A path in the folder where no file is.
  std::string Missing() const { return Path("missing"); }

  // Writes bytes to the file name in the folder; returns its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << path;
    return path;
  }
  // The same under a name of the folder's choosing, new for every call.
  std::string Write(const std::vector<uint8_t>& bytes) { return Write("file" + std::to_string(++written_), bytes); }

 private:
  std::string dir_;
  int written_ = 0;
};
