#include "window/dialog_services_file_mask.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A script string array laid out as the host keeps it, in storage of exactly
// its size so that ASan sees a read past the last slot.
struct StringArray {
  StringArray(const std::vector<std::string>& strings, size_t slot)
      : bytes(strings.size() * slot, '\0'), slotBytes(slot) {
    for (size_t i = 0; i < strings.size(); ++i) {
      std::memcpy(bytes.data() + i * slot, strings[i].data(), strings[i].size());
    }
  }
  // A string variable of dim1 = slot / 4 (slot a multiple of 4).
  ScriptVarView view() {
    ScriptVarView var;
    var.type = kHostVarString;
    var.dim1 = static_cast<uint16_t>(slotBytes / 4);
    var.dim2 = static_cast<uint16_t>(bytes.size() / slotBytes);
    var.data = bytes.data();
    return var;
  }
  std::vector<char> bytes;
  size_t slotBytes;
};

// The whole buffer expected for a list: the text, then zeros to the end.
std::string Padded(const std::string& text) {
  std::string all(kFileMaskBytes, '\0');
  all.replace(0, text.size(), text);
  return all;
}

constexpr char kUntouched = '\xAA';

struct Built {
  FileMaskStatus status;
  std::string mask;
};

Built Build(StringArray strings, int32_t pairs) {
  std::vector<char> mask(kFileMaskBytes, kUntouched);
  FileMaskStatus status = BuildFileMask(strings.view(), pairs, mask.data());
  return Built{status, std::string(mask.begin(), mask.end())};
}

const std::string kUntouchedMask(kFileMaskBytes, kUntouched);

