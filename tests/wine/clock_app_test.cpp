// The clock app as a whole: it runs the clock on the generated pictures or on
// a face of any of the three formats, loaded through the library's loaders,
// and saves its window as a PNG, which shows the face's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/wine/window_forms.h"
#include "tools/clock_assets.h"
#include "tools/palette_image.h"
#include "tools/rgb_image.h"

namespace {
constexpr int kClient = 240;

struct AppRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;  // stdout and stderr
};

// The app started with its output going to a file. Wide arguments, when
// given, make a Unicode command line instead (as Wine makes from a terminal).
class AppProcess {
 public:
  explicit AppProcess(const std::string& arguments, const std::wstring& wideArguments = L"") {
    outputPath_ = dir_.PathOf("output.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot make " << outputPath_;
      return;
    }
    command_ = "\"" + ExeDir() + "\\clockapp.exe\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::string command = command_;
    wchar_t folder[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, ExeDir().c_str(), -1, folder, MAX_PATH);
    std::wstring wide = L"\"" + std::wstring(folder) + L"\\clockapp.exe\" " + wideArguments;
    STARTUPINFOW wideStartup{};
    wideStartup.cb = sizeof wideStartup;
    wideStartup.dwFlags = STARTF_USESTDHANDLES;
    wideStartup.hStdInput = startup.hStdInput;
    wideStartup.hStdOutput = startup.hStdOutput;
    wideStartup.hStdError = startup.hStdError;
    const BOOL started =
        wideArguments.empty()
            ? CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process_)
            : CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &wideStartup, &process_);
    if (!started) {
      ADD_FAILURE() << "cannot start " << command_;
      process_ = PROCESS_INFORMATION{};
    }
    CloseHandle(output);
  }
  ~AppProcess() { Wait(); }
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // Asks the window to close, as its close box does.
  static void Close(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

  // Waits for the app to end (ending it after 20 s); its output and exit code.
  AppRun Wait() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 20000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process_.hProcess, &run_.exitCode);
      } else {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
        ADD_FAILURE() << "the app did not end: " << command_;
      }
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
      process_ = PROCESS_INFORMATION{};
      std::ifstream in(outputPath_, std::ios::binary);
      run_.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return run_;
  }

  // The app's clock window once it is shown, found among the windows of its
  // process; nullptr when it has not come up within 10 s.
  HWND Window() const {
    Search search{process_.dwProcessId, nullptr};
    for (int i = 0; i < 500 && !search.found && process_.hProcess; ++i) {
      EnumWindows(FindClockWindow, reinterpret_cast<LPARAM>(&search));
      if (!search.found) Sleep(20);
    }
    return search.found;
  }

 private:
  struct Search {
    DWORD process;
    HWND found;
  };
  static BOOL CALLBACK FindClockWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<Search*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char className[64] = {};
    GetClassNameA(hwnd, className, sizeof className);
    if (owner != search->process || std::string(className) != "HoraluxClock" ||
        !IsWindowVisible(hwnd)) {
      return TRUE;
    }
    search->found = hwnd;
    return FALSE;
  }

  TempDir dir_;
  std::string outputPath_, command_;
  PROCESS_INFORMATION process_{};
  AppRun run_;
};

// Starts the app and waits for it to end.
AppRun RunApp(const std::string& arguments) { return AppProcess(arguments).Wait(); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// Reads the app's screenshots: 8-bit RGB PNGs whose zlib data are stored
// blocks and whose rows use no filter. False for anything else.
bool ReadStoredPng(const std::vector<uint8_t>& png, RgbImage* image) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return false;
  std::vector<uint8_t> zlib;
  int width = 0, height = 0;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Be32(png, at);
    if (length > png.size() - at - 12) return false;
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    const auto body = png.begin() + at + 8;
    if (type == "IHDR") {
      if (length != 13 || body[8] != 8 || body[9] != 2 || body[12] != 0) return false;
      width = static_cast<int>(Be32(png, at + 8));
      height = static_cast<int>(Be32(png, at + 12));
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), body, body + length);
    }
    at += 12 + length;
  }
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
  std::vector<uint8_t> rows;
  for (size_t at = 2; at < zlib.size();) {  // past the zlib header
    const uint8_t blockHeader = zlib[at];
    if ((blockHeader & 6) != 0 || at + 5 > zlib.size()) return false;  // stored blocks only
    const size_t n = zlib[at + 1] | (zlib[at + 2] << 8);
    if (at + 5 + n > zlib.size()) return false;
    rows.insert(rows.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + n);
    at += 5 + n;
    if (blockHeader & 1) break;  // the last block
  }
  const size_t rowBytes = static_cast<size_t>(width) * 3 + 1;
  if (rows.size() != rowBytes * height) return false;
  *image = RgbImage(width, height);
  for (int y = 0; y < height; ++y) {
    if (rows[y * rowBytes] != 0) return false;
    std::copy(rows.begin() + y * rowBytes + 1, rows.begin() + (y + 1) * rowBytes, image->At(0, y));
  }
  return true;
}

