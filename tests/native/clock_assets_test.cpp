// The clock app's pictures and the writers that save them (BMP for the
// assets, PNG for screenshots, checked against libpng's decoder).
#include "tools/clock_assets.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "image/pi_decode.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/native/scratch_folder.h"
#include "tools/image_files.h"
#include "tools/jpeg_file.h"
#include "tools/palette_image.h"
#include "tools/pi_file.h"

namespace {
// Checks the clock's drawn pictures and the encoders that store them, mostly by decoding the
// output again and comparing pixels. Some cases use Pattern, whose three channels follow different
// formulas so that a swapped channel or axis changes the result; others use the drawn face. PNG
// and JPEG go back through a decoder, BMP is checked byte by byte, and the palette path runs from
// ReduceColours through EncodePi to the Pi loader. The last tests look at the drawings themselves,
// where pure black counts as an empty pixel.
RgbImage Pattern(int w, int h) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.Set(x, y, static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 13),
                static_cast<uint8_t>(x ^ y));
    }
  }
  return image;
}

// Reads four bytes, lowest first, with no bounds check, so the caller must know that at + 3 lies
// inside the vector. The top byte is widened to unsigned before its shift because a promoted int
// cannot hold a byte of 0x80 or more moved up by 24 bits.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

TEST(EncodePng24, LibpngReadsBackEveryPixel) {
  // 7 x 5: tiny; 200 x 150: rows longer than one stored deflate block.
  for (const auto& size : {std::pair<int, int>{7, 5}, {200, 150}, {1, 1}}) {
    const RgbImage image = Pattern(size.first, size.second);
    const std::vector<uint8_t> png = EncodePng24(image);
    png_image decoded;
    std::memset(&decoded, 0, sizeof decoded);
    // libpng's simplified reader needs a zeroed structure with the version filled in before the
    // first call, or it rejects the image.
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()))
        << decoded.message;
    EXPECT_EQ(static_cast<int>(decoded.width), image.width);
    EXPECT_EQ(static_cast<int>(decoded.height), image.height);
    // Set after the header is read, since that call stores the file's own format here, and before
    // PNG_IMAGE_SIZE, which derives the buffer size from it: 3 bytes a pixel, so 7 x 5 needs 105.
    decoded.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
    // A row stride of 0 asks for tightly packed rows, so the buffer can be compared with image.rgb
    // as a whole.
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr))
        << decoded.message;
    EXPECT_EQ(pixels, image.rgb) << size.first << " x " << size.second;
  }
}

TEST(EncodeBmp24, BottomUpPaddedBlueGreenRed) {
  const RgbImage image = Pattern(5, 3);  // 15 bytes a row, padded to 16
  const std::vector<uint8_t> bmp = EncodeBmp24(image);
  ASSERT_EQ(bmp.size(), 54u + 16 * 3);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 14), 40u);
  EXPECT_EQ(Le32(bmp, 18), 5u);
  // In a BMP header a positive height means that the rows are stored from the bottom up.
  EXPECT_EQ(Le32(bmp, 22), 3u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(Le32(bmp, 30), 0u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // The top row is stored last: y = 0 starts at 54 + 2 * 16 = 86, and y = 2 at 54, right after
      // the headers.
      const size_t at = 54 + static_cast<size_t>(2 - y) * 16 + 3 * x;
      const uint8_t* p = image.At(x, y);
      EXPECT_EQ(bmp[at], p[2]) << x << "," << y;
      EXPECT_EQ(bmp[at + 1], p[1]) << x << "," << y;
      EXPECT_EQ(bmp[at + 2], p[0]) << x << "," << y;
    }
    EXPECT_EQ(bmp[54 + static_cast<size_t>(y) * 16 + 15], 0) << "padding";
  }
}

