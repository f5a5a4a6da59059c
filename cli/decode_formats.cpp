/*
 * Picks the loader for a picture file and turns its result into a verdict for a person. The public
 * functions find a format's row in kFormats and call through its pointers, falling back to a
 * default or a failure status when there is no row. A tool can sniff the format, read the header
 * facts, load into a SimScreen and hand both the facts and the load result to JudgeLoad. The two
 * meet through causeStatus: the header's explanation of a failure is used when the load ended with
 * the very status it explains.
 */
#include "cli/decode_formats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/tool_conventions.h"
#include "image/bmp_decode.h"
#include "image/jpeg_decode.h"
#include "image/pi_decode.h"
#include "image/pi_header.h"

namespace {
// Enough for every signature check: the Pi signature behind its 128-byte
// prefix, and the BMP headers.
constexpr size_t kSniffBytes = 256;

// Records the palette a loader installs, as SetScreenPalette would take it.
void RecordPalette(SimScreen* screen, int32_t count, const uint8_t* rgb) {
  // Clamping comes before the cast to size_t, where a negative count would become a huge length. A
  // count of 300 copies 256 entries, 768 bytes, so rgb must hold three bytes for each entry left
  // after the clamp.
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  std::memcpy(screen->installedPalette, rgb, static_cast<size_t>(count) * 3);
  screen->installedCount = count;
}

// --- BMP ------------------------------------------------------------------------
bool SniffBmp(const std::vector<uint8_t>& head, const std::string&) { return BmpHasSignature(head.data()); }

HeaderFacts BmpFacts(const std::string& path, const LoaderArguments&) {
  HeaderFacts facts;
  // The loader's own checks decide, before it draws, whether it refuses the
  // file on any screen, and say why.
  const BmpVerdict verdict = BmpJudgeHeaders(path.c_str(), false);
  // Status and cause are stored before the early return below, so a file whose header could not be
  // read still explains itself, with its size unknown.
  facts.refused = verdict.status != kBmpLoaded;
  facts.causeStatus = verdict.status;
  facts.cause = verdict.cause;
  if (!verdict.headerRead) return facts;
  // A negative height stores the rows top-down.
  const int32_t width = verdict.header.biWidth, height = verdict.header.biHeight;
  facts.width = width;
  // Height becomes a row count: -480 gives 480. INT32_MIN has no positive counterpart in 32 bits
  // and negating it would overflow, so it becomes INT32_MAX.
  facts.height = height == INT32_MIN ? INT32_MAX : height < 0 ? -height : height;
  facts.sizeKnown = facts.width > 0 && facts.height > 0;
  if (!facts.refused && !facts.sizeKnown) {
    // Accepted, and no row to draw.
    facts.drawsNothing = true;
    // The signed values from the header are shown, not the row count. JudgeLoad uses this sentence
    // when the load returns 0; a refused file keeps the verdict's own cause.
    facts.cause = "a BMP of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  }
  return facts;
}

PictureInfo BmpInfo(const std::string& path, const LoaderArguments&) {
  PictureInfo info;
  int32_t facts[kBmpInfoFacts] = {};
  info.status = BmpReadInfo(path.c_str(), facts);
  // On failure the size stays 0 x 0 and the text empty.
  if (info.status != kBmpInfoRead) return info;
  info.width = facts[1];
  info.height = facts[2] < 0 ? -facts[2] : facts[2];
  char text[256];
  // The text keeps the height's stored sign: a top-down file prints -480 where info.height is 480.
  // Seven numbers of at most 11 characters and 85 characters of labels and line ends come to 162,
  // which fits the buffer.
  std::snprintf(text, sizeof text,
                "compression %d\nwidth %d\nheight %d\nbits %d\nfile size %d\n"
                "x pixels per metre %d\ny pixels per metre %d\n",
                facts[0], facts[1], facts[2], facts[3], facts[4], facts[5], facts[6]);
  info.text = text;
  return info;
}

LoadResult LoadBmp(const std::string& path, const LoaderArguments&, SimScreen* screen) {
  LoadResult result;
  // The loader returns the colours; the caller's buffer and the screen get them.
  const BmpResult bmp = BmpLoadFile(path.c_str(), ViewOfSimScreen(screen));
  result.status = bmp.status;
  if (bmp.paletteCount > 0) {
    std::memcpy(screen->paletteBuffer, bmp.palette, 3 * static_cast<size_t>(bmp.paletteCount));
    RecordPalette(screen, bmp.paletteCount, bmp.palette);
  }
  // JudgeLoad tests partCause before the status, so a short file counts as partly drawn whatever
  // number this status has.
  if (result.status == kBmpDrawnShort) result.partCause = "the file is shorter than its header says";
  return result;
}

// --- JPEG -----------------------------------------------------------------------
bool SniffJpeg(const std::vector<uint8_t>& head, const std::string& path) {
  // A start-of-image marker, or a JFIF stream the loader's offset search finds.
  return (head[0] == 0xFF && head[1] == 0xD8) || FindJfifOffset(path.c_str()) > 0;
}

HeaderFacts JpegFacts(const std::string& path, const LoaderArguments& args) {
  HeaderFacts facts;
  JpegHeaderFacts header;
  const int32_t status = JpegReadHeaderFacts(path.c_str(), args.jpegOffset, &header);
  if (status == kJpegSearchFailed) {
    // Search failure has the same status in the header reader and in the load, so it can serve as
    // causeStatus unchanged.
    facts.cause = "no JFIF stream the loader can use in its first bytes";
    facts.causeStatus = kJpegSearchFailed;
    return facts;
  }
  if (status == kJpegBadHeader) {
    facts.cause = std::string("the JPEG header cannot be read: ") + header.message;
    // A search is worth making only if the caller gave a fixed offset; a negative one already asks
    // for the search. With offset 0 and a stream at byte 128, jfifAt becomes 128 and the sentence
    // suggests --offset -1. A stream found at the given offset adds no hint, since reading there
    // has just failed.
    const int32_t found = args.jpegOffset >= 0 ? FindJfifOffset(path.c_str()) : 0;
    if (found > 0 && found != args.jpegOffset) {
      facts.jfifAt = found;
      facts.cause += " (a JFIF stream starts at byte " + std::to_string(found) + ": --offset -1 finds it)";
    }
    // The header reader's kJpegBadHeader is translated to the load's status for the same trouble,
    // because JudgeLoad compares causeStatus with load statuses.
    facts.causeStatus = kJpegBadStream;
    return facts;
  }
  // Other failures leave causeStatus at 1, which matches no load status, so JudgeLoad falls back
  // to the format's status text.
  if (status != kJpegOk) return facts;
  facts.sizeKnown = true;
  facts.width = header.width;
  facts.height = header.height;
  if (header.components != 1 && header.components != 3) {
    // The loader copies grey and three-sample rows only.
    facts.drawsNothing = true;
    facts.causeStatus = kJpegOk;
    facts.cause = std::string(header.cmyk ? "a CMYK JPEG" : "a JPEG") + " of " +
                  CountOf(header.components, "component") +
                  "; the loader draws only grey and colour (YCbCr or RGB) pictures";
  }
  return facts;
}

PictureInfo JpegInfo(const std::string& path, const LoaderArguments& args) {
  PictureInfo info;
  // The size from the header alone, as _JpegSize@16 reports it.
  JpegHeaderFacts header;
  // The fields below are filled whatever the status, so check it before using the size.
  info.status = JpegReadHeaderFacts(path.c_str(), args.jpegOffset, &header);
  info.width = header.width;
  info.height = header.height;
  info.text = "width " + std::to_string(info.width) + "\nheight " + std::to_string(info.height) + "\n";
  return info;
}

// libjpeg's warnings of one decode, through the JPEG core's hook.
struct JpegWarnings {
  // These two can hold the same text: a corrupt-data warning that comes first fills both.
  std::string first;
  std::string firstCorrupt;
};

void KeepJpegWarning(void* context, const JpegWarning& warning) {
  auto* kept = static_cast<JpegWarnings*>(context);
  // Later warnings never replace an earlier one. The text is copied into the string, so it need
  // not outlive this call.
  if (kept->first.empty()) kept->first = warning.text;
  if (warning.corruptData && kept->firstCorrupt.empty()) kept->firstCorrupt = warning.text;
}

LoadResult LoadJpeg(const std::string& path, const LoaderArguments& args, SimScreen* screen) {
  LoadResult result;
  JpegWarnings warnings;
  JpegWarningHook hook;
  // The hook points at the local warnings, so it must not be used after this function returns.
  hook.warn = KeepJpegWarning;
  hook.context = &warnings;
  result.status = JpegLoadIntoView(ViewOfSimScreen(screen), path.c_str(), args.jpegOption, args.jpegOffset, &hook);
  if (result.status == kJpegWrongTarget && screen->paletteMode) {
    // JudgeLoad prefers this cause to the header's, since it depends on the screen, which the
    // header knows nothing of.
    result.cause = "the loader draws JPEGs only on full-colour screens (no --palette)";
  }
  // libjpeg goes on past damaged or missing data and fills the rest with
  // grey; the export still says done.
  if (result.status == kJpegOk && !warnings.firstCorrupt.empty()) {
    result.partCause = "the JPEG data is cut short or damaged (JPEG library: " + warnings.firstCorrupt + ")";
  }
  // Keeps one warning from being reported twice. If the only warning is of corrupt data and the
  // load succeeded, partCause already quotes it and warning stays empty. If a harmless warning
  // came before it, the harmless one goes here. If the load failed, partCause is empty and the
  // first warning is kept.
  if (warnings.first != warnings.firstCorrupt || result.partCause.empty()) result.warning = warnings.first;
  return result;
}

// --- Pi -------------------------------------------------------------------------
bool SniffPi(const std::vector<uint8_t>& head, const std::string&) {
  // The size passed is that of the padded head, not the file's length.
  return PiHasSignature(head.data(), static_cast<uint32_t>(head.size()));
}

HeaderFacts PiFacts(const std::string& path, const LoaderArguments&) {
  HeaderFacts facts;
  int32_t size[2] = {-1, -1};
  int32_t status = PiReadHeader(path.c_str(), size);
  if (status == kPiHeaderNotPi) {
    // One status covers several troubles, so the start of the file is read again to tell them
    // apart: no signature, a file shorter than the probe, or a header longer than it.
    const std::vector<uint8_t> head = FirstBytes(path, kPiProbeBytes);
    if (!PiHasSignature(head.data(), static_cast<uint32_t>(head.size()))) {
      facts.cause = "no Pi signature";
    } else if (head.size() < kPiProbeBytes) {
      facts.cause = "the file ends inside its Pi header (" + CountOf(static_cast<int64_t>(head.size()), "byte") + ")";
    } else {
      facts.cause = "its Pi header runs past the first " + std::to_string(kPiProbeBytes) + " bytes";
    }
    // The load's status for the same trouble, so that JudgeLoad can match it.
    facts.causeStatus = kPiLoadNotPi;
    return facts;
  }
  if (status != kPiHeaderOk) return facts;
  facts.sizeKnown = true;
  facts.width = size[0];
  facts.height = size[1];
  // Both limits are themselves accepted. The size stays known even when the width is refused.
  if (size[0] < kPiMinWidth || size[0] > kPiMaxWidth) {
    facts.refused = true;
    facts.causeStatus = kPiLoadBadWidth;
    facts.cause = "a width of " + std::to_string(size[0]) + "; the loader reads widths from " +
                  std::to_string(kPiMinWidth) + " to " + std::to_string(kPiMaxWidth);
  }
  return facts;
}

// The comment on one line: control bytes and backslashes escaped, the rest
// (Shift JIS in old files) as it stands.
std::string CommentLine(const uint8_t* comment, uint32_t length) {
  std::string line;
  char escaped[8];
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t byte = comment[i];
    // A line feed becomes \x0A, keeping the comment on one line. The backslash itself becomes
    // \x5C, so an escape cannot be confused with the same characters in the comment. Bytes from
    // 0x80 up pass unchanged.
    if (byte < 0x20 || byte == 0x7F || byte == '\\') {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    } else {
      line += static_cast<char>(byte);
    }
  }
  return line;
}

PictureInfo PiInfo(const std::string& path, const LoaderArguments&) {
  PictureInfo info;
  int32_t size[2] = {-1, -1};
  info.status = PiReadHeader(path.c_str(), size);
  info.width = size[0];
  info.height = size[1];
  info.text = "width " + std::to_string(size[0]) + "\nheight " + std::to_string(size[1]) + "\ncolours " +
              std::to_string(piColorCount) + "\n";
  const std::vector<uint8_t> head = FirstBytes(path, kPiProbeBytes);
  PiHeaderText text;
  if (info.status == kPiHeaderOk && PiReadHeaderText(head.data(), static_cast<uint32_t>(head.size()), size, &text)) {
    info.text += "comment " + CommentLine(text.comment, text.commentBytes) + "\n";
  }
  return info;
}

// PiLastDecodeComplete takes no path or result, so it has to be asked before another Pi decode
// runs. A cut file keeps its success status and is marked by partCause alone.
LoadResult LoadPi(const std::string& path, const LoaderArguments& args, SimScreen* screen) {
  LoadResult result;
  const PiLoadResult loaded = PiLoadView(path.c_str(), ViewOfSimScreen(screen), args.piFlags, screen->paletteBuffer);
  result.status = loaded.status;
  // The load returns the palette; the screen records it as installed.
  if (loaded.palette) RecordPalette(screen, 256, loaded.palette);
  // The loader reports a cut file as loaded; its decoder knows better.
  if (result.status == kPiLoadOk && !PiLastDecodeComplete()) {
    result.partCause = "the data ends before the picture is full (the rest shows colour 0)";
  }
  return result;
}

// Row order is also the sniffing order, and the first match wins. Entries are positional and must
// follow the field order of FormatRow.
const FormatRow kFormats[] = {
    {PictureFormat::kBmp, "BMP", "bmp", SniffBmp, BmpFacts, BmpInfo, LoadBmp, BmpLoadStatusText},
    {PictureFormat::kJpeg, "JPEG", "jpeg", SniffJpeg, JpegFacts, JpegInfo, LoadJpeg, JpegStatusText},
    {PictureFormat::kPi, "Pi", "pi", SniffPi, PiFacts, PiInfo, LoadPi, PiLoadStatusText},
};

// The length test keeps memcmp inside a short file's bytes. The text must not contain a zero byte,
// where strlen would stop.
bool StartsWith(const std::vector<uint8_t>& bytes, const char* text) {
  const size_t n = std::strlen(text);
  return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}
}  // namespace

