// The settings exports as the script calls them: range rules, negated
// results, refusals that write nothing, and the caption's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// Calls the settings exports directly, without any dialog, and reads each stored value back
// through its getter. The arguments travel in TestVar records that stand for the script's
// variables; their guard and fill patterns reveal writes that should not happen. Setters replace
// an out-of-range number by 0 and still return 0, while the exports that take a variable refuse a
// wrong type or null with -1, and the getters refuse one that is too small with -2. The settings
// persist between calls, so tests store a known value before checking that something was kept.
struct AlarmTime {
  int32_t hour, minute, second, on;
};

AlarmTime ReadAlarmTime() {
  TestVar var = TestVar::Integers(4);
  EXPECT_EQ(CallHoralux("_GetATime@16", var.record()), 0);
  return {var.Int(0), var.Int(1), var.Int(2), var.Int(3)};
}

std::string ReadCaption() {
  TestVar var = TestVar::Strings(34);
  EXPECT_EQ(CallHoralux("_GetCaptStr@16", var.record()), 0);
  // Checked on each read, so every caption test also verifies that the getter stays inside the
  // variable.
  EXPECT_TRUE(var.GuardIntact());
  return var.Str(0);
}

void SetCaption(const std::string& text) {
  // One element more than the full groups of 4 characters leaves room for the terminator: 300
  // characters take 76 elements, or 304 bytes.
  TestVar var = TestVar::Strings(static_cast<uint16_t>(text.size() / 4 + 1));
  var.SetStr(0, text);
  ASSERT_EQ(CallHoralux("_SetCaptStr@16", var.record()), 0);
}

