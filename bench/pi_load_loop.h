#pragma once
// The whole Pi load of one file into a screen-sized view, timed by the
// benchmark's loop; shared by the Pi decode and encode benches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/pi_decode.h"

inline void TimePiLoads(benchmark::State& state, const std::string& path, int32_t width, int32_t height,
                        bool palette) {
  std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(width, palette ? 1 : 3)) * height);
  const PixelView view = ViewOfPixels(pixels.data(), width, height, palette);
  uint8_t rgb[768];
  for (auto _ : state) {
    if (PiLoadView(path.c_str(), view, 1, rgb).status != kPiLoadOk) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
