// horalux-decode: decodes a Pi, BMP or JPEG file on Linux exactly as the
// library's load export would into a host screen, and writes that screen as
// a PNG, as raw screen memory, or the palette buffer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/decode_formats.h"
#include "cli/png_output.h"

namespace {
const char kUsage[] =
    "usage: horalux-decode FILE [options]\n"
    "  --format bmp|jpeg|pi   the loader to use (default: by content)\n"
    "  --screen WxH           screen size (default: the picture's own size)\n"
    "  --palette              a 256-colour screen (default: full colour)\n"
    "  --pos X,Y              the screen's drawing position\n"
    "  --flags N              _PiLoad@16 flags (0x0F no refresh, 0xF0 at drawing position)\n"
    "  --option N             _JpegLoad@16 option word (low 4 bits: 1 accurate, 2 fast, 3 float)\n"
    "  --offset N             _JpegLoad@16/_JpegSize@16 byte offset (-1: find the JFIF stream)\n"
    "  --png FILE             write the screen as PNG (indexed for a palette screen)\n"
    "  --raw FILE             write the screen memory (bottom-up rows padded to 4 bytes)\n"
    "  --palette-out FILE     write the 768-byte palette buffer\n"
    "  --info                 print what the format's info export reports\n"
    "Exit code: 0 when the loader's status is 0, 1 otherwise, 2 for usage errors.\n";

// A picture's own size is used for the screen only up to this, so a lying
// header cannot make the tool claim gigabytes; --screen sets larger ones.
constexpr int32_t kMaxDefaultSide = 16384;

struct Options {
  std::string input;
  PictureFormat format = PictureFormat::kUnknown;
  int32_t screenWidth = 0, screenHeight = 0;
  bool palette = false;
  int32_t posX = 0, posY = 0;
  LoaderArguments loader;
  std::string png, raw, paletteOut;
  bool info = false;
};

bool ParseInt(const char* text, int32_t* value) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v < INT32_MIN || v > 0xFFFFFFFFLL) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(v));  // 0xFFFFFFFF reads as -1, as the host passes it
  return true;
}

bool ParsePair(const char* text, char separator, int32_t* a, int32_t* b) {
  const char* sep = std::strchr(text, separator);
  if (!sep) return false;
  std::string first(text, sep);
  return ParseInt(first.c_str(), a) && ParseInt(sep + 1, b);
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char** out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (arg == "--format") {
      if (!value(&v)) return false;
      o->format = FormatByName(v);
      if (o->format == PictureFormat::kUnknown) { *error = std::string("unknown format ") + v; return false; }
    } else if (arg == "--screen") {
      if (!value(&v)) return false;
      if (!ParsePair(v, 'x', &o->screenWidth, &o->screenHeight) || o->screenWidth <= 0 ||
          o->screenHeight <= 0) {
        *error = std::string("bad screen size ") + v;
        return false;
      }
    } else if (arg == "--palette") {
      o->palette = true;
    } else if (arg == "--pos") {
      if (!value(&v)) return false;
      if (!ParsePair(v, ',', &o->posX, &o->posY)) { *error = std::string("bad position ") + v; return false; }
    } else if (arg == "--flags" || arg == "--option" || arg == "--offset") {
      if (!value(&v)) return false;
      int32_t* target = arg == "--flags" ? &o->loader.piFlags
                        : arg == "--option" ? &o->loader.jpegOption : &o->loader.jpegOffset;
      if (!ParseInt(v, target)) { *error = "bad number for " + arg + ": " + v; return false; }
    } else if (arg == "--png" || arg == "--raw" || arg == "--palette-out") {
      if (!value(&v)) return false;
      (arg == "--png" ? o->png : arg == "--raw" ? o->raw : o->paletteOut) = v;
    } else if (arg == "--info") {
      o->info = true;
    } else if (arg == "-h" || arg == "--help") {
      *error = "";
      return false;
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (o->input.empty()) {
      o->input = arg;
    } else {
      *error = "more than one input file";
      return false;
    }
  }
  if (o->input.empty()) {
    *error = "no input file";
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

int Run(const Options& o) {
  PictureFormat format = o.format != PictureFormat::kUnknown ? o.format : SniffFormat(o.input);
  if (format == PictureFormat::kUnknown) {
    std::fprintf(stderr, "horalux-decode: %s: not a BMP, JPEG or Pi file (or unreadable); use --format\n",
                 o.input.c_str());
    return 1;
  }
  // The header is read on its own only when it is asked for or gives the
  // screen's size: the loader reads it again anyway.
  PictureInfo info;
  if (o.info || o.screenWidth == 0) info = ReadPictureInfo(format, o.input, o.loader);
  if (o.info) {
    std::printf("format %s\ninfo status %d\n%s", FormatName(format), info.status,
                info.status == 0 ? info.text.c_str() : "");
    if (o.png.empty() && o.raw.empty() && o.paletteOut.empty()) return info.status == 0 ? 0 : 1;
  }

  int32_t width = o.screenWidth, height = o.screenHeight;
  if (width == 0) {
    // The picture's own size; when it cannot be told the loader still runs,
    // on a 1 x 1 screen, so that its own status names the problem.
    width = info.status == 0 && info.width > 0 ? info.width : 1;
    height = info.status == 0 && info.height > 0 ? info.height : 1;
    if (width > kMaxDefaultSide || height > kMaxDefaultSide) {
      std::fprintf(stderr, "horalux-decode: %s: picture of %d x %d is larger than %d on a side; "
                   "give --screen\n", o.input.c_str(), width, height, kMaxDefaultSide);
      return 1;
    }
  }
  SimScreen screen;
  if (!MakeSimScreen(&screen, width, height, o.palette)) {
    std::fprintf(stderr, "horalux-decode: no memory for a %d x %d screen\n", width, height);
    return 1;
  }
  screen.cursorX = o.posX;
  screen.cursorY = o.posY;
  const int32_t status = LoadPicture(format, o.input, o.loader, &screen);
  std::printf("status %d (%s)\n", status, LoadStatusText(format, status).c_str());
  if (status != 0) {
    std::fprintf(stderr, "horalux-decode: %s: %s\n", o.input.c_str(), LoadStatusText(format, status).c_str());
  }

  // The screen is written whatever the status: a refusal leaves it as it
  // was, a short file shows what was decoded.
  int rc = status == 0 ? 0 : 1;
  if (!o.png.empty()) {
    std::string error = WriteScreenPng(screen, o.png);
    if (!error.empty()) { std::fprintf(stderr, "horalux-decode: %s\n", error.c_str()); rc = 1; }
  }
  if (!o.raw.empty() && !WriteFile(o.raw, screen.pixels.data(), screen.pixels.size())) {
    std::fprintf(stderr, "horalux-decode: cannot write %s\n", o.raw.c_str());
    rc = 1;
  }
  if (!o.paletteOut.empty() && !WriteFile(o.paletteOut, screen.paletteBuffer, sizeof screen.paletteBuffer)) {
    std::fprintf(stderr, "horalux-decode: cannot write %s\n", o.paletteOut.c_str());
    rc = 1;
  }
  return rc;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    if (!error.empty()) std::fprintf(stderr, "horalux-decode: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  return Run(options);
}
