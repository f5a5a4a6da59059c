#pragma once
// The BMP loader's portable core: reads a BMP file through the file-reading
// layer and converts it straight into a view of a screen's pixels, exactly
// as _BmpLoad@16 does; reads the seven header facts of _BmpInfo@16.
//
// A palette screen gets index bytes, and the loader returns the colours for
// its palette; installing them is the caller's (the DLL's glue passes them
// to SetScreenPalette). Not reentrant: one module-wide file handle serves
// every read.
#include <cstdint>
#include <string>

#include "host/pixel_view.h"
#include "image/bmp_layout.h"

// Statuses of BmpLoadFile (and _BmpLoad@16).
constexpr int32_t kBmpLoaded = 0;
constexpr int32_t kBmpCannotOpen = -1;         // first or second opening
// Fewer than 58 bytes at the start of the file; also when the second read
// delivers fewer than 58 (the file shrank between the reads): nothing drawn.
constexpr int32_t kBmpTooShort = -2;
constexpr int32_t kBmpNotBmp = -3;             // not "BM", or first reserved field not 0
constexpr int32_t kBmpSizeTooSmall = -4;       // bfSize below 58
// No memory for the whole-file buffer, or bfSize above kBmpMaxFileBytes.
constexpr int32_t kBmpNoMemory = -16;
constexpr int32_t kBmpDrawnShort = -32;        // drawn, but the file is shorter than bfSize
constexpr int32_t kBmpBadDepth = -256;         // bits per pixel not 1, 4, 8, 16, 24, 32
constexpr int32_t kBmpBadCompression = -257;   // run-length/unknown, or bit fields with colours
// Info header below 40 bytes, layout not inside the file buffer, masks refused.
constexpr int32_t kBmpBadLayout = -259;
constexpr int32_t kBmpNeedsFullColour = -512;  // 16/24/32 bits on a palette screen

// Statuses of BmpReadInfo (and _BmpInfo@16).
constexpr int32_t kBmpInfoRead = 0;
constexpr int32_t kBmpInfoNotIntegers = -1;    // export only: not an integer variable
constexpr int32_t kBmpInfoTooFewElements = -2; // export only: fewer than 7 elements
constexpr int32_t kBmpInfoCannotOpen = -16;
constexpr int32_t kBmpInfoTooShort = -17;
constexpr int32_t kBmpInfoNotBmp = -18;
constexpr int32_t kBmpInfoSizeTooSmall = -19;  // fact 4 holds bfSize, the others untouched

// The whole-file buffer is sized from bfSize, which a small file may
// overstate up to 4 GiB. Above this size no allocation is tried (-16): a
// 32-bit host rarely has such a block, and a lying header would otherwise
// claim it. 256 MiB holds an 8000 x 8000 32-bit image.
constexpr uint32_t kBmpMaxFileBytes = 256u << 20;

// Facts of BmpReadInfo: compression code, width, height, bit count, bfSize,
// horizontal and vertical resolution.
constexpr int kBmpInfoFacts = 7;
enum : int32_t { kBmpCodePlain = 0, kBmpCodeBitFields = 1, kBmpCodeRle4 = 2, kBmpCodeRle8 = 3,
                 kBmpCodeOther = 0xFFFF };

// What a load gives back besides the pixels it drew.
struct BmpResult {
  int32_t status = kBmpLoaded;  // a kBmp... status
  // On a palette screen, once the checks passed (status kBmpLoaded or
  // kBmpDrawnShort): the 2^D colours to install, the file's entries and then
  // black, as red, green, blue triples. 0 when there is nothing to install.
  int32_t paletteCount = 0;
  uint8_t palette[768] = {};
};

// Loads the file at path into target at its drawing position.
BmpResult BmpLoadFile(const char* path, const PixelView& target);

// The conversion half of BmpLoadFile on a whole file already in memory:
// file holds fileBytes bytes, the size the layout must fit into (bfSize in
// the file is not consulted). The status is kBmpLoaded or a refusal.
BmpResult BmpDrawFileImage(const uint8_t* file, uint32_t fileBytes, const PixelView& target);

// Reads the header facts into facts[0..6] (only facts[4] on
// kBmpInfoSizeTooSmall, none on the other failures). Returns a kBmpInfo... status.
int32_t BmpReadInfo(const char* path, int32_t facts[kBmpInfoFacts]);

// What the loader's checks make of the file at path before anything is
// drawn: the status BmpLoadFile gives as far as the headers decide it
// (kBmpLoaded when they pass; a short file or a failing allocation shows
// only in the load), and a sentence naming the real cause with the file's
// own numbers (empty when the headers pass). Reads the file, as the loader
// would, up to its masks; for tools' messages.
struct BmpVerdict {
  int32_t status = kBmpLoaded;
  std::string cause;
  bool headerRead = false;  // "BM" and 58 bytes: header holds the file's fields
  BmpHeader header;
};
BmpVerdict BmpJudgeHeaders(const char* path, bool paletteScreen);

// A sentence for a status of either function, for people.
const char* BmpLoadStatusText(int32_t status);
const char* BmpInfoStatusText(int32_t status);
