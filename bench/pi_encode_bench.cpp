// The Pi encoder beside the decoder, 2048 x 2048: photo-like pictures
// dithered to 16 and 256 colours and a clean drawing, each encoded with the
// optimal parse (one pass, the default, and two) and the greedy (--fast)
// parse, and each result decoded by the whole load. file_KB and the decode times of the same result give the size
// and speed ratios: optimal/greedy size, encode time/decode time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/pi_load_loop.h"
#include "image/pi_encode.h"
#include "tests/fixtures/pi_pictures.h"

namespace {
constexpr int32_t kSide = 2048;

struct Sample {
  PiPicture picture;
  std::vector<uint8_t> palette;
};

// 0: photo to 16 colours, 1: photo to 256, 2: drawing (16).
const Sample& SampleOf(int64_t which) {
  static std::map<int64_t, Sample> samples;
  auto it = samples.find(which);
  if (it != samples.end()) return it->second;
  Sample s;
  if (which < 2) {
    s.picture = PiPhotoPicture(kSide, kSide, which == 0 ? 16 : 256, 21, &s.palette);
  } else {
    s.picture = PiDrawingPicture(kSide, kSide, 22);
    s.palette = PiRandomPalette(16, 22);
  }
  return samples.emplace(which, std::move(s)).first->second;
}

// Mode 0: optimal, one pass; 1: greedy; 2: optimal, two passes.
PiEncodeRequest RequestOf(const Sample& s, int64_t mode) {
  PiEncodeRequest r;
  r.indices = s.picture.indices.data();
  r.width = s.picture.width;
  r.height = s.picture.height;
  r.colorCount = s.picture.colorCount;
  r.palette = s.palette.data();
  r.parse = mode == 1 ? PiParse::kGreedy : PiParse::kOptimal;
  r.passes = mode == 2 ? 2 : 1;
  return r;
}

// Args: picture (0 photo 16, 1 photo 256, 2 drawing), mode.
void BM_PiEncode(benchmark::State& state) {
  const Sample& s = SampleOf(state.range(0));
  const PiEncodeRequest request = RequestOf(s, state.range(1));
  std::vector<uint8_t> file;
  PiEncodeStats stats;
  for (auto _ : state) {
    if (PiEncode(request, &file, &stats) != kPiEncodeOk) {
      state.SkipWithError("encode failed");
      break;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
  state.counters["estimate_KB"] = static_cast<double>(stats.estimatedBits) / 8192.0;
  state.counters["literal_pairs_pct"] =
      100.0 * static_cast<double>(stats.literalPairs) / (static_cast<double>(kSide) * kSide / 2);
  // The share of the stream in colour codes, which no parse can do without
  // where no copy reproduces a pair.
  state.counters["color_bits_pct"] =
      stats.dataBits ? 100.0 * static_cast<double>(stats.colorBits) / static_cast<double>(stats.dataBits) : 0.0;
}

// The whole load of the same result into a full-colour screen.
void BM_PiDecodeResult(benchmark::State& state) {
  const Sample& s = SampleOf(state.range(0));
  std::vector<uint8_t> file;
  if (PiEncode(RequestOf(s, state.range(1)), &file) != kPiEncodeOk) {
    state.SkipWithError("encode failed");
    return;
  }
  const std::string path = "/tmp/horalux-pi-encode-bench-" + std::to_string(getpid()) + ".pi";
  if (!PiWriteFile(path, file)) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  TimePiLoads(state, path, kSide, kSide, false);
  std::remove(path.c_str());
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
}

void Pictures(benchmark::internal::Benchmark* b) {
  b->ArgNames({"picture", "mode"})->Unit(benchmark::kMillisecond);
  for (int64_t picture : {0, 1, 2}) {
    for (int64_t mode : {0, 1, 2}) b->Args({picture, mode});
  }
}
BENCHMARK(BM_PiEncode)->Apply(Pictures);
BENCHMARK(BM_PiDecodeResult)->Apply(Pictures);
}  // namespace

BENCHMARK_MAIN();
