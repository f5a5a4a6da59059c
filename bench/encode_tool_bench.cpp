// horalux-encode --fast as a whole process (start, read, index, encode,
// write) beside the library's encode alone in this process (from indices,
// and from an index image the caller filled, encoded in place), on 4096 x 4096
// pictures of 16 colours: a clean drawing and a dithered photo, from a PPM
// and a PNG. BM_ToolFast's ratio is the tool's time over the in-process
// encode's, paired run by run; peak_MB is the tool's largest resident size.
// HORALUX_ENCODE_TOOL in the environment times another build of the tool
// against the same files (its ratio then is over this build's encoder).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// The greedy encode of a sample: from its indices, which the encode copies,
// or from an index image encoded in place, as the tool fills one.
bool MakeRequest(const Sample& s, bool inPlace, PiIndexImage* image, PiEncodeRequest* r) {
  if (inPlace) {
    if (!PiMakeIndexImage(s.picture.width, s.picture.height, image)) return false;
    std::memcpy(image->pixels, s.picture.indices.data(), s.picture.indices.size());
    r->image = image;
  } else {
    r->indices = s.picture.indices.data();
  }
  r->width = s.picture.width;
  r->height = s.picture.height;
  r->colorCount = 16;
  r->palette = s.palette.data();
  r->parse = PiParse::kGreedy;
  return true;
}

// Args: picture (0 drawing, 1 photo), source (0 indices, 1 in place).
void BM_InProcessEncodeFast(benchmark::State& state) {
  const Sample& s = SampleOf(state.range(0));
  PiIndexImage image;
  PiEncodeRequest r;
  if (!MakeRequest(s, state.range(1) == 1, &image, &r)) {
    state.SkipWithError("no memory for the index image");
    return;
  }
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Args: picture (0 drawing, 1 photo), input (0 PPM, 1 PNG). The time is the
// tool's. Each run is followed by one warm in-process encode of the same
// picture in place, so that each ratio pairs two figures taken under the
// same state of the machine: encode_ms and ratio are their medians.
void BM_ToolFast(benchmark::State& state) {
  const Sample& s = SampleOf(state.range(0));
  const std::string& input = state.range(1) == 0 ? s.ppm : s.png;
  const std::vector<std::string> args = {input, "-o", BenchDir() + "/out.pi", "--fast"};
  PiIndexImage image;
  PiEncodeRequest r;
  std::vector<uint8_t> file;
  if (!MakeRequest(s, true, &image, &r) || PiEncode(r, &file) != kPiEncodeOk) {  // the warm-up
    state.SkipWithError("in-process encode failed");
    return;
  }
  long peak = 0;
  std::vector<double> encodes, ratios;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (RunToolProcess(Tool(), args, &peak) != 0) {
      state.SkipWithError("horalux-encode failed");
      return;
    }
    const double tool = MillisecondsSince(start);
    state.SetIterationTime(tool / 1000);
    const auto encodeStart = std::chrono::steady_clock::now();
    PiEncode(r, &file);
    encodes.push_back(MillisecondsSince(encodeStart));
    ratios.push_back(tool / encodes.back());
  }
  state.counters["encode_ms"] = Median(encodes);
  state.counters["ratio"] = Median(ratios);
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
    ->UseManualTime()
    ->Iterations(7);

int main(int argc, char** argv) { return RunToolBenchmarks(argc, argv); }
