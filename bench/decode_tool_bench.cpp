// Whole-process figures: converting a large picture with horalux-decode, as a
// person would run it (start, read, decode, write), with the tool's peak
// memory beside the time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tool_bench.h"
#include "host/pixel_view.h"
#include "image/jpeg_decode.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
// Builds large synthetic pictures, stores them in the bench directory and times horalux-decode on
// them as a child process, with two in-process JPEG decodes for comparison. WriteOnce calls a
// maker only when no readable file of that name exists, so a name must stand for one content:
// benchmarks that share a name pass the same maker, and a changed maker does not replace a file
// already there. The makers run before the timed loop. Most tool benchmarks are one call to
// Convert, which runs the loop and sets the counters; PngAtLevel adds the output size.
std::string WriteOnce(const std::string& name, std::vector<uint8_t> (*make)()) {
  std::string path = BenchDir() + "/" + name;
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

// Draws tiles 16 wide and 8 high whose index is the XOR of the tile's column and row, and raises
// scattered pixels by one to break up the flat areas.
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
  // The added one can push an index up to the colour count, so it is wrapped here. With 16
  // colours, x = 244, y = 0 lies in tile 15 and 7 * 244 = 1708 is a multiple of 61, giving 16,
  // which becomes 0.
  for (auto& v : p.indices) v = static_cast<uint8_t>(v % colors);
  return p;
}

// Colour k starts at byte value 93 * k modulo 256: colour 0 is 0, 31, 62 and colour 1 is 93, 124,
// 155. As 93 is odd, no start value repeats within 256 colours, so the entries all differ.
std::vector<uint8_t> PiPaletteOf(int32_t colors) {
  std::vector<uint8_t> rgb(3 * static_cast<size_t>(colors));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 31);
  return rgb;
}
std::vector<uint8_t> LargePi16() { return PiEncodeFile(LargePiPicture(16), PiPaletteOf(16)); }
std::vector<uint8_t> LargePi256() { return PiEncodeFile(LargePiPicture(256), PiPaletteOf(256)); }

// A photo-like picture: smooth gradients, a few hard-edged shapes, stripes
// and a little noise, compressed at quality 90 as a camera or editor would.
std::vector<uint8_t> PhotoJpeg() {
  const int w = 4096, h = 4096;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // A fixed seed makes the same picture on every run; the generator relies on unsigned
  // wrap-around.
  uint32_t noise = 7;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double fx = x / double{w}, fy = y / double{h};
      const double base[3] = {120 + 80 * std::sin(fx * 5.1 + fy * 2.3), 110 + 70 * std::sin(fx * 3.3 - fy * 4.1 + 1),
                              100 + 90 * std::cos(fx * 2.2 + fy * 6.7)};
      // The disc ends where the stripes begin, at three quarters of the height, so the two never
      // overlap. Each shape shifts the channels by different amounts, for example +60, +30 and 0
      // inside the disc, while the stripes lift all three by 40.
      const bool disc = (x - w * 0.3) * (x - w * 0.3) + (y - h * 0.6) * (y - h * 0.6) < (w * 0.15) * (w * 0.15);
      const bool box = x > w * 0.55 && x < w * 0.85 && y > h * 0.1 && y < h * 0.4;
      const bool stripes = y > h * 0.75 && (x / 37) % 2 == 0;
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1103515245u + 12345u;
        // The noise term runs from -4 to 4 and is drawn afresh for each channel.
        double v = base[c] + (disc ? 60 - 30 * c : 0) + (box ? -70 + 40 * c : 0) + (stripes ? 40 : 0) +
                   static_cast<int>((noise >> 16) % 9) - 4;
        // Clamped before the cast, since converting an out-of-range double to uint8_t is
        // undefined. The red formula alone allows up to 200 + 60 + 4 = 264.
        rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  JpegFixture fixture;
  fixture.width = w;
  fixture.height = h;
  fixture.quality = 90;
  return CompressJpeg(fixture, rgb);
}

// Only the size and format of the pattern survive, as every pixel value is overwritten. The shift
// drops the generator's lowest eight bits, which repeat within 256 steps and would give the PNG
// compressor a pattern to find.
std::vector<uint8_t> NoiseBmp() {
  BmpImage image = BmpPattern(4096, 4096, 24, 3);
  uint32_t state = 1;
  for (auto& p : image.pixels) p = (state = state * 1103515245u + 12345u) >> 8;
  return WriteBmp(image);
}

// Four benchmarks share this one picture, so the tool, the bare libjpeg decode and the loader are
// measured on the same stream.
std::vector<uint8_t> ProgressiveJpeg() {
  JpegFixture fixture;
  fixture.width = 4096;
  fixture.height = 4096;
  fixture.kind = JpegKind::kProgressive;
  return WriteJpeg(fixture);
}

