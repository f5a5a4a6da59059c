#include "cli/decode_formats.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "image/bmp_decode.h"
#include "image/jpeg_decode.h"
#include "image/pi_decode.h"
#include "image/pi_header.h"

std::vector<uint8_t> FirstBytes(const std::string& path, size_t count) {
  std::vector<uint8_t> bytes(count);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, f));
  std::fclose(f);
  return bytes;
}

namespace {
// Records the palette a loader installs, as SetScreenPalette would take it.
void RecordPalette(SimScreen* screen, int32_t count, const uint8_t* rgb) {
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  std::memcpy(screen->installedPalette, rgb, static_cast<size_t>(count) * 3);
  screen->installedCount = count;
}

// --- JPEG: the header alone --------------------------------------------------
struct HeaderErrors {
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void HeaderErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<HeaderErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->recovery, 1);
}

void HeaderQuiet(j_common_ptr) {}

struct JpegHeader {
  int32_t width, height, components, colorSpace;
  char message[JMSG_LENGTH_MAX];
};

// jpeg_read_header reads the markers up to the first scan and decodes
// nothing, so its size costs the same for any picture; at full scale it is
// the output size. Only plain data lives in this frame (longjmp).
bool ReadJpegHeader(FILE* file, JpegHeader* header) {
  jpeg_decompress_struct cinfo{};
  HeaderErrors errors{};
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = HeaderErrorExit;
  errors.manager.output_message = HeaderQuiet;
  if (setjmp(errors.recovery) != 0) {
    jpeg_destroy_decompress(&cinfo);
    std::memcpy(header->message, errors.message, sizeof header->message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_calc_output_dimensions(&cinfo);
  header->width = static_cast<int32_t>(cinfo.output_width);
  header->height = static_cast<int32_t>(cinfo.output_height);
  header->components = cinfo.output_components;
  header->colorSpace = cinfo.jpeg_color_space;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Buffered bytes of a file, for the marker walk below.
struct ByteReader {
  FILE* file;
  std::vector<uint8_t> buffer;
  size_t length = 0, pos = 0;
};

bool Refill(ByteReader* r) {
  r->length = std::fread(r->buffer.data(), 1, r->buffer.size(), r->file);
  r->pos = 0;
  return r->length > 0;
}

int NextByte(ByteReader* r) {
  if (r->pos == r->length && !Refill(r)) return -1;
  return r->buffer[r->pos++];
}

bool SkipBytes(ByteReader* r, size_t count) {
  while (count > 0) {
    if (r->pos == r->length && !Refill(r)) return false;
    size_t n = std::min(count, r->length - r->pos);
    r->pos += n;
    count -= n;
  }
  return true;
}

// The next marker code after the current position: stuffed bytes, restart
// markers and fill bytes inside entropy-coded data are passed over.
int NextMarker(ByteReader* r) {
  for (;;) {
    if (r->pos == r->length && !Refill(r)) return -1;
    const void* ff = std::memchr(r->buffer.data() + r->pos, 0xFF, r->length - r->pos);
    if (!ff) {
      r->pos = r->length;
      continue;
    }
    r->pos = static_cast<size_t>(static_cast<const uint8_t*>(ff) - r->buffer.data()) + 1;
    int code;
    do code = NextByte(r); while (code == 0xFF);
    if (code < 0) return -1;
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    return code;
  }
}

// Whether the stream reaches its end-of-image marker before the file ends:
// segments are skipped by their lengths, scans searched for the next marker.
bool JpegStreamReachesEnd(const std::string& path, int32_t offset) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  ByteReader reader{file, std::vector<uint8_t>(65536)};
  bool complete = false;
  if (std::fseek(file, offset, SEEK_SET) == 0 && NextByte(&reader) == 0xFF && NextByte(&reader) == 0xD8) {
    for (;;) {
      int code = NextMarker(&reader);
      if (code < 0) break;
      if (code == 0xD9) {
        complete = true;
        break;
      }
      if (code == 0xD8) continue;
      int high = NextByte(&reader), low = NextByte(&reader);
      if (low < 0 || (high << 8 | low) < 2 || !SkipBytes(&reader, static_cast<size_t>((high << 8 | low) - 2))) break;
    }
  }
  std::fclose(file);
  return complete;
}

HeaderFacts JpegFacts(const std::string& path, int32_t offset) {
  HeaderFacts facts;
  if (offset < 0) {
    offset = FindJfifOffset(path.c_str());
    if (offset == kJpegSearchFailed) {
      facts.cause = "no JFIF stream the loader can use in its first 10240 bytes";
      facts.causeStatus = kJpegSearchFailed;
      return facts;
    }
    if (offset < 0) return facts;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return facts;
  JpegHeader header{};
  bool read = std::fseek(file, offset, SEEK_SET) == 0 && ReadJpegHeader(file, &header);
  std::fclose(file);
  if (!read) {
    facts.cause = header.message[0] ? std::string("the JPEG header cannot be read: ") + header.message
                                    : std::string("no JPEG stream at byte ") + std::to_string(offset);
    facts.causeStatus = kJpegBadStream;
    return facts;
  }
  facts.sizeKnown = true;
  facts.width = header.width;
  facts.height = header.height;
  if (header.components != 1 && header.components != 3) {
    // The loader copies grey and three-sample rows only.
    facts.drawsNothing = true;
    facts.causeStatus = kJpegOk;
    facts.cause = std::string(header.colorSpace == JCS_CMYK || header.colorSpace == JCS_YCCK ? "a CMYK JPEG"
                                                                                               : "a JPEG") +
                  " of " + std::to_string(header.components) +
                  " components; the loader draws only grey and colour (YCbCr or RGB) pictures";
    return facts;
  }
  facts.cut = !JpegStreamReachesEnd(path, offset);
  return facts;
}

// --- BMP and Pi headers ---------------------------------------------------------
HeaderFacts BmpFacts(const std::string& path) {
  HeaderFacts facts;
  // The loader's own checks decide, before it draws, whether it refuses the
  // file on any screen, and say why.
  const BmpVerdict verdict = BmpJudgeHeaders(path.c_str(), false);
  facts.refused = verdict.status != kBmpLoaded;
  facts.causeStatus = verdict.status;
  facts.cause = verdict.cause;
  if (!verdict.headerRead) return facts;
  // A negative height stores the rows top-down.
  const int32_t width = verdict.header.biWidth, height = verdict.header.biHeight;
  facts.width = width;
  facts.height = height == INT32_MIN ? INT32_MAX : height < 0 ? -height : height;
  facts.sizeKnown = facts.width > 0 && facts.height > 0;
  if (!facts.refused && !facts.sizeKnown) {
    // Accepted, and no row to draw.
    facts.drawsNothing = true;
    facts.cause = "a BMP of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  }
  return facts;
}

HeaderFacts PiFacts(const std::string& path) {
  HeaderFacts facts;
  int32_t size[2] = {-1, -1};
  int32_t status = PiReadHeader(path.c_str(), size);
  if (status == kPiHeaderNotPi) {
    facts.cause = "no Pi signature, or its header runs past the first 65536 bytes";
    facts.causeStatus = kPiLoadNotPi;
    return facts;
  }
  if (status != kPiHeaderOk) return facts;
  facts.sizeKnown = true;
  facts.width = size[0];
  facts.height = size[1];
  if (size[0] < kPiMinWidth || size[0] > kPiMaxWidth) {
    facts.refused = true;
    facts.causeStatus = kPiLoadBadWidth;
    facts.cause = "a width of " + std::to_string(size[0]) + "; the loader reads widths from " +
                  std::to_string(kPiMinWidth) + " to " + std::to_string(kPiMaxWidth);
  }
  return facts;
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

HeaderFacts ReadHeaderFacts(PictureFormat format, const std::string& path, const LoaderArguments& args) {
  switch (format) {
    case PictureFormat::kBmp: return BmpFacts(path);
    case PictureFormat::kJpeg: return JpegFacts(path, args.jpegOffset);
    case PictureFormat::kPi: return PiFacts(path);
    default: return HeaderFacts();
  }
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

namespace {
// libjpeg prints its warnings (a stream cut short, stray bytes) to standard
// error from inside the loader's decode, without a file name. They are
// caught here for the tool's own one-line report of the file.
int32_t LoadJpegCatchingWarnings(const PixelView& view, const std::string& path, const LoaderArguments& args,
                                 std::string* warning) {
  std::fflush(stderr);
  int saved = ::dup(STDERR_FILENO);
  int sink = ::memfd_create("jpeg-warnings", MFD_CLOEXEC);
  bool caught = saved >= 0 && sink >= 0 && ::dup2(sink, STDERR_FILENO) >= 0;
  int32_t status = JpegLoadIntoView(view, path.c_str(), args.jpegOption, args.jpegOffset);
  if (caught) {
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    char text[512];
    ssize_t got = ::pread(sink, text, sizeof text - 1, 0);
    if (got > 0) {
      text[got] = '\0';
      warning->assign(text, std::strcspn(text, "\n"));
    }
  }
  if (saved >= 0) ::close(saved);
  if (sink >= 0) ::close(sink);
  return status;
}
}  // namespace

LoadResult LoadPicture(PictureFormat format, const std::string& path, const LoaderArguments& args,
                       SimScreen* screen) {
  LoadResult result;
  PixelView view = ViewOfSimScreen(screen);
  switch (format) {
    case PictureFormat::kBmp: {
      // The loader returns the colours; the caller's buffer and the screen get them.
      const BmpResult bmp = BmpLoadFile(path.c_str(), view);
      result.status = bmp.status;
      if (bmp.paletteCount > 0) {
        std::memcpy(screen->paletteBuffer, bmp.palette, 3 * static_cast<size_t>(bmp.paletteCount));
        RecordPalette(screen, bmp.paletteCount, bmp.palette);
      }
      break;
    }
    case PictureFormat::kJpeg:
      result.status = LoadJpegCatchingWarnings(view, path, args, &result.warning);
      break;
    case PictureFormat::kPi: {
      const PiLoadResult loaded = PiLoadView(path.c_str(), view, args.piFlags, screen->paletteBuffer);
      result.status = loaded.status;
      // The load returns the palette; the screen records it as installed.
      if (loaded.palette) RecordPalette(screen, 256, loaded.palette);
      // The loader reports a cut file as loaded; its decoder knows better.
      result.endedEarly = result.status == kPiLoadOk && !PiLastDecodeComplete();
      break;
    }
    default:
      result.status = -1;
      break;
  }
  return result;
}

LoadOutcome JudgeLoad(PictureFormat format, const HeaderFacts& facts, const LoadResult& load, bool paletteScreen) {
  LoadOutcome outcome;
  if (format == PictureFormat::kBmp && load.status == kBmpDrawnShort) {
    outcome.drawn = Drawn::kPart;
    outcome.cause = "the file is shorter than its header says";
  } else if (load.status != 0) {
    outcome.cause = format == PictureFormat::kJpeg && load.status == kJpegWrongTarget && paletteScreen
                        ? "the loader draws JPEGs only on full-colour screens (no --palette)"
                    : load.status == facts.causeStatus ? facts.cause
                                                       : std::string();
  } else if (facts.drawsNothing) {
    outcome.cause = facts.cause;
  } else if (format == PictureFormat::kJpeg && facts.cut) {
    outcome.drawn = Drawn::kPart;
    outcome.cause = "the JPEG stream ends before its end marker";
  } else if (format == PictureFormat::kPi && load.endedEarly) {
    outcome.drawn = Drawn::kPart;
    outcome.cause = "the data ends before the picture is full (the rest shows colour 0)";
  } else {
    outcome.drawn = Drawn::kWhole;
  }
  if (outcome.drawn == Drawn::kNothing && outcome.cause.empty()) outcome.cause = LoadStatusText(format, load.status);
  if (!load.warning.empty()) {
    outcome.cause += (outcome.cause.empty() ? "" : "; ") + std::string("JPEG library: ") + load.warning;
  }
  return outcome;
}

std::string LoadStatusText(PictureFormat format, int32_t status) {
  switch (format) {
    case PictureFormat::kBmp: return BmpLoadStatusText(status);
    case PictureFormat::kJpeg: return JpegStatusText(status);
    case PictureFormat::kPi: return PiLoadStatusText(status);
    default: return "unsupported format";
  }
}