// Runs the app for half a second and reads its screenshot.
::testing::AssertionResult RunAndShoot(const std::string& arguments, RgbImage* shot) {
  TempDir dir;
  const std::string path = dir.PathOf("clock.png");
  const AppRun run = RunApp("--seconds 0.5 --screenshot \"" + path + "\" " + arguments);
  if (run.exitCode != 0) {
    return ::testing::AssertionFailure() << "exit code " << run.exitCode << ": " << run.output;
  }
  if (!ReadStoredPng(ReadBytes(path), shot)) {
    return ::testing::AssertionFailure() << "no readable screenshot: " << run.output;
  }
  return ::testing::AssertionSuccess();
}

// Whether the window's client area shows the face wherever no hand or
// digit can be: the second hand (118 long, pen 4) stays within 121 pixels of
// the centre, so every pixel farther than 126 is the face's. The frame is
// as wide at the left, right and bottom; the caption is above.
::testing::AssertionResult ShowsFace(const RgbImage& shot, const RgbImage& face) {
  const int border = (shot.width - kClient) / 2;
  const int top = shot.height - kClient - border;
  if (border < 0 || top < 0) return ::testing::AssertionFailure() << "screenshot too small";
  int checked = 0;
  for (int y = 0; y < kClient; ++y) {
    for (int x = 0; x < kClient; ++x) {
      if (std::hypot(x - 119.5, y - 119.5) <= 126) continue;
      const uint8_t* got = shot.At(border + x, top + y);
      const uint8_t* want = face.At(x, y);
      if (!std::equal(got, got + 3, want)) {
        return ::testing::AssertionFailure()
               << "client pixel (" << x << ", " << y << ") is " << int{got[0]} << "," << int{got[1]}
               << "," << int{got[2]} << ", the face's " << int{want[0]} << "," << int{want[1]} << ","
               << int{want[2]};
      }
      ++checked;
    }
  }
  return ::testing::AssertionSuccess() << checked << " pixels";
}

RgbImage FromJpegReference(const std::vector<uint8_t>& stream) {
  const JpegReference decoded = DecodeJpegReference(stream);
  RgbImage image(decoded.width, decoded.height);
  if (decoded.ok && decoded.components == 3) image.rgb = decoded.samples;
  return image;
}

// Every pixel its own colour, so a shifted or flipped face shows.
BmpImage PatternFace24() {
  BmpImage bmp;
  bmp.width = kClient;
  bmp.height = kClient;
  bmp.bitCount = 24;
  for (int y = 0; y < kClient; ++y) {
    for (int x = 0; x < kClient; ++x) bmp.pixels.push_back(0x300000u | (y << 8) | x);
  }
  return bmp;
}

RgbImage FromBmp(const BmpImage& bmp) {
  RgbImage image(bmp.width, bmp.height);
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < bmp.width; ++x) {
      const uint32_t rgb = BmpExpectedRgb(bmp, x, y);
      image.Set(x, y, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                static_cast<uint8_t>(rgb));
    }
  }
  return image;
}

struct PiFace {
  std::vector<uint8_t> file;
  RgbImage face;
};

// A picture using every code of the format, in colorCount random colours.
PiFace MakePiFace(int32_t colorCount, const PiHeaderOptions& header = {}) {
  const PiPicture picture = PiMakePicture(PiPattern::kMosaic, kClient, kClient, colorCount, 7);
  const std::vector<uint8_t> palette = PiRandomPalette(colorCount, 7);
  PaletteImage shown;
  shown.width = picture.width;
  shown.height = picture.height;
  shown.indices = picture.indices;
  shown.palette = palette;
  return {PiEncodeFile(picture, palette, header), ExpandPalette(shown)};
}

std::vector<uint8_t> FaceJpeg(JpegKind kind) {
  JpegFixture fixture;
  fixture.width = kClient;
  fixture.height = kClient;
  fixture.kind = kind;
  return WriteJpeg(fixture);
}

