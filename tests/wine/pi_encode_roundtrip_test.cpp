// Pictures written by the product encoder, loaded by the built DLL's
// _PiLoad@16 into palette screens: the same indices and palette every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/cases/pi_encode_cases.h"

namespace {
using Kind = PiEncodeKind;

// One picture shape together with the way its data is encoded; the two parses may give different
// files, but both have to decode to the same picture.
struct Case {
  PiEncodeCase shape;
  PiParse parse;
};

TEST(PiEncodeRoundTrip, TheDllLoadsEveryEncodedPictureExactly) {
  const Case cases[] = {
      {{Kind::kNoise, 16, 3, 1}, PiParse::kOptimal},       {{Kind::kNoise, 256, 4, 2}, PiParse::kGreedy},
      {{Kind::kMosaic, 16, 7, 30}, PiParse::kOptimal},     {{Kind::kMosaic, 256, 64, 48}, PiParse::kOptimal},
      {{Kind::kMosaic, 16, 641, 20}, PiParse::kGreedy},    {{Kind::kPhoto, 16, 255, 40}, PiParse::kOptimal},
      {{Kind::kPhoto, 256, 320, 200}, PiParse::kOptimal},  {{Kind::kPhoto, 256, 320, 200}, PiParse::kGreedy},
      {{Kind::kDrawing, 16, 400, 300}, PiParse::kOptimal}, {{Kind::kDrawing, 256, 101, 77}, PiParse::kGreedy},
      {{Kind::kPhoto, 16, 8192, 2}, PiParse::kOptimal},    {{Kind::kMosaic, 256, 8191, 3}, PiParse::kOptimal},
  };
  for (const Case& k : cases) {
    const PiEncodeCase& c = k.shape;
    SCOPED_TRACE(std::to_string(c.colors) + " colours " + std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<uint8_t> palette;
    // The number passed is derived from the size, so the two 320 x 200 photo cases both use 520
    // and differ only in their parse.
    const PiPicture picture = PiEncodeCasePicture(c, static_cast<uint32_t>(c.width + c.height), &palette);
    std::vector<uint8_t> file;
    ASSERT_EQ(PiEncode(PiEncodeRequestOf(picture, palette, k.parse, "round trip under Wine"), &file), kPiEncodeOk);
    TempDir dir;
    const std::string path = dir.Write("e.pi", file);
    TestScreen screen(HiddenScreen(c.width, c.height, true));
    std::vector<uint8_t> buffer(768, 0xEE);
    ASSERT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 1, buffer.data()), 0);
    // Differences are counted instead of checked pixel by pixel, so a bad decode gives one failure
    // and not thousands.
    int64_t wrong = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        wrong += *screen.Pixel(x, y) != picture.indices[static_cast<size_t>(y) * c.width + x];
      }
    }
    EXPECT_EQ(wrong, 0);
    std::vector<uint8_t> expected = palette;
    // The buffer has room for 256 triples. A 16-colour palette fills 48 bytes, and the DLL must
    // clear the other 720, which held 0xEE before the call.
    expected.resize(768, 0);
    EXPECT_EQ(buffer, expected);
  }
}
}  // namespace
