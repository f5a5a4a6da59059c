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
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "host/pixel_view.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/native/tool_test_support.h"

namespace {
// Inputs are written into the scratch folder, the tool runs as a separate process, and a test
// judges it by its exit code, its text and the files it leaves.
class DecodeTool : public ToolScratchTest {
 protected:
  // The name may hold subfolders, as in "in/x/a.pi", but they must exist already: the stream
  // creates the file, not its folders.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the tool opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Standard error is joined to standard output, so the result's text holds the messages too. The
  // arguments reach the shell unquoted: a path with a space in it would be split.
  RunResult Run(const std::string& args) { return Shell(std::string(HORALUX_DECODE_TOOL) + " " + args + " 2>&1"); }

  // A shell command line; TOOL stands for the tool. Its standard output is read.
  RunResult Shell(std::string command) {
    // Each replacement is followed by a search from the start, so the loop ends only because the
    // tool's own path does not contain "TOOL". File names in a command must not contain it either.
    for (size_t at; (at = command.find("TOOL")) != std::string::npos;) command.replace(at, 4, HORALUX_DECODE_TOOL);
    return RunCommand(command);
  }

  bool Exists(const std::string& name) const { return access(Path(name).c_str(), F_OK) == 0; }

  // Names in the folder other than the ones given: temporary leftovers.
  std::vector<std::string> Leftovers(const std::vector<std::string>& expected) {
    // The -A option lists names that begin with a dot too, so a hidden temporary file is found.
    // Subfolders appear by name only; what lies in them is not looked at.
    std::vector<std::string> found;
    RunResult list = Shell("ls -A '" + dir_ + "'");
    size_t start = 0;
    for (size_t end; (end = list.out.find('\n', start)) != std::string::npos; start = end + 1) {
      // Into a pipe, ls writes one name a line and ends each with a newline, so no name is left
      // over after the last newline.
      std::string name = list.out.substr(start, end - start);
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
    }
    return found;
  }
};

// A PNG read back as 8-bit RGB rows top-down (palette PNGs expanded).
struct PngPixels {
  bool ok = false;
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> rgb;
  // Gives 0xRRGGBB, the form BmpExpectedRgb is compared in. Row 0 is the top row and rows have no
  // padding: at width 13, pixel (2, 1) starts at byte (13 + 2) * 3 = 45. The point must lie inside
  // the picture.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

// Uses libpng's simplified reading in two steps: the first reads the header, the second converts
// the pixels. If either fails, ok stays false, and callers check it before they touch the pixels.
PngPixels ReadPng(const std::string& path) {
  PngPixels result;
  png_image image{};
  // libpng refuses the structure unless the version is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  // Has to be read before the next line overwrites the format: after that, a palette PNG can no
  // longer be told from a full-colour one.
  result.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  // The size follows from the format as well as from width and height, so it is taken after the
  // format is set to RGB. A 13 x 7 picture needs 13 * 7 * 3 = 273 bytes.
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  result.ok = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  return result;
}

// Two outputs of one run are checked against the same expected colour, so a fault in the PNG
// writer can be told from one in the decoded memory.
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
    // A row of 13 pixels has 39 bytes and is padded to 40, so the whole file is 280 bytes, and the
    // picture's top row starts at byte 6 * 40 = 240.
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

// On a palette screen the raw file holds one index a pixel, in rows of 10 bytes padded to 12. The
// palette buffer has room for 256 entries of three bytes, hence 768, however few the picture uses.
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
  // Only the picture's own 16 entries are compared. They lie in the order red, green, blue, unlike
  // the raw pixels of a full-colour screen.
  for (size_t i = 0; i < 16; ++i) {
    uint32_t rgb = image.table[i];
    EXPECT_EQ(palette[3 * i], (rgb >> 16) & 0xFF);
    EXPECT_EQ(palette[3 * i + 1], (rgb >> 8) & 0xFF);
    EXPECT_EQ(palette[3 * i + 2], rgb & 0xFF);
  }
}

// The 8 x 8 picture starts at column 6 and row 4 of a 12 x 10 screen, so six columns and six rows
// of it are visible. Screen pixel (11, 9) shows picture pixel (5, 5); its last two columns and
// rows fall outside.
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
  // The filler is the letter x, which is not 0xFF, so no JPEG marker can appear before byte 3000.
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
  // Equal to the last bit, not merely close: the tool must decode with the same results as the
  // reference.
  EXPECT_EQ(png.rgb, ref.samples);
}

// The remainder keeps each index below the colour count. With 16 colours, pixel (4, 3) gets 1 + 5
// + 5 = 11. With 256 colours, a 37 x 11 picture reaches at most 12 + 25 + 6 = 43, so its upper
// indices go unused.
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

// Red grows by 87 from entry to entry, modulo 256. As 87 is odd, all 256 reds differ, and a wrong
// index therefore always shows as a wrong colour. Entry 1 is 94, 123, 152.
std::vector<uint8_t> PiTestPalette(int32_t colors) {
  std::vector<uint8_t> palette(3 * static_cast<size_t>(colors));
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 29 + 7);
  return palette;
}

// The same file is drawn on a full-colour screen and on a palette screen; both PNGs must give the
// encoded picture's colours, while the raw file must give its indices.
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
    // Compares as many bytes as the picture's palette has, 48 for 16 colours; what fills the rest
    // of the buffer is not checked.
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

// Flag 0x10 makes --pos count; without it the picture lands at 0,0 though --pos is given. The
// value is passed in decimal, so the tool receives 16.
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
        // Raw rows run from the bottom up. With the flag set, the picture's top row is screen row
        // 6 and so raw row 9 - 6 = 3.
        EXPECT_EQ(raw[static_cast<size_t>(9 - (y0 + y)) * stride + x0 + x], picture.indices[y * 4 + x])
            << "flags " << flags << " at " << x << "," << y;
      }
    }
  }
}


// --- The tool as a person uses it -------------------------------------------------

std::vector<uint8_t> CutInHalf(std::vector<uint8_t> bytes) {
  // The vector was passed by value, so the caller's picture stays whole. What remains must still
  // hold the entire header, or the tool would refuse the file instead of drawing a part.
  bytes.resize(bytes.size() / 2);
  return bytes;
}