TEST(ClockApp, RunsTheClockOnTheGeneratedPicturesAndSavesItsWindow) {
  RgbImage shot;
  TempDir dir;
  const std::string path = dir.PathOf("clock.png");
  const AppRun run = RunApp("--seconds 0.5 --alarm 7:30 --screenshot \"" + path + "\"");
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  ASSERT_TRUE(ReadStoredPng(ReadBytes(path), &shot)) << run.output;
  EXPECT_GE(shot.width, kClient);
  EXPECT_GE(shot.height, kClient);
  EXPECT_TRUE(ShowsFace(shot, DrawClockFace()));
  EXPECT_NE(run.output.find("screenshot of \""), std::string::npos) << run.output;
}

TEST(ClockApp, ShowsAFaceOfEachFormat) {
  const std::vector<uint8_t> baseline = FaceJpeg(JpegKind::kBaseline);
  const BmpImage bmp8 = BmpPattern(kClient, kClient, 8, 3);
  std::vector<uint8_t> behindData(3000, 'x');
  behindData.insert(behindData.end(), baseline.begin(), baseline.end());
  const std::string generatedJpeg = ExeDir() + "\\clock_face.jpg";
  const PiFace pi256 = MakePiFace(256), pi16 = MakePiFace(16);
  PiHeaderOptions prefixed;
  prefixed.signatureAt128 = true;
  const PiFace piAt128 = MakePiFace(16, prefixed);
  const struct {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;  // empty: name is a generated file beside the app
    RgbImage face;
  } cases[] = {
      {"24-bit BMP", "face.bmp", WriteBmp(PatternFace24()), FromBmp(PatternFace24())},
      {"8-bit BMP known by its content", "face.picture", WriteBmp(bmp8), FromBmp(bmp8)},
      {"baseline JPEG", "face.jpg", baseline, FromJpegReference(baseline)},
      {"progressive JPEG", "face.JPEG", FaceJpeg(JpegKind::kProgressive),
       FromJpegReference(FaceJpeg(JpegKind::kProgressive))},
      {"JPEG behind 3000 bytes of other data", "face.jpg", behindData, FromJpegReference(baseline)},
      {"JPEG known by its content", "face", baseline, FromJpegReference(baseline)},
      {"the generated JPEG face", "clock_face.jpg", {}, FromJpegReference(ReadBytes(generatedJpeg))},
      {"256-colour Pi", "face.pi", pi256.file, pi256.face},
      {"16-colour Pi", "face.Pi", pi16.file, pi16.face},
      {"Pi behind 128 bytes, known by its content", "face", piAt128.file, piAt128.face},
      {"the generated Pi face", "clock_face.pi", {}, ExpandPalette(ReduceColours(DrawClockFace(), 256))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = c.bytes.empty() ? ExeDir() + "\\" + c.name : dir.Write(c.name, c.bytes);
    ASSERT_EQ(c.face.width, kClient) << "no reference face";
    RgbImage shot;
    ASSERT_TRUE(RunAndShoot("--face \"" + path + "\"", &shot));
    EXPECT_TRUE(ShowsFace(shot, c.face));
  }
}

TEST(ClockApp, SaysWhichLoaderRefusedThePictureAndWithWhatStatus) {
  std::vector<uint8_t> cutBmp = WriteBmp(PatternFace24());
  cutBmp.resize(cutBmp.size() / 2);
  const std::vector<uint8_t> text(200, 'x');
  const struct {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no such file
    DWORD exitCode;
    const char* message;
  } cases[] = {
      {"missing BMP", "none.bmp", {}, 1, "cannot load the face %s: _BmpLoad@16 returned -1 ("},
      {"text named .jpg", "face.jpg", text, 1, "cannot load the face %s: _JpegLoad@16 returned -2 ("},
      {"text named .bmp", "face.bmp", text, 1, "cannot load the face %s: _BmpLoad@16 returned -3 ("},
      {"text named .pi", "face.pi", text, 1, "cannot load the face %s: _PiLoad@16 returned -2 ("},
      {"missing Pi", "none.pi", {}, 1, "cannot load the face %s: _PiLoad@16 returned -3 ("},
      {"unknown content", "face.txt", text, 1,
       "cannot load the face %s: neither its name nor its first bytes say BMP, JPEG or Pi"},
      // Drawn all the same: a warning, and the clock runs.
      {"BMP cut short", "face.bmp", cutBmp, 0, "the face %s: _BmpLoad@16 returned -32 ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = c.bytes.empty() ? dir.PathOf(c.name) : dir.Write(c.name, c.bytes);
    const AppRun run = RunApp("--seconds 0.2 --face \"" + path + "\"");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    char message[512];
    std::snprintf(message, sizeof message, c.message, path.c_str());
    EXPECT_NE(run.output.find(message), std::string::npos)
        << "output: " << run.output << "\nexpected: " << message;
  }
}

TEST(ClockApp, RefusesBadArgumentsWithTheReasonAndMissingPictures) {
  const struct {
    const char* arguments;
    const char* reason;  // in "clockapp: <reason>" on the first line
  } cases[] = {
      {"--bogus", "unknown option --bogus"},
      {"--face", "--face needs a value"},
      {"--caption", "--caption needs a value"},
      {"--seconds x", "--seconds x: the time is a number of seconds"},
      {"--seconds -1", "--seconds -1: the time is a number of seconds"},
      {"--form 5", "--form 5: the form is 0 standard"},
      {"--form -1", "--form -1: the form is 0 standard"},
      {"--form 2x", "--form 2x: the form is 0 standard"},
      {"--form", "--form needs a value"},
      {"--design 3,0", "--design 3,0: the digits (0 upper, 1 lower, 2 none) must be a whole number from 0 to 2"},
      {"--design 0,2", "--design 0,2: the hands (0 on, 1 off) must be a whole number from 0 to 1"},
      {"--design 1", "--design 1: the design is D,A"},
      {"--design 1,1,1", "--design 1,1,1: the design is D,A"},
      {"--alarm 25:99", "--alarm 25:99: the hour must be a whole number from 0 to 23"},
      {"--alarm 24:00", "--alarm 24:00: the hour must be"},
      {"--alarm 7:60", "--alarm 7:60: the minute must be a whole number from 0 to 59"},
      {"--alarm 7:30:60", "--alarm 7:30:60: the second must be a whole number from 0 to 59"},
      {"--alarm 7:-1", "--alarm 7:-1: the minute must be"},
      {"--alarm 7:3x", "--alarm 7:3x: the minute must be"},
      {"--alarm 7:", "--alarm 7:: the minute must be"},
      {"--alarm 7", "--alarm 7: the time is HH:MM or HH:MM:SS, 24-hour"},
      {"--alarm 7:30:00:00", "--alarm 7:30:00:00: the time is HH:MM or HH:MM:SS"},
      {"--alarm \"\"", "--alarm : the time is HH:MM or HH:MM:SS"},
      // Checked before anything runs, wherever it stands.
      {"--form 1 --alarm 7:30 --design 9,9", "--design 9,9: the digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const AppRun run = RunApp(c.arguments);
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_EQ(run.output.rfind(std::string("clockapp: ") + c.reason, 0), 0u) << run.output;
    EXPECT_NE(run.output.find("usage: clockapp"), std::string::npos) << run.output;
  }
  TempDir empty;
  const AppRun run = RunApp("--seconds 1 --assets \"" + empty.path() + "\"");
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.output.find("cannot load the face " + empty.path() + "\\clock_face.bmp: _BmpLoad@16"),
            std::string::npos)
      << run.output;
  const std::string noSound = empty.PathOf("none.wav");
  const AppRun silent = RunApp("--seconds 1 --sound \"" + noSound + "\"");
  EXPECT_EQ(silent.exitCode, 1u);
  EXPECT_NE(silent.output.find("cannot find the alarm sound " + noSound), std::string::npos)
      << silent.output;
}

TEST(ClockApp, HelpListsTheOptionsAndStartsNothing) {
  const AppRun run = RunApp("--help");
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  for (const char* option : {"--alarm", "--sound", "--assets", "--face", "--form", "--design",
                             "--caption", "--seconds", "--screenshot"}) {
    EXPECT_NE(run.output.find(std::string("\n  ") + option), std::string::npos) << option;
  }
}

// The read-me of the release folder (made by the win32 build) names each
// option the app knows.
TEST(ClockApp, ReleaseReadmeNamesEveryOptionOfItsHelp) {
  const char* release = std::getenv("HORALUX_RELEASE_DIR");
  ASSERT_TRUE(release && *release) << "HORALUX_RELEASE_DIR is not set";
  std::ifstream in(std::string("Z:") + release + "/README.txt");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t clock = readme.find("The clock\n");
  ASSERT_NE(clock, std::string::npos) << "no section on the clock in README.txt";
  const auto optionsIn = [](const std::string& text) {
    static const std::regex option(R"(--[a-z]+)");
    std::set<std::string> options;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
      options.insert(it->str());
    }
    return options;
  };
  const AppRun help = RunApp("--help");
  EXPECT_GE(optionsIn(help.output).size(), 10u) << help.output;
  EXPECT_EQ(optionsIn(readme.substr(clock)), optionsIn(help.output));
}

TEST(ClockApp, StartsWithEachWindowForm) {
  for (int form = 0; form <= 4; ++form) {
    SCOPED_TRACE("form " + std::to_string(form));
    AppProcess app("--seconds 20 --form " + std::to_string(form));
    HWND window = app.Window();
    ASSERT_TRUE(window) << app.Wait().output;
    // The library places regions on the client area at 3 right and
    // caption + 3 down: the app's frame must put it there.
    RECT frame{};
    POINT client{0, 0};
    GetWindowRect(window, &frame);
    ClientToScreen(window, &client);
    EXPECT_EQ(client.x - frame.left, window_forms::kFrame);
    EXPECT_EQ(client.y - frame.top, GetSystemMetrics(SM_CYCAPTION) + window_forms::kFrame);
    EXPECT_TRUE(window_forms::HasFormRegion(window, form));
    AppProcess::Close(window);
    const AppRun run = app.Wait();
    EXPECT_EQ(run.exitCode, 0u) << run.output;
  }
}

TEST(ClockApp, ScreenshotOfTheCircleShowsTheDesktopOutsideIt) {
  RgbImage shot;
  ASSERT_TRUE(RunAndShoot("--form 1", &shot));
  const int border = (shot.width - kClient) / 2;
  const int top = shot.height - kClient - border;
  ASSERT_GE(top, border);
  int outsideDrawn = 0, insideDesktop = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = shot.At(x, y);
      const bool desktop = p[0] == 0 && p[1] == 128 && p[2] == 128;
      const double d = std::hypot(x - border - 119.5, y - top - 119.5);
      if (d > 121.5 && !desktop) ++outsideDrawn;  // caption and frame included
      if (d < 118 && desktop) ++insideDesktop;
    }
  }
  EXPECT_EQ(outsideDrawn, 0);
  EXPECT_EQ(insideDesktop, 0);
}

