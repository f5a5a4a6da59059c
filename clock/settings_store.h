#pragma once
// The clock application's settings that only the settings exports and
// dialogs touch, and the range rules every writer applies. The variables are
// shared by settings_store.cpp, settings_exports.cpp and settings_dialogs.cpp;
// the range rule also by clock_engine.cpp (the armed alarm). The caption and
// the two design values the clock reads live in clock_settings.h.
#include <cstddef>
#include <cstdint>

extern int32_t formType;        // 0 Standard, 1 Circle, 2 Pentagon, 3 Hexagon, 4 Octagon
// The script's alarm time (24-hour). Only stored: the clock's armed alarm is
// a separate store that nothing here writes.
extern int32_t setAlarmHour;    // 0 to 23
extern int32_t setAlarmMinute;  // 0 to 59
extern int32_t setAlarmSecond;  // 0 to 59
extern int32_t setAlarmOn;      // 0 or 1

constexpr int32_t kHoursPerDay = 24;
constexpr int32_t kMinutesPerHour = 60;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kFormTypeCount = 5;
constexpr int32_t kDigitalDesignCount = 3;  // upper, lower, none
constexpr int32_t kAnalogDesignCount = 2;   // hands on, hands off

// value when it lies in 0 .. count - 1, else 0: the rule for every stored
// time field, form and design, the clock's armed alarm included.
int32_t InRangeOrZero(int32_t value, int32_t count);

// Each value outside its range is stored as 0; a nonzero on value as 1.
void StoreAlarmTime(int32_t hour, int32_t minute, int32_t second, int32_t on);
void StoreFormType(int32_t form);
void StoreDesign(int32_t digital, int32_t analog);

// What the alarm dialog's OK makes of the three edits (unsigned, as read
// from the controls) and the p.m. button.
enum AlarmInputStatus {
  kAlarmInputOk = 0,
  kAlarmInputBadHour,    // above 12 (12 itself means 0)
  kAlarmInputBadMinute,  // above 59
  kAlarmInputBadSecond,  // above 59
};
struct AlarmInput {
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  bool pm;
};
// On kAlarmInputOk, *hour24 receives the 24-hour value; otherwise it is untouched.
AlarmInputStatus CheckAlarmInput(const AlarmInput& input, int32_t* hour24);
const char* AlarmInputStatusText(AlarmInputStatus status);

// Copies a caption from a buffer of sourceBytes bytes into captionText.
// The copy stops at the source's terminator, at the end of the source buffer
// (a source without a terminator is never read past its storage) or after
// 127 characters, whichever comes first: a longer text is cut, never written
// past the 128-byte store. The store is always terminated.
void StoreCaption(const char* source, size_t sourceBytes);
