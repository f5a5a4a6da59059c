// The entry point's platform check, for real: the probe runs under Wine's
// per-program Windows version (AppDefaults), so GetVersionExA in the DLL
// reports the platform we choose.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "testhost/test_host.h"

namespace {
// Runs the probe program once for each chosen Windows version and checks the facts it leaves
// behind. VersionOverride writes the version to the registry under the probe's file name and must
// exist before RunProbe starts the process; its destructor removes the value, so that one case
// does not reach the next. RunProbe turns the exit code and the key=value lines of the report into
// a ProbeResult for the tests to compare.
const char kProbe[] = "horalux_startup_probe.exe";

class VersionOverride {
 public:
  explicit VersionOverride(const char* version) {
    std::string key = std::string("Software\\Wine\\AppDefaults\\") + kProbe;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                    nullptr);
    // REG_SZ data includes the terminating zero: "win31" is stored as 6 bytes.
    RegSetValueExA(key_, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>(strlen(version) + 1));
  }
  ~VersionOverride() {
    RegDeleteValueA(key_, "Version");
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
};

struct ProbeResult {
  // Keeps this value when the process cannot be started; no test expects it.
  DWORD exitCode = 0xFFFFFFFF;
  std::map<std::string, std::string> facts;
};

ProbeResult RunProbe(const TempDir& dir) {
  ProbeResult result;
  std::string reportPath = dir.PathOf("report.txt");
  std::string command = "\"" + ExeDir() + "\\" + kProbe + "\" \"" + reportPath + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable buffer, so it gets a copy and command stays intact for the
  // failure message.
  std::string mutableCommand = command;
  if (!CreateProcessA(nullptr, &mutableCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                      ExeDir().c_str(), &si, &pi)) {
    ADD_FAILURE() << "cannot start " << command;
    return result;
  }
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "probe did not end";
    TerminateProcess(pi.hProcess, 99);
  }
  GetExitCodeProcess(pi.hProcess, &result.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(reportPath);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first equals sign, so a value may hold more of them; a line without one is
    // skipped.
    size_t eq = line.find('=');
    if (eq != std::string::npos) result.facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

TEST(StartupRefusal, Win32sEndsTheProcessAfterTheBox) {
  VersionOverride win31("win31");
  TempDir dir;
  ProbeResult r = RunProbe(dir);
  EXPECT_EQ(r.facts["platform"], "0") << "the override did not take";
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_EQ(r.facts["box-caption"], "dll");
  EXPECT_EQ(r.facts["box-text"], "I cannot run under your Windows OS.");
  EXPECT_EQ(r.facts["box-icon-stop"], "1");
  EXPECT_EQ(r.facts["box-ok-only"], "1");
  // count leaves the map alone, whereas operator[] would add an empty entry for an absent fact.
  EXPECT_EQ(r.facts.count("loaded"), 0u) << "LoadLibrary must not return";
}

TEST(StartupRefusal, Windows95AndNtFamiliesLoad) {
  const struct {
    const char* version;
    const char* platform;
  } cases[] = {{"win95", "1"}, {"win98", "1"}, {"winxp", "2"}, {"win10", "2"}};
  for (const auto& c : cases) {
    VersionOverride override(c.version);
    TempDir dir;
    ProbeResult r = RunProbe(dir);
    EXPECT_EQ(r.facts["platform"], c.platform) << c.version;
    EXPECT_EQ(r.exitCode, 0u) << c.version;
    EXPECT_EQ(r.facts["loaded"], "1") << c.version;
    EXPECT_EQ(r.facts.count("box-caption"), 0u) << c.version << ": no box expected";
  }
}
}  // namespace
