// The release folder's DLL, the one that ships: stripped of its debug
// information, it must keep the built DLL's exports, imports and version
// block, and load a picture of each kind. This program never loads the
// build's own HORALUX.hpi, so every call goes to the release copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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
  if (!dir || !*dir) return "";
  std::string path = dir;
  if (path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string ReleaseDll() { return ReleaseDir() + "\\HORALUX.hpi"; }
std::string BuiltDll() { return ExeDir() + "\\HORALUX.hpi"; }

long long FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long long>(in.tellg()) : -1;
}

std::vector<uint8_t> VersionBlock(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  std::vector<uint8_t> block(size);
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
  EXPECT_LT(releaseSize * 2, builtSize) << "not stripped: " << releaseSize << " of " << builtSize;

  const std::vector<uint8_t> version = VersionBlock(ReleaseDll());
  ASSERT_FALSE(version.empty()) << "no version block";
  EXPECT_EQ(version, VersionBlock(BuiltDll()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(version.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000002u);
}

class ReleaseLoads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryA(ReleaseDll().c_str());
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "LoadLibrary(" << ReleaseDll() << ") failed: " << GetLastError();
  }
  static int32_t Call(const char* name, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    int32_t status = INT32_MIN;
    if (!CallExport(module_, name, &status, a, b, c, d)) {
      ADD_FAILURE() << "the release DLL has no " << name;
    }
    return status;
  }
  static intptr_t Arg(const void* p) { return reinterpret_cast<intptr_t>(p); }

  // Counts the screen's pixels that differ from the expected 0xRRGGBB.
  template <typename Expected>
  static int Differences(TestScreen& screen, int width, int height, Expected expected) {
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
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
  EXPECT_EQ(lstrcmpiA(path, ReleaseDll().c_str()), 0) << path;
}

TEST_F(ReleaseLoads, ABmpPicture) {
  TempDir dir;
  const BmpImage bmp = BmpPattern(37, 23, 24, 5);
  const std::string file = dir.Write("picture.bmp", WriteBmp(bmp));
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
  const JpegReference reference = DecodeJpegReference(stream);
  ASSERT_TRUE(reference.ok);
  ASSERT_EQ(reference.components, 3);
  const std::string file = dir.Write("picture.jpg", stream);
  TestScreen screen(HiddenScreen(48, 32));
  ASSERT_EQ(Call("_JpegLoad@16", Arg(screen.record()), Arg(file.c_str()), 0, 0), 0);
  EXPECT_EQ(Differences(screen, 48, 32,
                        [&](int x, int y) {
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
                          const uint8_t* c = &colours[picture.indices[y * 64 + x] * 3];
                          return (uint32_t{c[0]} << 16) | (c[1] << 8) | c[2];
                        }),
            0);
}
}  // namespace
