// horalux-encode --fast as a whole process (start, read, index, encode,
// write) beside the library's encode alone in this process (from indices,
// and from an index image the caller filled, encoded in place), on 4096 x 4096
// pictures of 16 colours: a clean drawing and a dithered photo, from a PPM
// and a PNG. tool_ms / the in-process encode's time is the tool's overhead;
// peak_MB is the tool's largest resident size. HORALUX_ENCODE_TOOL in the
// environment times another build of the tool against the same files.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/tool_bench.h"
#include "image/pi_encode.h"
#include "tests/fixtures/pi_pictures.h"

namespace {
constexpr int32_t kSide = 4096;

struct Sample {
  PiPicture picture;
  std::vector<uint8_t> palette;
  std::string ppm, png;  // the same picture as files
};

std::vector<uint8_t> RgbOf(const Sample& s) {
  std::vector<uint8_t> rgb;
  rgb.reserve(s.picture.indices.size() * 3);
  for (uint8_t i : s.picture.indices) rgb.insert(rgb.end(), &s.palette[3 * i], &s.palette[3 * i] + 3);
  return rgb;
}

void WriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void WritePpm(const std::string& path, const std::vector<uint8_t>& rgb) {
  std::string file = "P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
  file.append(rgb.begin(), rgb.end());
  WriteFile(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// 0: the clean drawing, 1: the dithered photo.
const Sample& SampleOf(int64_t which) {
  static std::map<int64_t, Sample> samples;
  auto it = samples.find(which);
  if (it != samples.end()) return it->second;
  Sample s;
  if (which == 0) {
    s.picture = PiDrawingPicture(kSide, kSide, 22);
    // Sixteen distinct colours, so the tool keeps them all.
    for (int k = 0; k < 16; ++k) s.palette.insert(s.palette.end(), {uint8_t(k * 16), uint8_t(255 - k * 9), uint8_t(k * 5)});
  } else {
    s.picture = PiPhotoPicture(kSide, kSide, 16, 21, &s.palette);
  }
  const std::vector<uint8_t> rgb = RgbOf(s);
  s.ppm = BenchDir() + "/picture" + std::to_string(which) + ".ppm";
  s.png = BenchDir() + "/picture" + std::to_string(which) + ".png";
  WritePpm(s.ppm, rgb);
  WritePng(s.png, rgb);
  // Written back now, not while the tool is being timed.
  sync();
  return samples.emplace(which, std::move(s)).first->second;
}

const char* Tool() {
  const char* other = std::getenv("HORALUX_ENCODE_TOOL");
  return other && *other ? other : HORALUX_ENCODE_TOOL;
}

// Args: picture (0 drawing, 1 photo), source (0 indices, which the encode
// copies; 1 an index image encoded in place, as the tool fills one).
void BM_InProcessEncodeFast(benchmark::State& state) {
  const Sample& s = SampleOf(state.range(0));
  PiIndexImage image;
  PiEncodeRequest r;
  if (state.range(1) == 1) {
    if (!PiMakeIndexImage(s.picture.width, s.picture.height, &image)) {
      state.SkipWithError("no memory for the index image");
      return;
    }
    std::memcpy(image.pixels, s.picture.indices.data(), s.picture.indices.size());
    r.image = &image;
  } else {
    r.indices = s.picture.indices.data();
  }
  r.width = s.picture.width;
  r.height = s.picture.height;
  r.colorCount = 16;
  r.palette = s.palette.data();
  r.parse = PiParse::kGreedy;
  std::vector<uint8_t> file;
  for (auto _ : state) {
    if (PiEncode(r, &file) != kPiEncodeOk) {
      state.SkipWithError("encode failed");
      break;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
}

// Args: picture (0 drawing, 1 photo), input (0 PPM, 1 PNG).
void BM_ToolFast(benchmark::State& state) {
  const Sample& s = SampleOf(state.range(0));
  const std::string& input = state.range(1) == 0 ? s.ppm : s.png;
  const std::vector<std::string> args = {input, "-o", BenchDir() + "/out.pi", "--fast"};
  long peak = 0;
  for (auto _ : state) {
    if (RunToolProcess(Tool(), args, &peak) != 0) {
      state.SkipWithError("horalux-encode failed");
      return;
    }
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}
}  // namespace

BENCHMARK(BM_InProcessEncodeFast)
    ->ArgNames({"picture", "in_place"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ToolFast)
    ->ArgNames({"picture", "png"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) { return RunToolBenchmarks(argc, argv); }
