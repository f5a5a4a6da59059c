// A folder of pictures converted at once: horalux-decode on 32 Pi files of
// 2048 x 2048 to PNG with -j 1, 2, 4 and one job per processor. Each
// benchmark iteration is one round of all four, in an order that turns
// round by round, so a change in the machine's load falls on every -j alike;
// the figures are each -j's median over the rounds and its speed-up on -j 1.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/fixtures/pi_pictures.h"

namespace {
constexpr int kFiles = 32;
constexpr int kSide = 2048;
constexpr int kScenes = 4;  // distinct pictures, each written kFiles / kScenes times

std::string MakeFolder() {
  char pattern[] = "/tmp/horalux-batch-bench-XXXXXX";
  return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

std::vector<std::string> WritePictures(const std::string& dir) {
  std::vector<std::string> paths;
  for (int scene = 0; scene < kScenes; ++scene) {
    std::vector<uint8_t> palette;
    const PiPicture picture = PiPhotoPicture(kSide, kSide, 16, 11 + scene, &palette);
    const std::vector<uint8_t> file = PiEncodeFile(picture, palette);
    for (int copy = 0; copy < kFiles / kScenes; ++copy) {
      paths.push_back(dir + "/scene" + std::to_string(scene) + "-" + std::to_string(copy) + ".pi");
      if (!PiWriteFile(paths.back(), file)) return {};
    }
  }
  return paths;
}

// Seconds for one run of the tool over every picture, or a negative number
// when it failed.
double ConvertAll(const std::vector<std::string>& inputs, const std::string& out, int jobs) {
  std::vector<std::string> args = {HORALUX_DECODE_TOOL, "-q", "-j", std::to_string(jobs), "-o", out};
  args.insert(args.end(), inputs.begin(), inputs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(HORALUX_DECODE_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_PiFolderToPng(benchmark::State& state) {
  const std::string dir = MakeFolder(), out = dir + "/png";
  const std::vector<std::string> inputs = WritePictures(dir);
  if (inputs.empty() || system(("mkdir '" + out + "'").c_str()) != 0) {
    state.SkipWithError("cannot write the pictures");
    return;
  }
  double load = 0;
  getloadavg(&load, 1);
  const std::vector<int> jobs = {1, 2, 4, ProcessorCount()};
  std::vector<std::vector<double>> seconds(jobs.size());
  size_t round = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      const size_t pick = (round + i) % jobs.size();
      const double s = ConvertAll(inputs, out, jobs[pick]);
      if (s < 0) {
        state.SkipWithError("horalux-decode failed");
        break;
      }
      seconds[pick].push_back(s);
    }
    ++round;
  }
  system(("rm -rf '" + dir + "'").c_str());
  const double one = Median(seconds[0]);
  for (size_t i = 0; i < jobs.size(); ++i) {
    const std::string name = i + 1 == jobs.size() ? "all" : std::to_string(jobs[i]);
    state.counters["s_j" + name] = Median(seconds[i]);
    if (i > 0) state.counters["x_j" + name] = Median(seconds[i]) > 0 ? one / Median(seconds[i]) : 0;
  }
  state.counters["cores"] = jobs.back();
  state.counters["load_before"] = load;
}
}  // namespace

BENCHMARK(BM_PiFolderToPng)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
