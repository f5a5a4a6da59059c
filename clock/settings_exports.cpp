// The settings exports: the script's alarm time, caption, window form and
// face design. Range rules and the bounded caption copy: settings_store.cpp.
#include "clock/clock_settings.h"
#include "clock/settings_store.h"
#include "core/text_helpers.h"
#include "host/exports.h"
#include "host/host_conventions.h"
#include "host/host_view.h"

namespace {
enum : int32_t {
  kSettingsOk = kHostOk,
  kSettingsWrongType = -1,  // also a missing variable
  kSettingsTooSmall = -2,
};
constexpr size_t kAlarmTimeElements = 4;      // hour, minute, second, on
constexpr size_t kCaptionVarMinBytes = 136;   // dim1 34: room for the 128-byte store

// A missing variable is seen as one of no type, so it fails the type test.
ScriptVarView ViewOfVarOrNone(const HostVar* var) { return var ? ViewOfVar(var) : ScriptVarView{}; }
}  // namespace

HORALUX_EXPORT SetATime(int32_t hour, int32_t minute, int32_t second, int32_t on) {
  return GuardExport(kSettingsOk, [&] {
    StoreAlarmTime(hour, minute, second, on);
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetATime(HostVar* var, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsWrongType, [&] {
    const ScriptVarView times = ViewOfVarOrNone(var);
    if (!IsIntegerVar(times)) return kSettingsWrongType;
    if (IntegerCount(times) < kAlarmTimeElements) return kSettingsTooSmall;
    int32_t* out = IntegerElements(times);
    out[0] = setAlarmHour;
    out[1] = setAlarmMinute;
    out[2] = setAlarmSecond;
    out[3] = setAlarmOn;
    return kSettingsOk;
  });
}

// A text longer than 127 characters is cut to its first 127 (as the alarm
// dialog's edit reads it); the copy never reads past the variable's storage.
HORALUX_EXPORT SetCaptStr(HostVar* var, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsWrongType, [&] {
    const ScriptVarView caption = ViewOfVarOrNone(var);
    if (!IsStringVar(caption)) return kSettingsWrongType;
    StoreCaption(StringElement(caption, 0), StringSlotBytes(caption));
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetCaptStr(HostVar* var, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsWrongType, [&] {
    const ScriptVarView caption = ViewOfVarOrNone(var);
    if (!IsStringVar(caption)) return kSettingsWrongType;
    if (StringSlotBytes(caption) < kCaptionVarMinBytes) return kSettingsTooSmall;
    CopyStr(StringElement(caption, 0), captionText);
    return kSettingsOk;
  });
}

HORALUX_EXPORT SetFormType(int32_t form, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsOk, [&] {
    StoreFormType(form);
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetFormType(int32_t, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsOk, [] { return DeliverNegated(formType); });
}

HORALUX_EXPORT SetDesign(int32_t digital, int32_t analog, int32_t, int32_t) {
  return GuardExport(kSettingsOk, [&] {
    StoreDesign(digital, analog);
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetDesign(int32_t which, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsOk,
                     [&] { return DeliverNegated((which & 1) != 0 ? analogDesign : digitalDesign); });
}
