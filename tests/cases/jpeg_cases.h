#pragma once
// Cases of the JPEG loader shared by the native tests of the portable code
// (tests/native/jpeg_decode_test.cpp) and the Wine tests of the exports
// (tests/wine/jpeg_test.cpp): one table, run in both layers. The Wine tests
// add what only the glue shows: real DIB screens, the files given back to
// other openers, the variable checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/jpeg_decode.h"
#include "tests/fixtures/jpeg_writer.h"

// The statuses as scripts see them; the tables below use the names.
static_assert(kJpegCannotOpen == -1 && kJpegBadStream == -2 && kJpegBadHeader == -3 &&
                  kJpegSearchFailed == -128 && kJpegWrongTarget == -255,
              "_JpegLoad@16 and _JpegSize@16 statuses");

// A picture placed at the drawing position, cut at the right and bottom.
struct JpegDrawCase {
  const char* name;
  JpegKind kind;
  int imageW, imageH, screenW, screenH, cursorX, cursorY, placedX, placedY;
};
inline const std::vector<JpegDrawCase>& JpegDrawCases() {
  static const std::vector<JpegDrawCase> cases = {
      {"baseline at origin", JpegKind::kBaseline, 64, 48, 64, 48, 0, 0, 0, 0},
      {"baseline placed", JpegKind::kBaseline, 30, 20, 61, 45, 7, 11, 7, 11},
      {"baseline placed, cut at the bottom", JpegKind::kBaseline, 40, 30, 64, 60, 10, 5, 10, 5},
      {"progressive placed", JpegKind::kProgressive, 33, 17, 50, 40, 3, 5, 3, 5},
      {"progressive at origin", JpegKind::kProgressive, 33, 21, 64, 60, 0, 0, 0, 0},
      {"grey placed", JpegKind::kGrey, 29, 31, 41, 50, 2, 9, 2, 9},
      {"grey placed low", JpegKind::kGrey, 25, 17, 64, 60, 3, 40, 3, 40},
      {"cut at the right edge", JpegKind::kBaseline, 40, 10, 45, 30, 30, 4, 30, 4},
      {"cut at the bottom", JpegKind::kProgressive, 20, 40, 30, 30, 1, 25, 1, 25},
      {"cut at both edges", JpegKind::kBaseline, 70, 80, 64, 60, 50, 30, 50, 30},
      {"negative position taken as 0", JpegKind::kBaseline, 16, 16, 30, 30, -1, -5, 0, 0},
      {"position past the screen taken as 0", JpegKind::kGrey, 16, 16, 30, 30, 30, 31, 0, 0},
      {"x past the screen, y negative", JpegKind::kBaseline, 20, 20, 64, 60, 64, -3, 0, 0},
      {"one pixel", JpegKind::kBaseline, 1, 1, 3, 3, 2, 2, 2, 2},
      {"wider and taller than the screen", JpegKind::kBaseline, 90, 70, 31, 23, 0, 0, 0, 0},
  };
  return cases;
}

inline std::vector<uint8_t> JpegOf(JpegKind kind, int width, int height) {
  JpegFixture fixture;
  fixture.kind = kind;
  fixture.width = width;
  fixture.height = height;
  fixture.jfif = kind != JpegKind::kCmyk;
  return WriteJpeg(fixture);
}

// The bytes blue, green, red that image pixel (ix, iy) of the reference
// decode shows on a full-colour screen.
inline void JpegExpectedBgr(const JpegReference& ref, int ix, int iy, uint8_t bgr[3]) {
  const uint8_t* s = ref.samples.data() + (static_cast<size_t>(iy) * ref.width + ix) * ref.components;
  if (ref.components == 1) {
    bgr[0] = bgr[1] = bgr[2] = s[0];
  } else {
    bgr[0] = s[2];
    bgr[1] = s[1];
    bgr[2] = s[0];
  }
}

// Whether a screen of w x h pixels shows the reference decode's first rows
// placed at (x0, y0) and the byte `untouched` everywhere else; pixelAt(x, y)
// gives a pixel's blue, green, red.
template <typename PixelAt>
::testing::AssertionResult JpegScreenShowsReference(PixelAt pixelAt, int w, int h, int x0, int y0,
                                                    const JpegReference& ref, int rows, uint8_t untouched) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = pixelAt(x, y);
      int ix = x - x0, iy = y - y0;
      uint8_t want[3] = {untouched, untouched, untouched};
      if (ix >= 0 && iy >= 0 && ix < ref.width && iy < ref.height && iy < rows) JpegExpectedBgr(ref, ix, iy, want);
      if (std::memcmp(p, want, 3) != 0) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << ","
               << int(p[2]) << ", want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The option word's low four bits choose the inverse DCT.
