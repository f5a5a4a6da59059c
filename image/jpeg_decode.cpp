#include "image/jpeg_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "core/cpu_features.h"
#include "host/host_conventions.h"
#include "image/jpeg_testing.h"

#if HORALUX_X86
#include <tmmintrin.h>
#endif

static_assert(JPEG_LIB_VERSION == 62, "the loader is written for the release 6b API");
static_assert(sizeof(JpegHeaderFacts::message) >= JMSG_LENGTH_MAX, "room for any libjpeg message");

namespace {
// Where decoded rows go: placed by every load, read by JpegPutRow.
JpegTarget jpegTarget;

constexpr int32_t kJfifSearchBytes = 10240;
constexpr int32_t kJfifMinimumBytes = 64;
constexpr int32_t kJfifIdOffset = 6;  // SOI, APP0 marker, 2-byte length, then "JFIF\0"

// libjpeg's error manager with the recovery point right behind it, so the
// fatal-error exit finds the jump buffer from the manager alone; then the
// caller's warning hook, if any.
struct JpegErrorRecord {
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
  const JpegWarningHook* hook;
  void (*standardEmit)(j_common_ptr, int);
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorRecord* record = reinterpret_cast<JpegErrorRecord*>(cinfo->err);
  std::longjmp(record->recovery, 1);
}

bool IsCorruptDataWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

// Level -1 is a warning; trace levels stay with the standard handler.
void EmitToHook(j_common_ptr cinfo, int level) {
  JpegErrorRecord* record = reinterpret_cast<JpegErrorRecord*>(cinfo->err);
  if (level >= 0) {
    record->standardEmit(cinfo, level);
    return;
  }
  ++cinfo->err->num_warnings;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  const int code = cinfo->err->msg_code;
  record->hook->warn(record->hook->context, JpegWarning{code, IsCorruptDataWarning(code), text});
}

void SetUpErrors(jpeg_decompress_struct* cinfo, JpegErrorRecord* errors, const JpegWarningHook* hook = nullptr) {
  cinfo->err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = JpegErrorExit;
  if (hook && hook->warn) {
    errors->hook = hook;
    errors->standardEmit = errors->manager.emit_message;
    errors->manager.emit_message = EmitToHook;
  }
}

void CreateOnFile(jpeg_decompress_struct* cinfo, FILE* file) {
  jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  jpeg_stdio_src(cinfo, file);
}

void SetDctMethod(jpeg_decompress_struct* cinfo, int32_t option) {
  switch (option & 0xF) {
    case 1: cinfo->dct_method = JDCT_ISLOW; break;
    case 2: cinfo->dct_method = JDCT_IFAST; break;
    case 3: cinfo->dct_method = JDCT_FLOAT; break;
    default: break;  // the default that jpeg_read_header chose
  }
}

// Every libjpeg call of a decode. A fatal error long-jumps out of here to
// DecodeStream, so this frame and the next hold nothing that needs a
// destructor.
void RunDecode(jpeg_decompress_struct* cinfo, FILE* file, int32_t option, JpegRowSink sink) {
  CreateOnFile(cinfo, file);
  jpeg_read_header(cinfo, TRUE);
  SetDctMethod(cinfo, option);
  jpeg_start_decompress(cinfo);
  JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
      cinfo->output_width * static_cast<JDIMENSION>(cinfo->output_components), 1);
  jpegTarget.components = cinfo->output_components;
  bool stopped = false;
  while (cinfo->output_scanline < cinfo->output_height) {
    jpeg_read_scanlines(cinfo, buffer, 1);
    if (sink(buffer[0], static_cast<int32_t>(cinfo->output_width)) != 0) {
      stopped = true;
      break;
    }
  }
  if (stopped) {
    jpeg_abort_decompress(cinfo);
  } else {
    jpeg_finish_decompress(cinfo);
  }
}

