// Bit reader, codes and colour lists over small files of known bits.
#include "image/pi_stream.h"

#include <gtest/gtest.h>

#include "image/pi_header.h"
#include "image/pi_testing.h"
#include "tests/native/pi_test_files.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Opens a file of these bytes as compressed data starting at dataStart.
class PiStream : public ::testing::Test {
 protected:
  void Open(const Bytes& bytes, int32_t dataStart = 0, int32_t colors = 16) {
    piDataStart = dataStart;
    piColorCount = colors;
    ASSERT_EQ(PiOpenInput(scratch_.Write("data.bin", bytes).c_str()), kPiInputOk);
    ASSERT_TRUE(PiInitColorLists());
  }
  // The writer's bytes followed by one more, as a file's last byte is never used.
  void OpenBits(const PiBitWriter& bits, int32_t colors = 16) {
    Bytes bytes = bits.Bytes();
    bytes.push_back(0);
    Open(bytes, 0, colors);
  }
  void TearDown() override {
    PiFreeColorLists();
    PiCloseInput();
  }
  PiScratch scratch_;
};

TEST_F(PiStream, BitsComeMostSignificantFirst) {
  Open({0xB4, 0x80, 0x00});
  EXPECT_EQ(PiReadBits(0), 0);
  EXPECT_EQ(PiReadBits(3), 5);
  EXPECT_EQ(PiReadBits(5), 20);
  EXPECT_EQ(PiReadBits(1), 1);
  EXPECT_EQ(PiReadBits(7), 0);
  EXPECT_EQ(PiReadBits(1), kPiEndOfInput) << "the last byte is never read";
}

TEST_F(PiStream, PositionCodes) {
  // 00 01 10 110 111, then 1 0 followed by the bit 1 left unread.
  PiBitWriter bits(16);
  bits.Bits(0b000110110111, 12);
  bits.Bits(0b101, 3);
  OpenBits(bits);
  for (int32_t code : {0, 1, 2, 3, 4, 2}) EXPECT_EQ(PiReadPosition(), code);
  EXPECT_EQ(PiReadBits(1), 1);
}

TEST_F(PiStream, LengthCodes) {
  struct Case {
    std::vector<std::pair<uint32_t, int32_t>> bits;  // value, count
    int32_t length;
  } cases[] = {
      {{{0, 1}}, 1},
      {{{0b100, 3}}, 2},
      {{{0b101, 3}}, 3},
      {{{0b11001, 5}}, 5},
      {{{0b11110, 5}, {0b1111, 4}}, 31},
      {{{0x3FFFFFFF, 30}, {0, 1}, {0, 30}}, 1 << 30},
      {{{0x3FFFFFFF, 30}, {0, 1}, {0x3FFFFFFF, 30}}, 0x7FFFFFFF},
      {{{0x7FFFFFFF, 31}}, kPiOverlongLength},
  };
  for (const Case& c : cases) {
    PiBitWriter bits(16);
    for (const auto& [value, count] : c.bits) bits.Bits(value, count);
    bits.Bits(0xFF, 8);
    OpenBits(bits);
    EXPECT_EQ(PiReadLength(), c.length);
    TearDown();
  }
}

TEST_F(PiStream, EncoderLengthsReadBack) {
  PiBitWriter bits(16);
  const uint32_t lengths[] = {1, 2, 3, 4, 7, 8, 100, 65535, 65536, 1u << 20, 0x7FFFFFFF};
  for (uint32_t n : lengths) bits.Length(n);
  OpenBits(bits);
  for (uint32_t n : lengths) EXPECT_EQ(PiReadLength(), static_cast<int32_t>(n));
}

