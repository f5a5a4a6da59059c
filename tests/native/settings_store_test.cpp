/*
 * Checks that values from outside are brought into range before they reach the clock's settings.
 * The Store functions write to globals, which the tests read back; since these keep their values
 * between calls, several tests first store something else so that an old value cannot pass for a
 * new one. CheckAlarmInput works differently: it reports a status and gives the hour through a
 * pointer only when the input is accepted.
 */
#include "clock/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clock/clock_settings.h"

namespace {
// Each field is judged alone, so one bad value does not discard the rest: 24:30:00 is stored as
// 0:30:00. Any on value but 0, also a negative one, becomes 1.
TEST(StoreAlarmTime, OutOfRangeValuesBecomeZeroAndOnBecomesAFlag) {
  const struct {
    int32_t hour, minute, second, on;
    int32_t wantHour, wantMinute, wantSecond, wantOn;
  } cases[] = {
      {24, 30, 0, 7, 0, 30, 0, 1},     {23, 59, 59, 1, 23, 59, 59, 1}, {0, 0, 0, 0, 0, 0, 0, 0},
      {-1, -1, -1, -1, 0, 0, 0, 1},    {12, 60, 61, 0, 12, 0, 0, 0},   {INT32_MIN, 59, 60, INT32_MAX, 0, 59, 0, 1},
      {INT32_MAX, INT32_MIN, 58, 1, 0, 0, 58, 1},
  };
  for (const auto& c : cases) {
    StoreAlarmTime(c.hour, c.minute, c.second, c.on);
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second << " on " << c.on);
    EXPECT_EQ(setAlarmHour, c.wantHour);
    EXPECT_EQ(setAlarmMinute, c.wantMinute);
    EXPECT_EQ(setAlarmSecond, c.wantSecond);
    EXPECT_EQ(setAlarmOn, c.wantOn);
  }
}

TEST(StoreFormType, KeepsZeroToFourElseZero) {
  const struct {
    int32_t form, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& c : cases) {
    // Puts a valid value other than 0 in place first, so the 0 expected for a bad form must come
    // from the call under test.
    StoreFormType(3);
    StoreFormType(c.form);
    EXPECT_EQ(formType, c.want) << "form " << c.form;
  }
}

// digital may be 0 to 2 and analog 0 or 1: the pair 1, 5 is kept as 1, 0 and the pair 3, 1 as 0,
// 1.
TEST(StoreDesign, EachValueCheckedOnItsOwnRange) {
  const struct {
    int32_t digital, analog, wantDigital, wantAnalog;
  } cases[] = {{2, 1, 2, 1}, {1, 5, 1, 0}, {3, 1, 0, 1}, {-1, -1, 0, 0}, {0, 0, 0, 0}, {1, 2, 1, 0}};
  for (const auto& c : cases) {
    StoreDesign(1, 1);
    StoreDesign(c.digital, c.analog);
    EXPECT_EQ(digitalDesign, c.wantDigital) << c.digital << ", " << c.analog;
    EXPECT_EQ(analogDesign, c.wantAnalog) << c.digital << ", " << c.analog;
  }
}

