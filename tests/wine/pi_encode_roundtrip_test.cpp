// Pictures written by the product encoder, loaded by the built DLL's
// _PiLoad@16 into palette screens: the same indices and palette every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/pi_encode.h"
#include "testhost/test_host.h"
#include "tests/fixtures/pi_pictures.h"

namespace {
enum class Kind { kNoise, kMosaic, kPhoto, kDrawing };

struct Case {
  Kind kind;
  int32_t colors;
  int32_t width;
  int32_t height;
  PiParse parse;
};

PiPicture MakeCase(const Case& c, std::vector<uint8_t>* palette) {
  const uint32_t seed = static_cast<uint32_t>(c.width + c.height);
  *palette = PiRandomPalette(c.colors, seed);
  switch (c.kind) {
    case Kind::kNoise: return PiMakePicture(PiPattern::kNoise, c.width, c.height, c.colors, seed);
    case Kind::kMosaic: return PiMakePicture(PiPattern::kMosaic, c.width, c.height, c.colors, seed);
    case Kind::kPhoto: return PiPhotoPicture(c.width, c.height, c.colors, seed, palette);
    case Kind::kDrawing: break;
  }
  PiPicture p = PiDrawingPicture(c.width, c.height, seed);
  p.colorCount = c.colors;
  return p;
}

TEST(PiEncodeRoundTrip, TheDllLoadsEveryEncodedPictureExactly) {
  const Case cases[] = {
      {Kind::kNoise, 16, 3, 1, PiParse::kOptimal},       {Kind::kNoise, 256, 4, 2, PiParse::kGreedy},
      {Kind::kMosaic, 16, 7, 30, PiParse::kOptimal},     {Kind::kMosaic, 256, 64, 48, PiParse::kOptimal},
      {Kind::kMosaic, 16, 641, 20, PiParse::kGreedy},    {Kind::kPhoto, 16, 255, 40, PiParse::kOptimal},
      {Kind::kPhoto, 256, 320, 200, PiParse::kOptimal},  {Kind::kPhoto, 256, 320, 200, PiParse::kGreedy},
      {Kind::kDrawing, 16, 400, 300, PiParse::kOptimal}, {Kind::kDrawing, 256, 101, 77, PiParse::kGreedy},
      {Kind::kPhoto, 16, 8192, 2, PiParse::kOptimal},    {Kind::kMosaic, 256, 8191, 3, PiParse::kOptimal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colors) + " colours " + std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<uint8_t> palette;
    const PiPicture picture = MakeCase(c, &palette);
    PiEncodeRequest request;
    request.indices = picture.indices.data();
    request.width = c.width;
    request.height = c.height;
    request.colorCount = c.colors;
    request.palette = palette.data();
    request.comment = "round trip under Wine";
    request.parse = c.parse;
    std::vector<uint8_t> file;
    ASSERT_EQ(PiEncode(request, &file), kPiEncodeOk);
    TempDir dir;
    const std::string path = dir.Write("e.pi", file);
    TestScreen screen(HiddenScreen(c.width, c.height, true));
    std::vector<uint8_t> buffer(768, 0xEE);
    ASSERT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 1, buffer.data()), 0);
    int64_t wrong = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        wrong += *screen.Pixel(x, y) != picture.indices[static_cast<size_t>(y) * c.width + x];
      }
    }
    EXPECT_EQ(wrong, 0);
    std::vector<uint8_t> expected = palette;
    expected.resize(768, 0);
    EXPECT_EQ(buffer, expected);
  }
}
}  // namespace
