// The user's cases of horalux-encode, run on the built tool: every file it
// writes is loaded back through the library's Pi loader and compared with
// the input picture.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/pi_header.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_pictures.h"
#include "tests/native/pi_test_files.h"
#include "tests/native/tool_test_support.h"

namespace {
struct Rgb {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Rgb FewColours(int32_t w, int32_t h, int32_t colours) {
  Rgb p{w, h, {}};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t k = static_cast<uint32_t>((x / 7 + y / 5 * 3 + x * y % 3) % colours);
      p.rgb.push_back(static_cast<uint8_t>(k * 37));
      p.rgb.push_back(static_cast<uint8_t>(255 - k * 11));
      p.rgb.push_back(static_cast<uint8_t>(k * k));
    }
  }
  return p;
}

Rgb Photo(int32_t w, int32_t h) { return {w, h, PiPhotoRgb(w, h, 9)}; }

std::vector<uint8_t> PpmOf(const Rgb& p) {
  const std::string head = "P6\n# made by the test\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), p.rgb.begin(), p.rgb.end());
  return out;
}

std::vector<uint8_t> PngOf(const Rgb& p) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, p.rgb.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, p.rgb.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::vector<uint8_t> BmpOf(const Rgb& p, uint16_t bits) { return WriteBmpOfRgb(p.width, p.height, p.rgb, bits); }

struct Loaded {
  int32_t status = -99;
  int32_t colorCount = 0;
  Rgb picture;
};

// Loads a Pi file as _PiLoad@16 would into a full-colour screen.
Loaded LoadPi(const std::string& path) {
  Loaded out;
  int32_t size[2];
  if (PiReadHeader(path.c_str(), size) != kPiHeaderOk) return out;
  out.colorCount = piColorCount;
  PiTestScreen screen(size[0], size[1], false);
  out.status = screen.Load(path);
  out.picture.width = size[0];
  out.picture.height = size[1];
  for (int32_t y = 0; y < size[1]; ++y) {
    for (int32_t x = 0; x < size[0]; ++x) {
      const uint8_t* bgr = screen.At(x, y);
      out.picture.rgb.insert(out.picture.rgb.end(), {bgr[2], bgr[1], bgr[0]});
    }
  }
  return out;
}

double MeanSquaredError(const Rgb& a, const Rgb& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  return sum / static_cast<double>(a.rgb.size());
}

RunResult RunTool(const std::string& args) {
  return RunCommand(std::string(HORALUX_ENCODE_TOOL) + " " + args + " 2>&1");
}

// Names in a folder that are left-over temporary files (".NAME.XXXXXX").
int TemporaryFiles(const std::string& dir) {
  int count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      count += name.size() > 2 && name[0] == '.';  // not "." or ".."
    }
    closedir(d);
  }
  return count;
}

class EncodeTool : public ToolScratchTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(TemporaryFiles(dir_), 0);
    ToolScratchTest::TearDown();
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    PiWriteFile(Path(name), bytes);
    return Path(name);
  }
};

// The error the tool reports for its quantised picture, from its line.
double ReportedError(const std::string& out) {
  const std::string key = "mean squared error ";
  const size_t at = out.find(key);
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + key.size());
}

struct GoodCase {
  const char* name;
  std::string file;           // input name; its extension tells the writer
  Rgb picture;
  std::string options;
  int32_t depth;              // colour count of the file written
  double maxError;            // 0: kept exactly
};

TEST_F(EncodeTool, PicturesLoadBackExactlyOrWithinTheQuantisersError) {
  const Rgb photo = Photo(203, 150);
  const GoodCase cases[] = {
      {"PNG of 5 colours", "five.png", FewColours(64, 40, 5), "", 16, 0},
      {"PNG of 16 colours, odd width", "sixteen.png", FewColours(33, 7, 16), "", 16, 0},
      {"PPM of 200 colours at 256", "many.ppm", FewColours(120, 90, 200), "--colors 256", 256, 0},
      {"PPM of few colours at 256", "few256.ppm", FewColours(40, 3, 4), "--colors 256 --fast", 256, 0},
      {"8-bit BMP of 12 colours", "table.bmp", FewColours(50, 31, 12), "--comment 'from a BMP'", 16, 0},
      {"24-bit BMP of 9 colours", "deep.bmp", FewColours(17, 17, 9), "--fast", 16, 0},
      {"photo to 16, dithered", "photo16.ppm", photo, "", 16, 700},
      {"photo to 16, not dithered", "photo16n.png", photo, "--dither off", 16, 500},
      {"photo to 256, dithered", "photo256.png", photo, "--colors 256", 256, 40},
      {"photo to 256, not dithered, fast", "photo256n.ppm", photo, "--colors 256 --dither off --fast", 256, 30},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ext = c.file.substr(c.file.find('.') + 1);
    const std::vector<uint8_t> bytes = ext == "png" ? PngOf(c.picture)
                                       : ext == "ppm" ? PpmOf(c.picture)
                                                      : BmpOf(c.picture, c.file == "table.bmp" ? 8 : 24);
    const std::string in = Write(c.file, bytes);
    const std::string out = Path(c.file + ".pi");
    const RunResult r = RunTool("'" + in + "' -o '" + out + "' " + c.options);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.maxError == 0 ? "exact" : "quantised"), std::string::npos) << r.out;
    const Loaded back = LoadPi(out);
    ASSERT_EQ(back.status, kPiLoadOk);
    EXPECT_EQ(back.colorCount, c.depth);
    ASSERT_EQ(back.picture.width, c.picture.width);
    ASSERT_EQ(back.picture.height, c.picture.height);
    if (c.maxError == 0) {
      EXPECT_TRUE(back.picture.rgb == c.picture.rgb);
    } else {
      // The file holds the quantiser's picture: its error is the one reported.
      const double error = MeanSquaredError(back.picture, c.picture);
      EXPECT_NEAR(error, ReportedError(r.out), 0.001) << r.out;
      EXPECT_LT(error, c.maxError);
    }
    EXPECT_EQ(ReadAll(in), bytes) << "the input must stay as it was";
  }
}