std::vector<uint8_t> FirstBytes(const std::string& path, size_t count) {
  std::vector<uint8_t> bytes(count);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  // Shrinks to what was really read, so the size tells a caller that the file is shorter than
  // count.
  bytes.resize(std::fread(bytes.data(), 1, count, f));
  std::fclose(f);
  return bytes;
}

// The pointer leads into a static table and stays valid; the caller does not own it.
const FormatRow* FormatRowOf(PictureFormat format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

PictureFormat FormatByName(const std::string& word) {
  // An alias beside the table's "jpeg". Matching is case-sensitive, so "BMP" gives kUnknown.
  if (word == "jpg") return PictureFormat::kJpeg;
  for (const FormatRow& row : kFormats) {
    if (word == row.word) return row.format;
  }
  return PictureFormat::kUnknown;
}

const char* FormatName(PictureFormat format) {
  const FormatRow* row = FormatRowOf(format);
  return row ? row->name : "unknown";
}

PictureFormat SniffFormat(const std::string& path) {
  std::vector<uint8_t> head = FirstBytes(path, kSniffBytes);
  // Must come before the padding, after which an empty or unreadable file would look like 256 zero
  // bytes.
  if (head.empty()) return PictureFormat::kUnknown;
  // Lets the sniffers use fixed positions without a length check: SniffJpeg indexes bytes 0 and 1,
  // and BmpHasSignature gets a bare pointer. A 2-byte file gains 254 zeros.
  head.resize(kSniffBytes, 0);
  for (const FormatRow& row : kFormats) {
    if (row.sniff(head, path)) return row.format;
  }
  return PictureFormat::kUnknown;
}

std::string UnknownFormatCause(const std::string& path) {
  // Eight bytes are the full PNG signature; "GIF8" is the shared start of GIF87a and GIF89a.
  const std::vector<uint8_t> head = FirstBytes(path, 8);
  if (StartsWith(head, "\x89PNG\r\n\x1a\n")) return "a PNG picture; horalux-decode reads BMP, JPEG and Pi files";
  if (StartsWith(head, "GIF8")) return "a GIF picture; horalux-decode reads BMP, JPEG and Pi files";
  std::string text;
  char hex[4];
  for (size_t i = 0; i < head.size() && i < 4; ++i) {
    // A separator goes before each byte but the first, as in "50 4B 03 04". The longest piece, a
    // space and two digits, fills hex exactly with its terminator.
    std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", head[i]);
    text += hex;
  }
  return "not a BMP, JPEG or Pi picture (it starts " + text + ")";
}

HeaderFacts ReadHeaderFacts(PictureFormat format, const std::string& path, const LoaderArguments& args) {
  const FormatRow* row = FormatRowOf(format);
  return row ? row->readFacts(path, args) : HeaderFacts();
}

PictureInfo ReadPictureInfo(PictureFormat format, const std::string& path, const LoaderArguments& args) {
  const FormatRow* row = FormatRowOf(format);
  if (row) return row->readInfo(path, args);
  PictureInfo info;
  // The default status 0 would read as success, so an unknown format must set its own.
  info.status = -1;
  return info;
}

LoadResult LoadPicture(PictureFormat format, const std::string& path, const LoaderArguments& args,
                       SimScreen* screen) {
  const FormatRow* row = FormatRowOf(format);
  if (row) return row->load(path, args, screen);
  LoadResult result;
  // JudgeLoad turns this -1 into "unsupported format": it matches no default causeStatus, and
  // LoadStatusText finds no row.
  result.status = -1;
  return result;
}

std::string LoadStatusText(PictureFormat format, int32_t status) {
  const FormatRow* row = FormatRowOf(format);
  return row ? row->statusText(status) : "unsupported format";
}

LoadOutcome JudgeLoad(PictureFormat format, const HeaderFacts& facts, const LoadResult& load) {
  LoadOutcome outcome;
  // The order of these tests matters. A part picture may come with status 0 or another, so it is
  // tested first; drawsNothing matters only once the load has succeeded. Drawn starts as kNothing,
  // so the two middle branches set only the cause.
  if (!load.partCause.empty()) {
    outcome.drawn = Drawn::kPart;
    outcome.cause = load.partCause;
  } else if (load.status != 0) {
    // The header's sentence is used only for the status it explains; otherwise a bad width, say,
    // could be blamed for an unrelated failure.
    outcome.cause = !load.cause.empty() ? load.cause : load.status == facts.causeStatus ? facts.cause : std::string();
  } else if (facts.drawsNothing) {
    outcome.cause = facts.cause;
  } else {
    outcome.drawn = Drawn::kWhole;
  }
  if (outcome.drawn == Drawn::kNothing && outcome.cause.empty()) outcome.cause = LoadStatusText(format, load.status);
  if (!load.warning.empty()) {
    // A whole picture can therefore have a cause too, so test drawn, not an empty cause, for
    // success. With a cause already present the warning follows after "; ".
    outcome.cause += (outcome.cause.empty() ? "" : "; ") + std::string("JPEG library: ") + load.warning;
  }
  return outcome;
}
