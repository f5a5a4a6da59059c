// The batch runner: jobs in worker processes, their lines in input order,
// failures kept to their own job, the memory cap, the exit codes.
#include "cli/batch_runner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/native/tool_test_support.h"

namespace {
class BatchRunner : public ToolScratchTest {
 protected:
  // Runs the jobs with standard output and error caught in files; returns
  // the codes and leaves what was printed in out_ and err_.
  std::vector<int> Run(size_t count, const std::function<int(size_t)>& run,
                       const std::function<uint64_t(size_t)>& cost, const BatchSettings& settings) {
    std::fflush(nullptr);
    const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    FILE* out = std::fopen(Path("out").c_str(), "w");
    FILE* err = std::fopen(Path("err").c_str(), "w");
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    std::vector<int> codes =
        RunBatch(count, run, cost, [](size_t k) { return "job" + std::to_string(k); }, settings);
    std::fflush(nullptr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    std::fclose(out);
    std::fclose(err);
    out_ = Text("out");
    err_ = Text("err");
    return codes;
  }
  std::string Text(const std::string& name) const {
    std::ifstream in(Path(name));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static BatchSettings Workers(int n) {
    BatchSettings s;
    s.workers = n;
    s.toolName = "tool";
    return s;
  }
  std::string out_, err_;
};

std::string Lines(size_t count, const char* format) {
  std::string text;
  char line[64];
  for (size_t k = 0; k < count; ++k) {
    std::snprintf(line, sizeof line, format, k);
    text += line;
  }
  return text;
}

const auto kFree = [](size_t) { return uint64_t{0}; };

TEST_F(BatchRunner, LinesComeInInputOrderWhateverOrderTheJobsEndIn) {
  // Earlier jobs take longer, so they end after later ones.
  const size_t count = 8;
  auto run = [](size_t k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (8 - k)));
    std::printf("out %zu\n", k);
    std::fprintf(stderr, "err %zu a\n", k);
    std::fprintf(stderr, "err %zu b\n", k);
    return 0;
  };
  for (int workers : {1, 3, 8}) {
    std::vector<int> codes = Run(count, run, kFree, Workers(workers));
    EXPECT_EQ(codes, std::vector<int>(count, 0)) << workers << " workers";
    EXPECT_EQ(out_, Lines(count, "out %zu\n")) << workers << " workers";
    std::string err;
    for (size_t k = 0; k < count; ++k) err += "err " + std::to_string(k) + " a\nerr " + std::to_string(k) + " b\n";
    EXPECT_EQ(err_, err) << workers << " workers";
  }
}

TEST_F(BatchRunner, JobsRunAtOnceUpToTheWorkerCount) {
  // Each job holds a lock file for a while; the most held at once is the
  // most jobs that ran at once.
  const std::string dir = dir_;
  auto run = [dir](size_t) {
    int held = 0, fd = -1;
    for (int slot = 0; slot < 8 && held == 0; ++slot) {
      fd = open((dir + "/slot" + std::to_string(slot)).c_str(), O_CREAT | O_RDWR, 0600);
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = slot + 1;
      } else {
        close(fd);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    close(fd);
    std::printf("%d\n", held);
    return 0;
  };
  for (int workers : {1, 2, 4}) {
    Run(8, run, kFree, Workers(workers));
    int most = 0;
    for (size_t at = 0; at < out_.size(); at = out_.find('\n', at) + 1) most = std::max(most, std::stoi(out_.substr(at)));
    EXPECT_EQ(most, workers) << out_;
  }
}

TEST_F(BatchRunner, AFailureOrACrashStopsOnlyItsOwnJob) {
  auto run = [](size_t k) {
    if (k == 2) std::raise(SIGKILL);
    if (k == 4) throw std::runtime_error("lost");
    std::printf("%zu\n", k);
    return k == 1 ? 3 : k == 3 ? 1 : 0;
  };
  for (int workers : {2, 6}) {
    BatchSettings s = Workers(workers);
    s.crashCode = 9;
    std::vector<int> codes = Run(6, run, kFree, s);
    EXPECT_EQ(codes, (std::vector<int>{0, 3, 9, 1, 9, 0})) << workers << " workers";
    EXPECT_EQ(out_, "0\n1\n3\n5\n");
    EXPECT_NE(err_.find("tool: job2: its worker was ended by signal 9"), std::string::npos) << err_;
    EXPECT_NE(err_.find("tool: job4: internal error"), std::string::npos) << err_;
  }
}

TEST_F(BatchRunner, AnIgnoredSigchldStillGivesEachJobsCode) {
  // Inherited from whoever started the tool, it would reap the workers unseen.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &before);
  std::vector<int> codes = Run(4, [](size_t k) { return static_cast<int>(k) + 10; }, kFree, Workers(2));
  struct sigaction after {};
  sigaction(SIGCHLD, &before, &after);
  EXPECT_EQ(codes, (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "the tool's own disposition is given back";
}

TEST_F(BatchRunner, OneWorkerRunsTheJobsHereOneAfterTheOther) {
  // In this process: what a job changes is seen by the next.
  int ran = 0;
  std::vector<int> codes = Run(3, [&](size_t k) { return ++ran == static_cast<int>(k) + 1 ? 0 : 1; }, kFree, Workers(1));
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(ran, 3);
}

TEST_F(BatchRunner, WorkersKeepTheirStateApart) {
  // Module-wide state, as the loaders keep it: a worker's change stays in it.
  static int state = 0;
  std::vector<int> codes = Run(4, [](size_t k) { return state++ == 0 ? static_cast<int>(k) : 100; }, kFree, Workers(4));
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(state, 0);
}

TEST_F(BatchRunner, TheMemoryCapBoundsTheCostsInFlight) {
  // Costs in units of 10 under a cap of 25: two jobs of 10 fit at once, a
  // job of 20 runs beside nothing larger than 5, a job of 40 runs alone.
  const std::vector<uint64_t> costs = {10, 10, 10, 20, 5, 40, 10, 10};
  const std::string dir = dir_;
  auto run = [&, dir](size_t k) {
    // Each job adds its cost to a shared ledger, waits, takes it off, and
    // prints the most the ledger held while it ran.
    const std::string ledger = dir + "/ledger";
    auto change = [&](int64_t by) {
      int fd = open(ledger.c_str(), O_CREAT | O_RDWR, 0600);
      flock(fd, LOCK_EX);
      char text[32] = {};
      ssize_t got = pread(fd, text, sizeof text - 1, 0);
      int64_t now = (got > 0 ? std::stoll(text) : 0) + by;
      std::string s = std::to_string(now) + "          ";
      if (pwrite(fd, s.data(), s.size(), 0) != static_cast<ssize_t>(s.size())) now = -1000;
      close(fd);
      return now;
    };
    int64_t most = change(static_cast<int64_t>(costs[k]));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    most = std::max(most, change(0));
    change(-static_cast<int64_t>(costs[k]));
    std::printf("%lld\n", static_cast<long long>(most));
    return 0;
  };
  BatchSettings s = Workers(8);
  s.memoryCap = 25;
  std::vector<size_t> asked;
  Run(costs.size(), run, [&](size_t k) { asked.push_back(k); return costs[k]; }, s);
  std::vector<int64_t> most;
  for (size_t at = 0; at < out_.size(); at = out_.find('\n', at) + 1) most.push_back(std::stoll(out_.substr(at)));
  ASSERT_EQ(most.size(), costs.size()) << out_;
  for (size_t k = 0; k < costs.size(); ++k) {
    EXPECT_LE(most[k], costs[k] > 25 ? static_cast<int64_t>(costs[k]) : 25) << "job " << k;
  }
  EXPECT_EQ(most[5], 40) << "the job above the cap runs alone";
  EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "each cost asked once, in order";
}

TEST_F(BatchRunner, ProgressOnATerminalCountsFilesAndIsClearedBeforeEveryLine) {
  BatchSettings s = Workers(2);
  s.progress = true;
  Run(3, [](size_t k) { std::fprintf(stderr, "line %zu\n", k); return 0; }, kFree, s);
  EXPECT_NE(err_.find("tool: 0 of 3 files done, 2 at work"), std::string::npos) << err_;
  // Every line starts on a cleared line, and the last progress is cleared.
  for (size_t k = 0; k < 3; ++k) {
    const size_t at = err_.find("line " + std::to_string(k));
    ASSERT_NE(at, std::string::npos) << err_;
    EXPECT_TRUE(err_[at - 1] == '\n' || err_.compare(at - 4, 4, "\r\033[K") == 0) << err_;
  }
  EXPECT_NE(err_.find("\r\033[K", err_.rfind("files done")), std::string::npos) << err_;
}

TEST(BatchRunnerDefaults, ProcessorsAndMemoryAreTheMachines) {
  EXPECT_GE(ProcessorCount(), 1);
  EXPECT_LE(ProcessorCount(), static_cast<int>(std::thread::hardware_concurrency()));
  EXPECT_GT(DefaultMemoryCap(), uint64_t{1} << 24);
}
}  // namespace
