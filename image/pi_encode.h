#pragma once
// The Pi encoder: an index image (rows from the top, one colour index a byte)
// and its palette in, a whole Pi file out, with the header the loader reads.
// Portable; shares its code tables and colour-list rules with the decoder
// through pi_codes.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/pi_header.h"

// The header's faults are PiCheckHeader's.
enum : int32_t {
  kPiEncodeOk = 0,
  kPiEncodeBadSize = kPiHeaderBadSize,        // also no indices for a picture of some pixels, or an
                                              // image not made by PiMakeIndexImage for this size
  kPiEncodeBadColors = kPiHeaderBadColors,    // also no palette, or an index not below the count
  kPiEncodeBadComment = kPiHeaderBadComment,
  kPiEncodeNoMemory = -4,
};

enum class PiParse {
  kOptimal,  // cost-based parse over the pairs, colour lists' state estimated along the path
  kGreedy,   // the longest copy at every pair, literals otherwise
};

// An index image with the room the encoder works in around it: seed rows
// before the pixels and padding after. A caller that fills it in place
// spares the encoder a copy of the picture.
struct PiIndexImage {
  std::unique_ptr<uint8_t[]> bytes;  // the room and the pixels; not zeroed
  uint8_t* pixels = nullptr;         // width x height, rows from the top
  int32_t width = 0;
  int32_t height = 0;
};

// Takes memory for a width x height index image. False when the size is
// outside what a Pi file holds (PiCheckHeader's size rule) or memory is
// short; image is then left empty.
bool PiMakeIndexImage(int32_t width, int32_t height, PiIndexImage* image);

struct PiEncodeRequest {
  const uint8_t* indices = nullptr;  // width x height, rows from the top
  // Instead of indices: the picture in an index image, encoded in place.
  // Its room is overwritten; its pixels are not. width/height must match the image's.
  PiIndexImage* image = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorCount = 16;           // 16 or 256
  const uint8_t* palette = nullptr;  // 3 x colorCount bytes, red, green, blue
  std::string comment;
  PiParse parse = PiParse::kOptimal;
  // Passes of the optimal parse, 1 to 4. The first costs literals as an
  // all-literal path would; each further one as the previous pass's path
  // does, keeping the smallest stream. Measured: a second pass saves under
  // 0.1% for half again the time.
  int32_t passes = 1;
  // Told now and then how much of the encode is done, 0 to 1, for a tool's
  // progress line; may be null.
  void (*progress)(void* context, double done) = nullptr;
  void* progressContext = nullptr;
};

// What an encode found, for tools and benchmarks.
struct PiEncodeStats {
  uint64_t dataBits = 0;       // the compressed stream, seeds included
  uint64_t estimatedBits = 0;  // the optimal parse's own estimate of the chosen pass
  int32_t passes = 0;          // parse passes run
  int64_t copies = 0;
  int64_t literalRuns = 0;
  int64_t literalPairs = 0;
  uint64_t colorBits = 0;      // of which: colour codes (seeds included)
  uint64_t copyBits = 0;       // position and length codes of copies
  uint64_t runBits = 0;        // position codes starting literal runs, and the run bits
};

// Encodes the request into *file (replaced). Returns kPiEncodeOk or a
// failure, after which *file is empty.
int32_t PiEncode(const PiEncodeRequest& request, std::vector<uint8_t>* file,
                 PiEncodeStats* stats = nullptr);

// A sentence for an encode result.
const char* PiEncodeStatusText(int32_t status);
