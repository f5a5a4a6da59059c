// End-to-end runs of horalux-decode over fixtures from the project's own
// writers: the PNG and raw outputs must hold the decoded pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/pixel_view.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
struct RunResult {
  int exitCode = -1;
  std::string out;
};

class DecodeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/horalux-decode-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  RunResult Run(const std::string& args) {
    RunResult r;
    std::string command = std::string(HORALUX_DECODE_TOOL) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

// A PNG read back as 8-bit RGB rows top-down (palette PNGs expanded).
struct PngPixels {
  bool ok = false;
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

PngPixels ReadPng(const std::string& path) {
  PngPixels result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  result.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  result.ok = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  return result;
}

TEST_F(DecodeTool, BmpOfEveryDepthToPngAndRaw) {
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    BmpImage image = BmpPattern(13, 7, bits, bits);
    std::string in = Write("p" + std::to_string(bits) + ".bmp", WriteBmp(image));
    RunResult r = Run(in + " --png " + Path("out.png") + " --raw " + Path("out.raw"));
    ASSERT_EQ(r.exitCode, 0) << bits << " bits: " << r.out;
    EXPECT_NE(r.out.find("status 0"), std::string::npos) << r.out;

    PngPixels png = ReadPng(Path("out.png"));
    ASSERT_TRUE(png.ok) << bits << " bits";
    ASSERT_EQ(png.width, 13);
    ASSERT_EQ(png.height, 7);
    std::vector<uint8_t> raw = ReadAll(Path("out.raw"));
    const int stride = HostRowStride(13, 3);
    ASSERT_EQ(raw.size(), static_cast<size_t>(stride) * 7) << "rows padded to 4 bytes";
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 13; ++x) {
        uint32_t want = BmpExpectedRgb(image, x, y);
        EXPECT_EQ(png.At(x, y), want) << bits << " bits at " << x << "," << y;
        // Raw memory: bottom-up rows of blue, green, red.
        const uint8_t* p = &raw[static_cast<size_t>(6 - y) * stride + 3 * x];
        EXPECT_EQ((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0], want);
      }
    }
  }
}

TEST_F(DecodeTool, PaletteScreenGivesIndexedPngRawIndicesAndThePaletteBuffer) {
  BmpImage image = BmpPattern(10, 5, 4, 3);
  std::string in = Write("p4.bmp", WriteBmp(image));
  RunResult r = Run(in + " --palette --png " + Path("out.png") + " --raw " + Path("out.raw") +
                    " --palette-out " + Path("pal.bin"));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  PngPixels png = ReadPng(Path("out.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_TRUE(png.indexed);
  std::vector<uint8_t> raw = ReadAll(Path("out.raw"));
  std::vector<uint8_t> palette = ReadAll(Path("pal.bin"));
  ASSERT_EQ(palette.size(), 768u);
  const int stride = HostRowStride(10, 1);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 10; ++x) {
      uint32_t index = image.Pixel(x, y);
      EXPECT_EQ(raw[static_cast<size_t>(4 - y) * stride + x], index) << x << "," << y;
      EXPECT_EQ(png.At(x, y), image.table[index]) << x << "," << y;
    }
  }
  for (size_t i = 0; i < 16; ++i) {
    uint32_t rgb = image.table[i];
    EXPECT_EQ(palette[3 * i], (rgb >> 16) & 0xFF);
    EXPECT_EQ(palette[3 * i + 1], (rgb >> 8) & 0xFF);
    EXPECT_EQ(palette[3 * i + 2], rgb & 0xFF);
  }
}

TEST_F(DecodeTool, ScreenAndPositionPlaceThePicture) {
  BmpImage image = BmpPattern(8, 8, 24, 5);
  std::string in = Write("p.bmp", WriteBmp(image));
  RunResult r = Run(in + " --screen 12x10 --pos 6,4 --png " + Path("out.png"));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  PngPixels png = ReadPng(Path("out.png"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 12);
  ASSERT_EQ(png.height, 10);
  EXPECT_EQ(png.At(5, 3), 0u) << "left of and above the picture: untouched";
  EXPECT_EQ(png.At(6, 4), BmpExpectedRgb(image, 0, 0));
  EXPECT_EQ(png.At(11, 9), BmpExpectedRgb(image, 5, 5)) << "cut at the right and bottom";
}

TEST_F(DecodeTool, JpegMatchesLibjpegsOwnDecode) {
  JpegFixture fixture;
  fixture.width = 33;
  fixture.height = 21;
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  JpegReference ref = DecodeJpegReference(stream);
  ASSERT_TRUE(ref.ok);
  // Stored behind 3000 bytes of other data, found with offset -1.
  std::vector<uint8_t> file(3000 + stream.size(), 'x');
  std::copy(stream.begin(), stream.end(), file.begin() + 3000);
  std::string in = Write("behind.dat", file);
  RunResult r = Run(in + " --offset -1 --info --png " + Path("out.png"));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("width 33"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("height 21"), std::string::npos) << r.out;
  PngPixels png = ReadPng(Path("out.png"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 33);
  ASSERT_EQ(png.rgb.size(), ref.samples.size());
  EXPECT_EQ(png.rgb, ref.samples);
}

PiPicture PiTestPicture(int32_t width, int32_t height, int32_t colors) {
  PiPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colorCount = colors;
  picture.indices.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Runs and stripes so copies and literal runs both occur.
      picture.indices[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(((x / 3) + (y / 2) * 5 + (x * y) % 7) % colors);
    }
  }
  return picture;
}

std::vector<uint8_t> PiTestPalette(int32_t colors) {
  std::vector<uint8_t> palette(3 * static_cast<size_t>(colors));
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 29 + 7);
  return palette;
}