// The caption in the ANSI code page, as the title shows it.
std::string InCodePage(const std::wstring& text) {
  char bytes[512] = {};
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
  return bytes;
}

TEST(ClockApp, CaptionOptionReachesTheTitleInTheCodePageCutAt127Bytes) {
  // The command line goes through the code page on its way to the app: these
  // bytes arrive unchanged in code page 1252, the prefix's default.
  if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
  std::string alphabet;
  for (int i = 0; i < 200; ++i) alphabet += static_cast<char>('a' + i % 26);
  std::string accents;  // 100 characters, 200 bytes of UTF-8, 100 in the code page
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
  const struct {
    const char* what;
    std::string text, shown;
    const char* warning;  // in the output, or nullptr for none
    std::wstring wide;    // given: the caption on a Unicode command line instead of text
  } cases[] = {
      {"plain", "Tea time", "Tea time", nullptr, L""},
      {"UTF-8", "Caf\xC3\xA9 \xC3\xA0 4", InCodePage(L"Caf\u00E9 \u00E0 4"), nullptr, L""},
      {"already in the code page", "Caf\xE9", "Caf\xE9", nullptr, L""},
      {"a character the code page lacks", "Tea \xE2\x98\x95", "Tea ?",
       "clockapp: the caption has characters code page 1252 lacks: shown as ?", L""},
      {"127 bytes", alphabet.substr(0, 127), alphabet.substr(0, 127), nullptr, L""},
      {"200 bytes", alphabet, alphabet.substr(0, 127),
       "clockapp: the caption is 200 bytes; the clock shows its first 127", L""},
      {"counted after conversion", accents, std::string(100, '\xE9'), nullptr, L""},
      {"Unicode command line", "", "Caf\xE9", nullptr, L"Caf\u00E9"},
      {"Unicode command line, a character the code page lacks", "", "Tea ?",
       "clockapp: the caption has characters code page 1252 lacks: shown as ?", L"Tea \u2615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppProcess app(c.wide.empty() ? "--seconds 20 --caption \"" + c.text + "\"" : "",
                   c.wide.empty() ? L"" : L"--seconds 20 --caption \"" + c.wide + L"\"");
    HWND window = app.Window();
    ASSERT_TRUE(window) << app.Wait().output;
    // The clock writes the title at its first second.
    const std::string ending = "m. - " + c.shown;
    const auto shown = [&](const std::string& title) {
      return title.size() >= ending.size() &&
             title.compare(title.size() - ending.size(), ending.size(), ending) == 0;
    };
    std::string title;
    for (int i = 0; i < 250 && !shown(title); ++i) {
      if (i > 0) Sleep(20);
      char text[512] = {};
      GetWindowTextA(window, text, sizeof text);
      title = text;
    }
    EXPECT_TRUE(shown(title)) << "title: " << title;
    AppProcess::Close(window);
    const AppRun run = app.Wait();
    EXPECT_EQ(run.exitCode, 0u);
    if (c.warning) {
      EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("clockapp:"), std::string::npos) << run.output;
    }
  }
}

