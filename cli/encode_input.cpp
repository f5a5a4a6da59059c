/*
 * Turns a picture file into bands of red, green, blue rows for a RowSink, choosing the reader by
 * the file's first bytes. FormatOf picks an InputFormat row; its readHeader fills an InputHeader,
 * the size and length checks judge that, and only then does readRows fetch pixels. The same header
 * goes on to readRows, because LoaderRows needs the facts LoaderHeader stored in it. Reasons
 * travel back as strings, and an empty one means go on.
 */
#include "cli/encode_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cli/decode_formats.h"
#include "cli/input_header.h"
#include "cli/png_input.h"
#include "cli/ppm_input.h"
#include "hostemu/sim_screen.h"
#include "image/pi_header.h"

namespace {
// Every input's size is checked here, from its header, before memory is
// taken for its pixels.
std::string PiSizeRefusal(int64_t width, int64_t height) {
  if (!PiSizeFits(width, height)) {
    return "a Pi file holds widths " + std::to_string(kPiMinWidth) + " to " + std::to_string(kPiMaxWidth) +
           " and heights up to " + std::to_string(kPiMaxHeight) + "; this picture is " + std::to_string(width) +
           " x " + std::to_string(height);
  }
  // The message above gives heights only an upper limit, so a zero height that PiSizeFits lets
  // through gets its own wording here.
  if (height == 0) return "a picture of " + std::to_string(width) + " x 0 pixels: no rows to write";
  return "";
}

// A file too short for its header's claim is refused before memory is taken
// for the picture, not after reading it.
std::string DataRefusal(const char* format, const InputHeader& h) {
  // A fileBytes of 0 skips the check. Otherwise the least size itself still passes: with
  // leastFileBytes 1000, a file of 999 bytes is refused and one of 1000 goes on.
  if (h.fileBytes == 0 || h.fileBytes >= h.leastFileBytes) return "";
  return std::string(format) + " data shorter than its header says: its " + std::to_string(h.width) + " x " +
         std::to_string(h.height) + " pixels need at least " + std::to_string(h.leastFileBytes) +
         " bytes, the file has " + std::to_string(h.fileBytes);
}

// Call this straight after the failing call, since a later library call may change errno.
std::string SystemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Both functions are given their own table row, so that BMP, JPEG and Pi can share LoaderHeader
// and LoaderRows, which take name and loader from it.
struct InputFormat {
  const char* name;       // as people write it
  PictureFormat loader;   // the library's loader; kUnknown for PNG and PPM
  std::string (*readHeader)(const InputFormat& format, const std::string& path, InputHeader* header);
  std::string (*readRows)(const InputFormat& format, const std::string& path, const InputHeader& header,
                          const RowSink& sink);
};

// BMP, JPEG and Pi: the header alone first, for refusals and the size.
std::string LoaderHeader(const InputFormat& format, const std::string& path, InputHeader* header) {
  const HeaderFacts facts = ReadHeaderFacts(format.loader, path, LoaderArguments());
  const std::string name = format.name;
  if (facts.refused || facts.drawsNothing) return name + ": " + (facts.cause.empty() ? "refused by its loader" : facts.cause);
  // This tool has no --offset: a stream inside a larger file is named, not read.
  if (facts.jfifAt > 0) {
    return name + ": the file does not begin with its JPEG stream, which starts at byte " +
           std::to_string(facts.jfifAt) + " (horalux-decode --offset -1 reads it)";
  }
  if (!facts.sizeKnown) return name + ": " + (facts.cause.empty() ? "the header does not tell the picture's size" : facts.cause);
  header->width = facts.width;
  header->height = facts.height;
  // Kept whole because JudgeLoad weighs the finished load against these facts in LoaderRows.
  header->facts = facts;
  return "";
}

// Then the library's loader into a full-colour screen of the picture's own
// size, exactly as the DLL would show it, handed over band by band.
std::string LoaderRows(const InputFormat& format, const std::string& path, const InputHeader& header,
                       const RowSink& sink) {
  // ReadPictureRows has already put this size through PiSizeRefusal, so the casts work on a size
  // within the Pi limits.
  const int32_t width = static_cast<int32_t>(header.width), height = static_cast<int32_t>(header.height);
  SimScreen screen;
  if (!MakeSimScreen(&screen, width, height, false)) return "no memory for the picture";
  const LoadResult load = LoadPicture(format.loader, path, LoaderArguments(), &screen);
  // Only a picture drawn whole is written: a cut one would be kept as if whole.
  const LoadOutcome outcome = JudgeLoad(format.loader, header.facts, load);
  if (outcome.drawn != Drawn::kWhole) {
    return std::string(format.name) + (outcome.drawn == Drawn::kPart ? ": drawn only in part: " : ": nothing drawn: ") +
           (outcome.cause.empty() ? LoadStatusText(format.loader, load.status) : outcome.cause);
  }
  // The sink is started only after the load is judged whole, so a failed load leaves it untouched.
  std::string problem = sink.start(sink.context, width, height);
  if (!problem.empty()) return problem;
  const PixelView view = ViewOfSimScreen(&screen);
  const int32_t bandRows = RowsInBand(width, height);
  std::vector<uint8_t> band(static_cast<size_t>(width) * 3 * static_cast<size_t>(bandRows));
  for (int32_t y = 0; y < height; y += bandRows) {
    // The last band may be shorter: 100 rows in bands of 32 go out as 32, 32, 32 and 4.
    const int32_t rows = std::min(bandRows, height - y);
    uint8_t* rgb = band.data();
    for (int32_t r = 0; r < rows; ++r) {
      // Fetched anew for each row because screen rows lie bottom-up and padded to 4 bytes, while
      // band is packed: at width 5 a screen row takes 16 bytes, a band row 15.
      const uint8_t* bgr = RowFromTop(view, y + r);
      for (int32_t x = 0; x < width; ++x, bgr += 3, rgb += 3) {
        // The screen stores blue first, so the outer two bytes change places.
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
      }
    }
    // The next round overwrites band, so the sink must use or copy the rows before it returns.
    problem = sink.take(sink.context, y, rows, band.data());
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string PngHeader(const InputFormat&, const std::string& path, InputHeader* header) {
  return ReadPngHeader(path, header);
}
std::string PngRows(const InputFormat&, const std::string& path, const InputHeader& header, const RowSink& sink) {
  return ReadPngRows(path, header, sink);
}
std::string PpmHeader(const InputFormat&, const std::string& path, InputHeader* header) {
  return ReadPpmHeader(path, header);
}
std::string PpmRows(const InputFormat&, const std::string& path, const InputHeader& header, const RowSink& sink) {
  return ReadPpmRows(path, header, sink);
}

const InputFormat kPng = {"PNG", PictureFormat::kUnknown, PngHeader, PngRows};
const InputFormat kPpm = {"PPM", PictureFormat::kUnknown, PpmHeader, PpmRows};
// PNG and PPM stay out of this table: their loader is kUnknown, and a file SniffFormat does not
// know would otherwise match them.
const InputFormat kLoaders[] = {
    {"BMP", PictureFormat::kBmp, LoaderHeader, LoaderRows},
    {"JPEG", PictureFormat::kJpeg, LoaderHeader, LoaderRows},
    {"Pi", PictureFormat::kPi, LoaderHeader, LoaderRows},
};

// The format the file's first bytes name, or null.
const InputFormat* FormatOf(const std::string& path, std::string* problem) {
  uint8_t head[8] = {};
  size_t got = 0;
  {
    // The inner scope closes the file before SniffFormat is given the path.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
      *problem = SystemReason("cannot open");
      return nullptr;
    }
    got = std::fread(head, 1, sizeof head, f.get());
    // A short count alone is no error; a tiny file goes on to the tests below, which check got
    // before they look at head.
    if (std::ferror(f.get())) {
      *problem = SystemReason("cannot read");
      return nullptr;
    }
  }
  if (got >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return &kPng;
  if (got >= 2 && head[0] == 'P' && head[1] == '6') return &kPpm;
  const PictureFormat loader = SniffFormat(path);
  for (const InputFormat& format : kLoaders) {
    if (format.loader == loader) return &format;
  }
  *problem = "not a PNG, BMP, JPEG, Pi or binary PPM file";
  return nullptr;
}
}  // namespace

// *format is set only on success; on failure the caller's string keeps its old value.
std::string ReadPictureRows(const std::string& path, const RowSink& sink, std::string* format) {
  std::string problem;
  const InputFormat* input = FormatOf(path, &problem);
  if (!input) return problem;
  InputHeader header;
  // Covers the sink's allocations as well as the reader's. header is declared outside so that the
  // message can name the size.
  try {
    problem = input->readHeader(*input, path, &header);
    if (problem.empty()) problem = PiSizeRefusal(header.width, header.height);
    if (problem.empty()) problem = DataRefusal(input->name, header);
    if (!problem.empty()) return problem;
    problem = input->readRows(*input, path, header, sink);
    if (problem.empty()) *format = input->name;
    return problem;
  } catch (const std::bad_alloc&) {
    return "not enough memory for a picture of " + std::to_string(header.width) + " x " +
           std::to_string(header.height) + " pixels";
  }
}

std::string ReadRgbPicture(const std::string& path, RgbPicture* picture) {
  const std::string problem = ReadPictureRows(path, WholePictureSink(picture), &picture->format);
  if (!problem.empty()) {
    // A read can fail after some bands have arrived, so the partial pixels are dropped and their
    // memory given up.
    picture->rgb.clear();
    picture->rgb.shrink_to_fit();
  }
  return problem;
}

// Looks at the first bytes only, so true does not promise a readable header or a size that fits; a
// file that cannot be opened gives false.
bool IsEncoderInput(const std::string& path) {
  std::string problem;
  return FormatOf(path, &problem) != nullptr;
}

// PiSizeRefusal is not applied here, so a size may be reported that ReadRgbPicture then refuses.
// On false, *width and *height are left alone.
bool ReadInputSize(const std::string& path, int64_t* width, int64_t* height) {
  std::string problem;
  const InputFormat* format = FormatOf(path, &problem);
  InputHeader header;
  if (!format || !format->readHeader(*format, path, &header).empty()) return false;
  *width = header.width;
  *height = header.height;
  return true;
}
