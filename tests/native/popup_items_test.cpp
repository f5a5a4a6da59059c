/*
 * Checks how script arguments and a script's string array are turned into popup slots, item counts
 * and entries, without opening a menu. The test data is built as one block of equal-sized buffers,
 * wrapped in a ScriptVarView that points into it, and read one entry at a time. The entries of one
 * menu have to be read in order with the same nextId, since PopupEntryAt advances it for each item
 * that gets a number.
 */
#include "window/popup_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// A script string array: `count` buffers of `bytes` each, filled with 0xEE
// behind each text so that a read past a terminator shows.
std::vector<char> StringArray(const std::vector<std::string>& texts, size_t bytes) {
  std::vector<char> data(texts.size() * bytes, static_cast<char>(0xEE));
  for (size_t i = 0; i < texts.size(); ++i) {
    // Copies the terminator as well, so a text may have at most bytes - 1 characters: 7 in a
    // buffer of 8.
    std::memcpy(&data[i * bytes], texts[i].c_str(), texts[i].size() + 1);
  }
  return data;
}

struct Planned {
  bool separator;
  uint32_t id;
  std::string text;
};

// A string variable over `data`: strings of `bytes` (a multiple of 4) each.
ScriptVarView Strings(std::vector<char>& data, size_t bytes) {
  ScriptVarView var;
  var.type = kHostVarString;
  // dim1 counts units of 4 bytes and dim2 counts strings: 36 bytes of data in buffers of 12 give 3
  // and 3. A buffer size of 0 gives 0 strings instead of a division by zero. The view does not own
  // the data, so the vector must outlive it.
  var.dim1 = static_cast<uint16_t>(bytes / 4);
  var.dim2 = static_cast<uint16_t>(bytes ? data.size() / bytes : 0);
  var.data = data.empty() ? nullptr : data.data();
  return var;
}

std::vector<Planned> Plan(std::vector<char>& data, size_t bytes, uint32_t count) {
  std::vector<Planned> out;
  uint32_t nextId = 1;
  const ScriptVarView strings = Strings(data, bytes);
  for (uint32_t i = 0; i < count; ++i) {
    PopupEntry e = PopupEntryAt(strings, i, nextId);
    // The text is copied by its length because a label that fills its buffer has no terminator.
    out.push_back({e.separator, e.id, std::string(e.label.text, e.label.length)});
  }
  return out;
}

TEST(PopupSlot, OutOfRangeFallsBackToSlotZero) {
  const struct {
    int32_t in, slot;
  } cases[] = {{0, 0}, {3, 3}, {7, 7}, {8, 0}, {9, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(PopupSlot(c.in), c.slot) << "slot " << c.in;
}

// A slot is named by 256 plus its number, so 258 means slot 2, while a bare 2 means every slot.
// 256 + 65536 has the same low 16 bits as 256 and must still not pass for slot 0.
TEST(PopupDestroyTarget, OnlyTwoHundredFiftySixToTwoHundredSixtyThreeNameOneSlot) {
  const struct {
    int32_t which, target;
  } cases[] = {{256, 0}, {258, 2}, {263, 7}, {255, kPopupEverySlot}, {264, kPopupEverySlot},
               {0, kPopupEverySlot}, {2, kPopupEverySlot}, {7, kPopupEverySlot},
               {-256, kPopupEverySlot}, {256 + 65536, kPopupEverySlot}};
  for (const auto& c : cases) {
    EXPECT_EQ(PopupDestroyTarget(c.which), c.target) << "which " << c.which;
  }
}

// A limit of 0 or less means no limit: 2 of 5 strings gives 2 items, 0 or -1 gives all 5, and 7
// cannot add any.
TEST(PopupItemCount, OnlyALimitBelowTheStringCountCuts) {
  const struct {
    int32_t limit;
    uint32_t strings, items;
  } cases[] = {{2, 5, 2}, {0, 5, 5}, {7, 5, 5}, {5, 5, 5}, {4, 5, 4}, {1, 5, 1},
               {-1, 5, 5}, {INT32_MIN, 5, 5}, {3, 0, 0}, {0, 0, 0}, {INT32_MAX, 65535, 65535}};
  for (const auto& c : cases) {
    EXPECT_EQ(PopupItemCount(c.limit, c.strings), c.items)
        << "limit " << c.limit << " of " << c.strings;
  }
}

TEST(PopupEntryAt, SeparatorsTakeNoNumberAndOnlyALoneMinusIsOne) {
  const size_t bytes = 8;
  auto data = StringArray({"Open", "-", "Close", "", "--", "-x", " -", "-", "End"}, bytes);
  auto plan = Plan(data, bytes, 9);
  // Separators carry number 0 and leave the count alone, so "Close" is 2 although it is the third
  // string.
  const Planned expected[] = {{false, 1, "Open"}, {true, 0, "-"},   {false, 2, "Close"},
                              {false, 3, ""},     {false, 4, "--"}, {false, 5, "-x"},
                              {false, 6, " -"},   {true, 0, "-"},   {false, 7, "End"}};
  ASSERT_EQ(plan.size(), 9u);
  for (size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].separator, expected[i].separator) << "string " << i;
    EXPECT_EQ(plan[i].id, expected[i].id) << "string " << i;
    EXPECT_EQ(plan[i].text, expected[i].text) << "string " << i;
  }
}

