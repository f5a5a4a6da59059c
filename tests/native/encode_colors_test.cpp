// horalux-encode's pictures read band by band and indexed as they arrive
// must come out as the whole picture read and then indexed would: the same
// indices and palette when the colours are few, the same full-colour picture
// handed to the quantiser when they are not, whichever band brings the one
// colour too many.
#include "cli/encode_colors.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/pi_pictures.h"
#include "tests/native/scratch_folder.h"

namespace {
constexpr int32_t kWidth = 301;   // odd, so a band's last pixel ends off a word
constexpr int32_t kHeight = 900;  // several bands of rows

uint8_t Channel(uint32_t k, int c) { return static_cast<uint8_t>(c == 0 ? k * 37 : c == 1 ? 255 - k * 11 : k * k); }

// `colours` colours above row `manyFrom`, every pixel its own colour from
// there on; lastPixel, when not negative, is one more colour at the very
// last pixel.
std::vector<uint8_t> Picture(int32_t colours, int32_t manyFrom, int32_t lastPixel) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // Runs of 23 on even rows, some sixteen-pixel blocks whole and some
      // not; a new colour nearly every pixel on odd rows.
      const uint32_t k = static_cast<uint32_t>((x / 23 + y / 5 * 3 + (y % 2 ? x * y % 3 : 0)) % colours);
      for (int c = 0; c < 3; ++c) rgb.push_back(y >= manyFrom ? static_cast<uint8_t>(x * 5 + y * 3 + c * 50) : Channel(k, c));
    }
  }
  if (lastPixel >= 0) {
    for (int c = 0; c < 3; ++c) rgb[rgb.size() - 3 + c] = Channel(static_cast<uint32_t>(lastPixel), c) ^ 1;
  }
  return rgb;
}

std::vector<uint8_t> PpmOf(const std::vector<uint8_t>& rgb, int maxval) {
  const std::string head = "P6 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " " +
                           std::to_string(maxval) + "\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  for (uint8_t v : rgb) {
    // v scaled up to maxval so that the reader's scaling gives v back.
    const uint32_t up = (uint32_t{v} * static_cast<uint32_t>(maxval) + 127) / 255;
    if (maxval > 255) out.push_back(static_cast<uint8_t>(up >> 8));
    out.push_back(static_cast<uint8_t>(up));
  }
  return out;
}

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

std::vector<uint8_t> PngOf(const std::vector<uint8_t>& rgb, bool interlaced, bool alpha) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test's PNG";
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * kHeight * channels);
  std::vector<png_bytep> pointers;
  for (size_t i = 0, j = 0; i < rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) rows[j++] = rgb[i + static_cast<size_t>(c)];
    if (alpha) rows[j++] = 255;  // opaque: the colours stay as they are
  }
  for (int32_t y = 0; y < kHeight; ++y) pointers.push_back(&rows[static_cast<size_t>(y) * kWidth * channels]);
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct FileKind {
  const char* name;
  std::vector<uint8_t> (*write)(const std::vector<uint8_t>& rgb);
};

const FileKind kKinds[] = {
    {"ppm", [](const std::vector<uint8_t>& rgb) { return PpmOf(rgb, 255); }},
    {"ppm1000", [](const std::vector<uint8_t>& rgb) { return PpmOf(rgb, 1000); }},
    {"ppm65535", [](const std::vector<uint8_t>& rgb) { return PpmOf(rgb, 65535); }},
    {"png", [](const std::vector<uint8_t>& rgb) { return PngOf(rgb, false, false); }},
    {"png_interlaced", [](const std::vector<uint8_t>& rgb) { return PngOf(rgb, true, false); }},
    {"png_rgba", [](const std::vector<uint8_t>& rgb) { return PngOf(rgb, false, true); }},
    {"bmp", [](const std::vector<uint8_t>& rgb) { return WriteBmpOfRgb(kWidth, kHeight, rgb, 24); }},
};

struct ColourCase {
  const char* name;
  int32_t colorCount;
  int32_t colours;   // in the rows above manyFrom
  int32_t manyFrom;  // kHeight: never
  int32_t lastPixel;
  bool exact;
};

const ColourCase kCases[] = {
    {"sixteen_throughout", 16, 16, kHeight, -1, true},
    {"seventeenth_at_the_last_pixel", 16, 16, kHeight, 3, false},
    {"many_from_a_late_band", 16, 9, 700, -1, false},
    {"many_from_the_first_row", 16, 9, 0, -1, false},
    {"two_hundred_fifty_six", 256, 256, kHeight, -1, true},
    {"many_past_256_late", 256, 200, 800, -1, false},
};

class BandedIndexing : public ::testing::TestWithParam<std::tuple<FileKind, ColourCase>> {};

