// The Pi header search, mostly over bytes in memory; the file cases go
// through PiReadHeader.
#include "image/pi_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/native/pi_test_files.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A header with a 16-colour palette and width 640, height 400, then data bytes.
Bytes Header(const PiHeaderOptions& options = {}, int32_t colors = 16) {
  return PiEncodeHeader(640, 400, colors, PiRandomPalette(colors, 3), options);
}
PiHeaderOptions Comment(const std::string& text) {
  PiHeaderOptions options;
  options.comment = text;
  return options;
}

struct HeaderCase {
  const char* what;
  Bytes bytes;
  int32_t result;
  int32_t width, height;  // what the caller's pair holds afterwards
  int32_t colors;         // piColorCount afterwards
  int64_t dataStart;      // checked when the read succeeds
};

std::vector<HeaderCase> HeaderCases() {
  std::vector<HeaderCase> cases;
  const int32_t w = 640, h = 400;
  // "Pi", no comment bytes, 0x1A, 0, mode, 2, depth, 4, L, size: 18 bytes, then 48 of palette.
  Bytes h69 = Header(Comment("abc"));
  cases.push_back({"70 bytes, palette ends before the last", h69 + Bytes{7}, 0, w, h, 16, 69});
  cases.push_back({"69 bytes", Header(Comment("ab")) + Bytes{7}, -1, -1, -1, 0, 0});
  cases.push_back({"palette ends at the last byte", Header(Comment("abcd")) + Bytes{}, -1, w, h, 16, 0});

  PiHeaderOptions at128 = Comment("abcd");
  at128.signatureAt128 = true;
  Bytes h198 = Header(at128);
  cases.push_back({"signature at 128, 199 bytes", h198 + Bytes{7}, 0, w, h, 16, 198});
  at128.comment = "abc";
  cases.push_back({"signature at 128, 198 bytes", Header(at128) + Bytes{7}, -1, -1, -1, 0, 0});

  Bytes both = Header(Comment(std::string(200, 'c'))) + Bytes{7};
  both[128] = 'P';
  both[129] = 'i';
  cases.push_back({"signature at 0 and 128", both, 0, w, h, 16, 266});

  // A 0x1A and a zero inside the dummy block: only skipping to the second
  // signature finds the real header.
  Bytes dummy = Text("PiDMY\x1A") + Bytes{0, 'P', 'i'};
  Bytes rest = Header(Comment("after the dummy"));
  rest.erase(rest.begin(), rest.begin() + 2);
  cases.push_back({"dummy block with second signature", dummy + rest + Bytes{7}, 0, w, h, 16,
                   static_cast<int64_t>(dummy.size() + rest.size())});
  PiHeaderOptions noSecond = Comment("comment");
  noSecond.dummy = PiDummy::kWithoutSignature;
  Bytes noSecondBytes = Header(noSecond);
  cases.push_back({"dummy block without second signature", noSecondBytes + Bytes{7}, 0, w, h, 16,
                   static_cast<int64_t>(noSecondBytes.size())});
  // The second signature counts only when its first byte lies below n - 3.
  cases.push_back({"dummy block, \"Pi\" starting at n - 3 is ignored", noSecondBytes + Text("\x07Pi\x07"), 0, w,
                   h, 16, static_cast<int64_t>(noSecondBytes.size())});
  cases.push_back({"dummy block, \"Pi\" starting at n - 4 moves the comment past the header",
                   noSecondBytes + Text("\x07Pi\x07\x07"), -1, -1, -1, 0, 0});
  cases.push_back({"dummy block without its zero byte", Text("PiDMY") + Bytes(100, 'x'), -1, -1, -1, 0, 0});
  // The zero must lie below n - 5; this one is at n - 5.
  cases.push_back({"dummy zero too near the end", Text("PiDMY") + Bytes(90, 'x') + Bytes{0, 1, 1, 1, 1},
                   -1, -1, -1, 0, 0});

  PiHeaderOptions hidden = Comment("visible");
  hidden.hiddenComment = "hidden \x1A comment";
  Bytes hiddenBytes = Header(hidden);
  cases.push_back({"hidden comment", hiddenBytes + Bytes{7}, 0, w, h, 16,
                   static_cast<int64_t>(hiddenBytes.size())});

  cases.push_back({"no 0x1A", Text("Pi") + Bytes(100, 'x'), -1, -1, -1, 0, 0});
  cases.push_back({"no zero after 0x1A", Text("Pi\x1A") + Bytes(100, 'x'), -1, -1, -1, 0, 0});
  cases.push_back({"zero too near the end for the fixed fields",
                   Text("Pi") + Bytes(60, 'x') + Bytes{0x1A, 0} + Bytes(9, 1), -1, -1, -1, 0, 0});
  PiHeaderOptions longExtension;
  longExtension.extension.assign(40, 1);
  Bytes cut = Header(longExtension);
  cut.resize(cut.size() - 48 - 4 + 3);  // the size field lacks one byte
  cases.push_back({"size beyond the bytes read", cut, -1, -1, -1, 16, 0});

  PiHeaderOptions extension;
  extension.extension.assign(0x0102, 0xEE);
  Bytes extensionBytes = Header(extension);
  cases.push_back({"extension of 258 bytes", extensionBytes + Bytes{7}, 0, w, h, 16,
                   static_cast<int64_t>(extensionBytes.size())});

  for (int depth : {8, 1, 24}) {
    PiHeaderOptions d;
    d.depth = depth;
    Bytes bytes = Header(d, 256);
    cases.push_back({"depth other than 4", bytes + Bytes{7}, 0, w, h, 256,
                     static_cast<int64_t>(bytes.size())});
  }
  PiHeaderOptions noPalette;
  noPalette.storePalette = false;
  Bytes noPaletteBytes = Header(noPalette);
  cases.push_back({"no palette, room for one", noPaletteBytes + Bytes(49, 7), 0, w, h, 16,
                   static_cast<int64_t>(noPaletteBytes.size())});
  cases.push_back({"no palette, no room for one", noPaletteBytes + Bytes(48, 7), -1, w, h, 16, 0});
  return cases;
}

TEST(PiParseHeader, Cases) {
  for (const HeaderCase& c : HeaderCases()) {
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