TEST_F(DecodeTool, PiOnBothScreenKindsMatchesTheEncodedPicture) {
  for (int32_t colors : {16, 256}) {
    PiPicture picture = PiTestPicture(37, 11, colors);
    std::vector<uint8_t> palette = PiTestPalette(colors);
    std::string in = Write("p.pi", PiEncodeFile(picture, palette));

    RunResult info = Run(in + " --info");
    EXPECT_EQ(info.exitCode, 0) << info.out;
    EXPECT_NE(info.out.find("width 37\nheight 11\ncolours " + std::to_string(colors)),
              std::string::npos) << info.out;

    RunResult full = Run(in + " --png " + Path("full.png"));
    ASSERT_EQ(full.exitCode, 0) << full.out;
    PngPixels png = ReadPng(Path("full.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 37);
    RunResult indexed = Run(in + " --palette --raw " + Path("idx.raw") + " --palette-out " +
                            Path("pal.bin") + " --png " + Path("idx.png"));
    ASSERT_EQ(indexed.exitCode, 0) << indexed.out;
    std::vector<uint8_t> raw = ReadAll(Path("idx.raw"));
    std::vector<uint8_t> buffer = ReadAll(Path("pal.bin"));
    PngPixels indexedPng = ReadPng(Path("idx.png"));
    ASSERT_TRUE(indexedPng.ok);
    EXPECT_TRUE(indexedPng.indexed);
    ASSERT_EQ(buffer.size(), 768u);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), buffer.begin())) << colors;
    const int stride = HostRowStride(37, 1);
    for (int32_t y = 0; y < 11; ++y) {
      for (int32_t x = 0; x < 37; ++x) {
        uint8_t index = picture.indices[static_cast<size_t>(y) * 37 + x];
        uint32_t rgb = (uint32_t{palette[3 * index]} << 16) | (uint32_t{palette[3 * index + 1]} << 8) |
                       palette[3 * index + 2];
        EXPECT_EQ(raw[static_cast<size_t>(10 - y) * stride + x], index) << x << "," << y;
        EXPECT_EQ(png.At(x, y), rgb) << colors << " colours at " << x << "," << y;
        EXPECT_EQ(indexedPng.At(x, y), rgb) << colors << " colours at " << x << "," << y;
      }
    }
  }
}

TEST_F(DecodeTool, PiFlagsChooseTheDrawingPosition) {
  PiPicture picture = PiTestPicture(4, 4, 16);
  std::string in = Write("p.pi", PiEncodeFile(picture, PiTestPalette(16)));
  for (int32_t flags : {0x00, 0x10}) {
    RunResult r = Run(in + " --palette --screen 10x10 --pos 5,6 --flags " + std::to_string(flags) +
                      " --raw " + Path("out.raw"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<uint8_t> raw = ReadAll(Path("out.raw"));
    const int stride = HostRowStride(10, 1);
    const int x0 = flags ? 5 : 0, y0 = flags ? 6 : 0;
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(raw[static_cast<size_t>(9 - (y0 + y)) * stride + x0 + x], picture.indices[y * 4 + x])
            << "flags " << flags << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(DecodeTool, BadInputGetsTheStatusAndOneLine) {
  std::string text = Write("note.txt", std::vector<uint8_t>(40, 'a'));
  const struct {
    std::string args;
    std::string status;
  } cases[] = {
      {Path("missing.bmp") + " --format bmp", "status -1 "},
      {text + " --format bmp", "status -2 "},
      {text + " --format jpeg --offset -1", "status -128 "},
      {text + " --format jpeg", "status -2 "},
      {text + " --format pi", "status -2 "},
      {Path("missing.pi") + " --format pi", "status -3 "},
  };
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args;
    EXPECT_NE(r.out.find(c.status), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find("horalux-decode: "), std::string::npos) << "a message: " << r.out;
  }
  RunResult unknown = Run(text);
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.out.find("not a BMP, JPEG or Pi file"), std::string::npos) << unknown.out;
  EXPECT_EQ(Run("--screen 0x5 " + text).exitCode, 2);
  EXPECT_EQ(Run("").exitCode, 2);
}

TEST_F(DecodeTool, PaletteScreenRefusesFullColourFilesAndStaysAsItWas) {
  std::string in = Write("p24.bmp", WriteBmp(BmpPattern(4, 4, 24, 1)));
  RunResult r = Run(in + " --palette --raw " + Path("out.raw"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("status -512"), std::string::npos) << r.out;
  std::vector<uint8_t> raw = ReadAll(Path("out.raw"));
  EXPECT_EQ(raw, std::vector<uint8_t>(raw.size(), 0)) << "the screen is written untouched";
}
}  // namespace