int CALLBACK CountFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM lp) {
  ++*reinterpret_cast<int*>(lp);
  return 1;
}

// The close button as the system draws it from its symbol font, at the size
// the caption gives it.
RgbImage RenderedCloseButton() {
  const int width = GetSystemMetrics(SM_CXSIZE) - 2, height = GetSystemMetrics(SM_CYSIZE) - 4;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT button{0, 0, width, height};
  DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  GdiFlush();
  RgbImage image(width, height);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(bits) + y * stride;
    for (int x = 0; x < width; ++x) image.Set(x, y, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return image;
}

// Where the picture lies in the shot's rows above rowLimit, right half,
// compared inside a frame of inset pixels; -1, -1 when nowhere.
POINT FindPicture(const RgbImage& shot, const RgbImage& picture, int rowLimit, int inset) {
  for (int y = 0; y + picture.height <= rowLimit; ++y) {
    for (int x = shot.width / 2; x + picture.width <= shot.width; ++x) {
      bool same = true;
      for (int py = inset; py < picture.height - inset && same; ++py) {
        same = std::equal(picture.At(inset, py), picture.At(picture.width - inset, py),
                          shot.At(x + inset, y + py));
      }
      if (same) return POINT{x, y};
    }
  }
  return POINT{-1, -1};
}

TEST(ClockApp, TitleBarButtonsAreDrawnAsSymbolsNotLetters) {
  // The title-bar buttons are glyphs of Marlett, one of Wine's own fonts
  // (fonts-wine); without it they show the letters "0 1 r".
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(wanted.lfFaceName, "Marlett");
  int families = 0;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &wanted, CountFamily, reinterpret_cast<LPARAM>(&families), 0);
  ReleaseDC(nullptr, screen);
  EXPECT_GT(families, 0) << "no Marlett in the prefix: ./horalux setup installs fonts-wine";

  RgbImage shot;
  ASSERT_TRUE(RunAndShoot("", &shot));
  const int border = (shot.width - kClient) / 2;
  const int top = shot.height - kClient - border;
  const RgbImage close = RenderedCloseButton();
  // The caption's buttons have an edge of their own: the glyph inside it is
  // compared.
  constexpr int kEdge = 2;
  const POINT at = FindPicture(shot, close, top, kEdge);
  ASSERT_GE(at.x, 0) << "no close button like the rendered one in the caption";
  // The close glyph is an X: its dark pixels mirror left to right and top to
  // bottom. The letter r does neither.
  const auto dark = [](const uint8_t* p) { return p[0] + p[1] + p[2] < 3 * 128; };
  int left = close.width, right = -1, upper = close.height, lower = -1, count = 0;
  for (int y = kEdge; y < close.height - kEdge; ++y) {
    for (int x = kEdge; x < close.width - kEdge; ++x) {
      if (!dark(close.At(x, y))) continue;
      left = std::min(left, x), right = std::max(right, x);
      upper = std::min(upper, y), lower = std::max(lower, y);
      ++count;
    }
  }
  ASSERT_GT(count, 4) << "no glyph in the close button";
  int unmirrored = 0;
  for (int y = upper; y <= lower; ++y) {
    for (int x = left; x <= right; ++x) {
      const bool here = dark(close.At(x, y));
      if (here != dark(close.At(left + right - x, y))) ++unmirrored;
      if (here != dark(close.At(x, upper + lower - y))) ++unmirrored;
    }
  }
  EXPECT_EQ(unmirrored, 0) << "the close button's glyph is not an X (" << count << " dark pixels)";
}