struct JpegOptionCase {
  int32_t option;
  int dctMethod;  // the reference's J_DCT_METHOD: 0 accurate, 1 fast, 2 float
};
inline const std::vector<JpegOptionCase>& JpegOptionCases() {
  static const std::vector<JpegOptionCase> cases = {
      {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {0x12, 1}, {0x13, 2}, {0x7F1, 0}, {0xF, 0}, {-14, 1},
  };
  return cases;
}

// The picture the option cases decode: its three methods give different pixels.
inline JpegFixture JpegOptionFixture() {
  JpegFixture fixture;
  fixture.width = 48;
  fixture.height = 40;
  fixture.quality = 60;
  return fixture;
}

// Bytes that are not a JPEG stream.
inline std::vector<uint8_t> JpegFiller(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
  return bytes;
}

inline std::vector<uint8_t> JpegText40() {
  std::string text = "This is a plain text file, not a JPEG.\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Failures of both calls, with the load's and the size query's status.
enum class JpegFailureFile { kMissing, kText40, kEmpty, kJpeg };
struct JpegFailureCase {
  const char* name;
  JpegFailureFile file;
  int32_t offset;
  bool pastTheEnd;  // offset counts from the end of the kJpeg file
  int32_t load, size;
};
inline const std::vector<JpegFailureCase>& JpegFailureCases() {
  static const std::vector<JpegFailureCase> cases = {
      {"missing file", JpegFailureFile::kMissing, 0, false, kJpegCannotOpen, kJpegCannotOpen},
      {"missing file, searched", JpegFailureFile::kMissing, -1, false, kJpegCannotOpen, kJpegCannotOpen},
      {"40-byte text, searched", JpegFailureFile::kText40, -1, false, kJpegSearchFailed, kJpegSearchFailed},
      {"40-byte text", JpegFailureFile::kText40, 0, false, kJpegBadStream, kJpegBadHeader},
      {"empty file", JpegFailureFile::kEmpty, 0, false, kJpegBadStream, kJpegBadHeader},
      {"offset past the end", JpegFailureFile::kJpeg, 100, true, kJpegBadStream, kJpegBadHeader},
      {"offset just past the end", JpegFailureFile::kJpeg, 50, true, kJpegBadStream, kJpegBadHeader},
      {"offset into the stream", JpegFailureFile::kJpeg, 1, false, kJpegBadStream, kJpegBadHeader},
  };
  return cases;
}

// The sound stream of the kJpeg cases.
inline std::vector<uint8_t> JpegFailureStream() { return JpegOf(JpegKind::kBaseline, 16, 16); }

inline int32_t JpegFailureOffset(const JpegFailureCase& c, size_t streamBytes) {
  return c.pastTheEnd ? static_cast<int32_t>(streamBytes) + c.offset : c.offset;
}

// Sizes reported for every kind, also for streams behind other data.
struct JpegSizeCase {
  JpegKind kind;
  int width, height;
  size_t before;  // other data in front of the stream
  int32_t offset;
};
inline const std::vector<JpegSizeCase>& JpegSizeCases() {
  static const std::vector<JpegSizeCase> cases = {
      {JpegKind::kBaseline, 37, 23, 0, 0},     {JpegKind::kProgressive, 5, 300, 0, -1},
      {JpegKind::kGrey, 1, 1, 0, 0},           {JpegKind::kCmyk, 19, 7, 0, 0},
      {JpegKind::kBaseline, 70, 9, 3000, -1},  {JpegKind::kBaseline, 70, 9, 3000, 3000},
      {JpegKind::kBaseline, 2000, 3, 0, 0},
  };
  return cases;
}

inline std::vector<uint8_t> JpegSizeFile(const JpegSizeCase& c) {
  std::vector<uint8_t> bytes = JpegFiller(c.before);
  std::vector<uint8_t> stream = JpegOf(c.kind, c.width, c.height);
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  return bytes;
}
