// Arbitrary bytes as a file for the JPEG loader: the offset search, the size
// probe and the load into a small screen, at offset 0 and searched. Each input
// takes one of the four paths, so that it costs one decode: a progressive
// stream is decoded whole by the probe as by the load.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "fuzz/scratch_file.h"
#include "image/jpeg_decode.h"

namespace {

// Harness only: libjpeg decodes a header's full size (up to 65500 x 65500)
// and a progressive stream's every scan, so big pictures would only find
// timeouts and memory limits, not faults of the loader.
constexpr unsigned long kMaxPixels = 256 * 256;
// At the end of the data libjpeg's file source reads the file again for every
// two bytes it is asked for, so a marker whose length points far past the end
// of a short input costs the loader thousands of reads of nothing, and the
// loader meets nothing new in them.
constexpr int kMaxEndReads = 64;

struct Errors {
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
  int endReads;  // warnings that the data ended
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->recovery, 1);
}

void CountEnds(j_common_ptr cinfo, int level) {
  Errors* errors = reinterpret_cast<Errors*>(cinfo->err);
  if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) ++errors->endReads;
}

// False when the stream at data declares a picture above the bound, or its
// header reads past the end of the data too often.
bool SmallEnough(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  Errors errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = ErrorExit;
  errors.manager.emit_message = CountEnds;
  errors.endReads = 0;
  if (setjmp(errors.recovery) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return errors.endReads <= kMaxEndReads;  // unreadable header: the loader fails early too
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  bool small = static_cast<unsigned long>(cinfo.image_width) * cinfo.image_height <= kMaxPixels &&
               errors.endReads <= kMaxEndReads;
  jpeg_destroy_decompress(&cinfo);
  return small;
}

// The loader reads files: each input goes to one file of this process.
const std::string& InputPath() {
  static const ScratchFile file{ScratchName("horalux-jpeg-fuzz", "")};
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string& path = InputPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  // The byte after a stream's end marker is not part of it, and a mutation
  // that adds or removes bytes moves the input to another path.
  const uint32_t route = (static_cast<uint32_t>(size) ^ (size > 0 ? data[size - 1] : 0)) & 3;
  const bool load = route < 2;
  const int32_t offset = (route & 1) ? -1 : 0;
  if (offset < 0) {
    int32_t found = FindJfifOffset(path.c_str());
    if (found > 0 && !SmallEnough(data + found, size - static_cast<size_t>(found))) return 0;
    if (found == 0 && !SmallEnough(data, size)) return 0;
  } else if (!SmallEnough(data, size)) {
    return 0;
  }

  if (load) {
    std::vector<uint8_t> pixels(static_cast<size_t>(HostRowStride(37, 3)) * 29);
    const PixelView view = ViewOfPixels(pixels.data(), 37, 29, false, static_cast<int32_t>(size % 41) - 2,
                                        static_cast<int32_t>(size % 31) - 1);
    int32_t option = static_cast<int32_t>(size % 5);
    int32_t status = JpegLoadIntoView(view, path.c_str(), option, offset);
    if (status != 0 && status != -1 && status != -2 && status != -128) __builtin_trap();
    return 0;
  }
  int32_t width = -1, height = -1;
  int32_t status = JpegSizeOfFile(path.c_str(), offset, &width, &height);
  if (status != 0 && (width != 0 || height != 0)) __builtin_trap();
  if (status == 0 && (width <= 0 || height <= 0)) __builtin_trap();
  return 0;
}
