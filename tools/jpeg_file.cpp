#include "tools/jpeg_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {
struct ErrorManager {
  jpeg_error_mgr library;
  std::jmp_buf recovery;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->recovery, 1);
}

// Outside EncodeJpeg: nothing that longjmp could skip a destructor of lives
// in the function that calls setjmp.
bool Compress(const RgbImage& image, int quality, unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = ErrorExit;
  if (setjmp(errors.recovery)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.At(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}
}  // namespace

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool ok = Compress(image, quality, &out, &outSize);
  std::vector<uint8_t> bytes;
  if (ok && out) bytes.assign(out, out + outSize);
  std::free(out);  // the memory destination's buffer, also after an error
  return bytes;
}