// Hour 12 counts as 0 before p.m. adds 12, so 12 a.m. becomes 0, 12 p.m. stays 12 and 7 p.m.
// becomes 19. An hour of 0 is accepted and treated like 12, but 13 is refused even with a.m. The
// fields are unsigned, so 0xFFFFFFFF stands for a huge number and not for -1.
TEST(CheckAlarmInput, TwelveHourInputBecomesTwentyFourHourTime) {
  const struct {
    AlarmInput input;
    AlarmInputStatus want;
    int32_t wantHour;
  } cases[] = {
      {{12, 0, 0, true}, kAlarmInputOk, 12},        {{12, 0, 0, false}, kAlarmInputOk, 0},
      {{0, 0, 0, false}, kAlarmInputOk, 0},         {{0, 0, 0, true}, kAlarmInputOk, 12},
      {{11, 59, 59, true}, kAlarmInputOk, 23},      {{11, 59, 59, false}, kAlarmInputOk, 11},
      {{7, 30, 15, true}, kAlarmInputOk, 19},       {{13, 0, 0, false}, kAlarmInputBadHour, -7},
      {{13, 0, 0, true}, kAlarmInputBadHour, -7},   {{23, 0, 0, false}, kAlarmInputBadHour, -7},
      {{0xFFFFFFFFu, 0, 0, false}, kAlarmInputBadHour, -7},
      {{1, 60, 0, false}, kAlarmInputBadMinute, -7}, {{1, 0, 60, false}, kAlarmInputBadSecond, -7},
      {{1, 0xFFFFFFFFu, 0, false}, kAlarmInputBadMinute, -7},
      {{1, 59, 0xFFFFFFFFu, false}, kAlarmInputBadSecond, -7},
  };
  for (const auto& c : cases) {
    int32_t hour = -7;  // must stay untouched on a refusal
    AlarmInputStatus status = CheckAlarmInput(c.input, &hour);
    SCOPED_TRACE(testing::Message() << c.input.hour << ":" << c.input.minute << ":" << c.input.second
                                    << (c.input.pm ? " p.m." : " a.m."));
    EXPECT_EQ(status, c.want) << AlarmInputStatusText(status);
    EXPECT_EQ(hour, c.wantHour);
  }
}

TEST(AlarmInputStatusText, NamesEveryStatus) {
  // A new status has to be added to this list by hand, or its missing text goes unnoticed.
  for (AlarmInputStatus s : {kAlarmInputOk, kAlarmInputBadHour, kAlarmInputBadMinute, kAlarmInputBadSecond}) {
    EXPECT_STRNE(AlarmInputStatusText(s), "unknown status") << s;
  }
}

// The caption store is 128 bytes; bytes behind it in a wider buffer show a
// write past it.
std::string CaptionAfterStore(const std::vector<char>& source, size_t sourceBytes) {
  // Old contents are overwritten with z, so a missing terminator shows as extra characters.
  // strnlen then keeps the read inside the array even if no terminator was stored.
  std::memset(captionText, 'z', sizeof captionText);
  StoreCaption(source.data(), sourceBytes);
  return std::string(captionText, strnlen(captionText, sizeof captionText));
}

TEST(StoreCaption, CopiesUpToTheTerminator) {
  std::vector<char> source = {'a', 'b', 'c', '\0', 'x', 'y'};
  EXPECT_EQ(CaptionAfterStore(source, source.size()), "abc");
  std::vector<char> empty = {'\0', 'x'};
  EXPECT_EQ(CaptionAfterStore(empty, empty.size()), "");
}

TEST(StoreCaption, LongTextIsCutTo127CharactersAndTerminated) {
  // The lengths lie on both sides of the limit: 126 and 127 are kept whole, 128 and more give 127.
  // The terminator then sits at index 127, the last byte of the store.
  for (size_t length : {126u, 127u, 128u, 129u, 200u, 1000u}) {
    std::vector<char> source(length + 1, 'q');
    source[length] = '\0';
    std::string caption = CaptionAfterStore(source, source.size());
    EXPECT_EQ(caption.size(), std::min<size_t>(length, 127)) << "length " << length;
    EXPECT_EQ(caption, std::string(caption.size(), 'q'));
    EXPECT_EQ(captionText[caption.size()], '\0');
  }
}

TEST(StoreCaption, NeverReadsPastTheSourceStorage) {
  // Heap buffers of exactly the storage size: ASan reports any read past them.
  for (size_t bytes : {0u, 1u, 4u, 8u, 127u, 128u, 132u}) {
    // No buffer holds a terminator, so only the byte count can stop the copy. For a count of 0 one
    // byte is still allocated and filled with w, which must not turn up in the caption.
    std::unique_ptr<char[]> exact(new char[bytes == 0 ? 1 : bytes]);
    std::memset(exact.get(), 'w', bytes == 0 ? 1 : bytes);
    std::memset(captionText, 'z', sizeof captionText);
    StoreCaption(exact.get(), bytes);
    // Building the string relies on the stored terminator: 4 bytes give "wwww", and 132 are cut to
    // 127.
    EXPECT_EQ(std::string(captionText), std::string(std::min<size_t>(bytes, 127), 'w')) << "bytes " << bytes;
  }
}
}  // namespace