// The recovery point of a decode: only plain data lives in this frame.
int32_t DecodeStream(jpeg_decompress_struct* cinfo, JpegErrorRecord* errors, FILE* file,
                     int32_t option, JpegRowSink sink, const JpegWarningHook* hook) {
  SetUpErrors(cinfo, errors, hook);
  if (setjmp(errors->recovery) != 0) {
    jpeg_destroy_decompress(cinfo);
    return kJpegStepBadStream;
  }
  RunDecode(cinfo, file, option, sink);
  jpeg_destroy_decompress(cinfo);
  return kJpegStepOk;
}

void RunProbe(jpeg_decompress_struct* cinfo, FILE* file, int32_t* width, int32_t* height) {
  CreateOnFile(cinfo, file);
  jpeg_read_header(cinfo, TRUE);
  jpeg_start_decompress(cinfo);
  *width = static_cast<int32_t>(cinfo->output_width);
  *height = static_cast<int32_t>(cinfo->output_height);
  jpeg_abort_decompress(cinfo);
}

void RunHeaderRead(jpeg_decompress_struct* cinfo, FILE* file, JpegHeaderFacts* facts) {
  CreateOnFile(cinfo, file);
  jpeg_read_header(cinfo, TRUE);
  jpeg_calc_output_dimensions(cinfo);
  facts->width = static_cast<int32_t>(cinfo->output_width);
  facts->height = static_cast<int32_t>(cinfo->output_height);
  facts->components = cinfo->output_components;
  facts->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
}

int32_t ReadHeaderStream(jpeg_decompress_struct* cinfo, JpegErrorRecord* errors, FILE* file,
                         JpegHeaderFacts* facts) {
  SetUpErrors(cinfo, errors);
  // A header read reports nothing on standard error; its caller gives the sentence.
  errors->manager.output_message = [](j_common_ptr) {};
  if (setjmp(errors->recovery) != 0) {
    (*cinfo->err->format_message)(reinterpret_cast<j_common_ptr>(cinfo), facts->message);
    jpeg_destroy_decompress(cinfo);
    return kJpegStepBadHeader;
  }
  RunHeaderRead(cinfo, file, facts);
  jpeg_destroy_decompress(cinfo);
  return kJpegStepOk;
}

int32_t ProbeStream(jpeg_decompress_struct* cinfo, JpegErrorRecord* errors, FILE* file,
                    int32_t* width, int32_t* height) {
  SetUpErrors(cinfo, errors);
  if (setjmp(errors->recovery) != 0) {
    jpeg_destroy_decompress(cinfo);
    return kJpegStepBadHeader;
  }
  RunProbe(cinfo, file, width, height);
  jpeg_destroy_decompress(cinfo);
  return kJpegStepOk;
}

// The library's row buffer and the screen never overlap; saying so lets the
// compiler vectorise these copies.
void CopyGreyRow(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    out[3 * i] = in[i];
    out[3 * i + 1] = in[i];
    out[3 * i + 2] = in[i];
  }
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t Byte(uint32_t word, int index) { return (word >> (8 * index)) & 0xFF; }

// Red, green, blue samples to blue, green, red pixels. The row copy is the
// loader's main cost over libjpeg's own decode, so four pixels go as three
// 32-bit words where the byte order allows it.
void CopyRgbRowAsBgr(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t n) {
  int32_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; i + 4 <= n; i += 4, in += 12, out += 12) {
    uint32_t w0 = Load32(in), w1 = Load32(in + 4), w2 = Load32(in + 8);
    Store32(out, Byte(w0, 2) | Byte(w0, 1) << 8 | Byte(w0, 0) << 16 | Byte(w1, 1) << 24);
    Store32(out + 4, Byte(w1, 0) | Byte(w0, 3) << 8 | Byte(w2, 0) << 16 | Byte(w1, 3) << 24);
    Store32(out + 8, Byte(w1, 2) | Byte(w2, 3) << 8 | Byte(w2, 2) << 16 | Byte(w2, 1) << 24);
  }
