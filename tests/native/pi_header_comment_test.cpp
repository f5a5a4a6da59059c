// Finding a Pi file's signature and visible comment by the header reader's
// own rules, as horalux-decode --info shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/pi_header.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
std::vector<uint8_t> HeaderWith(const PiHeaderOptions& options) {
  std::vector<uint8_t> file = PiEncodeHeader(16, 4, 16, PiRandomPalette(16, 2), options);
  file.insert(file.end(), 32, 0x55);  // data, so that the header's palette has a byte after it
  return file;
}

TEST(PiHeaderComment, IsFoundWhereTheReaderFindsIt) {
  const struct {
    const char* what;
    bool at128;
    PiDummy dummy;
    const char* comment;
    const char* hidden;
  } cases[] = {
      {"plain", false, PiDummy::kNone, "a clock face", ""},
      {"empty", false, PiDummy::kNone, "", ""},
      {"behind a 128-byte prefix", true, PiDummy::kNone, "prefixed", ""},
      {"after a DMY block and a second signature", false, PiDummy::kWithSignature, "after the dummy", ""},
      {"a hidden comment after the 0x1A is not shown", false, PiDummy::kNone, "shown", "hidden text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PiHeaderOptions options;
    options.signatureAt128 = c.at128;
    options.dummy = c.dummy;
    options.comment = c.comment;
    options.hiddenComment = c.hidden;
    const std::vector<uint8_t> file = HeaderWith(options);
    int32_t size[2];
    ASSERT_EQ(PiParseHeader(file.data(), static_cast<uint32_t>(file.size()), size), kPiHeaderOk);
    EXPECT_TRUE(PiHasSignature(file.data(), static_cast<uint32_t>(file.size())));
    uint32_t start = 0, length = 0;
    ASSERT_TRUE(PiFindComment(file.data(), static_cast<uint32_t>(file.size()), &start, &length));
    EXPECT_EQ(std::string(file.begin() + start, file.begin() + start + length), c.comment);
  }
}

TEST(PiHeaderComment, NoneWithoutASignatureOrAnEnd) {
  PiHeaderOptions options;
  std::vector<uint8_t> file = HeaderWith(options);
  uint32_t start = 0, length = 0;
  std::vector<uint8_t> unsigned_ = file;
  unsigned_[0] = 'X';
  EXPECT_FALSE(PiHasSignature(unsigned_.data(), static_cast<uint32_t>(unsigned_.size())));
  EXPECT_FALSE(PiFindComment(unsigned_.data(), static_cast<uint32_t>(unsigned_.size()), &start, &length));
  // A comment that runs to the end of the bytes has no 0x1A.
  std::vector<uint8_t> endless = {'P', 'i'};
  endless.insert(endless.end(), 100, 'c');
  EXPECT_TRUE(PiHasSignature(endless.data(), static_cast<uint32_t>(endless.size())));
  EXPECT_FALSE(PiFindComment(endless.data(), static_cast<uint32_t>(endless.size()), &start, &length));
  // Too few bytes for the signature's second letter.
  EXPECT_FALSE(PiHasSignature(file.data(), 1));
}
}  // namespace