// The rows of the client area where the screenshot differs from the face.
struct Difference {
  int count = 0, firstRow = -1, lastRow = -1;
  double farthest = 0;  // from the centre
};

Difference DifferenceFromFace(const RgbImage& shot, const RgbImage& face) {
  const int border = (shot.width - kClient) / 2;
  const int top = shot.height - kClient - border;
  Difference d;
  for (int y = 0; y < kClient; ++y) {
    for (int x = 0; x < kClient; ++x) {
      const uint8_t* got = shot.At(border + x, top + y);
      if (std::equal(got, got + 3, face.At(x, y))) continue;
      if (d.count++ == 0) d.firstRow = y;
      d.lastRow = y;
      d.farthest = std::max(d.farthest, std::hypot(x - 119.5, y - 119.5));
    }
  }
  return d;
}

TEST(ClockApp, DesignOptionPlacesOrHidesTheDigitsAndHands) {
  const RgbImage face = DrawClockFace();
  // Digits are 12 rows high at row 40 (upper) or 188 (lower); the hands
  // stay within 121 pixels of the centre.
  const struct {
    const char* design;
    bool changed;
    int firstRow, lastRow;  // where the changes may lie
    double farthest;
  } cases[] = {
      {"2,1", false, -1, -1, 0},   // neither digits nor hands: the face as it is
      {"0,1", true, 40, 51, 200},  // upper digits only
      {"1,1", true, 188, 199, 200},
      {"2,0", true, 0, kClient - 1, 126},  // hands only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.design);
    RgbImage shot;
    ASSERT_TRUE(RunAndShoot(std::string("--design ") + c.design, &shot));
    const Difference d = DifferenceFromFace(shot, face);
    EXPECT_EQ(d.count > 0, c.changed) << d.count << " pixels differ";
    if (!c.changed || d.count == 0) continue;
    EXPECT_GE(d.firstRow, c.firstRow);
    EXPECT_LE(d.lastRow, c.lastRow);
    EXPECT_LE(d.farthest, c.farthest);
  }
}

