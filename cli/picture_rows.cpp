/*
 * Sets how many rows a band holds and supplies a sink that gathers bands into one RgbPicture. The
 * picture's address travels as the sink's context, so it must outlive the sink, and start must run
 * before take, which copies into the storage sized there.
 */
#include "cli/picture_rows.h"

#include <algorithm>

int32_t RowsInBand(int64_t width, int64_t height) {
  // A width of 4096 gives 262144 / 12288 = 21 rows; 100000 gives 0, raised to 1.
  const int64_t rows = static_cast<int64_t>(kRowBandBytes) / std::max<int64_t>(1, 3 * width);
  return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, std::max<int64_t>(1, height)));
}

RowSink WholePictureSink(RgbPicture* picture) {
  RowSink sink;
  sink.context = picture;
  sink.start = [](void* context, int32_t width, int32_t height) {
    RgbPicture* p = static_cast<RgbPicture*>(context);
    p->width = width;
    p->height = height;
    p->rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return std::string();
  };
  sink.take = [](void* context, int32_t y, int32_t rows, const uint8_t* rgb) {
    RgbPicture* p = static_cast<RgbPicture*>(context);
    const size_t rowBytes = static_cast<size_t>(p->width) * 3;
    std::copy_n(rgb, rowBytes * static_cast<size_t>(rows), p->rgb.data() + rowBytes * static_cast<size_t>(y));
    return std::string();
  };
  return sink;
}
