#pragma once
// A picture as horalux-encode's readers hand it over: in bands of rows to a
// sink, or whole as 8-bit red, green, blue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // rows from the top
  std::string format;        // "PNG", "PPM", "BMP", "JPEG", "Pi"
};

// Where a reader hands its picture over: in bands of whole rows, top first,
// packed 8-bit red, green, blue. A picture taken band by band need never be
// held whole as full colour.
struct RowSink {
  void* context = nullptr;
  // Once, before any row, with the size the header gave.
  std::string (*start)(void* context, int32_t width, int32_t height) = nullptr;
  // Rows y to y + rows - 1 at rgb. An empty string goes on; a reason stops
  // the read and becomes its result.
  std::string (*take)(void* context, int32_t y, int32_t rows, const uint8_t* rgb) = nullptr;
};

// The bands readers hand over hold about this many bytes: small enough to
// stay in a core's cache while they are indexed.
constexpr size_t kRowBandBytes = size_t{256} << 10;

// Rows a band of that size holds, at least one.
int32_t RowsInBand(int64_t width, int64_t height);

// A sink keeping every row in *picture (its width and height set, rgb sized
// on start).
RowSink WholePictureSink(RgbPicture* picture);