TEST_F(EncodeTool, JpegAndPiInputsGoThroughTheLibrarysLoaders) {
  JpegFixture jpeg;
  jpeg.width = 96;
  jpeg.height = 64;
  const std::string in = Write("photo.jpg", WriteJpeg(jpeg));
  const JpegReference reference = DecodeJpegReference(ReadAll(in));
  const Rgb want{jpeg.width, jpeg.height, reference.samples};
  for (const char* dither : {"off", "on"}) {
    SCOPED_TRACE(dither);
    RunResult r = RunTool("'" + in + "' -o '" + Path("photo.pi") + "' --colors 256 --dither " + dither);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const double reported = ReportedError(r.out);
    ASSERT_GT(reported, 0) << r.out;
    const Loaded back = LoadPi(Path("photo.pi"));
    ASSERT_EQ(back.status, kPiLoadOk);
    EXPECT_NEAR(MeanSquaredError(back.picture, want), reported, 0.001) << r.out;
    EXPECT_LT(reported, 120);
  }
  RunResult r;
  Loaded back;

  // An old Pi file written again keeps its pixels.
  PiPicture old = PiMakePicture(PiPattern::kMosaic, 64, 30, 16, 4);
  const std::vector<uint8_t> palette = PiRandomPalette(16, 4);
  const std::string oldPath = Write("old.pi", PiEncodeFile(old, palette));
  const Loaded before = LoadPi(oldPath);
  r = RunTool("'" + oldPath + "' -o '" + Path("new.pi") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  back = LoadPi(Path("new.pi"));
  ASSERT_EQ(back.status, kPiLoadOk);
  EXPECT_TRUE(back.picture.rgb == before.picture.rgb);
}

TEST_F(EncodeTool, SeveralInputsGoIntoAFolder) {
  const std::string a = Write("a.png", PngOf(FewColours(10, 10, 3)));
  const std::string b = Write("b.ppm", PpmOf(FewColours(12, 5, 7)));
  ASSERT_EQ(system(("mkdir '" + Path("out") + "'").c_str()), 0);
  const RunResult r = RunTool("'" + a + "' '" + b + "' -o '" + Path("out") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(LoadPi(Path("out/a.pi")).picture.rgb, FewColours(10, 10, 3).rgb);
  EXPECT_EQ(LoadPi(Path("out/b.pi")).picture.rgb, FewColours(12, 5, 7).rgb);
  EXPECT_EQ(TemporaryFiles(Path("out")), 0);
}

struct BadCase {
  const char* name;
  std::string args;      // $ stands for the scratch folder
  int exitCode;
  const char* reason;    // must appear in the message
};

TEST_F(EncodeTool, BadInputIsRefusedWithAReason) {
  Write("good.ppm", PpmOf(FewColours(8, 8, 3)));
  Write("thin.ppm", PpmOf(FewColours(2, 8, 3)));
  Write("text.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  std::vector<uint8_t> cut = PpmOf(FewColours(8, 8, 3));
  cut.resize(cut.size() - 5);
  Write("cut.ppm", cut);
  Write("bad.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
  Write("damaged.jpg", JpegScanCutWithEndMarker(WriteJpeg(JpegFixture())));
  const BadCase cases[] = {
      {"missing input", "$/none.png -o $/x.pi", 1, "No such file or directory"},
      {"not a picture", "$/text.txt -o $/x.pi", 1, "not a PNG, BMP, JPEG, Pi or binary PPM"},
      {"truncated PPM", "$/cut.ppm -o $/x.pi", 1, "shorter than its header"},
      {"broken PNG", "$/bad.png -o $/x.pi", 1, "PNG"},
      {"JPEG whose scan data stops early", "$/damaged.jpg -o $/x.pi", 1,
       "JPEG: drawn only in part: the JPEG data is cut short or damaged"},
      {"too narrow", "$/thin.ppm -o $/x.pi", 1, "widths 3 to 8192"},
      {"output over the input", "$/good.ppm --out $/good.ppm", 1, "is the input itself"},
      {"no such folder", "$/good.ppm -o $/no/x.pi", 1, "No such file or directory"},
      {"comment the loader would misread", "$/good.ppm -o $/x.pi --comment DMYx", 2, "begins with DMY"},
      {"comment that ends early", "$/good.ppm -o $/x.pi --comment \"`printf 'a\\032b'`\"", 2, "holds the byte 0x1A"},
      {"bad colour count", "$/good.ppm -o $/x.pi --colors 17", 2, "16 or 256"},
      {"bad dither", "$/good.ppm -o $/x.pi --dither maybe", 2, "on or off"},
      {"several inputs to one file", "$/good.ppm $/good.ppm -o $/x.pi", 2, "folder"},
      {"unknown option", "$/good.ppm -o $/x.pi --fancy", 2, "unknown option"},
  };
  const std::vector<uint8_t> good = ReadAll(Path("good.ppm"));
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string args;
    for (char ch : c.args) args += ch == '$' ? dir_ : std::string(1, ch);
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    EXPECT_TRUE(ReadAll(Path("x.pi")).empty()) << "nothing is written on a refusal";
    EXPECT_EQ(ReadAll(Path("good.ppm")), good);
  }
}

TEST_F(EncodeTool, ManyFilesAtOnceComeInInputOrderAndAFailureStopsOnlyItself) {
  // Sizes that make later files finish first; the third is no picture.
  std::string files;
  for (int k = 0; k < 8; ++k) {
    const int side = 8 + ((k * 5) % 8) * 60;
    files += " '" + (k == 2 ? Write("f2.ppm", {'P', '6', '\n', 'x'}) : Write("f" + std::to_string(k) + ".ppm", PpmOf(FewColours(side, side, 5)))) + "'";
  }
  ASSERT_EQ(system(("mkdir '" + Path("one") + "' '" + Path("four") + "'").c_str()), 0);
  const RunResult one = RunTool("-j 1 -o '" + Path("one") + "'" + files);
  const RunResult four = RunTool("-j 4 -o '" + Path("four") + "'" + files);
  EXPECT_EQ(one.exitCode, 1) << one.out;
  EXPECT_EQ(four.exitCode, 1) << four.out;
  std::string same = one.out;
  for (size_t at; (at = same.find("/one/")) != std::string::npos;) same.replace(at, 5, "/four/");
  EXPECT_EQ(four.out, same) << "the lines of -j 4, in input order, are those of -j 1";
  for (int k = 0; k < 8; ++k) {
    const std::string pi = "f" + std::to_string(k) + ".pi";
    EXPECT_EQ(ReadAll(Path("four/" + pi)).empty(), k == 2) << pi;
    EXPECT_EQ(ReadAll(Path("four/" + pi)), ReadAll(Path("one/" + pi))) << pi;
  }
  EXPECT_EQ(RunTool("-j 0 -o '" + Path("four") + "'" + files).exitCode, 2);
}

TEST_F(EncodeTool, RecursiveKeepsTheTreeUnderTheOutputFolder) {
  ASSERT_EQ(system(("mkdir -p '" + Path("in/x/y") + "' '" + Path("out") + "'").c_str()), 0);
  Write("in/a.png", PngOf(FewColours(10, 10, 3)));
  Write("in/x/b.ppm", PpmOf(FewColours(12, 5, 7)));
  Write("in/x/y/c.bmp", BmpOf(FewColours(9, 4, 2), 24));
  Write("in/x/notes.txt", {'h', 'i', '\n'});
  const RunResult r = RunTool("-r -j 2 '" + Path("in") + "' -o '" + Path("out") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(LoadPi(Path("out/a.pi")).picture.rgb, FewColours(10, 10, 3).rgb);
  EXPECT_EQ(LoadPi(Path("out/x/b.pi")).picture.rgb, FewColours(12, 5, 7).rgb);
  EXPECT_EQ(LoadPi(Path("out/x/y/c.pi")).picture.rgb, FewColours(9, 4, 2).rgb);
  EXPECT_EQ(r.out.find("notes"), std::string::npos) << r.out;
  EXPECT_EQ(TemporaryFiles(Path("out/x")), 0);
  // Written again into the tree itself, its Pi outputs are not taken as inputs.
  const RunResult again = RunTool("-r '" + Path("out") + "' -o '" + Path("out") + "'");
  EXPECT_EQ(again.exitCode, 1) << again.out;
  EXPECT_NE(again.out.find("no PNG, BMP, JPEG, Pi or PPM picture"), std::string::npos) << again.out;
  EXPECT_EQ(RunTool("-r '" + Path("in") + "' -o '" + Path("out/a.pi") + "'").exitCode, 2) << "-r needs a folder";
}
}  // namespace
