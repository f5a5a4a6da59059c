#include "tools/jpeg_file.h"

#include "tests/fixtures/jpeg_writer.h"

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
  // The tests' JPEG writer already drives libjpeg's compressor; the face is
  // simply its picture instead of the generated one.
  JpegFixture settings;
  settings.width = image.width;
  settings.height = image.height;
  settings.kind = JpegKind::kBaseline;
  settings.quality = quality;
  return CompressJpeg(settings, image.rgb);
}
