// The user's cases of horalux-encode, run on the built tool: every file it
// writes is loaded back through the library's Pi loader and compared with
// the input picture.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <dirent.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "image/pi_header.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_pictures.h"
#include "tests/native/pi_test_files.h"
#include "tests/native/tool_test_support.h"

namespace {
// A picture as tightly packed red, green, blue bytes, rows from the top: pixel (x, y) starts at 3
// * (y * width + x). The default is an empty 0 x 0 picture, which LoadPi and ReadRgbPng hand back
// on failure. Comparing the rgb vectors alone does not tell 64 x 40 from 40 x 64, so tests that
// care compare the sizes too.
struct Rgb {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Picks a colour number k below the given count from the position, then spreads it over the
// channels modulo 256. At x = 8, y = 5 with 7 colours, k is 1 + 3 + 40 % 3 = 5, which gives (185,
// 200, 25). The count is an upper limit, as a small picture does not reach the higher numbers. Red
// alone keeps k below 256 distinct, 37 being odd; k and k + 256 give the same bytes.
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
  // The '#' line makes the PPMs written here exercise the tool's skipping of header comments; the
  // tests that build their own header leave it out.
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
  // With a null buffer libpng only works out how many bytes the PNG takes and leaves that in size.
  // The row stride of 0 says the rows follow each other without padding, as they do in Rgb.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, p.rgb.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, p.rgb.data(), 0, nullptr));
  // The second call sets size to the bytes it really wrote, so the vector ends where the PNG ends.
  out.resize(size);
  return out;
}

std::vector<uint8_t> BmpOf(const Rgb& p, uint16_t bits) { return WriteBmpOfRgb(p.width, p.height, p.rgb, bits); }

struct Loaded {
  // Stays -99 when the header is refused and no load is tried, so a test that checks for kPiLoadOk
  // also catches that.
  int32_t status = -99;
  int32_t colorCount = 0;
  Rgb picture;
};

// Loads a Pi file as _PiLoad@16 would into a full-colour screen.
Loaded LoadPi(const std::string& path) {
  Loaded out;
  int32_t size[2];
  if (PiReadHeader(path.c_str(), size) != kPiHeaderOk) return out;
  // Read after PiReadHeader has accepted this file, so the count belongs to this picture; tests
  // compare it with the depth they asked for.
  out.colorCount = piColorCount;
  PiTestScreen screen(size[0], size[1], false);
  out.status = screen.Load(path);
  out.picture.width = size[0];
  out.picture.height = size[1];
  // The pixels are copied whatever status Load returned, so a caller has to look at status before
  // it relies on them.
  for (int32_t y = 0; y < size[1]; ++y) {
    for (int32_t x = 0; x < size[0]; ++x) {
      const uint8_t* bgr = screen.At(x, y);
      // The screen holds blue first; turning the bytes round here lets the result be compared
      // directly with the input pictures.
      out.picture.rgb.insert(out.picture.rgb.end(), {bgr[2], bgr[1], bgr[0]});
    }
  }
  return out;
}

// The mean is taken over channel bytes, not over pixels: one pixel that is off by 3 in red alone
// gives 9 / 3 = 3. This has to be the same measure the tool prints, because the tests compare the
// two numbers.
double MeanSquaredError(const Rgb& a, const Rgb& b) {
  // Pictures of different sizes, or empty ones, get 1e9, far above the largest real error of 255 *
  // 255 = 65025, so every limit in the tests fails on them. It also keeps the division below from
  // dividing by zero.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  return sum / static_cast<double>(a.rgb.size());
}

RunResult RunTool(const std::string& args) {
  // The line goes through a shell, so callers quote their paths and may use shell syntax in args.
  // Joining standard error to standard output lets tests find refusal messages in the same text as
  // the normal lines.
  return RunCommand(std::string(HORALUX_ENCODE_TOOL) + " " + args + " 2>&1");
}

// Names in a folder that are left-over temporary files (".NAME.XXXXXX").
int TemporaryFiles(const std::string& dir) {
  int count = 0;
  // A folder that cannot be opened counts as 0, so a result of 0 does not show that the folder
  // exists. Subfolders are not searched.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      count += name.size() > 2 && name[0] == '.';  // not "." or ".."
    }
    closedir(d);
  }
  return count;
}

// Gives each test the scratch folder dir_ and checks after it that the tool left no temporary file
// there, on success and on refusal alike.
class EncodeTool : public ToolScratchTest {
 protected:
  void TearDown() override {
    // Counted before the base class tears down, while the folder is still in the state the test
    // left. Google Test calls TearDown even after a failed ASSERT, so tests that stop early are
    // checked too. Only dir_ itself is looked at; tests that write into subfolders count there
    // themselves.
    EXPECT_EQ(TemporaryFiles(dir_), 0);
    ToolScratchTest::TearDown();
  }
  // Returns the full path so that a call can stand inside a command line. The name may contain
  // folders, which the tests create beforehand.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    PiWriteFile(Path(name), bytes);
    return Path(name);
  }
};

// The error the tool reports for its quantised picture, from its line.
double ReportedError(const std::string& out) {
  const std::string key = "mean squared error ";
  const size_t at = out.find(key);
  // A missing line gives -1, which no mean of squares can equal, so a comparison with a measured
  // error fails instead of passing by chance. atof stops at the first character after the number.
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + key.size());
}

