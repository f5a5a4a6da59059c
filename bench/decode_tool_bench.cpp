// Whole-process figures: converting a large picture with horalux-decode, as a
// person would run it (start, read, decode, write), with the tool's peak
// memory beside the time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
const std::string& Dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/horalux-bench-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

std::string WriteOnce(const std::string& name, std::vector<uint8_t> (*make)()) {
  std::string path = Dir() + "/" + name;
  if (access(path.c_str(), R_OK) != 0) {
    std::vector<uint8_t> bytes = make();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

std::vector<uint8_t> LargeBmp() { return WriteBmp(BmpPattern(4096, 4096, 24, 7)); }

std::vector<uint8_t> LargeJpeg() {
  JpegFixture fixture;
  fixture.width = 4096;
  fixture.height = 4096;
  return WriteJpeg(fixture);
}

PiPicture LargePiPicture(int32_t colors) {
  PiPicture p;
  p.width = 4096;
  p.height = 2048;
  p.colorCount = colors;
  p.indices.resize(static_cast<size_t>(p.width) * p.height);
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      p.indices[static_cast<size_t>(y) * p.width + x] =
          static_cast<uint8_t>(((x / 16) ^ (y / 8)) % colors + ((x * 7 + y * 3) % 61 == 0));
    }
  }
  for (auto& v : p.indices) v = static_cast<uint8_t>(v % colors);
  return p;
}

std::vector<uint8_t> PiPaletteOf(int32_t colors) {
  std::vector<uint8_t> rgb(3 * static_cast<size_t>(colors));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 31);
  return rgb;
}
std::vector<uint8_t> LargePi16() { return PiEncodeFile(LargePiPicture(16), PiPaletteOf(16)); }
std::vector<uint8_t> LargePi256() { return PiEncodeFile(LargePiPicture(256), PiPaletteOf(256)); }

// Runs the tool once; returns its exit code and keeps its peak memory.
int RunTool(const std::vector<std::string>& args, long* peakKilobytes) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(HORALUX_DECODE_TOOL));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execv(HORALUX_DECODE_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (usage.ru_maxrss > *peakKilobytes) *peakKilobytes = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Convert(benchmark::State& state, const std::string& input, double megapixels,
             const std::vector<std::string>& extra) {
  std::vector<std::string> args = {input};
  args.insert(args.end(), extra.begin(), extra.end());
  long peak = 0;
  for (auto _ : state) {
    if (RunTool(args, &peak) != 0) {
      state.SkipWithError("horalux-decode failed");
      return;
    }
  }
  state.counters["Mpx/s"] = benchmark::Counter(megapixels * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

void BM_BmpToRaw(benchmark::State& s) {
  Convert(s, WriteOnce("large.bmp", LargeBmp), 16.777216, {"--raw", "/dev/null"});
}
void BM_BmpToPng(benchmark::State& s) {
  Convert(s, WriteOnce("large.bmp", LargeBmp), 16.777216, {"--png", Dir() + "/out.png"});
}
void BM_JpegToRaw(benchmark::State& s) {
  Convert(s, WriteOnce("large.jpg", LargeJpeg), 16.777216, {"--raw", "/dev/null"});
}
void BM_Pi16ToRaw(benchmark::State& s) {
  Convert(s, WriteOnce("large16.pi", LargePi16), 8.388608, {"--raw", "/dev/null"});
}
void BM_Pi256PaletteToRaw(benchmark::State& s) {
  Convert(s, WriteOnce("large256.pi", LargePi256), 8.388608, {"--palette", "--raw", "/dev/null"});
}
void BM_Pi256ToPng(benchmark::State& s) {
  Convert(s, WriteOnce("large256.pi", LargePi256), 8.388608, {"--png", Dir() + "/out.png"});
}
}  // namespace

BENCHMARK(BM_BmpToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BmpToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_JpegToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Pi16ToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Pi256PaletteToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Pi256ToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + Dir() + "'").c_str());
  return 0;
}
