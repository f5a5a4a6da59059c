#include "cli/encode_input.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/decode_formats.h"
#include "image/pi_header.h"
#include "hostemu/sim_screen.h"

namespace {
// Larger pictures are refused before memory is taken for them: the Pi
// format itself stops at 8,192 x 65,535.
constexpr int64_t kMaxPixels = int64_t{kPiMaxWidth} * kPiMaxHeight;

std::string SystemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::string ReadPng(const std::string& path, RgbPicture* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return std::string("not a readable PNG: ") + image.message;
  }
  if (int64_t{image.width} * image.height > kMaxPixels) {
    png_image_free(&image);
    return "picture too large for a Pi file";
  }
  // Transparent pixels are composed onto black.
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int32_t>(image.width);
  out->height = static_cast<int32_t>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  png_color black = {0, 0, 0};
  if (!png_image_finish_read(&image, &black, out->rgb.data(), 0, nullptr)) {
    std::string reason = std::string("PNG data unreadable: ") + image.message;
    png_image_free(&image);
    return reason;
  }
  out->format = "PNG";
  return "";
}

// Skips white space and comments between PPM header fields.
int NextNumber(FILE* f, int64_t* value) {
  int c = std::fgetc(f);
  for (;;) {
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = std::fgetc(f);
    if (c != '#') break;
    while (c != '\n' && c != EOF) c = std::fgetc(f);
  }
  if (c < '0' || c > '9') return -1;
  *value = 0;
  while (c >= '0' && c <= '9') {
    *value = *value * 10 + (c - '0');
    if (*value > 1 << 30) return -1;
    c = std::fgetc(f);
  }
  return c;  // the single white-space byte after the number
}

std::string ReadPpm(const std::string& path, RgbPicture* out) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return SystemReason("cannot open");
  char magic[2];
  if (std::fread(magic, 1, 2, f.get()) != 2 || magic[0] != 'P' || magic[1] != '6') return "not a binary PPM (P6)";
  int64_t w = 0, h = 0, maxval = 0;
  if (NextNumber(f.get(), &w) < 0 || NextNumber(f.get(), &h) < 0) return "PPM header: bad width or height";
  const int after = NextNumber(f.get(), &maxval);
  if (after < 0 || maxval < 1 || maxval > 65535) return "PPM header: bad maximum value";
  if (after != ' ' && after != '\t' && after != '\n' && after != '\r') return "PPM header: no space after the maximum value";
  if (w < 1 || h < 1 || w * h > kMaxPixels) return "PPM: size outside what a Pi file can hold";
  const size_t samples = static_cast<size_t>(w * h * 3);
  const size_t bytesPerSample = maxval > 255 ? 2 : 1;
  std::vector<uint8_t> raw(samples * bytesPerSample);
  if (std::fread(raw.data(), 1, raw.size(), f.get()) != raw.size()) {
    return std::ferror(f.get()) ? SystemReason("read failed") : "PPM data shorter than its header says";
  }
  out->width = static_cast<int32_t>(w);
  out->height = static_cast<int32_t>(h);
  out->rgb.resize(samples);
  for (size_t i = 0; i < samples; ++i) {
    const uint32_t v = bytesPerSample == 2 ? (uint32_t{raw[2 * i]} << 8 | raw[2 * i + 1]) : raw[i];
    if (v > maxval) return "PPM sample above the maximum value";
    out->rgb[i] = static_cast<uint8_t>((v * 255 + static_cast<uint32_t>(maxval) / 2) / static_cast<uint32_t>(maxval));
  }
  out->format = "PPM";
  return "";
}

// BMP, JPEG and Pi: the library's loader into a full-colour screen of the
// picture's own size, exactly as the DLL would show it.
std::string ReadWithLoader(const std::string& path, PictureFormat format, RgbPicture* out) {
  // The header alone first: no decoding for a picture too large or refused.
  LoaderArguments args;
  const HeaderFacts facts = ReadHeaderFacts(format, path, args);
  const std::string name = FormatName(format);
  if (facts.refused || facts.drawsNothing) return name + ": " + (facts.cause.empty() ? "refused by its loader" : facts.cause);
  if (!facts.sizeKnown) return name + ": the header does not tell the picture's size";
  if (facts.width < 1 || facts.height < 1 || int64_t{facts.width} * facts.height > kMaxPixels) {
    return "picture size " + std::to_string(facts.width) + " x " + std::to_string(facts.height) +
           " outside what a Pi file can hold";
  }
  const int32_t width = facts.width, height = facts.height;
  SimScreen screen;
  if (!MakeSimScreen(&screen, width, height, false)) return "no memory for the picture";
  const LoadResult load = LoadPicture(format, path, args, &screen);
  // Only a picture drawn whole is written: a cut one would be kept as if whole.
  const LoadOutcome outcome = JudgeLoad(format, facts, load);
  if (outcome.drawn != Drawn::kWhole) {
    return name + (outcome.drawn == Drawn::kPart ? ": drawn only in part: " : ": nothing drawn: ") +
           (outcome.cause.empty() ? LoadStatusText(format, load.status) : outcome.cause);
  }
  const PixelView view = ViewOfSimScreen(&screen);
  out->width = width;
  out->height = height;
  out->rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = RowFromTop(view, y);
    uint8_t* rgb = out->rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int32_t x = 0; x < width; ++x, row += 3, rgb += 3) {
      rgb[0] = row[2];
      rgb[1] = row[1];
      rgb[2] = row[0];
    }
  }
  out->format = format == PictureFormat::kBmp ? "BMP" : format == PictureFormat::kJpeg ? "JPEG" : "Pi";
  return "";
}
}  // namespace

std::string ReadRgbPicture(const std::string& path, RgbPicture* picture) {
  uint8_t head[8] = {};
  size_t got = 0;
  {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return SystemReason("cannot open");
    got = std::fread(head, 1, sizeof head, f.get());
    if (std::ferror(f.get())) return SystemReason("cannot read");
  }
  try {
    if (got >= 8 && png_sig_cmp(head, 0, 8) == 0) return ReadPng(path, picture);
    if (got >= 2 && head[0] == 'P' && head[1] == '6') return ReadPpm(path, picture);
    const PictureFormat format = SniffFormat(path);
    if (format == PictureFormat::kUnknown) return "not a PNG, BMP, JPEG, Pi or binary PPM file";
    return ReadWithLoader(path, format, picture);
  } catch (const std::bad_alloc&) {
    return "no memory for the picture";
  }
}
