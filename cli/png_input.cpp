#include "cli/png_input.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

uint32_t Big32(const uint8_t* b) { return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]; }

// Travels in libpng's error pointer: where a libpng error lands, and its words.
struct PngFailure {
  std::jmp_buf landing;
  char message[160];
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  PngFailure* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->landing, 1);
}

// libpng warns of ancillary chunks it drops (a bad CRC, a doubtful colour
// profile); none of them changes a pixel read here.
void OnPngWarning(png_structp, png_const_charp) {}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngFailure failure;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// libpng leaves by longjmp on an error, so these two steps hold nothing that
// has a destructor; each returns false with reader->failure.message set.
bool ReadInfoWithTransforms(PngReader* reader, FILE* file) {
  if (setjmp(reader->failure.landing)) return false;
  std::snprintf(reader->failure.message, sizeof reader->failure.message, "no memory for libpng");
  reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader->failure, OnPngError, OnPngWarning);
  if (!reader->png) return false;
  reader->info = png_create_info_struct(reader->png);
  if (!reader->info) return false;
  png_structp png = reader->png;
  png_infop info = reader->info;
  png_init_io(png, file);
#ifdef PNG_IGNORE_ADLER32
  // Every chunk's CRC already guards the compressed rows; the stream's own
  // Adler-32 over the 50 MB they inflate to costs a tenth of the read.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// An interlaced picture's passes all need the whole picture.
bool ReadAllRows(PngReader* reader, png_bytepp rows) {
  if (setjmp(reader->failure.landing)) return false;
  png_read_image(reader->png, rows);
  return true;
}

bool ReadSomeRows(PngReader* reader, png_bytepp rows, png_uint_32 count) {
  if (setjmp(reader->failure.landing)) return false;
  png_read_rows(reader->png, rows, nullptr, count);
  return true;
}

bool ReadEnd(PngReader* reader) {
  if (setjmp(reader->failure.landing)) return false;
  png_read_end(reader->png, nullptr);
  return true;
}

// libpng says "Read Error" where the file ends: the reason is named instead.
std::string Failure(const char* what, FILE* file, const PngFailure& failure) {
  if (std::feof(file)) return std::string(what) + ": the file ends early (cut short?)";
  return std::string(what) + ": " + failure.message;
}

// Deflate gives at most 258 bytes for 2 bits: a file cannot hold rows that
// need more than this many times its length.
constexpr uint64_t kDeflateMostPerByte = 1032;

int SamplesOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

// RGBA to RGB in place, onto black: each pixel's three bytes land at or
// before where its four were read.
void ComposeOntoBlack(uint8_t* pixels, size_t count) {
  const uint8_t* from = pixels;
  uint8_t* to = pixels;
  for (size_t i = 0; i < count; ++i, from += 4, to += 3) {
    const uint32_t a = from[3];
    for (int k = 0; k < 3; ++k) to[k] = static_cast<uint8_t>((from[k] * a + 127) / 255);
  }
}
}  // namespace

std::string ReadPngHeader(const std::string& path, InputHeader* header) {
  // Signature, then IHDR's length, type, width, height, bit depth and colour type.
  uint8_t b[26];
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::string("cannot open: ") + std::strerror(errno);
  if (std::fread(b, 1, sizeof b, file.get()) != sizeof b || std::memcmp(&b[12], "IHDR", 4) != 0) {
    return "PNG: no IHDR chunk where the file starts";
  }
  header->width = Big32(&b[16]);
  header->height = Big32(&b[20]);
  // The rows as stored, a filter byte each, at least (interlacing adds to them).
  const uint64_t rowBits = uint64_t{Big32(&b[16])} * SamplesOf(b[25]) * b[24];
  const uint64_t rowBytes = 1 + (rowBits + 7) / 8, rows = Big32(&b[20]);
  const uint64_t storedBytes = rows <= UINT64_MAX / rowBytes ? rows * rowBytes : UINT64_MAX;
  header->leastFileBytes = storedBytes / kDeflateMostPerByte;
  header->fileBytes = FileBytesOf(path);
  return "";
}

std::string ReadPngRows(const std::string& path, const InputHeader& header, const RowSink& sink) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::string("cannot open: ") + std::strerror(errno);
  PngReader reader;
  if (!ReadInfoWithTransforms(&reader, file.get())) return Failure("not a readable PNG", file.get(), reader.failure);
  const int64_t width = png_get_image_width(reader.png, reader.info);
  const int64_t height = png_get_image_height(reader.png, reader.info);
  if (width != header.width || height != header.height) return "PNG: the file changed while it was read";
  const size_t channels = png_get_channels(reader.png, reader.info);
  const size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
  if ((channels != 3 && channels != 4) || rowBytes != channels * static_cast<size_t>(width)) {
    return "PNG: libpng gave rows of " + std::to_string(rowBytes) + " bytes for " + std::to_string(width) +
           " pixels of " + std::to_string(channels) + " samples";
  }
  std::string problem = sink.start(sink.context, static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!problem.empty()) return problem;
  const bool interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
  const int32_t sinkRows = RowsInBand(width, height);
  const int32_t readRows = interlaced ? static_cast<int32_t>(height) : sinkRows;
  std::vector<uint8_t> band(rowBytes * static_cast<size_t>(readRows));
  std::vector<png_bytep> rows(static_cast<size_t>(readRows));
  for (size_t r = 0; r < rows.size(); ++r) rows[r] = band.data() + r * rowBytes;
  if (interlaced && !ReadAllRows(&reader, rows.data())) return Failure("PNG data unreadable", file.get(), reader.failure);
  const size_t packedRow = static_cast<size_t>(width) * 3;
  for (int32_t y = 0; y < height; y += readRows) {
    const int32_t count = std::min(readRows, static_cast<int32_t>(height) - y);
    if (!interlaced && !ReadSomeRows(&reader, rows.data(), static_cast<png_uint_32>(count))) {
      return Failure("PNG data unreadable", file.get(), reader.failure);
    }
    if (channels == 4) ComposeOntoBlack(band.data(), static_cast<size_t>(width) * static_cast<size_t>(count));
    // An interlaced picture, read whole, still goes to the sink band by band.
    for (int32_t r = 0; r < count; r += sinkRows) {
      problem = sink.take(sink.context, y + r, std::min(sinkRows, count - r), band.data() + packedRow * static_cast<size_t>(r));
      if (!problem.empty()) return problem;
    }
  }
  if (!ReadEnd(&reader)) return Failure("PNG data unreadable", file.get(), reader.failure);
  return "";
}
