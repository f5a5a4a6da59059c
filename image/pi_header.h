#pragma once
// Pi image header: where it begins, its size, colour count and palette, and
// where the compressed data starts. Portable: reads through fileio/.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Results of PiReadHeader (and of _PiInfo@16, which passes them on).
enum : int32_t {
  kPiHeaderOk = 0,
  kPiHeaderNotPi = -1,     // no signature, or a field lies beyond the first 65,536 bytes
  kPiHeaderCannotRead = -2,  // the file cannot be opened, read or closed
  kPiHeaderNoMemory = -3,  // the probe buffer cannot be had
};

// The header is looked for only in this many bytes at the start of the file.
constexpr uint32_t kPiProbeBytes = 65536;
// Shorter files are not Pi files.
constexpr uint32_t kPiShortestFile = 70;

// The format's bytes, as the reader looks for them and the encoder writes them.
inline constexpr uint8_t kPiSignature[2] = {'P', 'i'};
// Where the signature may stand instead, after a 128-byte prefix of another system's.
constexpr uint32_t kPiPrefixedSignature = 128;
inline constexpr std::string_view kPiDummyBlockMark = "DMY";  // right after the signature
constexpr uint8_t kPiCommentEnd = 0x1A;
constexpr uint8_t kPiNoPaletteBit = 0x80;  // in the mode byte
// The depth byte: 4 for 16 colours; every other value reads as 256 colours,
// for which the encoder writes 8.
constexpr uint8_t kPiDepth16 = 4;
constexpr uint8_t kPiDepth256 = 8;

// What the loader decodes: widths 3 to 8,192 (the decoder's seed area holds
// four rows of at most 8,192), heights up to 65,535 (two bytes), 16 or 256
// colours. A comment ends at 0x1A, must not begin like the dummy block, and
// is kept short enough that header and palette lie in the first
// kPiProbeBytes with room to spare.
constexpr int32_t kPiMinWidth = 3;
constexpr int32_t kPiMaxWidth = 8192;
constexpr int32_t kPiMaxHeight = 65535;
constexpr size_t kPiMaxCommentBytes = 60000;

// Results of PiCheckHeader; the encoder returns them as they stand.
enum : int32_t {
  kPiHeaderFits = 0,
  kPiHeaderBadSize = -1,
  kPiHeaderBadColors = -2,
  kPiHeaderBadComment = -3,
};

// Whether a picture of this size is one the loader decodes.
constexpr bool PiSizeFits(int64_t width, int64_t height) {
  return width >= kPiMinWidth && width <= kPiMaxWidth && height >= 0 && height <= kPiMaxHeight;
}

// The one check of a header's fields, for the reader, the encoder and the
// tools: kPiHeaderFits, or what does not fit, in the order size, colours,
// comment. Inline, so that tools built without the library may ask it.
constexpr int32_t PiCheckHeader(int64_t width, int64_t height, int32_t colorCount, std::string_view comment) {
  if (!PiSizeFits(width, height)) return kPiHeaderBadSize;
  if (colorCount != 16 && colorCount != 256) return kPiHeaderBadColors;
  if (comment.size() > kPiMaxCommentBytes || comment.find(static_cast<char>(kPiCommentEnd)) != comment.npos ||
      comment.substr(0, kPiDummyBlockMark.size()) == kPiDummyBlockMark) {
    return kPiHeaderBadComment;
  }
  return kPiHeaderFits;
}

// Results of the last header read; every read overwrites them.
// 16 or 256, 0 after a read that failed early; the stream's colour lists
// (pi_stream.cpp) are built for it.
extern int32_t piColorCount;
// Red, green, blue; the decoder (pi_decode.cpp) writes full-colour pixels
// and installs palettes from it.
extern uint8_t piPalette[256][3];
// File offset of the first compressed byte, where the stream (pi_stream.cpp)
// starts reading.
extern int32_t piDataStart;

// Whether bytes (count of them from the file's start) carry the signature
// where PiParseHeader looks for it: at the start, or behind a 128-byte prefix.
bool PiHasSignature(const uint8_t* bytes, uint32_t count);

// Reads the header of fileName. size[0] and size[1] receive width and height
// (both -1 when the read fails before they are known). On kPiHeaderOk
// piColorCount, piPalette and piDataStart describe the file.
int32_t PiReadHeader(const char* fileName, int32_t* size);

// Reads the header from bytes already in memory (count of them, at most
// kPiProbeBytes are looked at); the same rules as PiReadHeader.
int32_t PiParseHeader(const uint8_t* bytes, uint32_t count, int32_t* size);

// What a header holds beside the loader's facts: the comment, and two fields
// the loader does not examine.
struct PiHeaderText {
  const uint8_t* comment = nullptr;  // inside the bytes given, up to its 0x1A
  uint32_t commentBytes = 0;
  uint8_t aspect[2] = {};            // horizontal and vertical; 0, 0 when unset
  uint8_t writer[4] = {};            // the writing program's or machine's code, e.g. "HLUX"
};

// PiParseHeader, and for a header it accepts (else false) the text and the
// two fields besides.
bool PiReadHeaderText(const uint8_t* bytes, uint32_t count, int32_t* size, PiHeaderText* text);
