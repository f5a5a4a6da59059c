// The clock app as a whole: it runs the clock for a second on the generated
// pictures and saves its window as a PNG.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
DWORD RunApp(const std::string& arguments, DWORD timeoutMs) {
  std::string command = "\"" + ExeDir() + "\\clockapp.exe\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << command;
    return 0xFFFFFFFF;
  }
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "the app did not end";
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(ClockApp, RunsTheClockAndSavesItsWindow) {
  TempDir dir;
  const std::string shot = dir.PathOf("clock.png");
  EXPECT_EQ(RunApp("--seconds 1 --alarm 7:30 --screenshot \"" + shot + "\"", 20000), 0u);
  std::ifstream in(shot, std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 33u) << "no screenshot";
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_GE(Be32(png, 16), 240u) << "width";
  EXPECT_GE(Be32(png, 20), 240u) << "height";
}

TEST(ClockApp, RefusesUnknownArgumentsAndMissingPictures) {
  EXPECT_EQ(RunApp("--bogus", 20000), 2u);
  TempDir empty;
  EXPECT_EQ(RunApp("--seconds 1 --assets \"" + empty.path() + "\"", 20000), 1u);
}
}  // namespace
