// Decode throughput of the whole Pi load (file reading, bit stream, index
// image and output) for a large picture; the Mpixel counter is megapixels
// per second. The photo pictures are what real files hold: a dithered scene
// written by the greedy writer of the tests' Pi encoder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/pi_load_loop.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/fixtures/pi_photo.h"

namespace {
constexpr int32_t kWidth = 2048;
constexpr int32_t kHeight = 1536;

enum Picture { kMosaic, kNoise, kPhoto };

struct BenchFile {
  std::string path;
  size_t bytes = 0;
};

std::map<int64_t, BenchFile>& Files() {
  static std::map<int64_t, BenchFile> files;
  return files;
}

// One file per colour count and picture, written once for the whole run.
const BenchFile& FileFor(int32_t colors, int32_t picture) {
  BenchFile& file = Files()[colors * 4 + picture];
  if (file.path.empty()) {
    std::vector<uint8_t> bytes;
    if (picture == kPhoto) {
      std::vector<uint8_t> palette;
      PiPicture photo = PiMakePhoto(kWidth, kHeight, colors, 1, &palette);
      bytes = PiEncodeFile(photo, palette);
    } else {
      PiPattern pattern = picture == kMosaic ? PiPattern::kMosaic : PiPattern::kNoise;
      bytes = PiEncodeFile(PiMakePicture(pattern, kWidth, kHeight, colors, 1), PiRandomPalette(colors, 1));
    }
    std::string path = "/tmp/horalux-pi-bench-" + std::to_string(getpid()) + "-" +
                       std::to_string(colors) + "-" + std::to_string(picture) + ".pi";
    if (PiWriteFile(path, bytes)) file = {path, bytes.size()};
  }
  return file;
}

// Args: colour count, picture (0 mosaic of every code, 1 noise: literal runs
// only, 2 photo), screen (0 palette, 1 full colour).
void BM_PiLoad(benchmark::State& state) {
  int32_t colors = static_cast<int32_t>(state.range(0));
  bool palette = state.range(2) == 0;
  const BenchFile& file = FileFor(colors, static_cast<int32_t>(state.range(1)));
  const std::string& path = file.path;
  if (path.empty()) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  TimePiLoads(state, path, kWidth, kHeight, palette);
  double pixelCount = static_cast<double>(kWidth) * kHeight;
  state.counters["Mpixel"] =
      benchmark::Counter(pixelCount * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
  state.counters["file_KB"] = static_cast<double>(file.bytes) / 1024.0;
}
BENCHMARK(BM_PiLoad)
    ->ArgNames({"colours", "picture", "fullcolour"})
    ->Args({16, kPhoto, 0})
    ->Args({256, kPhoto, 0})
    ->Args({16, kPhoto, 1})
    ->Args({256, kPhoto, 1})
    ->Args({16, 0, 0})
    ->Args({256, 0, 0})
    ->Args({16, 1, 0})
    ->Args({256, 1, 0})
    ->Args({16, 0, 1})
    ->Args({256, 0, 1})
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& entry : Files()) std::remove(entry.second.path.c_str());
  return 0;
}