TEST(EncodeJpeg, LibjpegDecodesTheFaceCloseToItsPixels) {
  const RgbImage face = DrawClockFace();
  const std::vector<uint8_t> jpeg = EncodeJpeg(face, 92);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  // The start marker, the APP0 marker and the segment length take two bytes each, hence offset 6.
  // The explicit length 5 keeps the closing zero byte in the expected string.
  EXPECT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 11), std::string("JFIF\0", 5))
      << "a JFIF stream, as the loader's offset search expects";
  const JpegReference decoded = DecodeJpegReference(jpeg);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.warnings, 0);
  ASSERT_EQ(decoded.width, 240);
  ASSERT_EQ(decoded.height, 240);
  ASSERT_EQ(decoded.components, 3);
  // Fatal on a mismatch, because the loop below indexes both arrays with the same i.
  ASSERT_EQ(decoded.samples.size(), face.rgb.size());
  // Lossy, but close: a swapped channel, a flipped or shifted picture would
  // be far off.
  long long error = 0;
  int worst = 0;
  for (size_t i = 0; i < face.rgb.size(); ++i) {
    const int d = std::abs(decoded.samples[i] - face.rgb[i]);
    error += d;
    worst = std::max(worst, d);
  }
  EXPECT_LT(static_cast<double>(error) / face.rgb.size(), 4.0);  // 2.1 at quality 92
  EXPECT_LT(worst, 96);
}

TEST(EncodeJpeg, RefusesAnEmptyPicture) { EXPECT_TRUE(EncodeJpeg(RgbImage(0, 0), 90).empty()); }

size_t ColourCount(const RgbImage& image) {
  std::set<std::vector<uint8_t>> colours;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) colours.emplace(image.At(x, y), image.At(x, y) + 3);
  }
  return colours.size();
}

TEST(ReduceColours, KeepsAFewColoursExactlyAndMergesTheClosestOfMany) {
  const RgbImage few = Pattern(3, 2);  // 6 colours
  for (int limit : {6, 256}) {
    const PaletteImage exact = ReduceColours(few, limit);
    // The palette holds the colours in use and is not padded to the limit, so 6 entries come back
    // even at 256.
    EXPECT_EQ(exact.palette.size(), 6u * 3) << limit;
    EXPECT_EQ(ExpandPalette(exact).rgb, few.rgb) << limit;
  }

  // Three pixels of grey 10 and one of grey 20 with room for one colour:
  // their mean, weighted by pixels. Black stays far and keeps its own.
  RgbImage greys(5, 1);
  for (int x = 0; x < 3; ++x) greys.Set(x, 0, 10, 10, 10);
  greys.Set(3, 0, 20, 20, 20);
  greys.Set(4, 0, 200, 0, 0);
  const PaletteImage merged = ReduceColours(greys, 2);
  const RgbImage shown = ExpandPalette(merged);
  EXPECT_EQ(merged.palette.size(), 2u * 3);
  // (3 * 10 + 20) / 4 = 12.5, while a mean that ignored the pixel counts would give 15.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(shown.At(x, 0)[0], 13) << x;  // 12.5 rounded
  EXPECT_EQ(shown.At(4, 0)[0], 200);
}

TEST(ReduceColours, TheFaceIn256ColoursStaysClose) {
  const RgbImage face = DrawClockFace();
  // With 256 colours or fewer the reduction could be exact, and the error limit below would prove
  // nothing.
  ASSERT_GT(ColourCount(face), 256u) << "the face needs no reduction any more";
  const PaletteImage reduced = ReduceColours(face, 256);
  EXPECT_EQ(reduced.palette.size(), 256u * 3);
  const RgbImage shown = ExpandPalette(reduced);
  int worst = 0;
  for (size_t i = 0; i < face.rgb.size(); ++i) worst = std::max(worst, std::abs(shown.rgb[i] - face.rgb[i]));
  EXPECT_LE(worst, 4) << "neighbouring gradient steps merge; nothing else does";
}

