#pragma once
// The decoder's plain paths (word list moves) and its fast paths (a byte
// shuffle where the processor has SSSE3) must leave the same screens. Shared by the native test
// (x86-64 code) and a Wine test (the DLL's i686 code, from the portable
// library). The files are whole and cut at about 60 lengths each, so that
// decodes end in every kind of code and in the stream's own readers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/pixel_view.h"
#include "image/pi_decode.h"
#include "tests/cases/plain_paths.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/fixtures/pi_photo.h"

namespace pi_move_paths {
struct Source {
  std::string name;
  PiPicture picture;
  std::vector<uint8_t> palette;
};

inline std::vector<Source> Sources() {
  std::vector<Source> sources;
  for (int32_t colors : {16, 256}) {
    const std::string count = " " + std::to_string(colors);
    Source photo{"photo" + count, {}, {}};
    photo.picture = PiMakePhoto(160, 120, colors, 3, &photo.palette);
    sources.push_back(photo);
    sources.push_back({"noise" + count, PiMakePicture(PiPattern::kNoise, 90, 70, colors, 4), PiRandomPalette(colors, 4)});
    sources.push_back(
        {"mosaic" + count, PiMakePicture(PiPattern::kMosaic, 67, 41, colors, 5), PiRandomPalette(colors, 5)});
  }
  return sources;
}

struct Screen {
  std::vector<uint8_t> bytes;
  int32_t status;
  bool whole;
};

// A load into a screen in memory, on the plain paths or on those the
// processor allows.
inline Screen LoadWith(bool plain, const std::string& path, int32_t w, int32_t h, bool palette) {
  Screen screen;
  screen.bytes.assign(static_cast<size_t>(HostRowStride(w, palette ? 1 : 3)) * h, 0xAB);
  const PixelView view = ViewOfPixels(screen.bytes.data(), w, h, palette);
  uint8_t rgb[768];
  const PlainPathsScope paths(plain);
  screen.status = PiLoadView(path.c_str(), view, 0, rgb).status;
  screen.whole = PiLastDecodeComplete();
  return screen;
}

// Indices of a palette screen, rows from the top.
inline std::vector<uint8_t> IndicesOf(const Screen& screen, int32_t w, int32_t h) {
  const int32_t stride = HostRowStride(w, 1);
  std::vector<uint8_t> out;
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint8_t* row = screen.bytes.data() + static_cast<size_t>(y) * stride;
    out.insert(out.end(), row, row + w);
  }
  return out;
}
}  // namespace pi_move_paths

// Scratch writes a file into a folder of the test's own and gives its path.
template <typename Scratch>
void ExpectListMovePathsDecodeAlike(Scratch& scratch) {
  using namespace pi_move_paths;
  for (const Source& source : Sources()) {
    const std::vector<uint8_t> file = PiEncodeFile(source.picture, source.palette);
    const int32_t w = source.picture.width, h = source.picture.height;
    const ptrdiff_t size = static_cast<ptrdiff_t>(file.size());
    for (ptrdiff_t cut = size; cut > 40; cut -= 1 + size / 60) {
      const std::string path = scratch.Write("m.pi", std::vector<uint8_t>(file.begin(), file.begin() + cut));
      for (bool palette : {true, false}) {
        SCOPED_TRACE(source.name + " colours, cut at " + std::to_string(cut) + (palette ? ", palette" : ", full colour"));
        const Screen fast = LoadWith(false, path, w, h, palette);
        const Screen words = LoadWith(true, path, w, h, palette);
        ASSERT_EQ(fast.status, words.status);
        ASSERT_EQ(fast.whole, words.whole);
        ASSERT_EQ(fast.bytes, words.bytes);
        if (cut == size && palette) {
          ASSERT_EQ(words.status, kPiLoadOk);
          EXPECT_TRUE(words.whole);
          EXPECT_EQ(IndicesOf(words, w, h), source.picture.indices);
        }
      }
    }
  }
}
