// The Pi header search, mostly over bytes in memory (the cases the Wine
// tests run through _PiInfo@16 too); the file cases go through PiReadHeader.
#include "image/pi_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/cases/pi_cases.h"
#include "tests/native/pi_test_files.h"

namespace {
// The header builders of the shared cases: width 640, height 400, 16 colours.
using pi_cases::Bytes;
using pi_cases::Comment;
using pi_cases::Header;
using pi_cases::operator+;

TEST(PiParseHeader, Cases) {
  for (const PiHeaderCase& c : PiHeaderCases()) {
    int32_t size[2] = {123, 456};
    piDataStart = -7;
    EXPECT_EQ(PiParseHeader(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), size), c.result)
        << c.what;
    EXPECT_EQ(size[0], c.width) << c.what;
    EXPECT_EQ(size[1], c.height) << c.what;
    EXPECT_EQ(piColorCount, c.colors) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(piDataStart, c.dataStart) << c.what;
    }
  }
}

TEST(PiParseHeader, StoredPaletteIsKeptAsItStands) {
  Bytes palette = PiRandomPalette(256, 77);
  Bytes bytes = PiEncodeHeader(3, 3, 256, palette) + Bytes{1};
  int32_t size[2];
  ASSERT_EQ(PiParseHeader(bytes.data(), static_cast<uint32_t>(bytes.size()), size), 0);
  EXPECT_EQ(0, std::memcmp(piPalette, palette.data(), 768));
  EXPECT_EQ(size[0], 3);
}

TEST(PiParseHeader, DefaultPalettes) {
  PiHeaderOptions noPalette;
  noPalette.storePalette = false;
  int32_t size[2];
  Bytes bytes16 = PiEncodeHeader(8, 8, 16, {}, noPalette) + Bytes(49, 0);
  ASSERT_EQ(PiParseHeader(bytes16.data(), static_cast<uint32_t>(bytes16.size()), size), 0);
  const uint8_t expected16[16][3] = {
      {0, 0, 0},    {0, 0, 0x77},    {0x77, 0, 0},    {0x77, 0, 0x77},    {0, 0x77, 0},    {0, 0x77, 0x77},
      {0x77, 0x77, 0}, {0x77, 0x77, 0x77}, {0, 0, 0}, {0, 0, 0xFF},    {0xFF, 0, 0},    {0xFF, 0, 0xFF},
      {0, 0xFF, 0}, {0, 0xFF, 0xFF}, {0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(0, std::memcmp(piPalette, expected16, sizeof expected16));
  EXPECT_EQ(Bytes(&piPalette[16][0], &piPalette[16][0] + 720), Bytes(720, 0)) << "240 black entries";

  Bytes bytes256 = PiEncodeHeader(8, 8, 256, {}, noPalette) + Bytes(769, 0);
  ASSERT_EQ(PiParseHeader(bytes256.data(), static_cast<uint32_t>(bytes256.size()), size), 0);
  struct {
    int index;
    uint8_t r, g, b;
  } samples[] = {{0x00, 0, 0, 0},       {0x03, 0, 0, 255},     {0x1C, 255, 0, 0}, {0xE0, 0, 255, 0},
                 {0x93, 146, 146, 255}, {0xFF, 255, 255, 255}, {0x24, 36, 36, 0}, {0x49, 73, 73, 85}};
  for (const auto& s : samples) {
    EXPECT_EQ(piPalette[s.index][0], s.r) << s.index;
    EXPECT_EQ(piPalette[s.index][1], s.g) << s.index;
    EXPECT_EQ(piPalette[s.index][2], s.b) << s.index;
  }
}

// The check the encoder and the tools make refuses exactly the sizes the
// loader refuses: files of each width (two bytes in the header) and height,
// with data that reads as seed colours, loaded or refused.
TEST(PiCheckHeader, FitsWhatTheLoaderDecodes) {
  PiScratch scratch;
  const std::vector<uint8_t> palette(48, 0x33);
  for (int32_t w : {0, 2, 3, 4, 8191, 8192, 8193, 65535}) {
    for (int32_t h : {0, 1, 65535}) {
      if (int64_t{w} * h > 8192 * 8) continue;  // a large decode shows nothing more
      std::vector<uint8_t> file = PiEncodeHeader(w, h, 16, palette);
      file.insert(file.end(), 64, 0xAA);
      PiTestScreen screen(4, 4, true);
      const bool loads = screen.Load(scratch.Write("size.pi", file)) != kPiLoadBadWidth;
      EXPECT_EQ(PiCheckHeader(w, h, 16, "") == kPiHeaderFits, loads) << w << " x " << h;
    }
  }
  EXPECT_EQ(PiCheckHeader(3, kPiMaxHeight + 1, 16, ""), kPiHeaderBadSize) << "two bytes hold no more";
  EXPECT_EQ(PiCheckHeader(3, -1, 16, ""), kPiHeaderBadSize);
}

TEST(PiReadHeader, Files) {
  PiScratch scratch;
  int32_t size[2] = {0, 0};
  EXPECT_EQ(PiReadHeader(scratch.Missing().c_str(), size), kPiHeaderCannotRead);
  EXPECT_EQ(size[0], -1);
  EXPECT_EQ(size[1], -1);
  EXPECT_EQ(PiReadHeader(nullptr, size), kPiHeaderCannotRead);

  // Only the first 65,536 bytes are looked at: a header inside them is found
  // in a longer file, a header beyond them is not.
  Bytes big = Header() + Bytes(100000, 0x55);
  ASSERT_EQ(PiReadHeader(scratch.Write("big.pi", big).c_str(), size), kPiHeaderOk);
  EXPECT_EQ(size[0], 640);
  EXPECT_LT(piDataStart, 65536);
  Bytes late = Header(Comment(std::string(65536, 'c'))) + Bytes(10, 0x55);
  EXPECT_EQ(PiReadHeader(scratch.Write("late.pi", late).c_str(), size), kPiHeaderNotPi);
  EXPECT_EQ(PiReadHeader(scratch.Write("empty.pi", {}).c_str(), size), kPiHeaderNotPi);
}
}  // namespace