#endif
  for (; i < n; ++i, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

#if HORALUX_X86
// The same copy with one byte shuffle for five pixels: 16 bytes in, 16 out,
// the last of them the next pixel's first byte, written again by the next
// step or by the plain loop that ends the row. Both the load and the store
// stay inside the row: a step is taken only while six pixels are left.
__attribute__((target("ssse3"))) void CopyRgbRowAsBgrSsse3(const uint8_t* __restrict in,
                                                            uint8_t* __restrict out, int32_t n) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t i = 0;
  for (; i + 6 <= n; i += 5, in += 15, out += 15) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, swap));
  }
  for (; i < n; ++i, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}
#endif

using RowCopy = void (*)(const uint8_t* __restrict, uint8_t* __restrict, int32_t);

// The shuffle where core/cpu_features allows it, else the word loop.
RowCopy RgbRowCopy() {
#if HORALUX_X86
  if (CpuUseSsse3()) return CopyRgbRowAsBgrSsse3;
#endif
  return CopyRgbRowAsBgr;
}

FILE* OpenRead(const char* path) { return path ? std::fopen(path, "rb") : nullptr; }

// Points the target at the drawing position of a full-colour view.
void PlaceTarget(const PixelView& view) {
  int32_t x = PlaceCoordinate(view.cursorX, view.width);
  int32_t y = PlaceCoordinate(view.cursorY, view.height);
  jpegTarget.rowsDone = 0;
  jpegTarget.rowLimit = view.height - y;
  jpegTarget.colLimit = view.width - x;
  jpegTarget.rowStride = view.stride;
  jpegTarget.components = 0;
  // An empty view has no row to point at; nothing is written then.
  bool empty = view.width <= 0 || view.height <= 0 || view.pixels == nullptr;
  jpegTarget.rowPtr = empty ? nullptr : RowFromTop(view, y) + 3 * x;
  if (empty) jpegTarget.colLimit = 0;
}

}  // namespace

int32_t FindJfifOffset(const char* path) {
  FILE* file = OpenRead(path);
  if (!file) return kJpegCannotOpen;
  unsigned char head[kJfifSearchBytes];
  size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got < static_cast<size_t>(kJfifMinimumBytes)) return kJpegSearchFailed;
  static const unsigned char kJfifId[5] = {'J', 'F', 'I', 'F', 0};
  for (size_t i = 0; i + sizeof kJfifId <= got; ++i) {
    if (std::memcmp(head + i, kJfifId, sizeof kJfifId) == 0) {
      return i >= static_cast<size_t>(kJfifIdOffset) ? static_cast<int32_t>(i) - kJfifIdOffset
                                                     : kJpegSearchFailed;
    }
  }
  return 0;
}

JpegTarget& JpegTargetForTesting() { return jpegTarget; }

int32_t JpegPutRow(const uint8_t* row, int32_t count) {
  JpegTarget& target = jpegTarget;
  if (target.rowsDone >= target.rowLimit) return 1;
  int32_t n = std::min(count, target.colLimit);
  if (target.components == 1) {
    CopyGreyRow(row, target.rowPtr, n);
  } else if (target.components == 3) {
    RgbRowCopy()(row, target.rowPtr, n);
  }
  ++target.rowsDone;
  // Step down only while a row is left, so the pointer stays inside the image.
  if (target.rowsDone < target.rowLimit && target.rowPtr) target.rowPtr -= target.rowStride;
  return 0;
}

void JpegCopyRgbRowAsBgr(const uint8_t* in, uint8_t* out, int32_t count) {
  RgbRowCopy()(in, out, count);
}