std::vector<uint8_t> JpegOf(JpegKind kind, int width = 40, int height = 24) {
  JpegFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.kind = kind;
  return WriteJpeg(fixture);
}

// A small progressive JPEG whose frame header claims side x side.
std::vector<uint8_t> JpegClaiming(int side) {
  std::vector<uint8_t> stream = JpegOf(JpegKind::kProgressive, 16, 16);
  for (size_t i = 0; i + 9 < stream.size(); ++i) {
    // Only a progressive stream has this frame marker, which is why the fixture is made
    // progressive. After the marker come two bytes of length and one of precision, so the height
    // is at i + 5 and the width at i + 7.
    if (stream[i] == 0xFF && stream[i + 1] == 0xC2) {
      for (size_t at : {i + 5, i + 7}) {
        // High byte first: 30000 is 0x7530 and is stored as 0x75, 0x30. A side above 65535 would
        // lose its upper bits. The coded data is left alone, so the file stays small.
        stream[at] = static_cast<uint8_t>(side >> 8);
        stream[at + 1] = static_cast<uint8_t>(side);
      }
      break;
    }
  }
  return stream;
}

std::vector<uint8_t> PiFileOf(int32_t width, int32_t height, int32_t colors) {
  return PiEncodeFile(PiTestPicture(width, height, colors), PiTestPalette(colors));
}

// A Pi header claiming width x height before a few bytes of data.
std::vector<uint8_t> PiClaiming(int32_t width, int32_t height) {
  // The header is well formed, so it is the claimed size that gets the file refused, not a damaged
  // header.
  std::vector<uint8_t> file = PiEncodeHeader(width, height, 16, PiTestPalette(16));
  file.insert(file.end(), 64, 0x55);
  return file;
}

std::vector<uint8_t> BmpWithField(size_t offset, uint32_t value, bool word) {
  std::vector<uint8_t> file = WriteBmp(BmpPattern(12, 6, 24, 2));
  // The flag tells the field's width: writing four bytes to a two-byte field would also overwrite
  // the field after it.
  if (word) {
    PutLe16(file, offset, static_cast<uint16_t>(value));
  } else {
    PutLe32(file, offset, value);
  }
  return file;
}

// A small BMP whose header claims width x height.
std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height) {
  std::vector<uint8_t> file = WriteBmp(BmpPattern(12, 6, 24, 2));
  // Negative sizes are stored in two's complement: -127 becomes 0xFFFFFF81. The pixel data stays
  // that of a 12 x 6 picture.
  PutLe32(file, kBmpAtWidth, static_cast<uint32_t>(width));
  PutLe32(file, kBmpAtHeight, static_cast<uint32_t>(height));
  return file;
}

// A folder that cannot be written to. Root writes anywhere but in a real
// sysfs; empty when there is none (a bare chroot has a plain /sys).
std::string UnwritableFolder(const std::string& own) {
  // Mode 0500 lets the owner list and enter the folder but not create files in it. Root is not
  // held back by such bits and needs the other way below.
  if (geteuid() != 0) {
    mkdir(own.c_str(), 0500);
    return own;
  }
  const char* probe = "/sys/horalux-decode-probe";
  const int fd = open(probe, O_CREAT | O_EXCL | O_WRONLY, 0600);
  // A refused creation proves /sys fit for the test. If the probe could be made, it is removed
  // again and the empty result tells the caller to skip.
  if (fd < 0) return "/sys";
  close(fd);
  unlink(probe);
  return "";
}

// An 8-bit BMP with a 17-entry table, as Pillow writes one.
std::vector<uint8_t> ShortTableBmp() {
  BmpImage image = BmpPattern(9, 6, 8, 2);
  image.tableEntries = 17;
  image.colorsUsed = 17;
  // Keeps every pixel within 0 to 16, the entries the shortened table really has.
  for (uint32_t& v : image.pixels) v %= 17;
  return WriteBmp(image);
}