TEST(EncodePi, ThePiLoaderShowsTheReducedFaceExactly) {
  const PaletteImage face = ReduceColours(DrawClockFace(), 256);
  const std::vector<uint8_t> pi = EncodePi(face);
  ASSERT_FALSE(pi.empty());
  ScratchFolder scratch;
  const std::string path = scratch.Write("face.pi", pi);
  std::vector<uint8_t> pixels(240 * 240 * 3, 0x55);
  const PixelView view = ViewOfPixels(pixels.data(), 240, 240, false);
  const int32_t status = PiLoadView(path.c_str(), view, kPiNoRefresh, nullptr).status;
  ASSERT_EQ(status, kPiLoadOk) << PiLoadStatusText(status);
  // The expectation comes from the same reduced picture that was encoded, so the loss from the
  // reduction plays no part and the match can be exact.
  const RgbImage want = ExpandPalette(face);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 240; ++x) {
      const uint8_t* got = RowFromTop(view, y) + 3 * x;
      const uint8_t* rgb = want.At(x, y);
      ASSERT_TRUE(got[0] == rgb[2] && got[1] == rgb[1] && got[2] == rgb[0]) << x << "," << y;
    }
  }
}

TEST(EncodePi, RefusesWhatTheFormatCannotHold) {
  PaletteImage narrow;  // the loader takes widths from 3
  narrow.width = 2;
  narrow.height = 2;
  // Four indices agree with 2 x 2, so the index count gives no reason to refuse this picture and
  // the width is what is tested.
  narrow.indices.assign(4, 0);
  narrow.palette.assign(3, 0);
  EXPECT_TRUE(EncodePi(narrow).empty());
  PaletteImage mismatched = narrow;
  mismatched.width = 3;  // 6 pixels, 4 indices
  EXPECT_TRUE(EncodePi(mismatched).empty());
}

bool IsBlack(const RgbImage& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return (p[0] | p[1] | p[2]) == 0;
}

TEST(DigitStrip, SixteenCellsWithGlyphsForTheClockText) {
  const RgbImage strip = DrawDigitStrip();
  ASSERT_EQ(strip.width, 128);
  ASSERT_EQ(strip.height, 12);
  std::set<std::vector<uint8_t>> shapes;
  for (int cell = 0; cell < 16; ++cell) {
    std::vector<uint8_t> shape;
    int ink = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool black = IsBlack(strip, 8 * cell + x, y);
        // The shape holds colours, not just ink: 8 * 12 * 3 = 288 bytes a cell.
        shape.insert(shape.end(), strip.At(8 * cell + x, y), strip.At(8 * cell + x, y) + 3);
        ink += !black;
      }
    }
    if (cell == 15) {
      EXPECT_EQ(ink, 0) << "cell 15 is never drawn and stays empty";
      continue;
    }
    EXPECT_GT(ink, 0) << "cell " << cell << " is empty";
    EXPECT_LT(ink, 96) << "cell " << cell << " has no transparent pixel";
    shapes.insert(shape);
  }
  // Cell 15 skipped the insert, so 15 distinct shapes mean that no two of cells 0 to 14 are equal.
  EXPECT_EQ(shapes.size(), 15u) << "two cells share a glyph";
}

TEST(ClockFace, FullSizeWithAPlateBehindTheUpperDigits) {
  const RgbImage face = DrawClockFace();
  ASSERT_EQ(face.width, 240);
  ASSERT_EQ(face.height, 240);
  const uint8_t* plate = face.At(76, 40);
  // The rectangle is 88 x 12 pixels, room for eleven cells of 8 x 12, and must have one colour
  // throughout.
  for (int y = 40; y < 52; ++y) {
    for (int x = 76; x < 164; ++x) {
      ASSERT_EQ(std::memcmp(face.At(x, y), plate, 3), 0) << x << "," << y;
    }
  }
  EXPECT_LT(plate[0] + plate[1] + plate[2], 3 * 96) << "the light digits need a dark plate";
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 240; ++x) ASSERT_FALSE(IsBlack(face, x, y)) << x << "," << y;
  }
}
}  // namespace
