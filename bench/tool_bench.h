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
#include <cstring>
#include <string>
#include <vector>

// Every tool run is started by a small process forked before the benchmarks
// take their memory. A child of this process would carry its size into the
// tool's figures: the peak resident size survives exec, and the page tables
// it copies and tears down would be timed as the tool's.
struct ToolSpawner {
  int requests = -1;  // argv, NUL-separated, after its length
  int replies = -1;   // exit code and peak kilobytes
};

// The spawner's loop: runs each request to its end and reports it.
[[noreturn]] inline void ServeToolRuns(int requests, int replies) {
  for (;;) {
    uint32_t length = 0;
    if (read(requests, &length, sizeof length) != sizeof length) _exit(0);
    std::string bytes(length, '\0');
    for (size_t got = 0; got < length;) {
      const ssize_t n = read(requests, &bytes[got], length - got);
      if (n <= 0) _exit(0);
      got += static_cast<size_t>(n);
    }
    std::vector<char*> argv;
    for (size_t at = 0; at < bytes.size(); at += std::strlen(&bytes[at]) + 1) argv.push_back(&bytes[at]);
    argv.push_back(nullptr);
    long reply[2] = {-1, 0};
    const pid_t pid = fork();
    if (pid == 0) {
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
      reply[0] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      reply[1] = usage.ru_maxrss;
    }
    if (write(replies, reply, sizeof reply) != sizeof reply) _exit(0);
  }
}

inline ToolSpawner& TheToolSpawner() {
  static ToolSpawner spawner = [] {
    ToolSpawner s;
    int toSpawner[2], fromSpawner[2];
    if (pipe(toSpawner) != 0 || pipe(fromSpawner) != 0) return s;
    const pid_t pid = fork();
    if (pid == 0) {
      close(toSpawner[1]);
      close(fromSpawner[0]);
      ServeToolRuns(toSpawner[0], fromSpawner[1]);
    }
    close(toSpawner[0]);
    close(fromSpawner[1]);
    if (pid > 0) {
      s.requests = toSpawner[1];
      s.replies = fromSpawner[0];
    }
    return s;
  }();
  return spawner;
}

// Runs tool with args; returns its exit code (-1 when it could not be run)
// and raises *peakKilobytes to its largest resident size.
inline int RunToolProcess(const char* tool, const std::vector<std::string>& args, long* peakKilobytes) {
  const ToolSpawner& spawner = TheToolSpawner();
  std::string bytes = std::string(tool) + '\0';
  for (const auto& a : args) bytes += a + '\0';
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  long reply[2] = {-1, 0};
  if (write(spawner.requests, &length, sizeof length) != sizeof length ||
      write(spawner.requests, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      read(spawner.replies, reply, sizeof reply) != sizeof reply) {
    return -1;
  }
  if (reply[1] > *peakKilobytes) *peakKilobytes = reply[1];
  return static_cast<int>(reply[0]);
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
  TheToolSpawner();  // while this process is still small
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + BenchDir() + "'").c_str());
  return 0;
}