TEST(PopupEntryAt, StringsStartAtMultiplesOfTheirBufferSize) {
  // dim1 = 3: buffers of 12 bytes; text after a terminator belongs to nobody.
  const size_t bytes = 12;
  std::vector<char> data(3 * bytes, 'z');
  std::memcpy(&data[0], "ab\0junk", 7);
  std::memcpy(&data[12], "-\0-", 3);
  // Eleven characters and the terminator fill the 12-byte buffer exactly.
  std::memcpy(&data[24], "eleven char", 12);
  auto plan = Plan(data, bytes, 3);
  EXPECT_EQ(plan[0].text, "ab");
  EXPECT_TRUE(plan[1].separator);
  EXPECT_EQ(plan[2].text, "eleven char");
  EXPECT_EQ(plan[2].id, 2u);
}

TEST(PopupEntryAt, AnUnterminatedBufferEndsAtItsOwnSize) {
  // The last buffer is full to its end: the label stops there (ASan would
  // report a read past the exact-sized array).
  const size_t bytes = 4;
  std::vector<char> data = {'-', 0, 0, 0, 'a', 'b', 'c', 'd'};
  uint32_t nextId = 1;
  PopupEntry first = PopupEntryAt(Strings(data, bytes), 0, nextId);
  PopupEntry full = PopupEntryAt(Strings(data, bytes), 1, nextId);
  EXPECT_TRUE(first.separator);
  EXPECT_FALSE(full.separator);
  EXPECT_FALSE(full.label.terminated);
  EXPECT_EQ(std::string(full.label.text, full.label.length), "abcd");
  EXPECT_EQ(full.id, 1u);

  // "-" without its terminator is not the separator string.
  std::vector<char> minus = {'-', '-', '-', '-'};
  // Starts a new menu's numbering, apart from the two entries read above.
  nextId = 1;
  EXPECT_FALSE(PopupEntryAt(Strings(minus, 4), 0, nextId).separator);
}

// The view has a null data pointer and no strings, yet each index must give an empty, numbered
// item without touching memory.
TEST(PopupEntryAt, ZeroLengthBuffersAreEmptyItemsAndReadNothing) {
  uint32_t nextId = 1;
  std::vector<char> none;
  for (uint32_t i = 0; i < 3; ++i) {
    PopupEntry e = PopupEntryAt(Strings(none, 0), i, nextId);
    EXPECT_FALSE(e.separator);
    EXPECT_EQ(e.id, i + 1);
    EXPECT_EQ(e.label.length, 0u);
    EXPECT_TRUE(e.label.terminated);
  }
}
}  // namespace
