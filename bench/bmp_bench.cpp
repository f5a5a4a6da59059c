// Loading a 4096 x 4096 BMP into a full-colour view, against a plain
// row-by-row memcpy of a full-colour image's bytes as the floor.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/bmp_decode.h"
#include "tests/fixtures/bmp_writer.h"

namespace {
// Times three ways of filling a 4096 x 4096 full-colour buffer: a bare row copy, a decode from
// bytes in memory, and a load from disk. File supplies the source pictures, built once per depth
// and shared by the benchmarks, while each benchmark call makes its own View as the target. All
// three report output bytes per second, not file bytes, so their rates compare directly.
constexpr int32_t kSide = 4096;

const std::vector<uint8_t>& File(uint16_t depth) {
  // Indexed directly by depth, so a depth must not exceed 32. The array is static, so a returned
  // reference lasts for the whole run.
  static std::vector<uint8_t> files[33];
  if (files[depth].empty()) files[depth] = WriteBmp(BmpPattern(kSide, kSide, depth));
  return files[depth];
}

struct View {
  std::vector<uint8_t> pixels;
  PixelView view;
  View() {
    // The view is built from the address of this buffer, so the buffer must not be resized
    // afterwards.
    pixels.resize(static_cast<size_t>(HostRowStride(kSide, 3)) * kSide);
    view = ViewOfPixels(pixels.data(), kSide, kSide, false);
  }
};

void BM_MemcpyRowsFloor(benchmark::State& state) {
  const std::vector<uint8_t>& file = File(24);
  View target;
  const uint8_t* rows = file.data() + 54;
  const size_t rowBytes = static_cast<size_t>(target.view.stride);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      // Rows are taken in reverse: target row 0 comes from file row 4095. A 24-bit row is 4096 * 3
      // = 12288 bytes, already a multiple of 4, so BMP padding adds nothing.
      std::memcpy(target.pixels.data() + y * rowBytes, rows + (kSide - 1 - y) * rowBytes, rowBytes);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.pixels.size()));
}

void BM_DecodeIntoFullColour(benchmark::State& state) {
  const uint16_t depth = static_cast<uint16_t>(state.range(0));
  const std::vector<uint8_t>& file = File(depth);
  View target;
  for (auto _ : state) {
    if (BmpDrawFileImage(file.data(), static_cast<uint32_t>(file.size()), target.view).status != kBmpLoaded) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.pixels.size()));
}

// The whole load: both reads from a file in the page cache, buffer, decode.
void BM_LoadFileIntoFullColour(benchmark::State& state) {
  const uint16_t depth = static_cast<uint16_t>(state.range(0));
  const std::string path = "/tmp/horalux-bmp-bench-" + std::to_string(getpid()) + ".bmp";
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(File(depth).data(), 1, File(depth).size(), out);
    std::fclose(out);
  }
  View target;
  for (auto _ : state) {
    if (BmpLoadFile(path.c_str(), target.view).status != kBmpLoaded) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  // A failed load leaves the loop by break, so the file is removed in that case too.
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.pixels.size()));
}
}  // namespace

BENCHMARK(BM_MemcpyRowsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIntoFullColour)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFileIntoFullColour)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