// Returns -1 when the file cannot be opened.
long FileBytes(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// The input comes first on the tool's command line, followed by the extra options. The caller
// states the megapixels; they are not read from the file, so they must match the picture: 4096 x
// 4096 is 16.777216 and 4096 x 2048 is 8.388608. After a failed run no counters are set.
void Convert(benchmark::State& state, const std::string& input, double megapixels,
             const std::vector<std::string>& extra) {
  std::vector<std::string> args = {input};
  args.insert(args.end(), extra.begin(), extra.end());
  long peak = 0;
  for (auto _ : state) {
    if (RunToolProcess(HORALUX_DECODE_TOOL, args, &peak) != 0) {
      state.SkipWithError("horalux-decode failed");
      return;
    }
  }
  // The library divides this total by the elapsed time: five runs of 16.777216 in 2 seconds show
  // as about 41.9 Mpx/s.
  state.counters["Mpx/s"] = benchmark::Counter(megapixels * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

// Time and size of the PNG per zlib level (the argument), start to exit.
void PngAtLevel(benchmark::State& state, const std::string& input) {
  // Each level overwrites the same file, so its size must be read before the next level runs.
  const std::string out = BenchDir() + "/level.png";
  Convert(state, input, 16.777216, {"--png-level", std::to_string(state.range(0)), "--png", out});
  // Millions of bytes here, whereas peak_MB is divided by 1024.
  state.counters["png_MB"] = static_cast<double>(FileBytes(out)) / 1e6;
}
void BM_PhotoPngLevel(benchmark::State& s) { PngAtLevel(s, WriteOnce("photo.jpg", PhotoJpeg)); }
void BM_NoisePngLevel(benchmark::State& s) { PngAtLevel(s, WriteOnce("noise.bmp", NoiseBmp)); }

// The tool on a progressive JPEG beside libjpeg's bare decode of the same
// stream in this process: the tool reads only the header for the screen's
// size, so it decodes the picture once.
void BM_ProgressiveJpegToRaw(benchmark::State& s) {
  // Writing to /dev/null keeps disk output and PNG compression out of the figure.
  Convert(s, WriteOnce("progressive.jpg", ProgressiveJpeg), 16.777216, {"--raw", "/dev/null"});
}
// --info takes the size from the frame header: no scan is decoded.
void BM_ProgressiveJpegInfo(benchmark::State& s) {
  Convert(s, WriteOnce("progressive.jpg", ProgressiveJpeg), 16.777216, {"--info"});
}
void BM_ProgressiveJpegBareDecode(benchmark::State& state) {
  const std::string path = WriteOnce("progressive.jpg", ProgressiveJpeg);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator stop the line from being parsed as a function
  // declaration. The file is read before the loop, so only the decode is timed.
  std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    JpegReference ref = DecodeJpegReference(stream);
    if (!ref.ok) {
      state.SkipWithError("libjpeg failed");
      return;
    }
    benchmark::DoNotOptimize(ref.samples.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(16.777216 * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// The loader alone in this process, into a screen's memory: the tool's own
// cost is its time beyond this.
void BM_ProgressiveJpegLoaderInProcess(benchmark::State& state) {
  const std::string path = WriteOnce("progressive.jpg", ProgressiveJpeg);
  for (auto _ : state) {
    // Allocated inside the loop, so each iteration also pays for getting and zeroing the screen's
    // memory.
    std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(4096, 3)) * 4096);
    const PixelView view = ViewOfPixels(pixels.data(), 4096, 4096, false);
    if (JpegLoadIntoView(view, path.c_str(), 0, 0) != 0) {
      state.SkipWithError("the loader failed");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(16.777216 * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_BmpToRaw(benchmark::State& s) {
  Convert(s, WriteOnce("large.bmp", LargeBmp), 16.777216, {"--raw", "/dev/null"});
}
void BM_BmpToPng(benchmark::State& s) {
  // Uses the same input as BM_BmpToRaw, so the difference between the two is the cost of making
  // and writing the PNG.
  Convert(s, WriteOnce("large.bmp", LargeBmp), 16.777216, {"--png", BenchDir() + "/out.png"});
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
  Convert(s, WriteOnce("large256.pi", LargePi256), 8.388608, {"--png", BenchDir() + "/out.png"});
}
}  // namespace

// Wall-clock time is needed because the work happens in a child process, whose CPU time is not
// counted as this process's own. The iteration count is fixed so that the library does not search
// for one by repeating slow conversions.
BENCHMARK(BM_BmpToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BmpToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_JpegToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Pi16ToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Pi256PaletteToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Pi256ToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Runs ten benchmarks, one for each level from 0 to 9, with a single conversion each.
BENCHMARK(BM_PhotoPngLevel)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NoisePngLevel)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProgressiveJpegToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ProgressiveJpegInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The in-process decodes use the same clock and iteration count as the tool's runs, so the times
// can be set side by side.
BENCHMARK(BM_ProgressiveJpegBareDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ProgressiveJpegLoaderInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) { return RunToolBenchmarks(argc, argv); }
