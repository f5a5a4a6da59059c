#include "cli/decode_formats.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/bmp_decode.h"
#include "image/jpeg_decode.h"
#include "image/pi_decode.h"
#include "image/pi_header.h"

namespace {
// Records the palette a loader installs, as SetScreenPalette would take it.
void RecordPalette(void* context, int32_t count, const uint8_t* rgb) {
  auto* screen = static_cast<SimScreen*>(context);
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  std::memcpy(screen->installedPalette, rgb, static_cast<size_t>(count) * 3);
  screen->installedCount = count;
}

void RecordPiPalette(void* context, const uint8_t* rgb) { RecordPalette(context, 256, rgb); }

std::vector<uint8_t> FirstBytes(const std::string& path, size_t count) {
  std::vector<uint8_t> bytes(count);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, f));
  std::fclose(f);
  return bytes;
}
}  // namespace

PictureFormat FormatByName(const std::string& name) {
  if (name == "bmp") return PictureFormat::kBmp;
  if (name == "jpeg" || name == "jpg") return PictureFormat::kJpeg;
  if (name == "pi") return PictureFormat::kPi;
  return PictureFormat::kUnknown;
}

const char* FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kBmp: return "bmp";
    case PictureFormat::kJpeg: return "jpeg";
    case PictureFormat::kPi: return "pi";
    default: return "unknown";
  }
}

PictureFormat SniffFormat(const std::string& path) {
  std::vector<uint8_t> b = FirstBytes(path, 10240);
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return PictureFormat::kBmp;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return PictureFormat::kJpeg;
  if (b.size() >= 2 && b[0] == 'P' && b[1] == 'i') return PictureFormat::kPi;
  if (b.size() >= 130 && b[128] == 'P' && b[129] == 'i') return PictureFormat::kPi;
  // A JPEG stored behind other data is found by its JFIF identifier.
  static const uint8_t jfif[] = {'J', 'F', 'I', 'F', 0};
  for (size_t i = 6; i + sizeof jfif <= b.size(); ++i) {
    if (std::memcmp(&b[i], jfif, sizeof jfif) == 0) return PictureFormat::kJpeg;
  }
  return PictureFormat::kUnknown;
}

PictureInfo ReadPictureInfo(PictureFormat format, const std::string& path, const LoaderArguments& args) {
  PictureInfo info;
  char line[256];
  switch (format) {
    case PictureFormat::kBmp: {
      int32_t facts[kBmpInfoFacts] = {};
      info.status = BmpReadInfo(path.c_str(), facts);
      if (info.status != kBmpInfoRead) break;
      info.width = facts[1];
      info.height = facts[2] < 0 ? -facts[2] : facts[2];
      std::snprintf(line, sizeof line,
                    "compression %d\nwidth %d\nheight %d\nbits %d\nfile size %d\n"
                    "x pixels per metre %d\ny pixels per metre %d\n",
                    facts[0], facts[1], facts[2], facts[3], facts[4], facts[5], facts[6]);
      info.text = line;
      break;
    }
    case PictureFormat::kJpeg: {
      info.status = JpegSizeOfFile(path.c_str(), args.jpegOffset, &info.width, &info.height);
      std::snprintf(line, sizeof line, "width %d\nheight %d\n", info.width, info.height);
      info.text = line;
      break;
    }
    case PictureFormat::kPi: {
      int32_t size[2] = {-1, -1};
      info.status = PiReadHeader(path.c_str(), size);
      info.width = size[0];
      info.height = size[1];
      std::snprintf(line, sizeof line, "width %d\nheight %d\ncolours %d\n", size[0], size[1],
                    piColorCount);
      info.text = line;
      break;
    }
    default:
      info.status = -1;
      break;
  }
  return info;
}

int32_t LoadPicture(PictureFormat format, const std::string& path, const LoaderArguments& args,
                    SimScreen* screen) {
  PixelView view = ViewOfSimScreen(screen);
  switch (format) {
    case PictureFormat::kBmp:
      return BmpLoadFile(path.c_str(), view, screen->paletteBuffer, RecordPalette, screen);
    case PictureFormat::kJpeg:
      return JpegLoadIntoView(view, path.c_str(), args.jpegOption, args.jpegOffset);
    case PictureFormat::kPi: {
      PiScreenHooks hooks;
      hooks.context = screen;
      hooks.installPalette = RecordPiPalette;
      return PiLoadView(path.c_str(), view, args.piFlags, screen->paletteBuffer, hooks);
    }
    default:
      return -1;
  }
}

std::string LoadStatusText(PictureFormat format, int32_t status) {
  switch (format) {
    case PictureFormat::kBmp: return BmpLoadStatusText(status);
    case PictureFormat::kJpeg: return JpegStatusText(status);
    case PictureFormat::kPi: return PiLoadStatusText(status);
    default: return "unsupported format";
  }
}
