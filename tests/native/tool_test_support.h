#pragma once
// For the end-to-end tests of the command-line tools: a scratch folder per
// test, a shell command run with its standard output read, files read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/native/scratch_folder.h"

struct RunResult {
  int exitCode = -1;
  std::string out;
};

inline RunResult RunCommand(const std::string& command) {
  RunResult r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ToolScratchTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  ScratchFolder scratch_;
  const std::string dir_ = scratch_.dir();
};
