// Arbitrary bytes as a file for the JPEG loader: the offset search, the size
// probe and the load into a small screen, at offset 0 and searched.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "image/jpeg_decode.h"

namespace {

// Harness only: libjpeg decodes a header's full size (up to 65500 x 65500)
// and a progressive stream's every scan, so big pictures would only find
// timeouts and memory limits, not faults of the loader.
constexpr unsigned long kMaxPixels = 256 * 256;

struct Errors {
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->recovery, 1);
}

void Silent(j_common_ptr, int) {}

// False when the stream at data declares a picture above the bound.
bool SmallEnough(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  Errors errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = ErrorExit;
  errors.manager.emit_message = Silent;
  if (setjmp(errors.recovery) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return true;  // unreadable header: the loader fails early too
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  bool small = static_cast<unsigned long>(cinfo.image_width) * cinfo.image_height <= kMaxPixels;
  jpeg_destroy_decompress(&cinfo);
  return small;
}

void RemoveInput();

// The loader reads files: each input goes to one file of this process.
const std::string& InputPath() {
  static const std::string path = "/tmp/horalux-jpeg-fuzz-" + std::to_string(getpid());
  static const bool removeAtExit = std::atexit(RemoveInput) == 0;
  (void)removeAtExit;
  return path;
}

void RemoveInput() { std::remove(InputPath().c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string& path = InputPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  int32_t found = FindJfifOffset(path.c_str());
  if (!SmallEnough(data, size)) return 0;
  if (found > 0 && !SmallEnough(data + found, size - static_cast<size_t>(found))) return 0;

  std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(37, 3)) * 29);
  PixelView view;
  view.pixels = pixels.data();
  view.width = 37;
  view.height = 29;
  view.stride = HostRowStride(37, 3);
  view.cursorX = static_cast<int32_t>(size % 41) - 2;
  view.cursorY = static_cast<int32_t>(size % 31) - 1;
  int32_t option = static_cast<int32_t>(size % 5);
  for (int32_t offset : {0, -1}) {
    int32_t status = JpegLoadIntoView(view, path.c_str(), option, offset);
    if (status != 0 && status != -1 && status != -2 && status != -128) __builtin_trap();
    int32_t width = -1, height = -1;
    status = JpegSizeOfFile(path.c_str(), offset, &width, &height);
    if (status != 0 && (width != 0 || height != 0)) __builtin_trap();
    if (status == 0 && (width <= 0 || height <= 0)) __builtin_trap();
  }
  return 0;
}
