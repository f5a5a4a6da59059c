// The JPEG loader's decode of a large picture into a screen-sized view,
// against libjpeg decoding the same file straight into a plain buffer. The
// difference is the loader's own cost: the row copy with its byte-order
// swap, the per-row call, and the offset search when asked for.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "image/jpeg_decode.h"
#include "image/jpeg_testing.h"
#include "tests/fixtures/jpeg_writer.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

// One file per picture kind, written once for the whole run.
const std::string& PicturePath(JpegKind kind) {
  static std::string paths[2];
  std::string& path = paths[kind == JpegKind::kProgressive ? 1 : 0];
  if (path.empty()) {
    JpegFixture fixture;
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.kind = kind;
    fixture.quality = 85;
    std::vector<uint8_t> stream = WriteJpeg(fixture);
    path = "/tmp/horalux-jpeg-bench-" + std::to_string(getpid()) +
           (kind == JpegKind::kProgressive ? "-progressive.jpg" : "-baseline.jpg");
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(stream.data(), 1, stream.size(), file);
    std::fclose(file);
  }
  return path;
}

JpegKind KindOf(const benchmark::State& state) {
  return state.range(0) ? JpegKind::kProgressive : JpegKind::kBaseline;
}

void BM_JpegLoadIntoView(benchmark::State& state) {
  const std::string& path = PicturePath(KindOf(state));
  int32_t offset = static_cast<int32_t>(state.range(1));
  std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(kWidth, 3)) * kHeight);
  const PixelView view = ViewOfPixels(pixels.data(), kWidth, kHeight, false);
  for (auto _ : state) {
    if (JpegLoadIntoView(view, path.c_str(), 0, offset) != kJpegOk) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// libjpeg alone: same file, same default parameters, rows straight into a
// contiguous RGB buffer as many rows per call as the library offers.
void BM_LibjpegPlainDecode(benchmark::State& state) {
  const std::string& path = PicturePath(KindOf(state));
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * 3 * kHeight);
  for (auto _ : state) {
    if (DecodeJpegFilePlain(path.c_str(), rgb.data()) != 0) state.SkipWithError("cannot open the picture");
    benchmark::DoNotOptimize(rgb.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// The loader's own work alone: a picture's worth of decoded rows through the
// row sink into the screen, without libjpeg.
void BM_JpegPutRowOnly(benchmark::State& state) {
  std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(kWidth, 3)) * kHeight);
  std::vector<uint8_t> row = JpegTestPicture(kWidth, 1, 3, 5);
  const int32_t stride = HostRowStride(kWidth, 3);
  for (auto _ : state) {
    JpegTargetForTesting() = JpegTarget{pixels.data() + static_cast<size_t>(kHeight - 1) * stride, stride, 0,
                            kHeight, kWidth, 3};
    while (JpegPutRow(row.data(), kWidth) == 0) {
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JpegPutRowOnly)->Unit(benchmark::kMillisecond);

// Args: {progressive, offset}; offset -1 adds the JFIF search.
BENCHMARK(BM_JpegLoadIntoView)->Args({0, 0})->Args({0, -1})->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegPlainDecode)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(PicturePath(JpegKind::kBaseline).c_str());
  std::remove(PicturePath(JpegKind::kProgressive).c_str());
  return 0;
}