// Whether the window's thread runs the system's move loop: it holds the
// move-size capture.
bool InMoveLoop(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
         (info.flags & GUI_INMOVESIZE) != 0;
}

// Puts the mouse back where it was: a menu opened later under it would
// take its hovering for a choice.
struct CursorKept {
  POINT at{};
  CursorKept() { GetCursorPos(&at); }
  ~CursorKept() { SetCursorPos(at.x, at.y); }
};

TEST(ClockApp, LeftButtonOnTheClockDragsTheWindow) {
  CursorKept cursor;
  AppProcess app("--seconds 20 --form 1");
  HWND window = app.Window();
  ASSERT_TRUE(window) << app.Wait().output;
  RECT before{}, after{};
  GetWindowRect(window, &before);
  POINT grab{before.left + 120, before.top + 140};
  SetCursorPos(grab.x, grab.y);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(117, 118));
  bool inLoop = false;
  for (int i = 0; i < 250 && !inLoop; ++i) {
    Sleep(20);
    inLoop = InMoveLoop(window);
  }
  EXPECT_TRUE(inLoop) << "no move loop after the button went down";
  // The mouse moves with the button held: the window follows it as it goes.
  for (int step = 1; step <= 4; ++step) {
    SetCursorPos(grab.x + 10 * step, grab.y + 5 * step);
    for (int i = 0; i < 250; ++i) {
      GetWindowRect(window, &after);
      if (after.left - before.left == 10 * step && after.top - before.top == 5 * step) break;
      Sleep(20);
    }
    EXPECT_EQ(after.left - before.left, 10 * step);
    EXPECT_EQ(after.top - before.top, 5 * step);
  }
  PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
  for (int i = 0; i < 250 && InMoveLoop(window); ++i) Sleep(20);
  EXPECT_FALSE(InMoveLoop(window)) << "the move loop did not end";
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, 20);
  AppProcess::Close(window);
  EXPECT_EQ(app.Wait().exitCode, 0u);
}

struct WindowSearch {
  const char* className;
  HWND found;
};

