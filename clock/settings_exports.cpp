// The settings exports: the script's alarm time, caption, window form and
// face design. Range rules and the bounded caption copy: settings_store.cpp.
#include "clock/clock_settings.h"
#include "clock/settings_store.h"
#include "core/text_helpers.h"
#include "host/exports.h"
#include "host/host_records.h"
#include "host/host_view.h"

namespace {
enum : int32_t {
  kSettingsOk = 0,
  kSettingsWrongType = -1,  // also a missing variable
  kSettingsTooSmall = -2,
};
constexpr uint16_t kAlarmTimeElements = 4;    // hour, minute, second, on
constexpr uint16_t kCaptionVarMinDim1 = 34;   // 136 bytes: room for the 128-byte store

bool IsVarOfType(const HostVar* var, uint16_t type) { return var != nullptr && var->type == type; }
}  // namespace

HORALUX_EXPORT SetATime(int32_t hour, int32_t minute, int32_t second, int32_t on) {
  return GuardExport(kSettingsOk, [&] {
    StoreAlarmTime(hour, minute, second, on);
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetATime(HostVar* var, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsWrongType, [&] {
    if (!IsVarOfType(var, kHostVarInteger)) return kSettingsWrongType;
    if (var->dim1 < kAlarmTimeElements) return kSettingsTooSmall;
    int32_t* out = static_cast<int32_t*>(var->data);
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
    if (!IsVarOfType(var, kHostVarString)) return kSettingsWrongType;
    StoreCaption(HostVarString(var, 0), static_cast<size_t>(var->dim1) * 4u);
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetCaptStr(HostVar* var, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsWrongType, [&] {
    if (!IsVarOfType(var, kHostVarString)) return kSettingsWrongType;
    if (var->dim1 < kCaptionVarMinDim1) return kSettingsTooSmall;
    CopyStr(HostVarString(var, 0), captionText);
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
  return GuardExport(kSettingsOk, [] { return -formType; });
}

HORALUX_EXPORT SetDesign(int32_t digital, int32_t analog, int32_t, int32_t) {
  return GuardExport(kSettingsOk, [&] {
    StoreDesign(digital, analog);
    return kSettingsOk;
  });
}

HORALUX_EXPORT GetDesign(int32_t which, int32_t, int32_t, int32_t) {
  return GuardExport(kSettingsOk, [&] { return (which & 1) != 0 ? -analogDesign : -digitalDesign; });
}