TEST_F(PiStream, SixteenColourListsMoveToFront) {
  PiBitWriter bits(16);
  bits.Bits(0b10111011, 8);
  OpenBits(bits);
  EXPECT_EQ(PiReadColor(0), 0) << "code 1 repeats the previous colour";
  EXPECT_EQ(PiReadColor(0), 15) << "code 2 gives the previous colour minus one";
  EXPECT_EQ(Bytes(PiColorList(0), PiColorList(0) + 16),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15}));
  EXPECT_EQ(PiReadColor(0), 15);
  EXPECT_EQ(PiReadColor(0), 0);
  EXPECT_EQ(Bytes(PiColorList(1), PiColorList(1) + 16),
            (Bytes{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}))
      << "only the previous colour's list changes";
}

TEST_F(PiStream, LongestTwoHundredFiftySixColourCode) {
  PiBitWriter bits(256);
  bits.Bits(0b0111111, 7);
  bits.Bits(0b1111111, 7);
  OpenBits(bits, 256);
  EXPECT_EQ(PiReadColor(7), 8);
}

TEST_F(PiStream, EveryColourCodeOnFreshLists) {
  // On fresh lists code n after colour p gives (p - n + 1) mod N.
  for (int32_t colors : {16, 256}) {
    PiBitWriter bits(colors);
    for (int32_t n = 1; n <= colors; ++n) bits.ColorCode(n);
    OpenBits(bits, colors);
    for (int32_t n = 1; n <= colors; ++n) {
      int32_t p = n % colors;  // a list not used before
      ASSERT_EQ(PiReadColor(p), ((p - n + 1) % colors + colors) % colors) << colors << " colours, n " << n;
    }
    TearDown();
  }
}

TEST_F(PiStream, EndInsideACodeIsNeverABit) {
  // 16 colours: 010 11 is code 8, then 011 lacks its suffix.
  Open({0b01011011, 0xFF});
  EXPECT_EQ(PiReadColor(0), 9);
  EXPECT_EQ(PiReadColor(0), kPiEndOfInput);
  EXPECT_EQ(PiReadBits(1), kPiEndOfInput) << "and every read after it";
  EXPECT_FALSE(PiInputFileIsOpen()) << "the end closes the file";
  TearDown();

  Open({0xFF, 0x00});  // a length prefix of eight ones, then the end
  EXPECT_EQ(PiReadLength(), kPiEndOfInput);
  TearDown();
  Open({0xE0, 0x00});  // 111 then the end
  EXPECT_EQ(PiReadBits(3), 7);
  EXPECT_EQ(PiReadPosition(), 0);
  EXPECT_EQ(PiReadBits(3), 0);
  EXPECT_EQ(PiReadPosition(), kPiEndOfInput);
}

TEST_F(PiStream, BlockBoundaries) {
  // Exactly 65,536 bytes: taking the last byte reads an empty block.
  Bytes block(65536, 0xA5);
  Open(block, 65531);
  EXPECT_EQ(PiReadBits(16), 0xA5A5);
  EXPECT_EQ(PiReadBits(16), 0xA5A5);
  EXPECT_EQ(PiReadBits(1), kPiEndOfInput);
  TearDown();

  // One byte more: reading goes on into the second block.
  Bytes longer(65540);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<uint8_t>(i * 7);
  Open(longer, 65534);
  for (size_t i = 65534; i < 65539; ++i) EXPECT_EQ(PiReadBits(8), longer[i]) << i;
  EXPECT_EQ(PiReadBits(1), kPiEndOfInput);
  TearDown();

  // A data start beyond a short first block: the input has already ended.
  Open(Bytes(100, 0xFF), 200);
  EXPECT_EQ(PiReadBits(1), kPiEndOfInput);
}

TEST_F(PiStream, OpenFailures) {
  piDataStart = 0;
  EXPECT_EQ(PiOpenInput(scratch_.Missing().c_str()), kPiInputCannotOpen);
  EXPECT_EQ(PiOpenInput(scratch_.Write("empty", {}).c_str()), kPiInputNoData);
  EXPECT_FALSE(PiInputBlockHeld()) << "the block is freed again";
  EXPECT_FALSE(PiInputFileIsOpen());
}
}  // namespace
