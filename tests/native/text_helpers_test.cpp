/*
 * Checks three helpers that write C strings into a caller's buffer and return that buffer; each
 * test fills the buffer with 'x' first, so a missing terminator or a byte written too far shows.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {
TEST(IntToStr, DecimalTextWithoutPadding) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"},       {5, "5"},   {59, "59"},         {-12, "-12"},
               {-40, "-40"},   {10, "10"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(IntToStr(c.value, out), out);
    EXPECT_STREQ(out, c.text) << "value " << c.value;
  }
}

TEST(CopyStr, CopiesTerminatorAndReturnsDestination) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(CopyStr(out, "abc"), out);
  // The explicit length 5 takes in the terminator and the byte after it, which must still be 'x'.
  EXPECT_EQ(std::string(out, 5), std::string("abc\0x", 5));
}

TEST(AppendStr, AppendsAtTerminator) {
  const struct {
    const char* start;
    const char* tail;
    const char* result;
  } cases[] = {{"", "abc", "abc"}, {"abc", "", "abc"}, {"12:", "05", "12:05"}, {"", "", ""}};
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    // AppendStr looks for a terminator, so the buffer must hold a string before the call.
    CopyStr(out, c.start);
    EXPECT_EQ(AppendStr(out, c.tail), out);
    EXPECT_STREQ(out, c.result) << "'" << c.start << "' + '" << c.tail << "'";
    EXPECT_EQ(out[std::strlen(c.result) + 1], 'x') << "wrote past the terminator";
  }
}
}  // namespace
