// Arbitrary index images through the encoder, both parses, and back through
// the loader: the same indices and palette every time, and the same file
// from an index image encoded in place. The first bytes pick width, colour
// count and parse; the rest are the pixels.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/scratch_file.h"
#include "image/pi_decode.h"
#include "image/pi_encode.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
const std::string& ScratchPath() {
  static const ScratchFile file{ScratchName("horalux-pi-encode-fuzz", ".pi")};
  return file.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t colors = data[0] & 1 ? 256 : 16;
  const PiParse parse = data[0] & 2 ? PiParse::kGreedy : PiParse::kOptimal;
  // Mostly narrow pictures, so that rows repeat; now and then a wide one.
  const int32_t width = data[0] & 4 ? 3 + (data[1] | data[2] << 8) % 8190 : 3 + data[1] % 40;
  std::vector<uint8_t> indices(data + 3, data + size);
  const int32_t height = static_cast<int32_t>(indices.size() / static_cast<size_t>(width));
  indices.resize(static_cast<size_t>(width) * height);
  for (uint8_t& v : indices) v = static_cast<uint8_t>(v % colors);
  const std::vector<uint8_t> palette = PiRandomPalette(colors, data[1]);

  PiEncodeRequest request;
  request.indices = indices.data();
  request.width = width;
  request.height = height;
  request.colorCount = colors;
  request.palette = palette.data();
  request.parse = parse;
  std::vector<uint8_t> file;
  if (PiEncode(request, &file) != kPiEncodeOk) __builtin_trap();
  PiIndexImage image;
  if (!PiMakeIndexImage(width, height, &image)) __builtin_trap();
  if (!indices.empty()) std::memcpy(image.pixels, indices.data(), indices.size());
  request.image = &image;
  std::vector<uint8_t> inPlace;
  if (PiEncode(request, &inPlace) != kPiEncodeOk || inPlace != file) __builtin_trap();
  if (!PiWriteFile(ScratchPath(), file)) return 0;

  const int32_t rows = height > 0 ? height : 1;
  std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(width, 1)) * rows, 0xEE);
  const PixelView view = ViewOfPixels(pixels.data(), width, rows, true);
  uint8_t rgb[768];
  if (PiLoadView(ScratchPath().c_str(), view, 0, rgb).status != kPiLoadOk) __builtin_trap();
  for (int32_t y = 0; y < height; ++y) {
    if (std::memcmp(RowFromTop(view, y), indices.data() + static_cast<size_t>(y) * width,
                    static_cast<size_t>(width)) != 0) {
      __builtin_trap();
    }
  }
  if (std::memcmp(rgb, palette.data(), palette.size()) != 0) __builtin_trap();
  return 0;
}