// Exit code 0 goes with a whole picture, 3 with a partial one and 1 with none, and a PNG is left
// for the first two only. The huge JPEG and Pi stop at the side limit of 16384, while the 16000 x
// 16000 BMP passes it and is refused by the loader.
TEST_F(DecodeTool, UserCasesSayWhatHappenedToEachFile) {
  const std::vector<uint8_t> good = WriteBmp(BmpPattern(13, 7, 24, 1));
  const struct {
    const char* what;
    std::string file;               // written into the folder unless empty
    std::vector<uint8_t> bytes;
    std::string args;               // after the input's path
    int exitCode;
    std::vector<std::string> words;  // all in the message
    bool pngWritten;                // NAME.png beside the input
  } cases[] = {
      {"good BMP", "good.bmp", good, "", 0, {"good.bmp: drawn whole on 13 x 7", "-> ", "good.png"}, true},
      {"good Pi", "good.pi", PiFileOf(20, 9, 16), "", 0, {"drawn whole on 20 x 9", "(status 0: loaded)"}, true},
      {"good progressive JPEG", "good.jpg", JpegOf(JpegKind::kProgressive), "", 0, {"drawn whole on 40 x 24"}, true},
      {"cut BMP", "cut.bmp", CutInHalf(WriteBmp(BmpPattern(30, 30, 24, 9))), "", 3,
       {"drawn in part", "shorter than its header", "(status -32: "}, true},
      {"cut JPEG", "cut.jpg", CutInHalf(JpegOf(JpegKind::kProgressive, 64, 64)), "", 3,
       {"drawn in part", "cut short or damaged", "Premature end"}, true},
      {"cut Pi", "cut.pi", CutInHalf(PiFileOf(80, 40, 256)), "", 3,
       {"drawn in part", "data ends before the picture is full"}, true},
      {"refused BMP", "two.bmp", BmpWithField(kBmpAtBitCount, 2, true), "", 1,
       {"nothing drawn: 2 bits per pixel; the loader reads 1, 4, 8, 16, 24 and 32 (status -256: "}, false},
      {"OS/2 BMP", "os2.bmp", BmpWithField(kBmpAtInfoSize, 12, false), "", 1,
       {"nothing drawn", "12-byte info header (OS/2", "(status -259: "}, false},
      {"top-down BMP", "down.bmp", WriteBmp(BmpPattern(8, -6, 24, 3)), "", 1,
       {"nothing drawn", "top-down BMP", "(status -259: "}, false},
      {"BMP with a 17-entry table", "short.bmp", ShortTableBmp(), "", 0, {"drawn whole on 9 x 6"}, true},
      {"BMP whose size field claims 3 GB", "big.bmp", BmpWithField(kBmpAtFileSize, 3000000000u, false), "", 1,
       {"nothing drawn", "size field claims 3000000000 bytes (2861 MiB), more than the 256 MiB", "(status -16: "},
       false},
      {"CMYK JPEG", "cmyk.jpg", JpegOf(JpegKind::kCmyk), "", 1,
       {"nothing drawn", "CMYK", "(status 0: "}, false},
      {"JPEG on a palette screen", "pal.jpg", JpegOf(JpegKind::kBaseline), "--palette", 1,
       {"nothing drawn", "full-colour screens", "(status -255: "}, false},
      {"not a picture", "notes.txt", std::vector<uint8_t>(80, 'a'), "", 1,
       {"not a BMP, JPEG or Pi picture", "61 61 61 61"}, false},
      {"missing file", "", {}, "", 1, {"missing.bmp: cannot open: No such file or directory"}, false},
      {"empty file", "empty.bmp", {}, "", 1, {"empty.bmp: empty file"}, false},
      {"tiny JPEG claiming a huge picture", "huge.jpg", JpegClaiming(30000), "", 1,
       {"30000 x 30000", "larger than 16384", "not decoded"}, false},
      {"Pi claiming a huge picture", "tall.pi", PiClaiming(8192, 60000), "", 1,
       {"8192 x 60000", "larger than 16384"}, false},
      {"tiny BMP claiming a large picture", "claims.bmp", BmpClaiming(16000, 16000), "", 1,
       {"nothing drawn", "16000 x 16000 pixels of 24 bits do not fit", "(status -259: "}, false},
      {"the cap raised", "wide.bmp", WriteBmp(BmpPattern(40, 20, 8, 4)), "--max-side 40", 0, {"drawn whole"}, true},
      {"the cap lowered", "wide.bmp", WriteBmp(BmpPattern(40, 20, 8, 4)), "--max-side 39", 1,
       {"40 x 20, larger than 39"}, false},
  };
  for (const auto& c : cases) {
    // An empty name stands for a file that is never written; the run then gets a path to nothing.
    std::string input = Path(c.file.empty() ? "missing.bmp" : c.file);
    if (!c.file.empty()) Write(c.file, c.bytes);
    std::string png = input.substr(0, input.find_last_of('.')) + ".png";
    // Two cases share the name wide.bmp. Without this, the PNG of the first would still be there
    // when the second, which must write none, is checked.
    std::remove(png.c_str());
    RunResult r = Run(input + " " + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.out;
    for (const std::string& word : c.words) EXPECT_NE(r.out.find(word), std::string::npos) << c.what << ": " << r.out;
    // One file gives exactly one line, so a cause reported twice or a stray library message fails
    // the case.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.what << ": one line\n" << r.out;
    EXPECT_EQ(access(png.c_str(), F_OK) == 0, c.pngWritten) << c.what;
    if (c.pngWritten) {
      EXPECT_TRUE(ReadPng(png).ok) << c.what;
    }
    if (!c.file.empty()) {
      EXPECT_EQ(ReadAll(input), c.bytes) << c.what << ": the input is untouched";
    }
  }
  // Kept apart from the table because its rows can only describe files made from bytes.
  mkdir(Path("folder").c_str(), 0755);
  RunResult folder = Run(Path("folder"));
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.out.find("folder: Is a directory"), std::string::npos) << folder.out;
}

// With --format the tool does not judge the content first, so the chosen loader has to explain
// itself why 40 letters are not its kind of picture.
TEST_F(DecodeTool, AChosenLoaderGivesItsOwnStatusOnAnyContent) {
  std::string text = Write("note.txt", std::vector<uint8_t>(40, 'a'));
  const struct {
    std::string args;
    std::string words;
  } cases[] = {
      {text + " --format bmp", "only 40 bytes"},
      {text + " --format jpeg --offset -1", "(status -128: "},
      {text + " --format jpeg", "Not a JPEG file"},
      {text + " --format pi", "no Pi signature"},
      {Path("missing.pi") + " --format pi", "cannot open: No such file or directory"},
  };
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args;
    EXPECT_NE(r.out.find(c.words), std::string::npos) << c.args << ": " << r.out;
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // begins with the tool's name.
    EXPECT_EQ(r.out.rfind("horalux-decode: ", 0), 0u) << "a message: " << r.out;
  }
}

TEST_F(DecodeTool, AnOutputThatNamesAnInputIsRefusedBeforeAnythingIsRead) {
  const std::vector<uint8_t> bmp = WriteBmp(BmpPattern(9, 9, 24, 3));
  std::string in = Write("pic.bmp", bmp);
  // A hard link gives the same file a second name. Comparing paths as text would miss it, and
  // likewise the "/./" spelling in the table.
  ASSERT_EQ(link(in.c_str(), Path("other-name.bmp").c_str()), 0);
  const struct {
    std::string args;
    std::string words;
  } cases[] = {
      {in + " --png " + in, "is the input itself"},
      {in + " --raw " + dir_ + "/./pic.bmp", "is the input itself"},
      {in + " --png " + Path("other-name.bmp"), "is the input itself"},  // the same file by another name
      {Path("other.pi") + " " + in + " --palette-out x -o " + dir_, ""},  // usage: named outputs with many inputs
  };
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    // An empty text marks the case that is a usage error: exit code 2, and no particular wording
    // is asked for.
    if (c.words.empty()) {
      EXPECT_EQ(r.exitCode, 2) << c.args << ": " << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 1) << c.args << ": " << r.out;
      EXPECT_NE(r.out.find(c.words), std::string::npos) << c.args << ": " << r.out;
    }
    EXPECT_EQ(ReadAll(in), bmp) << c.args;
  }
  // In a batch, pic.png is an input and also pic.bmp's output.
  std::vector<uint8_t> oldPng = {'o', 'l', 'd'};
  // By default pic.bmp's output would be pic.png, here itself an input, so writing it would
  // destroy a file still to be read. The old three bytes must survive.
  Write("pic.png", oldPng);
  RunResult r = Run(in + " " + Path("pic.png"));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("is the input " + Path("pic.png")), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(Path("pic.png")), oldPng);
  // Two inputs that would give the same name: the second is refused.
  Write("pic.pi", PiFileOf(8, 8, 16));
  // Removes the false PNG from the step before, so the one read below can only come from this run.
  std::remove(Path("pic.png").c_str());
  r = Run(in + " " + Path("pic.pi"));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("pic.pi: its output " + Path("pic.png") + " is also the output of"), std::string::npos)
      << r.out;
  // The BMP is 9 pixels wide and the Pi picture 8, so the width tells which of the two was
  // written.
  EXPECT_EQ(ReadPng(Path("pic.png")).width, 9) << "the first one's PNG";
}