// Each value is judged by itself: 24:30:00 stores hour 0 but keeps minute 30. The on flag has no
// range; any nonzero value, such as 7 or -3, is stored as 1.
TEST(SetATime, StoresEachOutOfRangeValueAsZero) {
  const struct {
    int32_t hour, minute, second, on;
    AlarmTime want;
  } cases[] = {
      {24, 30, 0, 7, {0, 30, 0, 1}},    {23, 59, 59, 1, {23, 59, 59, 1}}, {-1, 60, -5, 0, {0, 0, 0, 0}},
      {12, 0, 60, -3, {12, 0, 0, 1}},   {7, 61, 58, 0, {7, 0, 58, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallHoralux("_SetATime@16", c.hour, c.minute, c.second, c.on), 0);
    AlarmTime got = ReadAlarmTime();
    SCOPED_TRACE(testing::Message() << "set " << c.hour << ":" << c.minute << ":" << c.second << " on " << c.on);
    EXPECT_EQ(got.hour, c.want.hour);
    EXPECT_EQ(got.minute, c.want.minute);
    EXPECT_EQ(got.second, c.want.second);
    EXPECT_EQ(got.on, c.want.on);
  }
}

TEST(GetATime, WrongTypeOrTooSmallWritesNothing) {
  // None of these values matches the fill patterns used below, so a stray write to a refused
  // variable would show.
  CallHoralux("_SetATime@16", 9, 8, 7, 1);
  TestVar strings = TestVar::Strings(4);
  std::memset(strings.Storage(), 0x5A, strings.StorageBytes());
  EXPECT_EQ(CallHoralux("_GetATime@16", strings.record()), -1);
  EXPECT_EQ(std::vector<uint8_t>(strings.Storage(), strings.Storage() + strings.StorageBytes()),
            std::vector<uint8_t>(strings.StorageBytes(), 0x5A));

  TestVar three = TestVar::Integers(3);
  // Negative markers can't be mistaken for a stored time. With three elements the first three
  // values would fit, yet the getter must not write even those.
  for (int i = 0; i < 3; ++i) three.Int(i) = -100 - i;
  EXPECT_EQ(CallHoralux("_GetATime@16", three.record()), -2);
  EXPECT_EQ(three.Int(0), -100);
  EXPECT_EQ(three.Int(1), -101);
  EXPECT_EQ(three.Int(2), -102);
  EXPECT_TRUE(three.GuardIntact());

  EXPECT_EQ(CallHoralux("_GetATime@16", nullptr), -1);

  // A larger array gets the first four elements only.
  TestVar six = TestVar::Integers(6);
  six.Int(4) = 44;
  six.Int(5) = 55;
  EXPECT_EQ(CallHoralux("_GetATime@16", six.record()), 0);
  EXPECT_EQ(six.Int(0), 9);
  EXPECT_EQ(six.Int(1), 8);
  EXPECT_EQ(six.Int(2), 7);
  EXPECT_EQ(six.Int(3), 1);
  EXPECT_EQ(six.Int(4), 44);
  EXPECT_EQ(six.Int(5), 55);
  EXPECT_TRUE(six.GuardIntact());
}

TEST(CaptStr, RoundTripsAText) {
  SetCaption("Good morning");
  EXPECT_EQ(ReadCaption(), "Good morning");
  SetCaption("");
  EXPECT_EQ(ReadCaption(), "");
}

TEST(CaptStr, WrongTypeOrTooSmallIsRefusedAndWritesNothing) {
  SetCaption("kept");
  TestVar integers = TestVar::Integers(40);
  // As bytes this is the text AAAA, so a setter that ignored the type would replace the caption,
  // which the last check of this test would catch.
  integers.Int(0) = 0x41414141;
  EXPECT_EQ(CallHoralux("_SetCaptStr@16", integers.record()), -1);
  EXPECT_EQ(CallHoralux("_GetCaptStr@16", integers.record()), -1);
  EXPECT_EQ(integers.Int(0), 0x41414141);
  EXPECT_EQ(CallHoralux("_SetCaptStr@16", nullptr), -1);
  EXPECT_EQ(CallHoralux("_GetCaptStr@16", nullptr), -1);

  // 33 elements are 132 bytes, more than the short caption needs, but the getter goes by the size
  // of the variable and not by the length of the text.
  TestVar small = TestVar::Strings(33);
  small.SetStr(0, "unchanged");
  EXPECT_EQ(CallHoralux("_GetCaptStr@16", small.record()), -2);
  EXPECT_STREQ(small.Str(0), "unchanged");
  EXPECT_TRUE(small.GuardIntact());
  EXPECT_EQ(ReadCaption(), "kept");
}

// A caption of 128 characters or more is cut to its first 127: the store is
// 128 bytes and the clock appends it to the window title as it stands.
TEST(CaptStr, LongTextIsCutTo127Characters) {
  // 127 characters are the longest text kept whole; 128 loses one character and 300 loses 173.
  for (size_t length : {127u, 128u, 129u, 135u, 300u}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    SetCaption(text);
    EXPECT_EQ(ReadCaption(), text.substr(0, 127)) << "length " << length;
  }
}

// The copy stops at the end of the variable's storage (dim1 x 4 bytes) even
// when the text there has no terminator.
TEST(CaptStr, CopyStopsAtTheEndOfTheVariablesStorage) {
  for (uint16_t dim1 : {0, 1, 2, 31, 32, 40}) {
    TestVar var = TestVar::Strings(dim1, 3);
    std::memset(var.Storage(), 'x', var.StorageBytes());  // no terminator in any element
    EXPECT_EQ(CallHoralux("_SetCaptStr@16", var.record()), 0);
    // With dim1 31 the limit is the storage, 31 x 4 = 124 characters. With 32 it would be 128, so
    // the caption's own limit of 127 takes over. A dim1 of 0 stores an empty caption.
    size_t want = std::min<size_t>(dim1 * 4u, 127);
    EXPECT_EQ(ReadCaption(), std::string(want, 'x')) << "dim1 " << dim1;
  }
}

TEST(FormType, StoresZeroToFourAndReturnsItNegated) {
  const struct {
    int32_t form, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    // Starts from form 3 so that the refused 5 and -1 can be seen to store 0 rather than leave the
    // old form in place.
    CallHoralux("_SetFormType@16", 3);
    EXPECT_EQ(CallHoralux("_SetFormType@16", c.form), 0);
    EXPECT_EQ(CallHoralux("_GetFormType@16"), -c.want) << "form " << c.form;
  }
}

// The digital design runs from 0 to 2 and the analog one from 0 to 1. A bad value resets only
// itself: 1 and 5 store 1 and 0, while 3 and 1 store 0 and 1.
TEST(Design, StoresEachValueOnItsRangeAndReturnsTheChosenOneNegated) {
  const struct {
    int32_t digital, analog, wantDigital, wantAnalog;
  } cases[] = {{2, 1, 2, 1}, {1, 5, 1, 0}, {3, 1, 0, 1}, {-1, -1, 0, 0}, {1, 0, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallHoralux("_SetDesign@16", c.digital, c.analog), 0);
    SCOPED_TRACE(testing::Message() << "set " << c.digital << ", " << c.analog);
    // Only the lowest bit of the selector counts.
    EXPECT_EQ(CallHoralux("_GetDesign@16", 0), -c.wantDigital);
    EXPECT_EQ(CallHoralux("_GetDesign@16", 2), -c.wantDigital);
    EXPECT_EQ(CallHoralux("_GetDesign@16", 1), -c.wantAnalog);
    EXPECT_EQ(CallHoralux("_GetDesign@16", 3), -c.wantAnalog);
    // -1 has all its bits set, the lowest included, so it selects the analog design just as 1 and
    // 3 do.
    EXPECT_EQ(CallHoralux("_GetDesign@16", -1), -c.wantAnalog);
  }
}
}  // namespace