int32_t JpegDecodeWith(const char* path, int32_t option, int32_t offset, JpegRowSink sink,
                       const JpegWarningHook* hook) {
  FILE* file = OpenRead(path);
  if (!file) return kJpegStepCannotOpen;
  if (std::fseek(file, offset, SEEK_SET) != 0) {
    std::fclose(file);
    return kJpegStepBadStream;
  }
  // Zeroed, so destroying it is harmless before it was created. Aligned to a
  // cache line: libjpeg reads cinfo throughout the decode, and where the
  // stack put it cost the DLL's progressive load 6%.
  alignas(64) jpeg_decompress_struct cinfo{};
  alignas(64) JpegErrorRecord errors{};
  int32_t result;
  try {
    result = DecodeStream(&cinfo, &errors, file, option, sink, hook);
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    result = kJpegStepException;
  }
  std::fclose(file);
  return result;
}

int32_t JpegDecode(const char* path, int32_t option, int32_t offset, const JpegWarningHook* hook) {
  return JpegDecodeWith(path, option, offset, JpegPutRow, hook);
}

namespace {
// Opens path and places it at offset, for a header read. kJpegStepOk with
// *file open, or the step that failed with nothing left open.
int32_t OpenAtOffset(const char* path, int32_t offset, FILE** file) {
  *file = OpenRead(path);
  if (!*file) return kJpegStepCannotOpen;
  if (offset > 0 && std::fseek(*file, offset, SEEK_SET) != 0) {
    std::fclose(*file);
    return kJpegStepBadStream;
  }
  return kJpegStepOk;
}
}  // namespace

int32_t JpegProbeSize(const char* path, int32_t offset, int32_t* width, int32_t* height) {
  FILE* file = nullptr;
  const int32_t opened = OpenAtOffset(path, offset, &file);
  if (opened != kJpegStepOk) return opened;
  jpeg_decompress_struct cinfo{};
  JpegErrorRecord errors{};
  int32_t result = ProbeStream(&cinfo, &errors, file, width, height);
  std::fclose(file);
  return result;
}

int32_t JpegLoadIntoView(const PixelView& view, const char* path, int32_t option, int32_t offset,
                         const JpegWarningHook* hook) {
  if (view.paletteMode) return kJpegWrongTarget;
  PlaceTarget(view);
  if (offset < 0) {
    offset = FindJfifOffset(path);
    if (offset < 0) return offset;
  }
  return DeliverNegated(JpegDecode(path, option, offset, hook));
}

int32_t JpegSizeOfFile(const char* path, int32_t offset, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (offset < 0) {
    offset = FindJfifOffset(path);
    if (offset < 0) return offset;
  }
  int32_t w = 0;
  int32_t h = 0;
  int32_t result = JpegProbeSize(path, offset, &w, &h);
  if (result == kJpegStepOk) {
    *width = w;
    *height = h;
  }
  return DeliverNegated(result);
}

int32_t JpegReadHeaderFacts(const char* path, int32_t offset, JpegHeaderFacts* facts) {
  *facts = JpegHeaderFacts();
  if (offset < 0) {
    offset = FindJfifOffset(path);
    if (offset < 0) return offset;
  }
  FILE* file = nullptr;
  const int32_t opened = OpenAtOffset(path, offset, &file);
  if (opened != kJpegStepOk) return DeliverNegated(opened);
  jpeg_decompress_struct cinfo{};
  JpegErrorRecord errors{};
  JpegHeaderFacts read;
  const int32_t result = ReadHeaderStream(&cinfo, &errors, file, &read);
  std::fclose(file);
  if (result == kJpegStepOk) {
    *facts = read;
  } else {
    std::memcpy(facts->message, read.message, sizeof facts->message);
  }
  return DeliverNegated(result);
}

const char* JpegStatusText(int32_t status) {
  switch (status) {
    case kJpegOk: return "done";
    case kJpegCannotOpen: return "the file cannot be opened";
    case kJpegBadStream: return "seeking to the offset failed, or the data is not a readable JPEG stream";
    case kJpegBadHeader: return "the JPEG header cannot be read";
    case kJpegSearchFailed: return "no usable JFIF stream in the file's first bytes, or decoding was interrupted";
    case kJpegWrongTarget: return "a palette screen, or a variable that cannot hold width and height";
    default: return "unknown status";
  }
}
