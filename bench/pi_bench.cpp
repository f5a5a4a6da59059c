// Decode throughput of the whole Pi load (file reading, bit stream, index
// image and output) for a large picture; the Mpixel counter is megapixels
// per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/pi_decode.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
constexpr int32_t kWidth = 2048;
constexpr int32_t kHeight = 1536;

// Args: colour count, pattern (0 mosaic of every code, 1 noise: literal runs
// only), screen (0 palette, 1 full colour).
void BM_PiLoad(benchmark::State& state) {
  int32_t colors = static_cast<int32_t>(state.range(0));
  PiPattern pattern = state.range(1) == 0 ? PiPattern::kMosaic : PiPattern::kNoise;
  bool palette = state.range(2) == 0;
  std::string path = "/tmp/horalux-pi-bench-" + std::to_string(getpid()) + ".pi";
  std::vector<uint8_t> file = PiEncodeFile(PiMakePicture(pattern, kWidth, kHeight, colors, 1),
                                           PiRandomPalette(colors, 1));
  if (!PiWriteFile(path, file)) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  PixelView view;
  view.width = kWidth;
  view.height = kHeight;
  view.paletteMode = palette;
  view.stride = HostRowStride(kWidth, palette ? 1 : 3);
  std::vector<uint8_t> pixels(static_cast<size_t>(view.stride) * kHeight);
  view.pixels = pixels.data();
  uint8_t rgb[768];
  PiScreenHooks hooks;
  for (auto _ : state) {
    if (PiLoadView(path.c_str(), view, 1, rgb, hooks) != kPiLoadOk) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  std::remove(path.c_str());
  double pixelCount = static_cast<double>(kWidth) * kHeight;
  state.counters["Mpixel"] =
      benchmark::Counter(pixelCount * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
}
BENCHMARK(BM_PiLoad)
    ->ArgNames({"colours", "noise", "fullcolour"})
    ->Args({16, 0, 0})
    ->Args({256, 0, 0})
    ->Args({16, 1, 0})
    ->Args({256, 1, 0})
    ->Args({16, 0, 1})
    ->Args({256, 0, 1})
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