// The inputs have different widths, 5 and 6, so each output can be matched to its own input. A
// file that fails does not keep the others from being converted.
TEST_F(DecodeTool, ManyFilesIntoAFolderGiveTheWorstExitCodeAndASummary) {
  Write("a.bmp", WriteBmp(BmpPattern(5, 4, 8, 1)));
  Write("b.pi", PiFileOf(6, 3, 16));
  Write("c.jpg", std::vector<uint8_t>(10, 'x'));
  Write("d.bmp", CutInHalf(WriteBmp(BmpPattern(20, 20, 24, 5))));
  mkdir(Path("out").c_str(), 0755);
  RunResult r = Run("-o " + Path("out") + " " + Path("a.bmp") + " " + Path("b.pi") + " " + Path("c.jpg"));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("3 files: 2 drawn whole, 0 drawn in part, 1 not converted"), std::string::npos) << r.out;
  EXPECT_EQ(ReadPng(Path("out/a.png")).width, 5);
  EXPECT_EQ(ReadPng(Path("out/b.png")).width, 6);
  EXPECT_FALSE(Exists("out/c.png"));
  EXPECT_EQ(Leftovers({"a.bmp", "b.pi", "c.jpg", "d.bmp", "out"}), std::vector<std::string>());

  r = Run("-o " + Path("out") + " " + Path("a.bmp") + " " + Path("d.bmp"));
  EXPECT_EQ(r.exitCode, 3) << "a part drawn, none failed: " << r.out;
  EXPECT_EQ(Run("-q -o " + Path("out") + " " + Path("a.bmp") + " " + Path("b.pi")).out, "") << "quiet when all is well";
  EXPECT_EQ(Run("-o " + Path("nowhere") + " " + Path("a.bmp")).exitCode, 2);
  // The name looks like a PNG, yet it has to be taken as a folder. As no such folder exists, this
  // is a usage error and nothing is created under that name.
  EXPECT_EQ(Run("--output-dir " + Path("new.png") + " " + Path("a.bmp")).exitCode, 2) << "--output-dir is a folder";
  EXPECT_FALSE(Exists("new.png"));
}

