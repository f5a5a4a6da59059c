// Pi header search. All positions are checked against n, the number of bytes
// read, before they are looked at; the probe buffer keeps 4 spare bytes.
#include "image/pi_header.h"

#include <cstdlib>
#include <cstring>

#include "fileio/file_reader.h"
#include "image/pi_memory.h"

int32_t piColorCount = 0;
uint8_t piPalette[256][3] = {};
int32_t piDataStart = 0;

namespace {
constexpr uint32_t kProbeBufferBytes = kPiProbeBytes + 4;
constexpr uint32_t kShortestPrefixedFile = 199;

const uint8_t kPalette16[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x77}, {0x77, 0x00, 0x00}, {0x77, 0x00, 0x77},
    {0x00, 0x77, 0x00}, {0x00, 0x77, 0x77}, {0x77, 0x77, 0x00}, {0x77, 0x77, 0x77},
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

bool IsSignature(const uint8_t* p) { return p[0] == kPiSignature[0] && p[1] == kPiSignature[1]; }

bool IsDummyBlockMark(const uint8_t* p) {
  return std::memcmp(p, kPiDummyBlockMark.data(), kPiDummyBlockMark.size()) == 0;
}

uint32_t Get16Be(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// Index of the first byte equal to value in [from, end), or end when none.
uint32_t FindByte(const uint8_t* bytes, uint32_t from, uint32_t end, uint8_t value) {
  for (uint32_t i = from; i < end; ++i) {
    if (bytes[i] == value) return i;
  }
  return end;
}

// Three bits of green, three of red, two of blue.
uint8_t Expand3(uint32_t v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }

// The two palettes used when a file stores none.
void PiFillDefaultPalette256() {
  for (uint32_t i = 0; i < 256; ++i) {
    piPalette[i][0] = Expand3((i >> 2) & 7);
    piPalette[i][1] = Expand3((i >> 5) & 7);
    piPalette[i][2] = static_cast<uint8_t>((i & 3) * 85);
  }
}

void PiFillDefaultPalette16() {
  std::memcpy(piPalette, kPalette16, sizeof kPalette16);
  std::memset(piPalette[16], 0, sizeof piPalette - sizeof kPalette16);
}

// Where the comment block of a header lies in the first n bytes (70 or more):
// the comment from comment up to its 0x1A at commentEnd, then the zero byte
// at zero that ends the block. False when there is no signature or the block
// does not end within n.
struct CommentBlock {
  uint32_t comment, commentEnd, zero;
};

bool FindCommentBlock(const uint8_t* bytes, uint32_t n, CommentBlock* block) {
  uint32_t base = 0;
  if (!IsSignature(bytes)) {
    if (n < kShortestPrefixedFile || !IsSignature(bytes + kPiPrefixedSignature)) return false;
    base = kPiPrefixedSignature;
  }

  uint32_t comment = base + 2;
  if (IsDummyBlockMark(bytes + base + 2)) {
    uint32_t zero = FindByte(bytes, base + 5, n - 5, 0);
    if (zero == n - 5) return false;
    for (uint32_t s = zero; s < n - 3; ++s) {
      if (IsSignature(bytes + s)) {
        comment = s + 2;
        break;
      }
    }
  }

  uint32_t commentEnd = FindByte(bytes, comment, n, kPiCommentEnd);
  if (commentEnd == n) return false;
  uint32_t z = FindByte(bytes, commentEnd, n, 0);
  if (z == n) return false;
  *block = {comment, commentEnd, z};
  return true;
}
}  // namespace

bool PiHasSignature(const uint8_t* bytes, uint32_t count) {
  return (count >= 2 && IsSignature(bytes)) ||
         (count >= kPiPrefixedSignature + 2 && IsSignature(bytes + kPiPrefixedSignature));
}

int32_t PiParseHeader(const uint8_t* bytes, uint32_t n, int32_t* size) {
  piColorCount = 0;
  size[0] = -1;
  size[1] = -1;
  if (n > kPiProbeBytes) n = kPiProbeBytes;
  if (n < kPiShortestFile) return kPiHeaderNotPi;

  CommentBlock block;
  if (!FindCommentBlock(bytes, n, &block)) return kPiHeaderNotPi;
  const uint32_t z = block.zero;
  if (z + 11 > n) return kPiHeaderNotPi;
  uint8_t mode = bytes[z + 1];
  uint8_t depth = bytes[z + 4];

  PiFillDefaultPalette256();
  if (depth == kPiDepth16) {
    PiFillDefaultPalette16();
    piColorCount = 16;
  } else {
    piColorCount = 256;
  }

  uint32_t p = z + 11 + Get16Be(bytes + z + 9);
  if (p + 4 > n) return kPiHeaderNotPi;
  size[0] = static_cast<int32_t>(Get16Be(bytes + p));
  size[1] = static_cast<int32_t>(Get16Be(bytes + p + 2));
  p += 4;

  // The palette and one further byte must lie within the bytes read, even
  // when the file stores no palette.
  uint32_t paletteBytes = 3 * static_cast<uint32_t>(piColorCount);
  if (p + paletteBytes >= n) return kPiHeaderNotPi;
  if (!(mode & kPiNoPaletteBit)) {
    std::memcpy(piPalette, bytes + p, paletteBytes);
    p += paletteBytes;
  }
  piDataStart = static_cast<int32_t>(p);
  return kPiHeaderOk;
}

int32_t PiReadHeader(const char* fileName, int32_t* size) {
  piColorCount = 0;
  size[0] = -1;
  size[1] = -1;
  FileHandle file;
  if (!FileOpenRead(fileName, &file)) return kPiHeaderCannotRead;
  auto* probe = static_cast<uint8_t*>(PiTake(kProbeBufferBytes));
  if (!probe) {
    FileClose(&file);
    return kPiHeaderNoMemory;
  }
  // A failed read is a read error; an empty file is merely not a Pi file.
  bool readFailed = false;
  uint32_t n = FileRead(&file, probe, kPiProbeBytes, &readFailed);
  if (readFailed) {
    FileClose(&file);
    PiRelease(probe);
    return kPiHeaderCannotRead;
  }
  if (!FileClose(&file)) {
    PiRelease(probe);
    return kPiHeaderCannotRead;
  }
  int32_t result = PiParseHeader(probe, n, size);
  PiRelease(probe);
  return result;
}

bool PiReadHeaderText(const uint8_t* bytes, uint32_t n, int32_t* size, PiHeaderText* text) {
  if (PiParseHeader(bytes, n, size) != kPiHeaderOk) return false;
  if (n > kPiProbeBytes) n = kPiProbeBytes;
  CommentBlock block;
  FindCommentBlock(bytes, n, &block);
  text->comment = bytes + block.comment;
  text->commentBytes = block.commentEnd - block.comment;
  // The two bytes after the mode byte, and the four after the depth byte.
  std::memcpy(text->aspect, bytes + block.zero + 2, sizeof text->aspect);
  std::memcpy(text->writer, bytes + block.zero + 5, sizeof text->writer);
  return true;
}
