/*
 * Draws BMP files on a host screen, reports their header facts and puts into words why a file is
 * refused. BmpLoadFile reads the start of the file, has CheckStart vet the size field, then reads
 * the whole file into a buffer of that size for BmpDrawFileImage, which runs CheckHeaders and
 * copies the rows. BmpJudgeHeaders runs the same two checks in the same order without drawing.
 * Reads go through ReadFileOnce and one shared file handle, so two calls must not run at the same
 * time.
 */
#include "image/bmp_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/file_reader.h"
#include "image/bmp_layout.h"

namespace {
// The open file, for the length of one read only.
FileHandle bmpFile;

// Covers the fixed headers; the masks behind a long info header can lie further on, which
// BmpJudgeHeaders allows for.
constexpr uint32_t kStartBytes = 1024;

// Opens the file, makes one read request of count bytes and closes it.
// False when it cannot be opened; *got is what the read delivered.
bool ReadFileOnce(const char* path, uint8_t* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  // *got is already 0 here, so a caller that looks at the count alone sees an empty read.
  if (!FileOpenRead(path, &bmpFile)) return false;
  *got = FileRead(&bmpFile, buffer, count);
  FileClose(&bmpFile);
  return true;
}

bool IsDepth(uint16_t d) { return d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32; }

// Each mask on its own; mixed sets pass.
bool MasksAccepted(const uint8_t* masks) {
  const uint32_t red = BmpGet32(masks);
  const uint32_t green = BmpGet32(masks + 4);
  const uint32_t blue = BmpGet32(masks + 8);
  // The accepted values are the usual 5-5-5, 5-6-5 and 8-bit channel positions; 5-5-5 and 5-6-5
  // share the blue mask 0x1F.
  const bool redOk = red == 0x7C00 || red == 0xF800 || red == 0xFF0000;
  const bool greenOk = green == 0x3E0 || green == 0x7E0 || green == 0xFF00;
  const bool blueOk = blue == 0x1F || blue == 0xFF;
  return redOk && greenOk && blueOk;
}

// Pixel value i of a row of 1-, 4- or 8-bit pixels.
inline uint32_t PackedIndex(const uint8_t* row, int32_t i, uint16_t depth) {
  switch (depth) {
    // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right by 5.
    case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1u;
    // An even pixel is the high half of its byte: 0x3A holds pixel value 3, then 10.
    case 4: return (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 0xFu;
    default: return row[i];
  }
}

void IndexRow(const uint8_t* src, uint8_t* dst, int32_t count, uint16_t depth) {
  // Eight-bit rows already have the screen's form of one index per byte; the smaller depths are
  // widened to it.
  if (depth == 8) {
    std::memcpy(dst, src, static_cast<size_t>(count));
    return;
  }
  for (int32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(PackedIndex(src, i, depth));
}

// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7 =
// 255 and 16 gives 128 | 4 = 132, while 0 stays 0.
inline uint8_t Expand5(uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); }
// The same for six bits: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
inline uint8_t Expand6(uint32_t g) { return static_cast<uint8_t>(g << 2 | g >> 4); }

// What ColourRow needs to know of the file, filled once before the rows are copied. The table has
// room for 256 entries whatever the file supplies, so no index of 8 bits or fewer can read past
// it.
struct ColourSource {
  uint16_t depth = 0;
  bool green6 = false;         // 16-bit 5-6-5 instead of 5-5-5
  uint8_t table[256][4] = {};  // blue, green, red and a spare byte of each table entry
};

void ColourRow(const ColourSource& source, const uint8_t* src, uint8_t* dst, int32_t count) {
  switch (source.depth) {
    // File and screen both store blue, green, red, so the row is copied as it is; count leaves out
    // the padding.
    case 24:
      std::memcpy(dst, src, 3 * static_cast<size_t>(count));
      return;
    // The fourth byte of each file pixel is skipped, as the screen has no place for it.
    case 32:
      for (int32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
      return;
    case 16:
      for (int32_t i = 0; i < count; ++i, src += 2, dst += 3) {
        // In a 5-6-5 file the word 0xF800 has red 31 and the rest 0, and is stored as 0, 0, 255;
        // in a 5-5-5 file full red is 0x7C00 and the top bit is ignored.
        const uint32_t word = BmpGet16(src);
        dst[0] = Expand5(word & 0x1F);
        if (source.green6) {
          dst[1] = Expand6(word >> 5 & 0x3F);
          dst[2] = Expand5(word >> 11 & 0x1F);
        } else {
          dst[1] = Expand5(word >> 5 & 0x1F);
          dst[2] = Expand5(word >> 10 & 0x1F);
        }
      }
      return;
    case 8: {
      // Four-byte stores, each but the last one's spare byte overwritten by the next pixel.
      int32_t i = 0;
      for (; i + 1 < count; ++i, dst += 3) std::memcpy(dst, source.table[src[i]], 4);
      // The last pixel gets exactly three bytes: a fourth could change the neighbouring screen
      // pixel or, at the end of the top row, lie beyond the pixel memory.
      if (i < count) std::memcpy(dst, source.table[src[i]], 3);
      return;
    }
    default:
      for (int32_t i = 0; i < count; ++i, dst += 3) {
        std::memcpy(dst, source.table[PackedIndex(src, i, source.depth)], 3);
      }
      return;
  }
}
}  // namespace

namespace {
// The loader's reasons for a status, finer than the statuses: each maps to
// one status, and each has its own sentence for people.
enum class Fault {
  kNone,
  kCannotOpen,
  kTooShort,
  kNotBmp,
  kSizeTooSmall,
  kSizeBeyondLimit,
  kInfoHeaderShort,
  kBadDepth,
  kNeedsFullColour,
  kRunLength,
  kUnknownCompression,
  kBitFieldsWithColours,
  kTopDown,
  kLayoutOutside,
  kMasksRefused,
};

// Several faults share a status, so the way back from status to fault is not unique. Each
// enumerator has its case; the return after the switch serves only a value outside the enum.
int32_t StatusOf(Fault fault) {
  switch (fault) {
    case Fault::kNone: return kBmpLoaded;
    case Fault::kCannotOpen: return kBmpCannotOpen;
    case Fault::kTooShort: return kBmpTooShort;
    case Fault::kNotBmp: return kBmpNotBmp;
    case Fault::kSizeTooSmall: return kBmpSizeTooSmall;
    case Fault::kSizeBeyondLimit: return kBmpNoMemory;
    case Fault::kBadDepth: return kBmpBadDepth;
    case Fault::kNeedsFullColour: return kBmpNeedsFullColour;
    case Fault::kRunLength:
    case Fault::kUnknownCompression:
    case Fault::kBitFieldsWithColours: return kBmpBadCompression;
    case Fault::kInfoHeaderShort:
    case Fault::kTopDown:
    case Fault::kLayoutOutside:
    case Fault::kMasksRefused: return kBmpBadLayout;
  }
  return kBmpBadLayout;
}

// The checks of the headers, in the loader's order, on a file buffer of
// fileBytes bytes. Reads the first kBmpHeaderBytes and, in a bit-field file
// whose layout fits, the 12 bytes of masks; file must hold those.
Fault CheckHeaders(const uint8_t* file, uint32_t fileBytes, bool paletteMode, BmpHeader* header,
                   BmpLayout* layout) {
  *header = BmpReadHeader(file);
  const uint16_t depth = header->biBitCount;
  // The first failing check names the fault: a 24-bit run-length file on a palette screen gives
  // kNeedsFullColour, not kRunLength. Reordering the checks changes the reported statuses.
  if (header->biSize < kBmpMinInfoBytes) return Fault::kInfoHeaderShort;
  if (!IsDepth(depth)) return Fault::kBadDepth;
  if (paletteMode && depth > 8) return Fault::kNeedsFullColour;
  const uint32_t compression = header->biCompression;
  if (compression == kBmpRle8 || compression == kBmpRle4) return Fault::kRunLength;
  if (compression != kBmpPlain && compression != kBmpBitFields) return Fault::kUnknownCompression;
  if (compression == kBmpBitFields && header->biClrUsed != 0) return Fault::kBitFieldsWithColours;
  // The row arithmetic in BmpDrawFileImage counts down from biHeight - 1 and relies on a height
  // that is not negative.
  if (header->biHeight < 0) return Fault::kTopDown;
  if (!BmpFitLayout(*header, fileBytes, layout)) return Fault::kLayoutOutside;
  // This comes last because maskOffset is known, and the masks are known to lie in the file, only
  // once BmpFitLayout has succeeded.
  if (compression == kBmpBitFields && !MasksAccepted(file + layout->maskOffset)) return Fault::kMasksRefused;
  return Fault::kNone;
}
}  // namespace

BmpResult BmpDrawFileImage(const uint8_t* file, uint32_t fileBytes, const PixelView& target) {
  BmpResult result;
  // CheckHeaders reads the fixed headers without testing the length, so it is tested here. The
  // signature is left to the caller; BmpLoadFile has CheckStart look at it.
  if (fileBytes < kBmpHeaderBytes) {
    result.status = kBmpTooShort;
    return result;
  }
  BmpHeader header;
  BmpLayout layout;
  const Fault fault = CheckHeaders(file, fileBytes, target.paletteMode != 0, &header, &layout);
  if (fault != Fault::kNone) {
    result.status = StatusOf(fault);
    return result;
  }
  const uint16_t depth = header.biBitCount;
  const bool bitFields = header.biCompression == kBmpBitFields;

  // Once the cursor is brought inside the screen, only the right and bottom edges can cut the
  // image: 100 pixels placed at x = 600 on a 640-pixel screen leave w = 40.
  const int32_t x = PlaceCoordinate(target.cursorX, target.width);
  const int32_t y = PlaceCoordinate(target.cursorY, target.height);
  const int32_t w = ClippedExtent(header.biWidth, x, target.width);
  const int32_t h = ClippedExtent(header.biHeight, y, target.height);

  // A short table's missing entries are black, in the palette as on a
  // full-colour screen.
  const uint32_t entries = layout.tableEntries;
  const uint8_t* table = file + layout.tableOffset;
  // Table entries are blue, green, red and a spare byte, while the palette wants red first. This
  // runs before the test for an empty image, so the caller gets the palette even when no pixel is
  // drawn.
  if (target.paletteMode) {
    uint8_t* rgb = result.palette;
    for (uint32_t i = 0; i < entries; ++i) {
      rgb[3 * i] = table[4 * i + 2];
      rgb[3 * i + 1] = table[4 * i + 1];
      rgb[3 * i + 2] = table[4 * i];
    }
    // The count follows from the depth, not from the entries the file supplies, so the palette
    // also covers pixel values beyond a short table.
    result.paletteCount = static_cast<int32_t>(BmpTableEntries(depth));
  }
  if (w <= 0 || h <= 0) return result;

  // Here width and height are positive, so is rowBytes, and every row read
  // lies inside the layout that BmpFitLayout checked.
  const uint8_t* bottomRow = file + layout.pixelOffset;
  const int32_t bytesPerPixel = BytesPerPixel(target);
  ColourSource source;
  source.depth = depth;
  // Green alone tells the two 16-bit forms apart. The bitFields test must stand before the mask
  // read, because a plain file has no masks at that place and counts as 5-5-5.
  source.green6 = depth == 16 && bitFields && BmpGet32(file + layout.maskOffset + 4) == 0x7E0;
  for (uint32_t i = 0; i < entries && !target.paletteMode; ++i) {
    std::memcpy(source.table[i], table + 4 * i, 3);
  }
  for (int32_t k = 0; k < h; ++k) {
    // k counts from the top of the image, but the file starts with its bottom row: with a height
    // of 10, k = 0 reads file row 9. When the image is cut at the bottom, the file's first rows
    // are the ones left out. The 64-bit type keeps the product with rowBytes from overflowing.
    const int64_t fileRow = int64_t{header.biHeight} - 1 - k;
    const uint8_t* src = bottomRow + static_cast<size_t>(fileRow * layout.rowBytes);
    uint8_t* dst = RowFromTop(target, y + k) + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    // Only w pixels are written, so the screen to the right of the image and the row padding keep
    // their contents.
    if (target.paletteMode) {
      IndexRow(src, dst, w, depth);
    } else {
      ColourRow(source, src, dst, w);
    }
  }
  return result;
}

namespace {
// The first checks of a load, on the first bytes of the file: got of them
// arrived. On kNone the whole-file buffer of bfSize bytes may be taken.
Fault CheckStart(const uint8_t* start, uint32_t got) {
  // The count goes first: BmpLoadFile's start array is not cleared, so bytes past got hold nothing
  // meaningful.
  if (got < kBmpHeaderBytes) return Fault::kTooShort;
  if (!BmpHasSignature(start)) return Fault::kNotBmp;
  const uint32_t bfSize = BmpGet32(start + 2);
  if (bfSize < kBmpHeaderBytes) return Fault::kSizeTooSmall;
  // Tested before the allocation, as a damaged 32-bit size field could otherwise ask for nearly 4
  // GiB.
  if (bfSize > kBmpMaxFileBytes) return Fault::kSizeBeyondLimit;
  return Fault::kNone;
}
}  // namespace

BmpResult BmpLoadFile(const char* path, const PixelView& target) {
  BmpResult result;
  uint8_t start[kStartBytes];
  uint32_t got = 0;
  const Fault fault = ReadFileOnce(path, start, kStartBytes, &got) ? CheckStart(start, got) : Fault::kCannotOpen;
  if (fault != Fault::kNone) {
    result.status = StatusOf(fault);
    return result;
  }
  const uint32_t bfSize = BmpGet32(start + 2);
  // Cleared first: what a short read leaves undelivered reads as zeros.
  auto* buffer = static_cast<uint8_t*>(std::calloc(bfSize, 1));
  if (!buffer) {
    result.status = kBmpNoMemory;
    return result;
  }
  // The file is opened again and read from byte 0, so offsets in the headers index the buffer
  // directly.
  if (!ReadFileOnce(path, buffer, bfSize, &got)) {
    result.status = kBmpCannotOpen;
  } else if (got < kBmpHeaderBytes) {
    result.status = kBmpTooShort;  // the headers themselves are missing: refuse, draw nothing
  } else {
    // The layout is checked against the buffer actually allocated, not the
    // bfSize of the second read, which may differ if the file changed.
    result = BmpDrawFileImage(buffer, bfSize, target);
    // Only a successful draw is marked short: with a size field of 1000 and 900 bytes delivered,
    // the last 100 are drawn as zeros and the status becomes kBmpDrawnShort. A refusal keeps its
    // own status.
    if (result.status == kBmpLoaded && got < bfSize) result.status = kBmpDrawnShort;
  }
  std::free(buffer);
  return result;
}

namespace {
// Values without a case of their own, such as those for embedded JPEG or PNG data, share
// kBmpCodeOther.
int32_t CompressionCode(uint32_t compression) {
  switch (compression) {
    case kBmpPlain: return kBmpCodePlain;
    case kBmpBitFields: return kBmpCodeBitFields;
    case kBmpRle4: return kBmpCodeRle4;
    case kBmpRle8: return kBmpCodeRle8;
    default: return kBmpCodeOther;
  }
}
}  // namespace

// Depth, compression and layout are reported but not judged, so a file the loader refuses can
// still give its facts. When the file cannot be opened, is too short or has no signature, facts is
// untouched.
int32_t BmpReadInfo(const char* path, int32_t facts[kBmpInfoFacts]) {
  uint8_t start[kStartBytes];
  uint32_t got = 0;
  if (!ReadFileOnce(path, start, kStartBytes, &got)) return kBmpInfoCannotOpen;
  if (got < kBmpHeaderBytes) return kBmpInfoTooShort;
  if (!BmpHasSignature(start)) return kBmpInfoNotBmp;
  const BmpHeader header = BmpReadHeader(start);
  // Stored before the size is tested, so kBmpInfoSizeTooSmall still hands back the field that
  // caused it; the other facts are then unwritten.
  facts[4] = static_cast<int32_t>(header.bfSize);
  if (header.bfSize < kBmpHeaderBytes) return kBmpInfoSizeTooSmall;
  facts[0] = CompressionCode(header.biCompression);
  facts[1] = header.biWidth;
  facts[2] = header.biHeight;
  facts[3] = header.biBitCount;
  facts[5] = header.biXPelsPerMeter;
  facts[6] = header.biYPelsPerMeter;
  return kBmpInfoRead;
}

namespace {
std::string Number(int64_t n) { return std::to_string(n); }

// "1 bit", "24 bits".
std::string Count(int64_t n, const char* noun) { return Number(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string Hex(uint32_t n) {
  // The longest text is 0x and 8 digits, 11 bytes with the terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(n));
  return text;
}

const char* CompressionName(uint32_t compression) {
  switch (compression) {
    case kBmpRle8: return "run-length (RLE8)";
    case kBmpRle4: return "run-length (RLE4)";
    case 4: return "JPEG";
    case 5: return "PNG";
    default: return "unknown";
  }
}

std::string LayoutSentence(const BmpHeader& h) {
  const int64_t afterTable = BmpComputedPixelOffset(h);
  std::string from = "after its headers and colour table (byte " + Number(afterTable) + ")";
  // The sentence names one place when the offset field agrees with the computed position, and both
  // when they differ.
  if (h.bfOffBits != afterTable) from = "neither " + from + " nor from byte " + Number(h.bfOffBits) + ", where its pixel offset field points";
  if (h.biWidth < 0) return "a width of " + Number(h.biWidth) + "; a BMP's width is above 0";
  return "its " + Number(h.biWidth) + " x " + Number(h.biHeight) + " pixels of " + Count(h.biBitCount, "bit") +
         " do not fit within the " + Count(h.bfSize, "byte") + " its size field gives, " + from;
}

// The sentence for a fault, naming the file's own numbers. start holds the
// first kBmpHeaderBytes of the file where the fault lies past the signature;
// got is the count the first read delivered.
std::string FaultSentence(Fault fault, const uint8_t* start, uint32_t got, const uint8_t* masks) {
  // With too few bytes an empty header stands in; the two faults possible then, kCannotOpen and
  // kTooShort, read none of its fields.
  const BmpHeader h = got >= kBmpHeaderBytes ? BmpReadHeader(start) : BmpHeader();
  switch (fault) {
    case Fault::kNone: return std::string();
    case Fault::kCannotOpen: return "the file cannot be opened";
    case Fault::kTooShort:
      return "only " + Count(got, "byte") + "; the loader needs " + Number(kBmpHeaderBytes) + " for the headers";
    case Fault::kNotBmp:
      // Wrong letters and a nonzero reserved field give the same fault, so the letters are looked
      // at again to tell which it was.
      return start[0] == 0x42 && start[1] == 0x4D ? "not a BMP file: its first reserved field (bytes 6 and 7) is not 0"
                                                  : "not a BMP file: it does not start with \"BM\"";
    case Fault::kSizeTooSmall:
      return "its size field gives " + Number(h.bfSize) + " bytes, fewer than the 58 of its headers";
    case Fault::kSizeBeyondLimit:
      return "its size field claims " + Number(h.bfSize) + " bytes (" + Number(h.bfSize >> 20) +
             " MiB), more than the " + Number(kBmpMaxFileBytes >> 20) +
             " MiB the loader will take to read a file: the header is damaged, or the picture too large";
    case Fault::kInfoHeaderShort:
      return "a BMP with a " + Number(h.biSize) + "-byte info header" + (h.biSize == 12 ? " (OS/2 1.x)" : "") +
             "; the loader reads only Windows headers of 40 bytes or more";
    case Fault::kBadDepth:
      return Number(h.biBitCount) + " bits per pixel; the loader reads 1, 4, 8, 16, 24 and 32";
    case Fault::kNeedsFullColour:
      return "a " + Number(h.biBitCount) + "-bit BMP; a palette screen takes only files of 8 bits or fewer";
    case Fault::kRunLength:
    case Fault::kUnknownCompression:
      return std::string("a ") + CompressionName(h.biCompression) + " compressed BMP (compression " +
             Number(h.biCompression) + "); the loader reads only uncompressed and bit-field files";
    case Fault::kBitFieldsWithColours:
      return "a bit-field BMP that also declares " + Number(h.biClrUsed) +
             " colours; the loader refuses that combination";
    case Fault::kTopDown: return "a top-down BMP (negative height); the loader reads only bottom-up files";
    case Fault::kLayoutOutside: return LayoutSentence(h);
    // The only case that may read masks: BmpJudgeHeaders passes nullptr with the other faults.
    case Fault::kMasksRefused:
      return "its bit-field masks (red " + Hex(BmpGet32(masks)) + ", green " + Hex(BmpGet32(masks + 4)) + ", blue " +
             Hex(BmpGet32(masks + 8)) +
             ") are not ones the loader reads: red 0x7C00, 0xF800 or 0xFF0000; green 0x3E0, 0x7E0 or 0xFF00; "
             "blue 0x1F or 0xFF";
  }
  return std::string();
}
}  // namespace

BmpVerdict BmpJudgeHeaders(const char* path, bool paletteScreen) {
  BmpVerdict verdict;
  std::vector<uint8_t> start(kStartBytes);
  uint32_t got = 0;
  Fault fault = Fault::kCannotOpen;
  if (ReadFileOnce(path, start.data(), kStartBytes, &got)) fault = CheckStart(start.data(), got);
  // Depends on the length and the signature, not on the fault, so a file refused for its size
  // field or depth still has its header handed out. After a failed open got is 0, and the
  // signature is not looked at.
  verdict.headerRead = got >= kBmpHeaderBytes && BmpHasSignature(start.data());
  if (verdict.headerRead) verdict.header = BmpReadHeader(start.data());
  if (fault == Fault::kNone) {
    // The masks may lie past the first read; the loader's buffer is cleared,
    // so bytes the file lacks read as zeros here too.
    const uint32_t bfSize = verdict.header.bfSize;
    // Summed in 64 bits, because a huge biSize would wrap a 32-bit sum to a small offset.
    const uint64_t masksEnd = uint64_t{kBmpFileHeaderBytes} + verdict.header.biSize + 12;
    std::vector<uint8_t> file = start;
    uint32_t more = 0;
    // With a 40-byte info header the masks end at byte 66, inside the first read, and nothing more
    // is read. Otherwise the buffer reaches to the end of the masks or to bfSize, whichever is
    // less, which is as far as CheckHeaders looks.
    if (masksEnd > got && bfSize > got) {
      file.assign(static_cast<size_t>(std::min<uint64_t>(masksEnd, bfSize)), 0);
      ReadFileOnce(path, file.data(), static_cast<uint32_t>(file.size()), &more);
    }
    BmpHeader header;
    BmpLayout layout;
    // Passes bfSize, not the size of this shorter buffer, so the layout is judged against the
    // whole-file buffer that BmpLoadFile would allocate.
    fault = CheckHeaders(file.data(), bfSize, paletteScreen, &header, &layout);
    const uint8_t* masks = fault == Fault::kMasksRefused ? file.data() + layout.maskOffset : nullptr;
    verdict.cause = FaultSentence(fault, start.data(), got, masks);
  } else {
    verdict.cause = FaultSentence(fault, start.data(), got, nullptr);
  }
  // Missing pixel data goes unnoticed here: a file that BmpLoadFile draws with kBmpDrawnShort is
  // judged kBmpLoaded, with an empty cause.
  verdict.status = StatusOf(fault);
  return verdict;
}

// One text has to cover each fault that StatusOf folds into the status; the sentence in BmpVerdict
// is the finer one. The texts are literals, which the caller must not free.
const char* BmpLoadStatusText(int32_t status) {
  switch (status) {
    case kBmpLoaded: return "image drawn";
    case kBmpCannotOpen: return "the file cannot be opened";
    case kBmpTooShort: return "fewer than 58 bytes at the start of the file";
    case kBmpNotBmp: return "not a BMP file (no \"BM\", or reserved field not zero)";
    case kBmpSizeTooSmall: return "file size field below 58";
    case kBmpNoMemory: return "not enough memory to read the whole file, or its size field above 256 MiB";
    case kBmpDrawnShort: return "image drawn, but the file is shorter than its size field";
    case kBmpBadDepth: return "unsupported bits per pixel";
    case kBmpBadCompression: return "run-length or unknown compression, or bit fields with a colour count";
    case kBmpBadLayout: return "info header too short, top-down rows, layout outside the file, or masks not accepted";
    case kBmpNeedsFullColour: return "a 16-, 24- or 32-bit file on a palette screen";
    default: return "unknown status";
  }
}

const char* BmpInfoStatusText(int32_t status) {
  switch (status) {
    case kBmpInfoRead: return "facts written";
    // BmpReadInfo returns neither this status nor the next: it gets a bare array and cannot see
    // the type or size of a script variable.
    case kBmpInfoNotIntegers: return "the variable is not an integer variable";
    case kBmpInfoTooFewElements: return "the variable has fewer than 7 elements";
    case kBmpInfoCannotOpen: return "the file cannot be opened";
    case kBmpInfoTooShort: return "fewer than 58 bytes at the start of the file";
    case kBmpInfoNotBmp: return "not a BMP file (no \"BM\", or reserved field not zero)";
    case kBmpInfoSizeTooSmall: return "file size field below 58";
    default: return "unknown status";
  }
}
