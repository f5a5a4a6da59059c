/*
 * Checks that a palette picture fits the format, pads its palette to 256 entries and hands it to
 * the Pi encoder.
 */
#include "tools/pi_file.h"

#include "image/pi_encode.h"
#include "image/pi_header.h"

std::vector<uint8_t> EncodePi(const PaletteImage& image) {
  if (PiCheckHeader(image.width, image.height, 256, {}) != kPiHeaderFits || image.palette.size() > 256 * 3 ||
      image.indices.size() != static_cast<size_t>(image.width) * image.height) {
    return {};
  }
  // The request takes a pointer into this copy, so it must be resized first and outlive the
  // PiEncode call.
  std::vector<uint8_t> palette = image.palette;
  palette.resize(256 * 3, 0);
  PiEncodeRequest request;
  request.indices = image.indices.data();
  request.width = image.width;
  request.height = image.height;
  request.colorCount = 256;
  request.palette = palette.data();
  request.comment = "HORALUX clock face";
  std::vector<uint8_t> file;
  if (PiEncode(request, &file) != kPiEncodeOk) return {};
  return file;
}