BOOL CALLBACK FindVisibleOfClass(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<WindowSearch*>(lp);
  char className[16] = {};
  GetClassNameA(hwnd, className, sizeof className);
  if (std::string(className) != search->className || !IsWindowVisible(hwnd)) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// A visible top-level window of the class on the thread (another process's
// too), or nullptr.
HWND VisibleThreadWindow(DWORD thread, const char* className) {
  WindowSearch search{className, nullptr};
  EnumThreadWindows(thread, FindVisibleOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The popup menu the window's thread shows, once it is up; nullptr if none
// comes within 5 s.
HWND ShownMenu(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  HWND menu = nullptr;
  for (int i = 0; i < 250 && !menu; ++i) {
    menu = VisibleThreadWindow(thread, "#32768");
    if (!menu) Sleep(20);
  }
  return menu;
}

// A right click at the client point *at (left as the screen point it is):
// the menu it opens, as ShownMenu finds it.
HWND RightClickMenu(HWND window, POINT* at) {
  ClientToScreen(window, at);
  // What a right click's button-up makes of it.
  PostMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(at->x, at->y));
  return ShownMenu(window);
}

TEST(ClockApp, RightClickOpensTheMenuAtTheMouseAndExitCloses) {
  AppProcess app("--seconds 15");
  HWND window = app.Window();
  ASSERT_TRUE(window) << app.Wait().output;
  POINT at{100, 90};
  HWND menu = RightClickMenu(window, &at);
  ASSERT_TRUE(menu) << "no menu";
  RECT place{};
  GetWindowRect(menu, &place);
  EXPECT_EQ(place.left, at.x);
  EXPECT_EQ(place.top, at.y);
  // Exit is the sixth item; the separator is skipped.
  PostKeys(menu, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
  const DWORD start = GetTickCount();
  const AppRun run = app.Wait();
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_LT(GetTickCount() - start, 10000u) << "closed by --seconds, not by Exit";
}

// The dialog the window's thread shows, once it is up with its controls;
// nullptr if none comes within 5 s.
HWND ShownDialog(HWND window, int control) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  HWND dialog = nullptr;
  for (int i = 0; i < 250 && !(dialog && GetDlgItem(dialog, control)); ++i) {
    if (i > 0) Sleep(20);
    dialog = VisibleThreadWindow(thread, "#32770");
  }
  return dialog && GetDlgItem(dialog, control) ? dialog : nullptr;
}

std::string DialogText(HWND dialog, int id) {
  char text[64] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

TEST(ClockApp, AlarmDialogShowsTheAlarmGivenAtStart) {
  constexpr int kHour = 1006, kMinute = 1007, kSecond = 1008;
  constexpr int kAm = 1001, kPm = 1002, kOn = 1003, kOff = 1004;
  const struct {
    const char* alarm;  // nullptr: no --alarm
    const char *hour, *minute, *second;
    int halfDay, onOff;
  } cases[] = {
      {"16:32:13", "4", "32", "13", kPm, kOn},
      {"0:05", "0", "5", "0", kAm, kOn},
      {nullptr, "0", "0", "0", kAm, kOff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alarm ? c.alarm : "no alarm");
    AppProcess app(std::string("--seconds 20") + (c.alarm ? std::string(" --alarm ") + c.alarm : ""));
    HWND window = app.Window();
    ASSERT_TRUE(window) << app.Wait().output;
    POINT at{60, 60};
    HWND menu = RightClickMenu(window, &at);
    ASSERT_TRUE(menu) << "no menu";
    PostKeys(menu, {VK_DOWN, VK_RETURN});  // Alarm Setting...
    HWND dialog = ShownDialog(window, kHour);
    ASSERT_TRUE(dialog) << "no alarm dialog";
    EXPECT_EQ(WindowTextOf(dialog), "Alarm Setting.");
    EXPECT_EQ(DialogText(dialog, kHour), c.hour);
    EXPECT_EQ(DialogText(dialog, kMinute), c.minute);
    EXPECT_EQ(DialogText(dialog, kSecond), c.second);
    for (int radio : {kAm, kPm, kOn, kOff}) {
      const bool checked = radio == c.halfDay || radio == c.onOff;
      EXPECT_EQ(IsDlgButtonChecked(dialog, radio), checked ? BST_CHECKED : BST_UNCHECKED) << radio;
    }
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
    AppProcess::Close(window);
    EXPECT_EQ(app.Wait().exitCode, 0u);
  }
}

TEST(ClockApp, AlarmSoundIsTheChimeBesideThePicturesUnlessGiven) {
  constexpr int kFileNameBox = 1148;  // the open-file dialog's name
  TempDir noChime;  // the pictures without the chime: the alarm beeps
  for (const char* picture : {"clock_face.bmp", "clock_digits.bmp"}) {
    ASSERT_TRUE(CopyFileA((ExeDir() + "\\" + picture).c_str(), noChime.PathOf(picture).c_str(), FALSE));
  }
  TempDir sounds;
  const std::string bell = sounds.Write("bell.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  const struct {
    std::string arguments;
    const char* startsOn;  // the sound in force, as the Alarm Sound dialog shows it
  } cases[] = {
      {"", "chime.wav"},
      {"--sound \"" + bell + "\"", "bell.wav"},
      {"--assets \"" + noChime.path() + "\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    AppProcess app("--seconds 20 " + c.arguments);
    HWND window = app.Window();
    ASSERT_TRUE(window) << app.Wait().output;
    POINT at{60, 60};
    HWND menu = RightClickMenu(window, &at);
    ASSERT_TRUE(menu) << "no menu";
    PostKeys(menu, {VK_DOWN, VK_DOWN, VK_RETURN});  // Alarm Sound...
    HWND dialog = ShownDialog(window, kFileNameBox);
    ASSERT_TRUE(dialog) << "no open-file dialog";
    // Sent, not GetWindowText: that reads no control of another process.
    char name[MAX_PATH] = {};
    SendMessageTimeoutA(GetDlgItem(dialog, kFileNameBox), WM_GETTEXT, sizeof name,
                        reinterpret_cast<LPARAM>(name), SMTO_ABORTIFHUNG, 5000, nullptr);
    const std::string startsOn = name;
    EXPECT_EQ(startsOn, c.startsOn);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
    AppProcess::Close(window);
    EXPECT_EQ(app.Wait().exitCode, 0u);
  }
}
}  // namespace