TEST_P(BandedIndexing, GivesWhatTheWholePictureWould) {
  const FileKind& kind = std::get<0>(GetParam());
  const ColourCase& c = std::get<1>(GetParam());
  ScratchFolder folder;
  const std::vector<uint8_t> source = Picture(c.colours, c.manyFrom, c.lastPixel);
  const std::string path = folder.Write(std::string("picture.") + kind.name, kind.write(source));

  RgbPicture whole;
  ASSERT_EQ(ReadRgbPicture(path, &whole), "");
  ASSERT_EQ(whole.rgb, source) << "the test's file does not hold its picture";
  IndexedPicture wholeIndexed;
  ASSERT_EQ(IndexPicture(whole, c.colorCount, false, &wholeIndexed), "");

  RgbPicture kept;
  IndexedPicture banded;
  ASSERT_EQ(ReadIndexedPicture(path, c.colorCount, false, &banded, &kept), "");
  EXPECT_EQ(kept.width, kWidth);
  EXPECT_EQ(kept.height, kHeight);
  EXPECT_EQ(kept.format, whole.format);
  EXPECT_EQ(banded.quantised, !c.exact);
  EXPECT_EQ(wholeIndexed.quantised, !c.exact);
  if (c.exact) {
    EXPECT_TRUE(kept.rgb.empty()) << "a picture indexed exactly is not kept as full colour";
    const size_t total = size_t{kWidth} * kHeight;
    EXPECT_TRUE(std::equal(banded.indices.pixels, banded.indices.pixels + total, wholeIndexed.indices.pixels));
    EXPECT_EQ(banded.palette, wholeIndexed.palette);
    EXPECT_EQ(banded.usedColors, c.colours);
    size_t wrong = 0;
    for (size_t i = 0; i < total; ++i) {
      wrong += !std::equal(&source[3 * i], &source[3 * i] + 3, &banded.palette[3 * size_t{banded.indices.pixels[i]}]);
    }
    EXPECT_EQ(wrong, 0u) << "pixels whose index does not give back their colour";
  } else {
    // The quantiser is handed the very picture it would have had whole.
    EXPECT_TRUE(kept.rgb == source);
    EXPECT_GT(banded.usedColors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BandedIndexing, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kCases)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
                         });

// Pictures of whole sixteen-pixel blocks end a block with the band's last
// pixel, which has no byte after it: run under ASan, any read past the band
// shows.
TEST(BandedIndexingEdges, PicturesOfWholeBlocksAreIndexedWithinTheirBytes) {
  for (const int32_t width : {16, 48, 4096}) {
    SCOPED_TRACE(width);
    RgbPicture whole;
    whole.width = width;
    whole.height = 4;
    std::set<uint32_t> colours;
    for (int32_t i = 0; i < width * 4; ++i) {
      const uint32_t k = static_cast<uint32_t>(i / 16 % 5 + (i % 16 == 15 ? 5 : 0));  // a block's last pixel differs
      colours.insert(k);
      whole.rgb.insert(whole.rgb.end(), {Channel(k, 0), Channel(k, 1), Channel(k, 2)});
    }
    IndexedPicture indexed;
    ASSERT_EQ(IndexPicture(whole, 16, false, &indexed), "");
    EXPECT_FALSE(indexed.quantised);
    EXPECT_EQ(indexed.usedColors, static_cast<int32_t>(colours.size()));

    ScratchFolder folder;
    const std::string head = "P6 " + std::to_string(width) + " 4 255\n";
    std::vector<uint8_t> ppm(head.begin(), head.end());
    ppm.insert(ppm.end(), whole.rgb.begin(), whole.rgb.end());
    RgbPicture kept;
    IndexedPicture banded;
    ASSERT_EQ(ReadIndexedPicture(folder.Write("blocks.ppm", ppm), 16, false, &banded, &kept), "");
    EXPECT_TRUE(std::equal(banded.indices.pixels, banded.indices.pixels + whole.rgb.size() / 3, indexed.indices.pixels));
    EXPECT_EQ(banded.palette, indexed.palette);
  }
}

// The vector paths and the plain ones they stand for index alike.
TEST(BandedIndexingEdges, PlainPathsIndexAsTheVectorOnesDo) {
  RgbPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.rgb = Picture(16, kHeight, -1);
  IndexedPicture vector, plain;
  ASSERT_EQ(IndexPicture(picture, 16, false, &vector), "");
  CpuForcePlainPaths(true);
  const std::string problem = IndexPicture(picture, 16, false, &plain);
  CpuForcePlainPaths(false);
  ASSERT_EQ(problem, "");
  const size_t total = size_t{kWidth} * kHeight;
  EXPECT_TRUE(std::equal(plain.indices.pixels, plain.indices.pixels + total, vector.indices.pixels));
  EXPECT_EQ(plain.palette, vector.palette);
}

// A reader's failure after some bands were taken ends the read with its reason.
TEST(BandedIndexingFailure, ALateBadSampleGivesItsReason) {
  ScratchFolder folder;
  std::vector<uint8_t> bytes = PpmOf(Picture(16, kHeight, -1), 1000);
  const size_t late = bytes.size() - 2 * 3 * size_t{kWidth} * 10;  // ten rows from the end
  bytes[late] = 0x03;  // 1001 and more: above the file's maximum
  bytes[late + 1] = 0xFF;
  const std::string path = folder.Write("bad.ppm", bytes);
  RgbPicture kept;
  IndexedPicture out;
  EXPECT_EQ(ReadIndexedPicture(path, 16, false, &out, &kept), "PPM sample above the maximum value");
}
}  // namespace