TEST(FileMaskStringCount, EvenCountCutByThePairLimit) {
  const struct {
    unsigned count;
    int32_t pairs;
    unsigned n;
  } cases[] = {{0, 0, 0},        {1, 0, 0},       {1, 5, 0},         {2, 0, 2},
               {3, 0, 2},        {5, 0, 4},       {6, 1, 2},         {6, 2, 4},
               {6, 3, 6},        {6, 4, 6},       {4, 2, 4},         {6, -1, 6},
               {6, INT_MIN, 6},  {6, INT_MAX, 6}, {6, 0x40000000, 6}, {65535, 0, 65534},
               {65535, 7, 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(FileMaskStringCount(c.count, c.pairs), c.n)
        << c.count << " strings, pair limit " << c.pairs;
  }
}

TEST(BuildFileMask, PairsOfStringsThenThreeZeros) {
  const std::vector<std::string> five = {"Bitmaps", "*.bmp", "JPEG", "*.jpg;*.jpeg", "odd one"};
  const struct {
    std::vector<std::string> strings;
    int32_t pairs;
    std::string list;
  } cases[] = {
      {five, 0, std::string("Bitmaps\0*.bmp\0JPEG\0*.jpg;*.jpeg\0\0\0", 34)},
      {{"a", "b", "c", "d", "e", "f"}, 1, std::string("a\0b\0\0\0", 6)},
      {{"a", "b", "c", "d", "e", "f"}, -3, std::string("a\0b\0c\0d\0e\0f\0\0\0", 14)},
      {{"", "*.*"}, 0, std::string("\0*.*\0\0\0", 7)},
      // A byte below 8 ends its string early; 8 and Shift JIS bytes stay.
      {{"ab\x03" "cd", "\x07*.x"}, 0, std::string("ab\0cd\0\0*.x\0\0\0", 14)},
      {{"\x08\x91\x53\x82\xC4", "*.*"}, 0, std::string("\x08\x91\x53\x82\xC4\0*.*\0\0\0", 12)},
  };
  for (const auto& c : cases) {
    Built built = Build(StringArray(c.strings, 16), c.pairs);
    EXPECT_EQ(built.status, kFileMaskBuilt) << "first string " << c.strings[0];
    EXPECT_EQ(built.mask, Padded(c.list)) << "first string " << c.strings[0];
  }
}

TEST(BuildFileMask, FewerThanTwoStringsLeaveTheBufferAlone) {
  for (const auto& strings : {std::vector<std::string>{}, std::vector<std::string>{"one"}}) {
    Built built = Build(StringArray(strings, 8), 0);
    EXPECT_EQ(built.status, kFileMaskRefused) << strings.size() << " strings";
    EXPECT_EQ(built.mask, kUntouchedMask);
  }
}

TEST(BuildFileMask, StringWithoutTerminatorInItsSlotIsRefused) {
  StringArray strings({"abcd", "efgh"}, 8);
  std::memset(strings.bytes.data() + 8, 'x', 8);  // the last slot, full to its end
  Built built = Build(strings, 0);
  EXPECT_EQ(built.status, kFileMaskRefused);
  EXPECT_EQ(built.mask, kUntouchedMask);

  // A zero-byte slot cannot hold even the terminator.
  char noBytes[1] = {'\0'};
  ScriptVarView empty;
  empty.type = kHostVarString;
  empty.dim2 = 2;
  empty.data = noBytes;
  EXPECT_EQ(BuildFileMask(empty, 0, built.mask.data()), kFileMaskRefused);
  EXPECT_EQ(built.mask, kUntouchedMask);
}

// The list takes each string with its terminator and three more bytes; it
// may end exactly at the buffer's last byte and not one byte later.
TEST(BuildFileMask, FillsTheBufferExactlyButNeverPastIt) {
  const size_t fits = kFileMaskBytes - 5;  // two strings: two terminators and three bytes
  const struct {
    size_t secondLength;
    FileMaskStatus status;
  } cases[] = {{fits - 4000, kFileMaskBuilt}, {fits - 4000 + 1, kFileMaskRefused}};
  for (const auto& c : cases) {
    const std::string first(4000, 'd'), second(c.secondLength, 'p');
    StringArray strings({first, second}, 4124);
    std::vector<char> mask(kFileMaskBytes + 1, kUntouched);
    EXPECT_EQ(BuildFileMask(strings.view(), 0, mask.data()), c.status) << c.secondLength;
    EXPECT_EQ(mask[kFileMaskBytes], kUntouched) << "wrote past the buffer";
    if (c.status == kFileMaskBuilt) {
      EXPECT_EQ(std::string(mask.begin(), mask.end() - 1), first + '\0' + second + '\0' + '\0' + '\0' + '\0');
      EXPECT_EQ(FileMaskBytesNeeded(strings.view(), 2), kFileMaskBytes);
    } else {
      EXPECT_EQ(std::string(mask.begin(), mask.end()), std::string(kFileMaskBytes + 1, kUntouched));
    }
  }
}

TEST(BuildFileMask, ManyEmptyStringsUpToTheBuffersEnd) {
  // Each empty string takes one byte: 4124 of them and three more fill it.
  const struct {
    unsigned count;
    FileMaskStatus status;
  } cases[] = {{4124, kFileMaskBuilt}, {4126, kFileMaskRefused}, {65535, kFileMaskRefused}};
  for (const auto& c : cases) {
    StringArray strings(std::vector<std::string>(c.count), 4);
    Built built = Build(strings, 0);
    EXPECT_EQ(built.status, c.status) << c.count << " strings";
    EXPECT_EQ(built.mask, c.status == kFileMaskBuilt ? std::string(kFileMaskBytes, '\0') : kUntouchedMask);
  }
}

TEST(BuildFileMask, ALaterPairThatDoesNotFitRefusesTheWholeList) {
  std::vector<std::string> strings;
  for (int i = 0; i < 40; ++i) strings.push_back(std::string(100, static_cast<char>('a' + i % 26)));
  Built built = Build(StringArray(strings, 128), 0);  // 40 x 101 + 3 = 4043: fits
  EXPECT_EQ(built.status, kFileMaskBuilt);
  strings.push_back(std::string(100, 'y'));
  strings.push_back("z");  // 4043 + 101 + 2 = 4146: does not
  built = Build(StringArray(strings, 128), 0);
  EXPECT_EQ(built.status, kFileMaskRefused);
  EXPECT_EQ(built.mask, kUntouchedMask);
  // The same strings under a pair limit that leaves the last pair out fit.
  built = Build(StringArray(strings, 128), 20);
  EXPECT_EQ(built.status, kFileMaskBuilt);
}
}  // namespace
