// The built DLL's export table and import list, read from the file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "testhost/pe_image.h"
#include "testhost/test_host.h"

namespace {
// Puts a whole list into one failure message, each name followed by a space.
std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += i + " ";
  return s;
}

TEST(ExportTable, IsExactlyTheExpectedNames) {
  PeImageInfo image = ReadPeImage(ExeDir() + "\\HORALUX.hpi");
  ASSERT_TRUE(image.valid) << image.error;
  EXPECT_TRUE(image.is32Bit);
  EXPECT_TRUE(image.isDll);
  std::vector<std::string> expected = ExpectedExports();
  std::vector<std::string> missing, extra;
  // set_difference needs both ranges sorted in the same order, so ExpectedExports and exportNames
  // must be. It runs in both directions to tell absent names from unexpected ones.
  std::set_difference(expected.begin(), expected.end(), image.exportNames.begin(),
                      image.exportNames.end(), std::back_inserter(missing));
  std::set_difference(image.exportNames.begin(), image.exportNames.end(), expected.begin(),
                      expected.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "missing exports: " << Join(missing);
  EXPECT_TRUE(extra.empty()) << "unexpected exports: " << Join(extra);
}

TEST(ExportTable, EveryExportResolvesInTheLoadedLibrary) {
  // Stops here if the library did not load, as each lookup below would then fail for that same
  // reason.
  ASSERT_NE(HoraluxModule(), nullptr) << "LoadLibrary(HORALUX.hpi) failed: " << GetLastError();
  for (const auto& name : ExpectedExports()) {
    EXPECT_NE(HoraluxProc(name.c_str()), nullptr) << name;
  }
}

TEST(ImportList, OnlySystemLibraries) {
  PeImageInfo image = ReadPeImage(ExeDir() + "\\HORALUX.hpi");
  ASSERT_TRUE(image.valid) << image.error;
  // The lookup is case-sensitive, so names in importDlls must be in lower case to match.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                        "comdlg32.dll", "winmm.dll",  "msvcrt.dll",
                                        "advapi32.dll"};
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(image.importDlls.empty());
  for (const auto& dll : image.importDlls) {
    EXPECT_TRUE(system.count(dll)) << "imports from " << dll << " (all: " << Join(image.importDlls)
                                   << ")";
  }
}

DWORD WINAPI DoNothing(LPVOID) { return 0; }

TEST(Startup, LoadsOnceAndSurvivesThreadNotifications) {
  HMODULE first = HoraluxModule();
  ASSERT_NE(first, nullptr);
  // Thread attach and detach reach the entry point; it must not start over.
  for (int i = 0; i < 3; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Waiting for the thread to end makes sure that each round finishes before the next begins.
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
  }
  // Loading a module that is already loaded returns the same handle and adds a reference, which
  // FreeLibrary gives back.
  HMODULE again = LoadLibraryA("HORALUX.hpi");
  EXPECT_EQ(again, first);
  FreeLibrary(again);
}
}  // namespace
