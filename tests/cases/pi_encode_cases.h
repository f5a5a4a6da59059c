#pragma once
// The pictures of the product encoder's round trips, shared by the native
// test (tests/native/pi_encode_test.cpp, every size and both parses) and the
// Wine test (tests/wine/pi_encode_roundtrip_test.cpp, the DLL's loader).
#include <cstdint>
#include <string>
#include <vector>

#include "image/pi_encode.h"
#include "tests/fixtures/pi_pictures.h"

enum class PiEncodeKind { kNoise, kMosaic, kPhoto, kDrawing, kSolid };

struct PiEncodeCase {
  PiEncodeKind kind;
  int32_t colors;
  int32_t width;
  int32_t height;
};

// The picture of a case; *palette receives its colours.
inline PiPicture PiEncodeCasePicture(const PiEncodeCase& c, uint32_t seed, std::vector<uint8_t>* palette) {
  *palette = PiRandomPalette(c.colors, seed);
  switch (c.kind) {
    case PiEncodeKind::kNoise: return PiMakePicture(PiPattern::kNoise, c.width, c.height, c.colors, seed);
    case PiEncodeKind::kMosaic: return PiMakePicture(PiPattern::kMosaic, c.width, c.height, c.colors, seed);
    case PiEncodeKind::kPhoto: return PiPhotoPicture(c.width, c.height, c.colors, seed, palette);
    case PiEncodeKind::kDrawing: {
      PiPicture p = PiDrawingPicture(c.width, c.height, seed);
      p.colorCount = c.colors;
      return p;
    }
    case PiEncodeKind::kSolid: break;
  }
  PiPicture p;
  p.width = c.width;
  p.height = c.height;
  p.colorCount = c.colors;
  p.indices.assign(static_cast<size_t>(c.width) * c.height, static_cast<uint8_t>(c.colors - 1));
  return p;
}

inline PiEncodeRequest PiEncodeRequestOf(const PiPicture& p, const std::vector<uint8_t>& palette, PiParse parse,
                                         const std::string& comment) {
  PiEncodeRequest r;
  r.indices = p.indices.data();
  r.width = p.width;
  r.height = p.height;
  r.colorCount = p.colorCount;
  r.palette = palette.data();
  r.comment = comment;
  r.parse = parse;
  return r;
}
