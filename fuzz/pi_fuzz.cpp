// Arbitrary bytes as a Pi file: the header reader on memory, then the whole
// load into a small simulated screen. Screen mode, flags and drawing position
// come from the file's last bytes, which the decoder never uses as data; the
// size's parity picks the plain paths or the fast ones the processor allows.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "fuzz/scratch_file.h"
#include "image/pi_decode.h"
#include "image/pi_header.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
// Larger pictures only cost time: the decoder's bounds do not depend on size.
constexpr int64_t kMaxPixels = int64_t{1} << 22;

const std::string& ScratchPath() {
  static const ScratchFile file{ScratchName("horalux-pi-fuzz", ".pi")};
  return file.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t dims[2];
  std::vector<uint8_t> bytes(data, data + size);
  if (PiParseHeader(bytes.data(), static_cast<uint32_t>(size < kPiProbeBytes ? size : kPiProbeBytes),
                    dims) == kPiHeaderOk &&
      int64_t{dims[0]} * dims[1] > kMaxPixels) {
    return 0;
  }
  if (!PiWriteFile(ScratchPath(), bytes)) return 0;

  uint8_t last = size > 0 ? data[size - 1] : 0;
  uint8_t flags = size > 1 ? data[size - 2] : 0;
  bool palette = last & 1;
  int32_t width = 8 + (last >> 1 & 31), height = 6 + (last >> 6) * 7;
  int32_t stride = HostRowStride(width, palette ? 1 : 3);
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 0);
  const PixelView view = ViewOfPixels(pixels.data(), width, height, palette, flags & 7, (flags >> 3) & 7);
  uint8_t rgb[768];
  CpuForcePlainPaths(size % 2 == 1);
  int32_t status = PiLoadView(ScratchPath().c_str(), view, flags, rgb).status;
  if (status > 0 || status < kPiLoadNoMemory) __builtin_trap();
  // A 16-colour picture writes only indices below 16.
  if (status == kPiLoadOk && palette && piColorCount == 16) {
    for (uint8_t v : pixels) {
      if (v >= 16) __builtin_trap();
    }
  }
  return 0;
}
