// Arbitrary bytes as a picture for horalux-encode's own readers: the PNG
// reader (libpng's full API, its transforms and longjmp exits) and the PPM
// reader, header first and then the pixels, as the tool calls them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/png_input.h"
#include "cli/ppm_input.h"
#include "fuzz/scratch_file.h"

namespace {
// Harness only: larger pictures find memory limits, not faults of the readers.
constexpr int64_t kMaxSide = 1024;
constexpr int64_t kMaxPixels = 256 * 256;

const std::string& ScratchPath() {
  static const ScratchFile file{ScratchName("horalux-encode-input-fuzz", ".bin")};
  return file.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  const bool png = size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
  InputHeader header;
  std::string problem = png ? ReadPngHeader(ScratchPath(), &header) : ReadPpmHeader(ScratchPath(), &header);
  if (!problem.empty() || header.width < 1 || header.height < 1 || header.width > kMaxSide ||
      header.height > kMaxSide || header.width * header.height > kMaxPixels) {
    return 0;
  }
  // As the tool: a file too short for its claim is refused before the pixels.
  if (header.fileBytes < header.leastFileBytes) return 0;
  RgbPicture picture;
  const RowSink sink = WholePictureSink(&picture);
  problem = png ? ReadPngRows(ScratchPath(), header, sink) : ReadPpmRows(ScratchPath(), header, sink);
  if (problem.empty() && (picture.width != header.width || picture.height != header.height ||
                          picture.rgb.size() != static_cast<size_t>(header.width * header.height * 3))) {
    __builtin_trap();  // a picture read whole must be the size its header gave
  }
  return 0;
}
