#pragma once
// What the whole-process benches of the command-line tools share: a scratch
// folder for their files, one run of a tool with its output thrown away, and
// a main that removes the folder at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs tool with args; returns its exit code and raises *peakKilobytes to
// its largest resident size.
inline int RunToolProcess(const char* tool, const std::vector<std::string>& args, long* peakKilobytes) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execv(tool, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (usage.ru_maxrss > *peakKilobytes) *peakKilobytes = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Made on first use, removed by RunToolBenchmarks.
inline const std::string& BenchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/horalux-bench-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

inline int RunToolBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + BenchDir() + "'").c_str());
  return 0;
}
