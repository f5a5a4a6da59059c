#pragma once
// Cases of the Pi loader shared by the native tests of the portable code
// (tests/native/pi_header_test.cpp, pi_decode_test.cpp) and the Wine tests of
// the exports (tests/wine/pi_exports_test.cpp): one table, run in both
// layers. The Wine tests add what only the glue shows: palette objects, the
// window refresh, files and heap blocks given back, the variable checks.
#include <cstdint>
#include <string>
#include <vector>

#include "image/pi_decode.h"
#include "tests/fixtures/pi_encoder.h"

// The results as scripts see them; the tables below use the names.
static_assert(kPiLoadBadWidth == -1 && kPiLoadNotPi == -2 && kPiLoadCannotRead == -3 && kPiLoadNoMemory == -4,
              "_PiLoad@16 results");

// Header files: the result of the header read (and of _PiInfo@16), the width
// and height in the caller's pair afterwards, and what only the portable
// reader shows, piColorCount and piDataStart.
struct PiHeaderCase {
  const char* what;
  std::vector<uint8_t> bytes;
  int32_t result;
  int32_t width, height;
  int32_t colors;         // piColorCount afterwards
  int64_t dataStart;      // checked when the read succeeds
};

namespace pi_cases {
using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A header with a 16-colour palette and width 640, height 400, then data bytes.
inline Bytes Header(const PiHeaderOptions& options = {}, int32_t colors = 16) {
  return PiEncodeHeader(640, 400, colors, PiRandomPalette(colors, 3), options);
}
inline PiHeaderOptions Comment(const std::string& text) {
  PiHeaderOptions options;
  options.comment = text;
  return options;
}

inline std::vector<PiHeaderCase> PiHeaderCases() {
  std::vector<PiHeaderCase> cases;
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

  cases.push_back({"text file", Bytes(300, 'a'), -1, -1, -1, 0, 0});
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

}  // namespace pi_cases

using pi_cases::PiHeaderCases;

// Flags of a load: placement at the drawing position and the refresh, for an
// 8 x 6 picture on a 40 x 31 palette screen cleared to index 0.
constexpr int32_t kPiFlagsScreenW = 40, kPiFlagsScreenH = 31, kPiFlagsImageW = 8, kPiFlagsImageH = 6;
struct PiFlagsCase {
  int32_t flags, cursorX, cursorY, x0, y0, refreshes;
};
inline const std::vector<PiFlagsCase>& PiFlagsCases() {
  static const std::vector<PiFlagsCase> cases = {
      {0x00, 10, 20, 0, 0, 1},   {0x10, 10, 20, 10, 20, 1}, {0x01, 10, 20, 0, 0, 0},
      {0x08, 10, 20, 0, 0, 0},   {0x11, 10, 20, 10, 20, 0}, {0x80, 3, 4, 3, 4, 1},
      {0x10, 40, 20, 0, 20, 1},  // cursorX equal to the width
      {0x10, -1, 30, 0, 30, 1},  {0x10, 5, 31, 5, 0, 1},    {0x100, 10, 20, 0, 0, 1},
  };
  return cases;
}

// Whether screen pixel (x, y) shows picture pixel (x - x0, y - y0).
inline bool PiFlagsPlacedAt(const PiFlagsCase& c, int32_t x, int32_t y) {
  return x >= c.x0 && x < c.x0 + kPiFlagsImageW && y >= c.y0 && y < c.y0 + kPiFlagsImageH;
}

// Its picture: never index 0, so that every placed pixel shows.
inline PiPicture PiFlagsPicture() {
  PiPicture picture = PiMakePicture(PiPattern::kNoise, kPiFlagsImageW, kPiFlagsImageH, 16, 5);
  for (uint8_t& v : picture.indices) v = static_cast<uint8_t>(1 + v % 15);
  return picture;
}

// Files a load refuses before it writes anything; a missing file has no bytes.
struct PiLoadFailureCase {
  const char* what;
  bool missing;
  std::vector<uint8_t> bytes;
  int32_t status;
};
inline std::vector<PiLoadFailureCase> PiLoadFailureCases() {
  auto withWidth = [](int32_t w) {
    return PiEncodeFile(PiMakePicture(PiPattern::kColumns, w, 2, 16, 1), PiRandomPalette(16, 1));
  };
  std::vector<uint8_t> headerOnly = PiEncodeHeader(8, 8, 16, PiRandomPalette(16, 1));
  headerOnly.push_back(0xFF);  // one byte of data, the file's last: no seed colours
  return {
      {"missing file", true, {}, kPiLoadCannotRead},
      {"text file", false, std::vector<uint8_t>(400, 'a'), kPiLoadNotPi},
      {"width 2", false, withWidth(2), kPiLoadBadWidth},
      {"width 8193", false, withWidth(8193), kPiLoadBadWidth},
      {"no seed colours", false, headerOnly, kPiLoadNoData},
  };
}

// A 16-colour picture without a stored palette on a full-colour screen: the
// built-in table's colours, as 0xRRGGBB.
struct PiDefaultColourCase {
  uint8_t index;
  uint32_t rgb;
};
inline const std::vector<PiDefaultColourCase>& PiDefaultColourCases() {
  static const std::vector<PiDefaultColourCase> cases = {
      {9, 0x0000FF}, {2, 0x770000}, {15, 0xFFFFFF}, {8, 0x000000},
      {0, 0x000000}, {1, 0x000077}, {7, 0x777777}, {12, 0x00FF00},
  };
  return cases;
}

// The file of those colours in a row. The header read asks for room for a
// palette even when none is stored, so 48 spare bytes follow.
inline std::vector<uint8_t> PiDefaultColourFile() {
  PiPicture picture;
  picture.width = static_cast<int32_t>(PiDefaultColourCases().size());
  picture.height = 1;
  for (const PiDefaultColourCase& c : PiDefaultColourCases()) picture.indices.push_back(c.index);
  PiHeaderOptions header;
  header.storePalette = false;
  std::vector<uint8_t> file = PiEncodeFile(picture, {}, header);
  file.resize(file.size() + 48, 0);
  return file;
}