// One row of the table below. maxError does double duty: it sets the limit for the error and
// decides whether the tool's line must say "exact" or "quantised".
struct GoodCase {
  const char* name;
  std::string file;           // input name; its extension tells the writer
  Rgb picture;
  std::string options;
  int32_t depth;              // colour count of the file written
  double maxError;            // 0: kept exactly
};

// Each row is written in its input format, converted by the tool and loaded back. Pictures that
// fit the palette must match byte for byte; the others must show the very error the tool printed,
// below the row's limit.
TEST_F(EncodeTool, PicturesLoadBackExactlyOrWithinTheQuantisersError) {
  const Rgb photo = Photo(203, 150);
  // Rows without --colors expect 16, the tool's default, and the row of 4 colours at 256 shows
  // that the option sets the depth even when fewer colours are used. The dithered rows have the
  // higher limits because dithering spreads errors to neighbouring pixels, which raises the error
  // measured pixel by pixel.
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
    // The extension picks the writer, and the exact name "table.bmp" picks 8 bits over 24, so
    // renaming that row changes what it tests.
    const std::vector<uint8_t> bytes = ext == "png" ? PngOf(c.picture)
                                       : ext == "ppm" ? PpmOf(c.picture)
                                                      : BmpOf(c.picture, c.file == "table.bmp" ? 8 : 24);
    const std::string in = Write(c.file, bytes);
    const std::string out = Path(c.file + ".pi");
    // The options are added unquoted, so the shell splits them into words and removes the quotes
    // round 'from a BMP'.
    const RunResult r = RunTool("'" + in + "' -o '" + out + "' " + c.options);
    // An ASSERT here ends the whole test and skips the remaining rows, while the EXPECTs below let
    // the loop go on.
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.maxError == 0 ? "exact" : "quantised"), std::string::npos) << r.out;
    const Loaded back = LoadPi(out);
    ASSERT_EQ(back.status, kPiLoadOk);
    EXPECT_EQ(back.colorCount, c.depth);
    // Sizes are settled first, since the byte comparison below cannot tell two pictures apart that
    // differ only in how the same bytes are cut into rows.
    ASSERT_EQ(back.picture.width, c.picture.width);
    ASSERT_EQ(back.picture.height, c.picture.height);
    if (c.maxError == 0) {
      EXPECT_TRUE(back.picture.rgb == c.picture.rgb);
    } else {
      // The file holds the quantiser's picture: its error is the one reported.
      const double error = MeanSquaredError(back.picture, c.picture);
      // The tolerance leaves room for the digits lost when the tool prints its error as text.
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
  // JPEG is lossy, so the error has to be measured against the decoded file and not against the
  // picture it was made from. The reference decodes the very bytes the tool reads.
  const JpegReference reference = DecodeJpegReference(ReadAll(in));
  const Rgb want{jpeg.width, jpeg.height, reference.samples};
  for (const char* dither : {"off", "on"}) {
    SCOPED_TRACE(dither);
    // Both rounds write photo.pi, so the second also replaces an existing output.
    RunResult r = RunTool("'" + in + "' -o '" + Path("photo.pi") + "' --colors 256 --dither " + dither);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const double reported = ReportedError(r.out);
    // Above 0 means the line was found, as ReportedError gives -1 without one, and that the
    // picture was really quantised.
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
  // The old file as the loader sees it is the baseline, so both sides of the comparison have gone
  // through the same LoadPi.
  const Loaded before = LoadPi(oldPath);
  r = RunTool("'" + oldPath + "' -o '" + Path("new.pi") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  back = LoadPi(Path("new.pi"));
  ASSERT_EQ(back.status, kPiLoadOk);
  EXPECT_TRUE(back.picture.rgb == before.picture.rgb);
}

// With a folder as output, each result takes its input's name with the extension changed to .pi:
// a.png becomes out/a.pi.
TEST_F(EncodeTool, SeveralInputsGoIntoAFolder) {
  const std::string a = Write("a.png", PngOf(FewColours(10, 10, 3)));
  const std::string b = Write("b.ppm", PpmOf(FewColours(12, 5, 7)));
  ASSERT_EQ(system(("mkdir '" + Path("out") + "'").c_str()), 0);
  const RunResult r = RunTool("'" + a + "' '" + b + "' -o '" + Path("out") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(LoadPi(Path("out/a.pi")).picture.rgb, FewColours(10, 10, 3).rgb);
  EXPECT_EQ(LoadPi(Path("out/b.pi")).picture.rgb, FewColours(12, 5, 7).rgb);
  // The fixture's own check looks only at dir_, so the output folder is counted here.
  EXPECT_EQ(TemporaryFiles(Path("out")), 0);
}

// The chunk type as plain bytes without a closing zero, ready for std::search.
constexpr uint8_t kIdat[] = {'I', 'D', 'A', 'T'};

struct BadCase {
  const char* name;
  std::string args;      // $ stands for the scratch folder
  // 1 when a file or picture is the trouble, 2 when the command line itself is wrong.
  int exitCode;
  const char* reason;    // must appear in the message
};

// The inputs are prepared first, each broken in one way, then every command must end with its exit
// code and its reason, leave no data in x.pi and leave good.ppm unchanged.
TEST_F(EncodeTool, BadInputIsRefusedWithAReason) {
  Write("good.ppm", PpmOf(FewColours(8, 8, 3)));
  Write("thin.ppm", PpmOf(FewColours(2, 8, 3)));
  Write("text.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  std::vector<uint8_t> cut = PpmOf(FewColours(8, 8, 3));
  // The 8 x 8 picture needs 192 bytes of pixels; 187 remain under a header that is itself correct.
  cut.resize(cut.size() - 5);
  Write("cut.ppm", cut);
  // The full PNG signature, so the file is recognised as a PNG, followed by a chunk length and
  // nothing more.
  Write("bad.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
  Write("damaged.jpg", JpegScanCutWithEndMarker(WriteJpeg(JpegFixture())));
  std::vector<uint8_t> cutPng = PngOf(FewColours(40, 30, 5));
  cutPng.resize(cutPng.size() - 20);  // inside the image data
  Write("cut.png", cutPng);
  // One bit of the stream's last byte (its Adler-32) changed: the chunk's
  // CRC no longer holds.
  std::vector<uint8_t> damagedPng = PngOf(FewColours(40, 30, 5));
  const auto idat = std::search(damagedPng.begin(), damagedPng.end(), std::begin(kIdat), std::end(kIdat));
  // Has to stop the test when nothing is found, because the next lines read and write around idat.
  ASSERT_NE(idat, damagedPng.end());
  // A PNG chunk stores its data length, high byte first, in the four bytes before its type. idat
  // points at the type, so the length lies at -4 to -1.
  const size_t idatBytes = size_t{idat[-4]} << 24 | size_t{idat[-3]} << 16 | size_t{idat[-2]} << 8 | idat[-1];
  // The data starts 4 bytes after idat, so its last byte is at 3 + length: with 100 bytes of data
  // they run from 4 to 103.
  idat[static_cast<ptrdiff_t>(3 + idatBytes)] ^= 0x10;
  Write("damaged.png", damagedPng);
  // A JPEG stored behind other data: this tool reads a stream only from the
  // file's first byte, and says where the stream is.
  const std::vector<uint8_t> jpeg = WriteJpeg(JpegFixture());
  // The 3000 filler bytes are the source of "starts at byte 3000" in the expected message; change
  // both together.
  std::vector<uint8_t> behind(3000, 'x');
  behind.insert(behind.end(), jpeg.begin(), jpeg.end());
  Write("behind.dat", behind);
  // Only the start and end markers of a JPEG, with no frame header between them.
  Write("noframe.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
  // In the row with the 0x1A comment, the backquotes make the shell run printf, whose octal \032
  // yields that byte; it could not be written readably in the command itself. Rows that expect 2
  // use good inputs, so that only the command line can be the cause.
  const BadCase cases[] = {
      {"missing input", "$/none.png -o $/x.pi", 1, "No such file or directory"},
      {"not a picture", "$/text.txt -o $/x.pi", 1, "not a PNG, BMP, JPEG, Pi or binary PPM"},
      {"truncated PPM", "$/cut.ppm -o $/x.pi", 1, "shorter than its header"},
      {"broken PNG", "$/bad.png -o $/x.pi", 1, "PNG"},
      {"JPEG whose scan data stops early", "$/damaged.jpg -o $/x.pi", 1,
       "JPEG: drawn only in part: the JPEG data is cut short or damaged"},
      {"JPEG behind other data", "$/behind.dat -o $/x.pi", 1,
       "JPEG: the file does not begin with its JPEG stream, which starts at byte 3000 (horalux-decode --offset -1"},
      {"JPEG whose header cannot be read", "$/noframe.jpg -o $/x.pi", 1, "JPEG: the JPEG header cannot be read: "},
      {"cut PNG", "$/cut.png -o $/x.pi", 1, "PNG data unreadable: the file ends early"},
      {"PNG whose image data was damaged", "$/damaged.png -o $/x.pi", 1, "PNG data unreadable: IDAT: CRC error"},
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
  // Kept from before the runs, so that the row which names good.ppm as its own output cannot
  // damage it unnoticed.
  const std::vector<uint8_t> good = ReadAll(Path("good.ppm"));
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string args;
    // The folder's path is put in without quotes, so it must not contain spaces or other
    // characters special to the shell.
    for (char ch : c.args) args += ch == '$' ? dir_ : std::string(1, ch);
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    // ReadAll's result is empty here when no x.pi was written. The rows share that name, so an
    // output left by one row would also fail the rows after it.
    EXPECT_TRUE(ReadAll(Path("x.pi")).empty()) << "nothing is written on a refusal";
    EXPECT_EQ(ReadAll(Path("good.ppm")), good);
  }
}

// Runs the same eight inputs with one worker and with four, and expects the same lines in the same
// order, the same files, and exit code 1 for the one bad input while the other seven are still
// written.
TEST_F(EncodeTool, ManyFilesAtOnceComeInInputOrderAndAFailureStopsOnlyItself) {
  // Sizes that make later files finish first; the third is no picture.
  std::string files;
  for (int k = 0; k < 8; ++k) {
    // The sides for k = 0 to 7 are 8, 308, 128, 428, 248, 68, 368 and 188, so a large picture is
    // often followed by a much smaller one. Number 2 is replaced by the broken file and its size
    // goes unused.
    const int side = 8 + ((k * 5) % 8) * 60;
    files += " '" + (k == 2 ? Write("f2.ppm", {'P', '6', '\n', 'x'}) : Write("f" + std::to_string(k) + ".ppm", PpmOf(FewColours(side, side, 5)))) + "'";
  }
  ASSERT_EQ(system(("mkdir '" + Path("one") + "' '" + Path("four") + "'").c_str()), 0);
  const RunResult one = RunTool("-j 1 -o '" + Path("one") + "'" + files);
  const RunResult four = RunTool("-j 4 -o '" + Path("four") + "'" + files);
  EXPECT_EQ(one.exitCode, 1) << one.out;
  EXPECT_EQ(four.exitCode, 1) << four.out;
  std::string same = one.out;
  // The two runs differ in their output folder, so the name is exchanged before comparing.
  // Searching from the start again each time still ends, because "/four/" does not contain
  // "/one/".
  for (size_t at; (at = same.find("/one/")) != std::string::npos;) same.replace(at, 5, "/four/");
  EXPECT_EQ(four.out, same) << "the lines of -j 4, in input order, are those of -j 1";
  for (int k = 0; k < 8; ++k) {
    const std::string pi = "f" + std::to_string(k) + ".pi";
    // Only the third input may lack an output; the next line then requires equal bytes from both
    // runs, so the number of workers must not affect the file.
    EXPECT_EQ(ReadAll(Path("four/" + pi)).empty(), k == 2) << pi;
    EXPECT_EQ(ReadAll(Path("four/" + pi)), ReadAll(Path("one/" + pi))) << pi;
  }
  // A worker count of 0 is a mistake in the command line, hence 2 and not 1.
  EXPECT_EQ(RunTool("-j 0 -o '" + Path("four") + "'" + files).exitCode, 2);
}

TEST_F(EncodeTool, RecursiveKeepsTheTreeUnderTheOutputFolder) {
  // Only out itself is made here. The tool has to create out/x and out/x/y to hold the results.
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
  // A file that is no picture is passed over silently in a folder walk: the exit code stays 0 and
  // its name is not mentioned. Given by name on the command line, such a file is an error.
  EXPECT_EQ(r.out.find("notes"), std::string::npos) << r.out;
  EXPECT_EQ(TemporaryFiles(Path("out/x")), 0);
  // Written again into the tree itself, its Pi outputs are not taken as inputs.
  const RunResult again = RunTool("-r '" + Path("out") + "' -o '" + Path("out") + "'");
  // The tree holds nothing but .pi files by now, so nothing is left to convert, and that is
  // reported as a failure.
  EXPECT_EQ(again.exitCode, 1) << again.out;
  EXPECT_NE(again.out.find("no PNG, BMP, JPEG, Pi or PPM picture"), std::string::npos) << again.out;
  EXPECT_EQ(RunTool("-r '" + Path("in") + "' -o '" + Path("out/a.pi") + "'").exitCode, 2) << "-r needs a folder";
}
}  // namespace

namespace {
// --- Progress --------------------------------------------------------------------------

// Runs the tool with its standard output and error on a pseudo-terminal.
RunResult RunToolOnTerminal(const std::string& args) {
  // script provides the pseudo-terminal: -c gives the command, -e passes on its exit code, -q
  // drops script's own messages, and the typescript goes to /dev/null. The command stands in
  // double quotes, so args must not contain any.
  return RunCommand("script -qec \"" + std::string(HORALUX_ENCODE_TOOL) + " " + args + "\" /dev/null");
}

// Large pictures show a progress line on a terminal, rewritten in place and
// removed before the picture's own line; never with -q or off a terminal.
// Files encoded side by side in workers get the batch's count of files
// instead: a worker's lines reach the terminal only when its file is done.
TEST_F(EncodeTool, ProgressShowsOnATerminalOnly) {
  const std::string few = Write("few.ppm", PpmOf(FewColours(2048, 2048, 5)));
  // Far more than 16 colours, so at the default depth the tool has to quantise and shows its
  // quantising and remapping stages.
  const std::string photo = Write("many.ppm", PpmOf(FewColours(2048, 2048, 300)));
  const std::string small = Write("small.ppm", PpmOf(FewColours(64, 64, 5)));
  // Paths stay unquoted here because the check below takes the text up to the first space as the
  // input's name.
  const std::string out = " -o " + Path("out.pi") + " --fast";
  const std::string both = few + " " + small + " -o " + dir_ + " --fast";
  const struct {
    const char* name;
    bool terminal;
    std::string args;
    std::vector<const char*> stages;  // in the order shown; none: no progress line at all
    const char* absent;               // never shown, or null
    std::string written;
  } cases[] = {
      {"exact colours", true, few + out, {"encoding 0%", "encoding 100%"}, "files done", Path("out.pi")},
      {"quantised", true, photo + out, {"quantising", "remapping", "encoding 0%", "encoding 100%"}, nullptr,
       Path("out.pi")},
      {"quiet", true, few + out + " -q", {}, nullptr, Path("out.pi")},
      {"small picture", true, small + out, {}, nullptr, Path("out.pi")},
      {"not a terminal", false, few + out, {}, nullptr, Path("out.pi")},
      {"files one after the other", true, both + " -j 1", {"encoding 0%", "encoding 100%"}, "files done",
       Path("few.pi")},
      {"files side by side", true, both + " -j 2", {"of 2 files done"}, "encoding", Path("few.pi")},
      {"files side by side, quiet", true, both + " -j 2 -q", {}, nullptr, Path("few.pi")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows write the same file; removing it first makes sure that what is loaded
    // afterwards comes from this run.
    std::remove(c.written.c_str());
    const RunResult r = c.terminal ? RunToolOnTerminal(c.args) : RunTool(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ASSERT_EQ(LoadPi(c.written).status, kPiLoadOk);
    size_t at = 0;
    for (const char* stage : c.stages) {
      // Each search goes on from the place of the last match, so the stages must appear in the
      // listed order and not merely somewhere.
      at = r.out.find(stage, at);
      ASSERT_NE(at, std::string::npos) << stage << " in " << r.out;
    }
    if (c.absent) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    }
    if (c.stages.empty()) {
      // The escape character begins the sequence that clears the line, so its absence shows that
      // no progress line was drawn.
      EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
    } else {
      // The line is cleared, then the picture's own line is written.
      EXPECT_NE(r.out.find("\r\033[Khoralux-encode: " + c.args.substr(0, c.args.find(' ')) + ": -> "),
                std::string::npos)
          << r.out;
    }
    const bool quiet = c.args.find(" -q") != std::string::npos;
    // Checks both directions: with -q the result line must be missing, without it the line must be
    // there.
    EXPECT_EQ(r.out.find(" -> ") == std::string::npos, quiet) << r.out;
  }
}

// --- PNG inputs of every depth, colour type and interlace ---------------------------

// A PNG made here through libpng's write API, from samples at the file's own
// depth, and the 8-bit picture the tool should make of it.
struct PngSource {
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  bool gamma = false;  // a gAMA chunk, which must change nothing
  bool trns = false;   // a tRNS chunk (grey, RGB and palette pictures)
  int32_t width = 13, height = 11;   // odd sizes leave every Adam7 pass part-filled
  std::vector<uint16_t> samples;     // channels per pixel, rows from the top
  std::vector<uint8_t> palette;      // red, green, blue per entry
  std::vector<uint8_t> paletteAlpha; // tRNS of a palette picture
  png_color_16 transparent = {};     // tRNS of a grey or RGB picture
};

// Samples per pixel. A palette picture has one, the index; RGBA is what falls to the default.
int ChannelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

void AppendToVector(png_structp png, png_bytep data, png_size_t size) {
  // The pointer is the one WritePng gave to png_set_write_fn. The bytes are copied at once, since
  // the buffer belongs to libpng.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The samples packed at the file's depth, big-endian, bits from the left.
std::vector<uint8_t> PackedRow(const PngSource& s, int32_t y) {
  const int channels = ChannelsOf(s.colorType);
  const size_t count = static_cast<size_t>(s.width) * channels;
  // Rounded up to whole bytes: 13 samples of 4 bits are 52 bits and take 7 bytes. The zero fill
  // matters, because the samples below are ORed in and the spare bits at the end stay 0.
  std::vector<uint8_t> row((count * s.depth + 7) / 8, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t v = s.samples[static_cast<size_t>(y) * count + i];
    if (s.depth == 16) {
      row[2 * i] = static_cast<uint8_t>(v >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(v);
    } else {
      const size_t bit = i * s.depth;
      // With 2 bits per sample, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4.
      // A sample must fit the depth, or it would spill into its neighbour.
      row[bit / 8] |= static_cast<uint8_t>(v << (8 - s.depth - bit % 8));
    }
  }
  return row;
}

// A PNG with only its header and no image data, when withRows is false.
std::vector<uint8_t> WritePng(const PngSource& s, bool withRows = true) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns a nonzero
  // value. The writer is released, the running test is marked as failed and an empty vector is
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // gAMA holds the gamma times 100000, so this is 1 / 2.2.
  if (s.gamma) png_set_gAMA_fixed(png, info, 45455);
  std::vector<png_color> entries;
  for (size_t k = 0; k + 2 < s.palette.size(); k += 3) entries.push_back({s.palette[k], s.palette[k + 1], s.palette[k + 2]});
  if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  if (s.trns) {
    png_color_16 color = s.transparent;
    // A palette picture passes a list of alphas, the other types one transparent colour. The list
    // may be shorter than the palette.
    png_set_tRNS(png, info, s.paletteAlpha.empty() ? nullptr : s.paletteAlpha.data(),
                 static_cast<int>(s.paletteAlpha.size()), s.paletteAlpha.empty() ? &color : nullptr);
  }
  png_write_info(png, info);
  if (withRows) {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    // All rows are packed first and have to live until the image is written, because
    // png_write_image takes pointers to every row and goes over them several times for an
    // interlaced picture.
    for (int32_t y = 0; y < s.height; ++y) rows.push_back(PackedRow(s, y));
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

// A sample of the file's depth as 8 bits: 16 bits scaled with rounding,
// fewer bits replicated (v x 255 / (2^d - 1) exactly).
uint32_t To8(uint32_t v, int depth) { return depth == 16 ? (v * 255 + 32767) / 65535 : v * 255 / ((1u << depth) - 1); }

// Alpha onto black, in the file's own encoding.
uint8_t OntoBlack(uint32_t c8, uint32_t a8) { return static_cast<uint8_t>((c8 * a8 + 127) / 255); }

// Works out the tool's expected result from the samples alone, without reading the PNG: find the
// colour and alpha, bring both to 8 bits, then lay the colour on black. The gamma flag is left out
// of it on purpose, as it must make no difference.
Rgb ExpectedOf(const PngSource& s) {
  const int channels = ChannelsOf(s.colorType);
  Rgb want{s.width, s.height, {}};
  for (size_t p = 0; p < static_cast<size_t>(s.width) * s.height; ++p) {
    const uint16_t* v = &s.samples[p * channels];
    uint32_t rgb[3], alpha = 255;
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
      for (int k = 0; k < 3; ++k) rgb[k] = s.palette[3 * v[0] + k];
      // Indexes past the end of the tRNS list keep the alpha of 255 set above.
      if (s.trns && v[0] < s.paletteAlpha.size()) alpha = s.paletteAlpha[v[0]];
    } else {
      const bool grey = channels <= 2;
      for (int k = 0; k < 3; ++k) rgb[k] = To8(v[grey ? 0 : k], s.depth);
      if (channels == 2 || channels == 4) alpha = To8(v[channels - 1], s.depth);
      // Compared at the file's own depth and not after scaling: the 16-bit values 0x1234 and
      // 0x1235 both become 18, yet only the exact one is transparent.
      const bool isTransparent = grey ? v[0] == s.transparent.gray
                                      : v[0] == s.transparent.red && v[1] == s.transparent.green &&
                                            v[2] == s.transparent.blue;
      if (s.trns && isTransparent) alpha = 0;
    }
    // Alpha 0 gives (c * 0 + 127) / 255 = 0, so transparent pixels are black whatever colour they
    // carry.
    for (uint32_t c : rgb) want.rgb.push_back(OntoBlack(c, alpha));
  }
  return want;
}

// Samples that reach every end of the depth's range, alpha 0, partial and
// whole, and (for tRNS) the transparent colour at a few places.
PngSource MakePngSource(int colorType, int depth, bool interlaced, bool gamma, bool trns) {
  PngSource s;
  s.colorType = colorType;
  s.depth = depth;
  s.interlaced = interlaced;
  s.gamma = gamma;
  s.trns = trns;
  const int channels = ChannelsOf(colorType);
  const uint32_t top = (1u << depth) - 1;
  // The starting value depends only on type and depth, so the interlaced and gamma variants of a
  // picture hold the same samples, and a failure repeats on the next run.
  uint32_t state = static_cast<uint32_t>(colorType * 31 + depth);
  // At 8 bits the palette has 200 entries instead of 256, so not every value a sample could hold
  // is a valid index. A type without a palette gets 0, which the code below uses as its test.
  const uint32_t entries = colorType == PNG_COLOR_TYPE_PALETTE ? std::min<uint32_t>(top + 1, 200) : 0;
  for (size_t i = 0; i < static_cast<size_t>(s.width) * s.height * channels; ++i) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    const uint32_t r = state >> 8;
    // Every 7th sample is the maximum and every 11th is 0; where both apply the maximum wins. For
    // a palette the next line replaces the value by a valid index.
    uint32_t v = i % 7 == 0 ? top : i % 11 == 0 ? 0 : r % (top + 1);
    if (entries) v = r % entries;
    s.samples.push_back(static_cast<uint16_t>(v));
  }
  for (uint32_t k = 0; k < entries; ++k) {
    s.palette.insert(s.palette.end(), {static_cast<uint8_t>(k * 53), static_cast<uint8_t>(255 - k * 7),
                                       static_cast<uint8_t>(k * k)});
    // Entries beyond the tRNS chunk stay opaque.
    if (trns && k < entries - 1) s.paletteAlpha.push_back(static_cast<uint8_t>(k == 0 ? 0 : k * 67 % 256));
  }
  if (trns && !entries) {
    // The colour of pixel 1, which the pattern repeats elsewhere.
    const uint16_t* v = &s.samples[channels];
    s.transparent.gray = v[0];
    s.transparent.red = v[0];
    s.transparent.green = channels >= 3 ? v[1] : 0;
    s.transparent.blue = channels >= 3 ? v[2] : 0;
    // Writes the transparent colour to pixels 5, 14, 23 and so on, so that it surely occurs more
    // than once, also at 16 bits where a chance repeat is unlikely.
    for (size_t p = 5; p < static_cast<size_t>(s.width) * s.height; p += 9) {
      std::copy_n(v, channels, &s.samples[p * channels]);
    }
  }
  return s;
}

std::string PngCaseName(const PngSource& s) {
  static const std::map<int, const char*> types = {{PNG_COLOR_TYPE_GRAY, "grey"},
                                                   {PNG_COLOR_TYPE_GRAY_ALPHA, "grey+alpha"},
                                                   {PNG_COLOR_TYPE_RGB, "RGB"},
                                                   {PNG_COLOR_TYPE_RGB_ALPHA, "RGBA"},
                                                   {PNG_COLOR_TYPE_PALETTE, "palette"}};
  return std::string(types.at(s.colorType)) + " " + std::to_string(s.depth) + "-bit" +
         (s.interlaced ? " interlaced" : "") + (s.gamma ? " gAMA" : "") + (s.trns ? " tRNS" : "");
}

// Reads an 8-bit RGB PNG such as horalux-decode writes.
Rgb ReadRgbPng(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  Rgb out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Set after the header is read, because that call fills in image with the file's own format.
  // PNG_IMAGE_SIZE on the next line depends on the format chosen here.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Rgb{};
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  return out;
}

// Every PNG of 256 colours or fewer comes back from the Pi file, and again
// through horalux-decode, as exactly the 8-bit picture computed here.
TEST_F(EncodeTool, PngOfEveryDepthTypeAndInterlaceRoundTripsExactly) {
  const std::map<int, std::vector<int>> depths = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                                                  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                                                  {PNG_COLOR_TYPE_RGB, {8, 16}},
                                                  {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
                                                  {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}}};
  int cases = 0;
  for (const auto& [colorType, typeDepths] : depths) {
    const bool hasAlpha = colorType & PNG_COLOR_MASK_ALPHA;
    for (int depth : typeDepths) {
      for (bool interlaced : {false, true}) {
        for (bool gamma : {false, true}) {
          for (bool trns : {false, true}) {
            if (trns && hasAlpha) continue;  // a tRNS chunk is not allowed beside an alpha channel
            const PngSource source = MakePngSource(colorType, depth, interlaced, gamma, trns);
            SCOPED_TRACE(PngCaseName(source));
            const Rgb want = ExpectedOf(source);
            const std::string in = Write("in.png", WritePng(source));
            const RunResult r = RunTool("'" + in + "' -o '" + Path("in.pi") + "' --colors 256");
            ASSERT_EQ(r.exitCode, 0) << r.out;
            EXPECT_NE(r.out.find("exact"), std::string::npos) << r.out;
            const Loaded back = LoadPi(Path("in.pi"));
            ASSERT_EQ(back.status, kPiLoadOk);
            EXPECT_TRUE(back.picture.rgb == want.rgb);
            const RunResult d = RunCommand(std::string(HORALUX_DECODE_TOOL) + " '" + Path("in.pi") + "' --png '" +
                                           Path("out.png") + "' 2>&1");
            ASSERT_EQ(d.exitCode, 0) << d.out;
            const Rgb again = ReadRgbPng(Path("out.png"));
            // The height needs no check of its own: equal widths and equally long pixel data imply
            // it.
            EXPECT_EQ(again.width, want.width);
            EXPECT_TRUE(again.rgb == want.rgb);
            ++cases;
          }
        }
      }
    }
  }
  // Guards against combinations dropping out unnoticed. The 15 pairs of type and depth give 60
  // cases without tRNS; the 11 pairs without an alpha channel give 44 more with it. A new depth or
  // type changes this number.
  EXPECT_EQ(cases, 104);
}

// The Pi file loads back with every pixel of that colour.
void ExpectEveryPixel(const std::string& pi, const std::vector<uint8_t>& rgb) {
  const Loaded back = LoadPi(pi);
  ASSERT_EQ(back.status, kPiLoadOk);
  // Without this, an empty picture would pass, as the loop would have nothing to compare.
  ASSERT_FALSE(back.picture.rgb.empty());
  for (size_t p = 0; p < back.picture.rgb.size(); p += 3) {
    ASSERT_EQ(std::vector<uint8_t>(back.picture.rgb.begin() + p, back.picture.rgb.begin() + p + 3), rgb) << "pixel " << p / 3;
  }
}

// Values worked out by hand, beside the formulas above.
TEST_F(EncodeTool, PngSamplesAreScaledAndComposedInTheFilesOwnEncoding) {
  struct Known {
    const char* name;
    int colorType, depth;
    std::vector<uint16_t> pixel;  // repeated over a 4 x 2 picture
    std::vector<uint8_t> rgb;
  };
  // Worked for two rows: 16-bit 128 gives (32640 + 32767) / 65535 = 0 and 129 gives 65662 / 65535
  // = 1, either side of the rounding point. Red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
  // In the 16-bit RGBA row the samples first scale to 200, 100, 50 and 128, so it ends at the same
  // colour as the 8-bit one.
  const Known cases[] = {
      {"16-bit RGB, no gamma change", PNG_COLOR_TYPE_RGB, 16, {32768, 16384, 8192}, {128, 64, 32}},
      {"16-bit RGB, rounding at the halves", PNG_COLOR_TYPE_RGB, 16, {128, 129, 65406}, {0, 1, 254}},
      {"8-bit RGBA at half alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, {200, 100, 50, 128}, {100, 50, 25}},
      {"16-bit RGBA at half alpha", PNG_COLOR_TYPE_RGB_ALPHA, 16, {51400, 25700, 12850, 32768}, {100, 50, 25}},
      {"8-bit grey+alpha, transparent", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {255, 0}, {0, 0, 0}},
  };
  for (const Known& c : cases) {
    SCOPED_TRACE(c.name);
    PngSource s;
    s.colorType = c.colorType;
    s.depth = c.depth;
    s.width = 4;
    s.height = 2;
    for (int i = 0; i < s.width * s.height; ++i) s.samples.insert(s.samples.end(), c.pixel.begin(), c.pixel.end());
    const std::string in = Write("known.png", WritePng(s));
    const RunResult r = RunTool("'" + in + "' -o '" + Path("known.pi") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ExpectEveryPixel(Path("known.pi"), c.rgb);
  }
}

// A PPM sample v of maximum m becomes (v x 255 + m / 2) / m: at 65535 the
// same as a 16-bit PNG's.
TEST_F(EncodeTool, PpmSamplesAreScaledFromTheirMaximum) {
  // At a maximum of 1000, the sample 500 gives (127500 + 500) / 1000 = 128, 2 gives 1010 / 1000 =
  // 1 and 998 gives 254990 / 1000 = 254. A maximum of 1 shows that the range is stretched to 255
  // even when it is tiny.
  const struct {
    int maxval;
    std::vector<uint16_t> pixel;
    std::vector<uint8_t> rgb;
  } cases[] = {
      {65535, {32768, 16384, 8192}, {128, 64, 32}},
      {65535, {128, 129, 65535}, {0, 1, 255}},
      {1000, {500, 2, 998}, {128, 1, 254}},
      {255, {0, 77, 255}, {0, 77, 255}},
      {1, {0, 1, 1}, {0, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxval);
    const std::string head = "P6 4 2 " + std::to_string(c.maxval) + "\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (int p = 0; p < 8; ++p) {
      for (uint16_t v : c.pixel) {
        // Samples take two bytes, high byte first, once the maximum exceeds 255. Pixel data starts
        // straight after the single newline that ends the header.
        if (c.maxval > 255) bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
      }
    }
    const RunResult r = RunTool("'" + Write("deep.ppm", bytes) + "' -o '" + Path("deep.pi") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ExpectEveryPixel(Path("deep.pi"), c.rgb);
  }
}

// Large PPMs are read a block of rows at a time: every row lands in its place.
TEST_F(EncodeTool, LargePpmRowsLandInPlace) {
  for (int maxval : {255, 1000}) {
    SCOPED_TRACE(maxval);
    // The pixel data is 6.6 million bytes at one byte a sample and 13.2 million at two.
    const int32_t width = 1100, height = 2000;  // more than one block at either depth
    const std::string head = "P6 " + std::to_string(width) + " " + std::to_string(height) + " " +
                             std::to_string(maxval) + "\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    Rgb want{width, height, {}};
    for (int32_t y = 0; y < height; ++y) {
      // 199 grey levels, one a row: a row out of place shows.
      const uint32_t v = static_cast<uint32_t>(y % 199) * static_cast<uint32_t>(maxval) / 198;
      for (int32_t k = 0; k < 3 * width; ++k) {
        if (maxval > 255) bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
        want.rgb.push_back(static_cast<uint8_t>((v * 255 + static_cast<uint32_t>(maxval) / 2) / maxval));
      }
    }
    const RunResult r = RunTool("'" + Write("large.ppm", bytes) + "' -o '" + Path("large.pi") + "' --colors 256 --fast");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("exact"), std::string::npos) << r.out;
    EXPECT_TRUE(LoadPi(Path("large.pi")).picture.rgb == want.rgb);
  }
}

// --- Sizes refused from the header ---------------------------------------------------

std::vector<uint8_t> PpmHeaderOnly(const std::string& fields) {
  const std::string text = "P6 " + fields + "\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Uses PngSource's defaults, 8-bit RGB without interlacing; the samples stay empty because no row
// is written.
std::vector<uint8_t> PngHeaderOnly(int32_t width, int32_t height) {
  PngSource s;
  s.width = width;
  s.height = height;
  return WritePng(s, false);
}

// A small JPEG whose frame header claims another size.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
  std::vector<uint8_t> jpeg = WriteJpeg(JpegFixture());
  // Starts behind the two bytes of the start marker and looks for FF C0, the baseline frame
  // header. The bound keeps the writes up to i + 8 inside the file.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // length (2), precision (1), height (2), width (2)
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// A small 24-bit BMP whose width and size field claim more.
std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height) {
  std::vector<uint8_t> bmp = WriteBmpOfRgb(4, 4, FewColours(4, 4, 3).rgb, 24);
  PutLe32(bmp, kBmpAtWidth, static_cast<uint32_t>(width));
  PutLe32(bmp, kBmpAtHeight, static_cast<uint32_t>(height));
  // The size field is made to agree with the claim: 54 bytes of headers plus rows padded to 4
  // bytes, so 9000 x 4 gives 54 + 27000 * 4 = 108054. The 64-bit height keeps the product from
  // overflowing.
  PutLe32(bmp, kBmpAtFileSize, static_cast<uint32_t>(54 + (width * 3 + 3) / 4 * 4 * int64_t{height}));
  return bmp;
}

// A header that claims a picture no Pi file can hold, or more data than its
// file has, is refused with its size named before memory is taken for it;
// the tool's peak memory, in bench/encode_tool_bench.cpp, shows the cost.
TEST_F(EncodeTool, LargeClaimsAreRefusedFromTheHeader) {
  // 8192 x 65535 is the largest picture allowed, so those rows pass the size rule and reach the
  // check of the file's length. At 8 bits it needs 8192 * 65535 * 3 = 1610588160 bytes plus the 18
  // of the header. At 16 bits the sum, 3221176340, no longer fits a signed 32-bit integer.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"PPM 100000 x 5000", PpmHeaderOnly("100000 5000 255"), "widths 3 to 8192 and heights up to 65535; this picture is 100000 x 5000"},
      {"16-bit PPM 9000 x 10", PpmHeaderOnly("9000 10 65535"), "this picture is 9000 x 10"},
      {"PPM 8192 x 65535 with no data", PpmHeaderOnly("8192 65535 255"), "PPM data shorter than its header says: its 8192 x 65535 pixels need at least 1610588178 bytes, the file has 18"},
      {"16-bit PPM 8192 x 65535 with no data", PpmHeaderOnly("8192 65535 65535"), "need at least 3221176340 bytes"},
      {"PPM of height 0", PpmHeaderOnly("5 0 255"), "a picture of 5 x 0 pixels: no rows to write"},
      {"PNG 20000 x 20000", PngHeaderOnly(20000, 20000), "this picture is 20000 x 20000"},
      {"PNG 100000 x 5000", PngHeaderOnly(100000, 5000), "this picture is 100000 x 5000"},
      {"PNG 8192 x 65535 with no data", PngHeaderOnly(8192, 65535), "PNG data shorter than its header says: its 8192 x 65535 pixels need at least"},
      {"JPEG 9000 x 48", JpegClaiming(9000, 48), "this picture is 9000 x 48"},
      {"BMP 9000 x 4", BmpClaiming(9000, 4), "this picture is 9000 x 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One neutral name serves PPM, PNG, JPEG and BMP alike, so the tool has to recognise the
    // format from the content.
    const std::string in = Write("claim.bin", c.bytes);
    const RunResult r = RunTool("'" + in + "' -o '" + Path("claim.pi") + "'");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    EXPECT_TRUE(ReadAll(Path("claim.pi")).empty());
  }
}
}  // namespace
