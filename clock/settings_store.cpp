/*
 * Holds the alarm, form and design values and checks what goes into them. The Store functions
 * accept any number and replace a bad one by 0, while CheckAlarmInput reports the first bad field
 * and stores nothing, so its caller can keep the dialog open.
 */
#include "clock/settings_store.h"

#include "clock/clock_settings.h"

int32_t formType = 0;
int32_t setAlarmHour = 0;
int32_t setAlarmMinute = 0;
int32_t setAlarmSecond = 0;
int32_t setAlarmOn = 0;

namespace {
constexpr uint32_t kHoursPerHalfDay = 12;
}  // namespace

int32_t InRangeOrZero(int32_t value, int32_t count) { return value >= 0 && value < count ? value : 0; }

void StoreAlarmTime(int32_t hour, int32_t minute, int32_t second, int32_t on) {
  // Each field is judged alone: 24:30:10 is stored as 00:30:10, not refused.
  setAlarmHour = InRangeOrZero(hour, kHoursPerDay);
  setAlarmMinute = InRangeOrZero(minute, kMinutesPerHour);
  setAlarmSecond = InRangeOrZero(second, kSecondsPerMinute);
  setAlarmOn = on != 0 ? 1 : 0;
}

void StoreFormType(int32_t form) { formType = InRangeOrZero(form, kFormTypeCount); }

void StoreDesign(int32_t digital, int32_t analog) {
  digitalDesign = InRangeOrZero(digital, kDigitalDesignCount);
  analogDesign = InRangeOrZero(analog, kAnalogDesignCount);
}

AlarmInputStatus CheckAlarmInput(const AlarmInput& input, int32_t* hour24) {
  // The dialog shows 12-hour time: 12 a.m. is midnight and 12 p.m. noon.
  uint32_t hour = input.hour == kHoursPerHalfDay ? 0u : input.hour;
  // 12 has already become 0 here, so only 13 and above fail; 0 itself is accepted. With p.m., 12
  // then gives 0 + 12 = 12 and 5 gives 17.
  if (hour >= kHoursPerHalfDay) return kAlarmInputBadHour;
  if (input.minute >= static_cast<uint32_t>(kMinutesPerHour)) return kAlarmInputBadMinute;
  if (input.second >= static_cast<uint32_t>(kSecondsPerMinute)) return kAlarmInputBadSecond;
  *hour24 = static_cast<int32_t>(input.pm ? hour + kHoursPerHalfDay : hour);
  return kAlarmInputOk;
}

const char* AlarmInputStatusText(AlarmInputStatus status) {
  switch (status) {
    case kAlarmInputOk:
      return "accepted";
    case kAlarmInputBadHour:
      return "hour above 12";
    case kAlarmInputBadMinute:
      return "minute above 59";
    case kAlarmInputBadSecond:
      return "second above 59";
  }
  return "unknown status";
}

void StoreCaption(const char* source, size_t sourceBytes) {
  size_t room = sizeof captionText - 1;
  size_t length = 0;
  // Both bounds are tested before the byte is read, so zero sourceBytes reads nothing and leaves
  // an empty caption.
  while (length < room && length < sourceBytes && source[length] != '\0') {
    captionText[length] = source[length];
    ++length;
  }
  captionText[length] = '\0';
}
