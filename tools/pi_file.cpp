#include "tools/pi_file.h"

#include <exception>

#include "image/pi_header.h"
#include "tests/fixtures/pi_encoder.h"

std::vector<uint8_t> EncodePi(const PaletteImage& image) {
  if (PiCheckHeader(image.width, image.height, 256, {}) != kPiHeaderFits || image.palette.size() > 256 * 3 ||
      image.indices.size() != static_cast<size_t>(image.width) * image.height) {
    return {};
  }
  PiPicture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.colorCount = 256;
  picture.indices = image.indices;
  std::vector<uint8_t> palette = image.palette;
  palette.resize(256 * 3, 0);
  PiHeaderOptions header;
  header.comment = "HORALUX clock face";
  try {
    return PiEncodeFile(picture, palette, header);
  } catch (const std::exception&) {  // the encoder's own consistency checks
    return {};
  }
}
