// The release folder as a script author gets it. Its DLL, the one that
// ships: stripped of its debug information, it must keep the built DLL's
// exports, imports and version block, and load a picture of each kind. This
// program never loads the build's own HORALUX.hpi, so every call goes to the
// release copy. Its guides and read-me refer only to what the folder holds,
// and the alarm's chime is a short WAV file that sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testhost/pe_image.h"
#include "testhost/test_host.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
// The release folder, as the build names it (a Unix path: Wine's drive Z:).
std::string ReleaseDir() {
  const char* dir = std::getenv("HORALUX_RELEASE_DIR");
  // Unset and empty are treated alike; the DLL and guide tests assert on the empty result before
  // they use the path.
  if (!dir || !*dir) return "";
  std::string path = dir;
  // Wine maps drive Z: to the Unix root, so "/out/release" becomes "Z:\out\release" after the loop
  // below.
  if (path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string ReleaseDll() { return ReleaseDir() + "\\HORALUX.hpi"; }
std::string BuiltDll() { return ExeDir() + "\\HORALUX.hpi"; }

long long FileSize(const std::string& path) {
  // ios::ate opens the file at its end, which makes tellg the size. A file that cannot be opened
  // gives -1, which the size checks reject.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long long>(in.tellg()) : -1;
}

std::vector<uint8_t> VersionBlock(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  std::vector<uint8_t> block(size);
  // An empty vector stands for "no version block", whether the size query or the read failed.
  if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

TEST(ReleaseDll, IsStrippedAndKeepsTheExportsImportsAndVersionBlock) {
  ASSERT_FALSE(ReleaseDir().empty()) << "HORALUX_RELEASE_DIR is not set";
  const PeImageInfo release = ReadPeImage(ReleaseDll());
  const PeImageInfo built = ReadPeImage(BuiltDll());
  ASSERT_TRUE(release.valid) << ReleaseDll() << ": " << release.error;
  ASSERT_TRUE(built.valid) << built.error;
  EXPECT_TRUE(release.is32Bit);
  EXPECT_TRUE(release.isDll);
  EXPECT_EQ(release.exportNames, ExpectedExports());
  EXPECT_EQ(release.exportNames, built.exportNames);
  EXPECT_EQ(release.importDlls, built.importDlls);
  // Debug information makes up more than half of the built DLL.
  const long long releaseSize = FileSize(ReleaseDll()), builtSize = FileSize(BuiltDll());
  EXPECT_GT(releaseSize, 0);
  // Doubling the release size avoids the rounding of a division. A missing built DLL, with size
  // -1, fails here too.
  EXPECT_LT(releaseSize * 2, builtSize) << "not stripped: " << releaseSize << " of " << builtSize;

  const std::vector<uint8_t> version = VersionBlock(ReleaseDll());
  // Needed before the comparison, since two missing blocks would be equal.
  ASSERT_FALSE(version.empty()) << "no version block";
  EXPECT_EQ(version, VersionBlock(BuiltDll()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // "\\" asks for the fixed part of the block. The pointer leads into version's own storage, so
  // version must stay alive and unchanged while it is used.
  ASSERT_TRUE(VerQueryValueA(version.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two 16-bit numbers, high half first: together they read 2.0.0.2.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000002u);
}

// Loads the release DLL once for the whole suite and calls its exports by decorated name. The
// picture tests write a file to a temporary folder, load it onto a TestScreen and count the pixels
// that differ from an independently computed picture.
class ReleaseLoads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The full path keeps the loader from searching for another file of the same name.
    module_ = LoadLibraryA(ReleaseDll().c_str());
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test calls into a null
    // module.
    ASSERT_NE(module_, nullptr) << "LoadLibrary(" << ReleaseDll() << ") failed: " << GetLastError();
  }
  static int32_t Call(const char* name, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    // The start value cannot be taken for the success status 0 if the export is missing.
    int32_t status = INT32_MIN;
    if (!CallExport(module_, name, &status, a, b, c, d)) {
      ADD_FAILURE() << "the release DLL has no " << name;
    }
    return status;
  }
  // Lets a pointer travel through Call's integer arguments.
  static intptr_t Arg(const void* p) { return reinterpret_cast<intptr_t>(p); }

  // Counts the screen's pixels that differ from the expected 0xRRGGBB.
  template <typename Expected>
  static int Differences(TestScreen& screen, int width, int height, Expected expected) {
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      // The comparison adds 1 for a wrong pixel and 0 for a right one, so a bad picture gives one
      // failure with a count instead of one per pixel.
      for (int x = 0; x < width; ++x) wrong += screen.Rgb(x, y) != expected(x, y);
    }
    return wrong;
  }

  static HMODULE module_;
};
HMODULE ReleaseLoads::module_ = nullptr;

TEST_F(ReleaseLoads, ComesFromTheReleaseFolder) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module_, path, sizeof path);
  // Compared without regard to case, as Windows treats file names.
  EXPECT_EQ(lstrcmpiA(path, ReleaseDll().c_str()), 0) << path;
}

TEST_F(ReleaseLoads, ABmpPicture) {
  TempDir dir;
  const BmpImage bmp = BmpPattern(37, 23, 24, 5);
  const std::string file = dir.Write("picture.bmp", WriteBmp(bmp));
  // The screen is larger than the picture; only the picture's own area is compared.
  TestScreen screen(HiddenScreen(40, 30));
  uint8_t palette[768] = {};
  ASSERT_EQ(Call("_BmpLoad@16", Arg(screen.record()), Arg(file.c_str()), 0, Arg(palette)), 0);
  EXPECT_EQ(Differences(screen, bmp.width, bmp.height,
                        [&](int x, int y) { return BmpExpectedRgb(bmp, x, y); }),
            0);
}

TEST_F(ReleaseLoads, AJpegPicture) {
  TempDir dir;
  JpegFixture fixture;
  fixture.width = 48;
  fixture.height = 32;
  const std::vector<uint8_t> stream = WriteJpeg(fixture);
  // JPEG is lossy, so the expected pixels come from decoding the same stream, not from the colours
  // that went into it.
  const JpegReference reference = DecodeJpegReference(stream);
  ASSERT_TRUE(reference.ok);
  // The lookup below reads three bytes per pixel and would run wrong on a grey picture.
  ASSERT_EQ(reference.components, 3);
  const std::string file = dir.Write("picture.jpg", stream);
  TestScreen screen(HiddenScreen(48, 32));
  ASSERT_EQ(Call("_JpegLoad@16", Arg(screen.record()), Arg(file.c_str()), 0, 0), 0);
  EXPECT_EQ(Differences(screen, 48, 32,
                        [&](int x, int y) {
                          // Rows follow each other without padding: pixel (2, 1) starts at sample
                          // (48 + 2) * 3 = 150.
                          const uint8_t* p = &reference.samples[(static_cast<size_t>(y) * 48 + x) * 3];
                          return (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
                        }),
            0);
}

TEST_F(ReleaseLoads, APiPicture) {
  TempDir dir;
  const PiPicture picture = PiMakePicture(PiPattern::kMosaic, 64, 40, 16, 3);
  const std::vector<uint8_t> colours = PiRandomPalette(16, 3);
  const std::string file = dir.Write("picture.pi", PiEncodeFile(picture, colours));
  TestScreen screen(HiddenScreen(64, 40));
  uint8_t palette[768] = {};
  ASSERT_EQ(Call("_PiLoad@16", Arg(screen.record()), Arg(file.c_str()), 0x0F, Arg(palette)), 0);
  EXPECT_EQ(Differences(screen, 64, 40,
                        [&](int x, int y) {
                          // The picture holds colour numbers; times 3, a number gives the place of
                          // its red byte in the colour list.
                          const uint8_t* c = &colours[picture.indices[y * 64 + x] * 3];
                          return (uint32_t{c[0]} << 16) | (c[1] << 8) | c[2];
                        }),
            0);
}

// ---------------------------------------------------------------- the guides

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadText(const std::string& path) {
  // Binary mode keeps every byte as it is, which the WAV test relies on. A file that cannot be
  // opened reads as empty text, and both callers reject that.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the release's docs folder with the extension, as paths.
std::vector<std::string> DocsWith(const std::string& extension) {
  std::vector<std::string> paths;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((ReleaseDir() + "\\docs\\*" + extension).c_str(), &found);
  // A missing folder and a folder without matches both give an empty list, which the test's
  // minimum count turns into a failure.
  if (find == INVALID_HANDLE_VALUE) return paths;
  do {
    paths.push_back(ReleaseDir() + "\\docs\\" + found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  // The system promises no order, so sorting keeps failure output the same between runs.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Words that name a file or folder: with a slash, starting with "./", or
// ending in a file extension. Not the reader's own files: absolute paths,
// capital placeholders (FILE.png), bare extensions (.jpg), or web addresses.
bool NamesAFile(const std::string& word) {
  // The character class before the dot is what rules out a bare ".jpg" while letting "*.bmp"
  // through.
  static const std::regex file(R"(.*[A-Za-z0-9_*-]\.(md|txt|bmp|jpe?g|pi|wav|png|exe|hpi|dll|cpp|h|sh|cmake|zip))");
  static const std::regex placeholder(R"([A-Z]+\.[a-z]+)");
  // The exclusions come before the slash test at the end, because web addresses contain slashes
  // too.
  if (word.empty() || word.find("://") != std::string::npos) return false;
  if (word[0] == '\\' || (word.size() > 1 && word[1] == ':')) return false;
  if (std::regex_match(word, placeholder)) return false;
  // A slash is enough by itself, so folder names without an extension are checked as well.
  return word.find('/') != std::string::npos || std::regex_match(word, file);
}

// Whether the release holds what the word names, beside the doc or at the
// release's top; a pattern needs its folder only.
bool ReleaseHolds(const std::string& docFolder, std::string word) {
  if (word.find('*') != std::string::npos) {
    const size_t slash = word.rfind('/');
    word = slash == std::string::npos ? "." : word.substr(0, slash);
  }
  if (word.rfind("./", 0) == 0) word = word.substr(2);
  for (char& c : word) {
    if (c == '/') c = '\\';
  }
  // A guide in docs may name a neighbour or, as a reader at the release's top would, a path such
  // as "docs/x.md".
  return Exists(docFolder + "\\" + word) || Exists(ReleaseDir() + "\\" + word);
}

// The words a document names files with: every word of a read-me; in a
// Markdown guide, the words of its code spans and the targets of its links.
std::vector<std::string> FileWords(const std::string& text, bool markdown) {
  std::vector<std::string> pieces;
  if (markdown) {
    // The first group is a code span within one line, the second a link target up to the bracket
    // or a blank; just one of them matches per hit.
    static const std::regex span(R"(`([^`\n]+)`|\]\(([^)\s]+)\))");
    for (std::sregex_iterator it(text.begin(), text.end(), span), end; it != end; ++it) {
      pieces.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    }
  } else {
    pieces.push_back(text);
  }
  std::vector<std::string> words;
  for (const std::string& piece : pieces) {
    std::istringstream in(piece);
    std::string word;
    while (in >> word) {
      // Strips the punctuation around a word: "docs/a.md)." becomes "docs/a.md". The front loop
      // stops at "./", whose dot belongs to the path.
      const auto trim = [](char c) { return std::strchr("\"'()[],;:.", c) != nullptr; };
      while (!word.empty() && trim(word.back())) word.pop_back();
      while (!word.empty() && trim(word.front()) && word.rfind("./", 0) != 0) word.erase(0, 1);
      if (NamesAFile(word)) words.push_back(word);
    }
  }
  return words;
}

TEST(ReleaseDocs, ReferOnlyToWhatTheReleaseHolds) {
  ASSERT_FALSE(ReleaseDir().empty()) << "HORALUX_RELEASE_DIR is not set";
  std::vector<std::string> docs = DocsWith(".md");
  // Without a minimum, an empty docs folder would pass with nothing checked.
  ASSERT_GE(docs.size(), 8u) << "the guides are missing";
  docs.push_back(ReleaseDir() + "\\README.txt");
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    const std::string text = ReadText(doc);
    ASSERT_FALSE(text.empty());
    const bool markdown = doc.size() > 3 && doc.compare(doc.size() - 3, 3, ".md") == 0;
    const std::string folder = doc.substr(0, doc.find_last_of('\\'));
    for (const std::string& word : FileWords(text, markdown)) {
      EXPECT_TRUE(ReleaseHolds(folder, word)) << "names " << word << ", which the release lacks";
    }
    // Searched in the whole text, not just in code spans and links.
    for (const char* tree : {"./horalux", "build/", "<!--", "source tree"}) {
      EXPECT_EQ(text.find(tree), std::string::npos) << "speaks of the source tree: " << tree;
    }
  }
}

// ---------------------------------------------------------------- the chime

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  // Little-endian: starts with the highest byte and shifts it up, so bytes 10 27 (hex) give
  // 0x2710. Nothing checks the range; callers must keep at + bytes within the data.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

TEST(ReleaseChime, IsAShortWavThatSoundsAndEndsInSilence) {
  const std::string text = ReadText(ReleaseDir() + "\\chime.wav");
  const std::vector<uint8_t> wav(text.begin(), text.end());
  // 44 bytes hold the RIFF header, a 16-byte format chunk and the data chunk's header. The fixed
  // offsets below depend on this check.
  ASSERT_GE(wav.size(), 44u) << "no chime.wav in the release";
  ASSERT_EQ(text.compare(0, 4, "RIFF"), 0);
  ASSERT_EQ(text.compare(8, 8, "WAVEfmt "), 0);
  // The RIFF size leaves out its own first 8 bytes, the tag and the size field.
  EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8) << "RIFF size";
  EXPECT_EQ(Le(wav, 20, 2), 1u) << "PCM";
  const uint32_t channels = Le(wav, 22, 2), rate = Le(wav, 24, 4), bits = Le(wav, 34, 2);
  EXPECT_EQ(channels, 1u);
  EXPECT_EQ(bits, 16u);
  // One channel of 2-byte samples.
  EXPECT_EQ(Le(wav, 28, 4), rate * 2) << "bytes per second";
  ASSERT_EQ(text.compare(36, 4, "data"), 0);
  const uint32_t bytes = Le(wav, 40, 4);
  // The samples must fill the rest of the file exactly, which keeps the sample reads below inside
  // it.
  ASSERT_EQ(bytes, wav.size() - 44);
  // For example, 44100 bytes at 22050 samples a second last one second.
  const double seconds = bytes / 2.0 / rate;
  EXPECT_GT(seconds, 0.3);
  EXPECT_LT(seconds, 3.0);
  // The cast restores the sign: 0xFF38 is read as -200.
  const auto sample = [&](size_t i) { return static_cast<int16_t>(Le(wav, 44 + 2 * i, 2)); };
  const size_t count = bytes / 2;
  int peak = 0;
  // Widened to int before abs, since -32768 has no positive counterpart in 16 bits.
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(sample(i))));
  EXPECT_GT(peak, 8000) << "too quiet to hear";
  EXPECT_LT(std::abs(static_cast<int>(sample(0))), 300) << "starts with a click";
  // The last hundredth of a second has to be near silence: 220 samples at a rate of 22050.
  for (size_t i = count - rate / 100; i < count; ++i) {
    // ASSERT stops at the first loud sample instead of reporting each one.
    ASSERT_LT(std::abs(static_cast<int>(sample(i))), 300) << "ends with a click at sample " << i;
  }
}
}  // namespace
