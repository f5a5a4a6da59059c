// The Pi signature check the tools sniff files with: where the header reader
// looks for the signature, and nowhere else.
#include <gtest/gtest.h>

#include <vector>

#include "image/pi_header.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
std::vector<uint8_t> HeaderWith(const PiHeaderOptions& options) {
  std::vector<uint8_t> file = PiEncodeHeader(16, 4, 16, PiRandomPalette(16, 2), options);
  file.insert(file.end(), 32, 0x55);  // data, so that the header's palette has a byte after it
  return file;
}

TEST(PiHasSignature, WhereTheReaderFindsIt) {
  const struct {
    const char* what;
    bool at128;
    PiDummy dummy;
  } cases[] = {
      {"at the start", false, PiDummy::kNone},
      {"behind a 128-byte prefix", true, PiDummy::kNone},
      {"before a dummy block", false, PiDummy::kWithSignature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PiHeaderOptions options;
    options.signatureAt128 = c.at128;
    options.dummy = c.dummy;
    const std::vector<uint8_t> file = HeaderWith(options);
    int32_t size[2];
    ASSERT_EQ(PiParseHeader(file.data(), static_cast<uint32_t>(file.size()), size), kPiHeaderOk);
    EXPECT_TRUE(PiHasSignature(file.data(), static_cast<uint32_t>(file.size())));
  }
}

TEST(PiHasSignature, NotElsewhereNorInTooFewBytes) {
  std::vector<uint8_t> file = HeaderWith(PiHeaderOptions());
  EXPECT_FALSE(PiHasSignature(file.data(), 1)) << "one byte of the two";
  std::vector<uint8_t> moved = file;
  moved[0] = 'X';
  EXPECT_FALSE(PiHasSignature(moved.data(), static_cast<uint32_t>(moved.size())));
  // "Pi" at byte 64 is no signature; at 128 it is, once the bytes reach it.
  std::vector<uint8_t> bytes(200, 'x');
  bytes[64] = 'P';
  bytes[65] = 'i';
  EXPECT_FALSE(PiHasSignature(bytes.data(), static_cast<uint32_t>(bytes.size())));
  bytes[128] = 'P';
  bytes[129] = 'i';
  EXPECT_TRUE(PiHasSignature(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_FALSE(PiHasSignature(bytes.data(), 129)) << "the prefixed signature cut off";
}
}  // namespace