TEST_F(DecodeTool, PipesInAndOut) {
  std::string in = Write("p.pi", PiFileOf(31, 12, 256));
  // This ordinary run gives the reference that the piped outputs below must equal byte for byte.
  ASSERT_EQ(Run(in + " --png " + Path("direct.png")).exitCode, 0);
  // Standard input to standard output; the report goes to standard error.
  RunResult r = Shell("cat '" + in + "' | TOOL - 2>'" + Path("err.txt") + "' | cat > '" + Path("piped.png") + "'; cat '" +
                      Path("err.txt") + "'");
  EXPECT_NE(r.out.find("standard input: drawn whole on 31 x 12"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(Path("piped.png")), ReadAll(Path("direct.png")));
  // A named pipe is read once, though the loaders open a file more than once.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  // Opening a named pipe waits for the other end, so the writer runs in the background. The order
  // of the redirections matters: standard error first goes to the captured text, then standard
  // output to the file; the other way round the report would end up among the pixels.
  r = Shell("(cat '" + in + "' > '" + Path("fifo") + "' &); TOOL '" + Path("fifo") + "' --raw - 2>&1 >'" +
            Path("fifo.raw") + "'");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Rows of 31 * 3 = 93 bytes are padded to 96, and 12 of them make 1152 bytes.
  EXPECT_EQ(ReadAll(Path("fifo.raw")).size(), static_cast<size_t>(HostRowStride(31, 3)) * 12);
  // A named pipe as the output stays a pipe (not replaced by a renamed file).
  ASSERT_EQ(mkfifo(Path("out-fifo").c_str(), 0600), 0);
  // The tool's exit code is saved before wait replaces it. The wait lets the background reader
  // finish, so from-fifo.png is complete when it is compared.
  r = Shell("cat '" + Path("out-fifo") + "' > '" + Path("from-fifo.png") + "' & TOOL '" + in + "' --png '" +
            Path("out-fifo") + "' 2>&1; rc=$?; wait; exit $rc");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  struct stat info;
  ASSERT_EQ(stat(Path("out-fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(ReadAll(Path("from-fifo.png")), ReadAll(Path("direct.png")));
  // The system's reason for a failed write.
  r = Shell("TOOL '" + in + "' --png - 2>&1 >/dev/full");
  // /dev/full accepts being opened but fails each write for lack of space, so the error appears
  // only once data is written.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
  EXPECT_EQ(Shell("cat /dev/null | TOOL - 2>&1 >/dev/null").out, "horalux-decode: standard input: empty file\n");
  // Standard input can be consumed only once, so naming it twice is refused as a usage error.
  EXPECT_EQ(Run(in + " - -").exitCode, 2) << "standard input read twice";
}

TEST_F(DecodeTool, AnUnwritableFolderGivesTheReasonAndNoFile) {
  std::string in = Write("p.bmp", WriteBmp(BmpPattern(6, 6, 24, 1)));
  std::string folder = UnwritableFolder(Path("locked"));
  if (folder.empty()) GTEST_SKIP() << "running as root with no read-only folder to write to";
  RunResult r = Run(in + " --png " + folder + "/p.png");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("cannot create " + folder + "/p.png: Permission denied"), std::string::npos) << r.out;
  EXPECT_NE(access((folder + "/p.png").c_str(), F_OK), 0);
  // Puts the write permission back so that the folder can be dealt with normally afterwards. When
  // /sys was used, there is no folder of this name and the call changes nothing.
  chmod(Path("locked").c_str(), 0755);
}

// Runs the tool with args (no shell); its exit code, peak memory in kilobytes.
int RunMeasured(const std::vector<std::string>& args, long* peakKilobytes) {
  // The tool is started directly, without a shell, so that the usage wait4 reports is that of the
  // tool's own process.
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv = {const_cast<char*>(HORALUX_DECODE_TOOL)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The codes 126 and 127 lie outside the tool's own 0 to 3, so a failed start cannot pass for a
    // result. _exit keeps the child from running the test program's exit handlers and flushing its
    // copied buffers.
    if (!freopen("/dev/null", "w", stderr)) _exit(126);
    execv(HORALUX_DECODE_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  *peakKilobytes = usage.ru_maxrss;
  // A tool ended by a signal gives -1, which matches no exit code a test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// At three bytes a pixel, 30000 x 30000 would take 2.7 GB. The refusal must come before such
// memory is used, also with --info and with a small screen given.
TEST_F(DecodeTool, ATinyFileClaimingAHugePictureCostsLittleMemory) {
  std::string in = Write("huge.jpg", JpegClaiming(30000));
  ASSERT_LT(ReadAll(in).size(), 2000u);
  // Under the size limit, but refused by the loader whatever the screen.
  std::string bmp = Write("claims.bmp", BmpClaiming(16000, 16000));
  for (const std::vector<std::string>& args : {std::vector<std::string>{in, "--info"}, std::vector<std::string>{in},
                                               std::vector<std::string>{in, "--screen", "100x100"},
                                               std::vector<std::string>{bmp}}) {
    long peak = 0;
    EXPECT_EQ(RunMeasured(args, &peak), 1);
    // The peak is in kilobytes, so the limit is 64 MiB.
    EXPECT_LT(peak, 64 * 1024) << args.size() << " arguments: peak " << peak << " kB";
  }
}

// Noise compresses slowly at level 9: its write lasts long enough to be cut.
std::vector<uint8_t> SlowNoiseBmp() {
  BmpImage noise = BmpPattern(1536, 1536, 24, 7);
  uint32_t state = 12345;
  // The generator starts from a fixed value, so the file is the same on each run. The shift leaves
  // 24 bits, one whole pixel, and drops the lowest bits, which in this kind of generator repeat
  // after short periods.
  for (auto& p : noise.pixels) p = (state = state * 1103515245u + 12345u) >> 8;
  return WriteBmp(noise);
}

// Starts a slow write, waits until its temporary file can be seen, and stops the tool in the
// middle. The existing output must come through unchanged.
TEST_F(DecodeTool, AnInterruptedWriteLeavesTheOldOutputAndNoTemporaryFile) {
  std::string in = Write("noise.bmp", SlowNoiseBmp());
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  Write("noise.png", old);
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stderr)) _exit(126);
    execl(HORALUX_DECODE_TOOL, HORALUX_DECODE_TOOL, in.c_str(), "--png-level", "9", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool sawTemporary = false;
  for (int i = 0; i < 20000 && !sawTemporary; ++i) {
    // Any name besides the input and the old output counts as the temporary file, so the test
    // needs no knowledge of how it is named. The loop gives up after 20000 rounds, at least ten
    // seconds of sleep.
    sawTemporary = !Leftovers({"noise.bmp", "noise.png"}).empty();
    if (!sawTemporary) usleep(500);
  }
  // Sent even if no temporary file was seen, and the child is collected before the first assertion
  // can leave the test, so no process is left behind.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(sawTemporary) << "the PNG is written to a temporary file first";
  // The tool must really end by the signal. One that cleaned up and then left with an ordinary
  // exit code would fail here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the signal; make the picture larger";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Leftovers({"noise.bmp", "noise.png"}), std::vector<std::string>()) << "the temporary file is removed";
  EXPECT_EQ(ReadAll(Path("noise.png")), old) << "the old output is intact";
}

TEST_F(DecodeTool, PngLevelTradesSizeForTimeWithTheSamePixels) {
  BmpImage image = BmpPattern(64, 48, 24, 4);
  std::string in = Write("p.bmp", WriteBmp(image));
  ASSERT_EQ(Run(in + " --png-level 0 --png " + Path("l0.png")).exitCode, 0);
  ASSERT_EQ(Run(in + " --png-level 9 --png " + Path("l9.png")).exitCode, 0);
  // Level 0 stores the data without compression and 9 compresses hardest. Both are lossless, so
  // only the size may differ.
  EXPECT_GT(ReadAll(Path("l0.png")).size(), ReadAll(Path("l9.png")).size());
  EXPECT_EQ(ReadPng(Path("l0.png")).rgb, ReadPng(Path("l9.png")).rgb);
  EXPECT_EQ(Run(in + " --png-level 10").exitCode, 2);
}

// A 24-bit picture cannot go on a palette screen. The same refused run is made twice, and only
// --always-write makes the difference between no file and an untouched screen.
TEST_F(DecodeTool, AlwaysWriteKeepsTheScreenOfARefusedPicture) {
  std::string in = Write("p24.bmp", WriteBmp(BmpPattern(4, 4, 24, 1)));
  RunResult r = Run(in + " --palette --raw " + Path("out.raw"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("palette screen (status -512)"), std::string::npos) << "the cause once: " << r.out;
  EXPECT_NE(r.out.find("no output written"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists("out.raw"));
  r = Run(in + " --palette --always-write --raw " + Path("out.raw"));
  EXPECT_EQ(r.exitCode, 1) << "still nothing drawn: " << r.out;
  std::vector<uint8_t> raw = ReadAll(Path("out.raw"));
  // Four one-byte pixels need no padding, so the screen has 16 bytes, all zero as nothing was
  // drawn.
  EXPECT_EQ(raw.size(), static_cast<size_t>(HostRowStride(4, 1)) * 4);
  EXPECT_EQ(raw, std::vector<uint8_t>(raw.size(), 0)) << "the screen is written untouched";
}

TEST_F(DecodeTool, VersionAndHelp) {
  // The expected version is read from the resource script, so a new version number there needs no
  // change here.
  std::ifstream rc(std::string(HORALUX_SOURCE_DIR) + "/resources/horalux.rc");
  std::string text((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
  size_t at = text.find("FILEVERSION ");
  ASSERT_NE(at, std::string::npos);
  int v[4] = {};
  // All four numbers must be found; with fewer, the rest would stay 0 and the comparison below
  // would look for a false version.
  ASSERT_EQ(std::sscanf(text.c_str() + at, "FILEVERSION %d, %d, %d, %d", &v[0], &v[1], &v[2], &v[3]), 4);
  RunResult version = Run("--version");
  EXPECT_EQ(version.exitCode, 0);
  const std::string library = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
                              std::to_string(v[3]);
  EXPECT_NE(version.out.find("HORALUX.hpi " + library), std::string::npos) << version.out;
  RunResult help = Run("--help");
  EXPECT_EQ(help.exitCode, 0);
  // The newline and the spaces around each digit tie it to the start of its own help line, so a
  // digit elsewhere in the text does not count.
  for (const char* code : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(help.out.find(code), std::string::npos) << "exit code" << code << " documented";
  }
  EXPECT_EQ(Run("").exitCode, 2);
  EXPECT_EQ(Run("--screen 0x5 x.bmp").exitCode, 2);
  EXPECT_EQ(Run("--bogus x.bmp").exitCode, 2);
}
}  // namespace

namespace {
// Pictures of several sizes, so that at -j 4 later files finish before
// earlier ones; the fourth is not a picture.
std::vector<std::string> WriteMixedBatch(const std::function<std::string(const std::string&, const std::vector<uint8_t>&)>& write) {
  std::vector<std::string> names;
  for (int k = 0; k < 9; ++k) {
    // As 5 and 9 have no common factor, the nine sides are all different and in mixed order: 8 for
    // the first, 458 for the second, 98 for the third, up to 728.
    const int side = 8 + ((k * 5) % 9) * 90;
    const std::string name = "f" + std::to_string(k);
    // The order of the conditions matters: 3 is odd and would become a BMP if the bad file were
    // not tested for first.
    names.push_back(k == 3 ? write(name + ".jpg", std::vector<uint8_t>(40, 'x'))
                    : k % 2 ? write(name + ".bmp", WriteBmp(BmpPattern(side, side, 24, k)))
                            : write(name + ".pi", PiFileOf(side, side, 16)));
  }
  return names;
}

// One batch runs with one job and with four, into separate folders, and the messages, exit codes
// and PNG bytes must agree. Files that finish out of order must still be reported in the order
// they were given.
TEST_F(DecodeTool, ManyFilesAtOnceSayTheSameAsOneAfterTheOtherAndAFailureStopsOnlyItself) {
  std::vector<std::string> inputs = WriteMixedBatch([this](const std::string& n, const std::vector<uint8_t>& b) { return Write(n, b); });
  std::string files;
  for (const std::string& in : inputs) files += " " + in;
  mkdir(Path("one").c_str(), 0755);
  mkdir(Path("four").c_str(), 0755);
  const RunResult one = Run("-j 1 -o " + Path("one") + files);
  const RunResult four = Run("-j 4 -o " + Path("four") + files);
  EXPECT_EQ(one.exitCode, 1) << one.out;
  EXPECT_EQ(four.exitCode, 1) << four.out;
  std::string same = one.out;
  // Only the output folder's name may differ between the two reports, so it is made alike first.
  // The new text does not contain the searched one, so the loop comes to an end.
  for (size_t at; (at = same.find("/one/")) != std::string::npos;) same.replace(at, 5, "/four/");
  EXPECT_EQ(four.out, same) << "the lines of -j 4, in input order, are those of -j 1";
  // Standard error is attached to the captured text before descriptor 1 is closed. Files the tool
  // opens may then receive that free number, and no report may be lost or go into them.
  EXPECT_EQ(Shell("TOOL -j 4 -o " + Path("four") + files + " 2>&1 >&-").out, four.out) << "standard output closed";
  EXPECT_NE(four.out.find("9 files: 8 drawn whole, 0 drawn in part, 1 not converted"), std::string::npos) << four.out;
  for (int k = 0; k < 9; ++k) {
    const std::string png = "f" + std::to_string(k) + ".png";
    EXPECT_EQ(Exists("four/" + png), k != 3) << png;
    if (k != 3) {
      EXPECT_EQ(ReadAll(Path("four/" + png)), ReadAll(Path("one/" + png))) << png;
    }
  }
  // The worst code of the batch, as one after the other gives it.
  const RunResult part = Run("-j 4 -o " + Path("four") + " " + inputs[0] + " " +
                             Write("cut.bmp", CutInHalf(WriteBmp(BmpPattern(20, 20, 24, 5)))) + " " + inputs[2]);
  // Here the partly drawn file stands between two whole ones, so the batch's code cannot simply be
  // that of the last file.
  EXPECT_EQ(part.exitCode, 3) << part.out;
  EXPECT_EQ(Run("-j 0 " + inputs[0]).exitCode, 2);
  EXPECT_EQ(Run("--jobs x " + inputs[0]).exitCode, 2);
}

// Only the folders in the input tree and the empty output folder are made beforehand; out/x and
// out/y/z have to be created by the tool itself.
TEST_F(DecodeTool, RecursiveKeepsTheTreeUnderTheOutputFolder) {
  mkdir(Path("in").c_str(), 0755);
  mkdir(Path("in/x").c_str(), 0755);
  mkdir(Path("in/y").c_str(), 0755);
  mkdir(Path("in/y/z").c_str(), 0755);
  mkdir(Path("out").c_str(), 0755);
  Write("in/top.bmp", WriteBmp(BmpPattern(5, 4, 8, 1)));
  Write("in/x/a.pi", PiFileOf(6, 3, 16));
  Write("in/y/z/a.pi", PiFileOf(7, 3, 16));
  Write("in/y/z/a.bmp", WriteBmp(BmpPattern(8, 4, 24, 2)));  // the same output as a.pi beside it
  Write("in/y/notes.txt", {'h', 'i', '\n'});
  const RunResult r = Run("-r -j 3 -o " + Path("out") + " " + Path("in"));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadPng(Path("out/top.png")).width, 5);
  EXPECT_EQ(ReadPng(Path("out/x/a.png")).width, 6);
  // The BMP is 8 pixels wide and the Pi picture 7, so the width shows that the first by name won
  // even with three jobs at work.
  EXPECT_EQ(ReadPng(Path("out/y/z/a.png")).width, 8) << "the first of the two in byte order, a.bmp";
  EXPECT_NE(r.out.find(Path("in/y/z/a.pi") + ": its output " + Path("out/y/z/a.png") + " is also the output of " +
                       Path("in/y/z/a.bmp")), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("notes"), std::string::npos) << "only pictures are taken: " << r.out;
  EXPECT_FALSE(Exists("out/y/notes.png"));
  // The Pi picture refused for its taken output name counts as the fourth file, while notes.txt is
  // not counted.
  EXPECT_NE(r.out.find("4 files: 3 drawn whole"), std::string::npos) << r.out;

  // Without -o each output lies beside its input.
  EXPECT_EQ(Run("-r " + Path("in/x")).exitCode, 0);
  EXPECT_EQ(ReadPng(Path("in/x/a.png")).width, 6);
  // A folder is converted only with -r, and one holding no picture says so.
  RunResult folder = Run(Path("in"));
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.out.find("Is a directory (-r converts the pictures in a folder)"), std::string::npos) << folder.out;
  mkdir(Path("empty").c_str(), 0755);
  RunResult empty = Run("-r " + Path("empty"));
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.out.find("no BMP, JPEG or Pi picture"), std::string::npos) << empty.out;
  // A single named output cannot serve a whole folder, so the two options together are a usage
  // error.
  EXPECT_EQ(Run("-r --png " + Path("x.png") + " " + Path("in")).exitCode, 2);
}
// Three slow pictures are written by separate workers, and the signal goes to the parent process
// alone. Cleaning up therefore depends on the tool passing the end on to its workers.
TEST_F(DecodeTool, AnInterruptedBatchEndsItsWorkersAndLeavesNoTemporaryFile) {
  const std::vector<uint8_t> noise = SlowNoiseBmp();
  const std::vector<std::string> ins = {Write("n1.bmp", noise), Write("n2.bmp", noise), Write("n3.bmp", noise)};
  mkdir(Path("out").c_str(), 0755);
  const std::string out = Path("out");
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stderr)) _exit(126);
    execl(HORALUX_DECODE_TOOL, HORALUX_DECODE_TOOL, "-j", "3", "--png-level", "9", "-o", out.c_str(), ins[0].c_str(),
          ins[1].c_str(), ins[2].c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  size_t temporaries = 0;
  for (int i = 0; i < 20000 && temporaries < 2; ++i) {
    const std::string list = Shell("ls -A '" + out + "'").out;
    // The folder starts empty, so each line is a file some worker has begun. Two are enough to
    // prove that the writes overlap.
    temporaries = static_cast<size_t>(std::count(list.begin(), list.end(), '\n'));
    if (temporaries < 2) usleep(500);
  }
  kill(pid, SIGTERM);  // the tool alone, not its workers: it ends them
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GE(temporaries, 2u) << "two PNGs are written at once, each to a temporary file first";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writes ended before the signal; make the pictures larger";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // Listed directly after the tool has ended: a worker that outlived it would still have its file
  // here.
  EXPECT_EQ(Shell("ls -A '" + out + "'").out, "") << "every worker removed its temporary file before the tool ended";
}

// --- Damaged JPEG data ------------------------------------------------------------
// Stray bytes between two header segments, before the frame header.
std::vector<uint8_t> JpegWithBytesBeforeFrame(std::vector<uint8_t> stream) {
  // Starts behind the two bytes of the start marker. Only a baseline stream has the frame marker
  // looked for, so another kind would come back unchanged.
  for (size_t i = 2; i + 1 < stream.size(); ++i) {
    if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
      stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(i), {0x12, 0x34, 0x56});
      // Needed for more than speed: the insertion moves the marker three bytes on, where the loop
      // would meet it again and insert without end.
      break;
    }
  }
  return stream;
}

// Entropy-coded data overwritten with bytes no Huffman table decodes.
std::vector<uint8_t> JpegWithBadScanData(std::vector<uint8_t> stream) {
  const size_t start = JpegScanDataStart(stream);
  // Leaves the first 8 bytes of the scan as they are and changes at most 192 after them. The bound
  // spares the last two bytes, the end marker, and 0xFE cannot start a marker of its own.
  for (size_t i = start + 8; i < start + 200 && i + 2 < stream.size(); ++i) stream[i] = 0xFE;
  return stream;
}

// The Pi file of a picture with the given comment.
std::vector<uint8_t> PiFileWithComment(const std::string& comment) {
  PiHeaderOptions header;
  header.comment = comment;
  return PiEncodeFile(PiTestPicture(12, 5, 16), PiTestPalette(16), header);
}

TEST_F(DecodeTool, DamagedJpegDataIsDrawnInPartThoughTheStreamEndsProperly) {
  const std::vector<uint8_t> baseline = JpegOf(JpegKind::kBaseline, 64, 48);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* words;
  } cases[] = {
      {"scan data cut, end marker kept", JpegScanCutWithEndMarker(baseline), "premature end of data segment"},
      {"progressive scans cut, end marker kept", JpegScanCutWithEndMarker(JpegOf(JpegKind::kProgressive, 64, 48)),
       "Corrupt JPEG data"},
      {"stray bytes between segments", JpegWithBytesBeforeFrame(baseline), "extraneous bytes"},
      {"scan data no table decodes", JpegWithBadScanData(baseline), "Corrupt JPEG data"},
      {"the end cut off", CutInHalf(baseline), "Premature end of JPEG file"},
  };
  // Each kind of damage must give code 3, a single line quoting the JPEG library's warning, and a
  // readable PNG of what could be decoded.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("damaged.jpg", c.bytes);
    RunResult r = Run(in + " --png " + Path("damaged.png"));
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("drawn in part: the JPEG data is cut short or damaged (JPEG library: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(c.words), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_TRUE(ReadPng(Path("damaged.png")).ok) << "what was decoded is written";
  }
  // The whole stream warns of nothing and is drawn whole.
  RunResult r = Run(Write("whole.jpg", baseline));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("JPEG library"), std::string::npos) << r.out;
}

// The comment is printed on one line, so control bytes are escaped: a tab becomes \x09. The
// backslash itself becomes \x5C, so an escape cannot be confused with text from the file.
TEST_F(DecodeTool, InfoTellsAPiFilesCommentAndAJpegsSizeFromItsHeaderAlone) {
  const struct {
    const char* what;
    std::string comment;
    const char* line;
  } cases[] = {
      {"plain", "my clock face", "\ncomment my clock face\n"},
      {"empty", "", "\ncomment \n"},
      {"control bytes escaped", "tab\there \\", "\ncomment tab\\x09here \\x5C\n"},
  };
  for (const auto& c : cases) {
    const std::string in = Write("c.pi", PiFileWithComment(c.comment));
    RunResult r = Shell("TOOL --info '" + in + "' 2>/dev/null");
    EXPECT_EQ(r.exitCode, 0) << c.what;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.what << ": " << r.out;
  }
  // The size of a progressive picture is in its frame header: no scan is
  // decoded for it, however large it claims to be.
  const std::string huge = Write("huge.jpg", JpegClaiming(30000));
  long peak = 0;
  // The limit is raised to the claimed side, so the size check no longer stops the file and the
  // low peak must come from reading the header only.
  EXPECT_EQ(RunMeasured({huge, "--info", "--max-side", "30000"}, &peak), 0);
  EXPECT_LT(peak, 64 * 1024) << "peak " << peak << " kB";
  RunResult r = Shell("TOOL --info --max-side 30000 '" + huge + "' 2>/dev/null");
  // Compared as a whole: with standard error dropped, these four lines are all that --info puts on
  // standard output.
  EXPECT_EQ(r.out, "format jpeg\ninfo status 0\nwidth 30000\nheight 30000\n");
}

TEST_F(DecodeTool, CausesNameWhatTheFileReallyIs) {
  std::vector<uint8_t> cutHeader = PiFileOf(20, 9, 16);
  // Forty bytes cannot hold the header, as its 16-colour palette alone takes 48.
  cutHeader.resize(40);
  std::vector<uint8_t> behind(3000, 'x');
  const std::vector<uint8_t> jpeg = JpegOf(JpegKind::kBaseline);
  behind.insert(behind.end(), jpeg.begin(), jpeg.end());
  std::vector<uint8_t> wide1Bit = BmpClaiming(8000, 6);
  // At one bit a pixel, a row of 8000 takes 1000 bytes and six rows 6000, while the file has only
  // the data of 12 x 6 pixels, 216 bytes.
  PutLe16(wide1Bit, kBmpAtBitCount, 1);
  const struct {
    const char* what;
    std::string file;
    std::vector<uint8_t> bytes;
    std::string args;
    int exitCode;
    const char* words;
  } cases[] = {
      {"a Pi header cut short", "cut.pi", cutHeader, "", 1, "the file ends inside its Pi header (40 bytes)"},
      {"a PNG", "p.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, "", 1,
       "a PNG picture; horalux-decode reads BMP, JPEG and Pi files"},
      {"a JPEG behind other data", "behind.dat", behind, "", 1, "a JFIF stream starts at byte 3000: --offset -1 finds it"},
      {"found with --offset -1", "behind.dat", behind, "--offset -1", 0, "drawn whole"},
      {"one bit a pixel", "one.bmp", wide1Bit, "", 1, "its 8000 x 6 pixels of 1 bit do not fit within the"},
      {"a negative width", "minus.bmp", BmpClaiming(-127, 6), "", 1, "a width of -127; a BMP's width is above 0"},
  };
  for (const auto& c : cases) {
    RunResult r = Run(Write(c.file, c.bytes) + " --png " + Path("out.png") + " " + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.out;
    EXPECT_NE(r.out.find(c.words), std::string::npos) << c.what << ": " << r.out;
    // The content was recognised in each of these cases, so the hint to choose a format by hand
    // would mislead.
    EXPECT_EQ(r.out.find("--format chooses"), std::string::npos) << c.what << ": " << r.out;
  }
}

TEST_F(DecodeTool, AnExistingOutputKeepsItsModeAndALinkIsWrittenThroughOnlyWhenForced) {
  const std::string in = Write("p.bmp", WriteBmp(BmpPattern(6, 4, 24, 1)));
  Write("p.png", {'o', 'l', 'd'});
  // A mode with no rights for group and others, so an output made anew with usual permissions
  // would be noticed.
  chmod(Path("p.png").c_str(), 0600);
  ASSERT_EQ(Run(in).exitCode, 0);
  struct stat info;
  ASSERT_EQ(stat(Path("p.png").c_str(), &info), 0);
  // The mask takes off the file type bits and leaves only the permissions to compare.
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "the permission bits are kept";
  EXPECT_TRUE(ReadPng(Path("p.png")).ok);

  std::remove(Path("p.png").c_str());
  Write("target.png", {'o', 'l', 'd'});
  // The link's target is relative and is looked up from the link's own folder, not from where the
  // tool runs.
  ASSERT_EQ(symlink("target.png", Path("p.png").c_str()), 0);
  RunResult r = Run(in);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadAll(Path("target.png")), std::vector<uint8_t>({'o', 'l', 'd'}));
  r = Run("--force " + in);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // lstat looks at the link itself; stat would follow it and could not show whether the link had
  // been replaced by a file.
  ASSERT_EQ(lstat(Path("p.png").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
  EXPECT_TRUE(ReadPng(Path("target.png")).ok) << "the file it points to is replaced";
  EXPECT_EQ(Leftovers({"p.bmp", "p.png", "target.png"}), std::vector<std::string>());

  // With both options given, keeping the existing file wins over --force, and this counts as
  // success, not as a failure.
  r = Run("-n --force " + in);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("p.png exists: kept (--no-clobber)"), std::string::npos) << r.out;
}
}  // namespace
