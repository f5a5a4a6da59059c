// The alarm, window form and design dialogs. Each changes the settings only
// when it ends with OK; the clock picks them up at its next redrawn second.
#include <windows.h>

#include "clock/clock_settings.h"
#include "clock/settings_store.h"
#include "core/module_state.h"
#include "host/exports.h"
#include "host/host_conventions.h"
#include "host/host_records.h"
#include "resources/dialog_ids.h"

namespace {
// The host window's top-left corner, where each dialog places its own.
int32_t dialogLeft = 0;
int32_t dialogTop = 0;

enum : int32_t { kDialogOk = kHostOk, kDialogNotOk = -1 };
enum { kDialogKindForm = 1, kDialogKindDesign = 2 };

// SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW
constexpr UINT kPlaceDialogFlags = 0x65;
static_assert(kPlaceDialogFlags == (SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW),
              "placement flags");
constexpr DWORD kBadInputBeepHz = 440;
constexpr DWORD kBadInputBeepMs = 100;

void PlaceDialog(HWND dialog) {
  SetWindowPos(dialog, nullptr, dialogLeft, dialogTop, 0, 0, kPlaceDialogFlags);
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The frame shared by the three procedures: place and fill at
// WM_INITDIALOG (the fill sets the focus, so FALSE), OK stores through the
// accept step and ends with 1 unless the step refuses, Cancel ends with 2.
template <typename Fill, typename Accept>
INT_PTR SettingsDialogFrame(HWND dialog, UINT message, WPARAM wParam, Fill fill, Accept accept) {
  if (message == WM_INITDIALOG) {
    PlaceDialog(dialog);
    fill();
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (accept()) EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
    default:
      break;
  }
  return TRUE;
}

void FillAlarmDialog(HWND dialog) {
  bool pm = setAlarmHour >= 12;
  CheckRadioButton(dialog, IDC_AM, IDC_PM, pm ? IDC_PM : IDC_AM);
  SetDlgItemInt(dialog, IDC_HOUR, static_cast<UINT>(pm ? setAlarmHour - 12 : setAlarmHour), FALSE);
  CheckRadioButton(dialog, IDC_ALARM_ON, IDC_ALARM_OFF, setAlarmOn != 0 ? IDC_ALARM_ON : IDC_ALARM_OFF);
  SetDlgItemInt(dialog, IDC_MINUTE, static_cast<UINT>(setAlarmMinute), FALSE);
  SetDlgItemInt(dialog, IDC_SECOND, static_cast<UINT>(setAlarmSecond), FALSE);
  SetDlgItemTextA(dialog, IDC_CAPTION, captionText);
  SetFocus(GetDlgItem(dialog, IDC_HOUR));
}

// Text that is no number reads as 0, as an empty field does.
uint32_t ReadNumber(HWND dialog, int id) { return GetDlgItemInt(dialog, id, nullptr, FALSE); }

bool AcceptAlarmDialog(HWND dialog) {
  AlarmInput input;
  input.hour = ReadNumber(dialog, IDC_HOUR);
  input.minute = ReadNumber(dialog, IDC_MINUTE);
  input.second = ReadNumber(dialog, IDC_SECOND);
  input.pm = IsChecked(dialog, IDC_PM);
  int32_t hour24 = 0;
  if (CheckAlarmInput(input, &hour24) != kAlarmInputOk) {
    // The dialog stays open with the user's input; nothing is stored.
    Beep(kBadInputBeepHz, kBadInputBeepMs);
    return false;
  }
  char caption[kCaptionStoreBytes] = {};
  GetDlgItemTextA(dialog, IDC_CAPTION, caption, kCaptionStoreBytes);
  StoreCaption(caption, sizeof caption);
  setAlarmHour = hour24;
  setAlarmMinute = static_cast<int32_t>(input.minute);
  setAlarmSecond = static_cast<int32_t>(input.second);
  setAlarmOn = IsChecked(dialog, IDC_ALARM_ON) ? 1 : 0;
  return true;
}

// The index of the checked button of a run of radio buttons (the last one,
// should several be checked), or the current value when none is.
int32_t CheckedIndex(HWND dialog, int firstId, int lastId, int32_t current) {
  int32_t index = current;
  for (int id = firstId; id <= lastId; ++id) {
    if (IsChecked(dialog, id)) index = id - firstId;
  }
  return index;
}

INT_PTR CALLBACK AlarmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return SettingsDialogFrame(
      dialog, message, wParam, [&] { FillAlarmDialog(dialog); }, [&] { return AcceptAlarmDialog(dialog); });
}

INT_PTR CALLBACK FormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return SettingsDialogFrame(
      dialog, message, wParam,
      [&] {
        CheckRadioButton(dialog, IDC_FORM_FIRST, IDC_FORM_LAST, IDC_FORM_FIRST + formType);
        SetFocus(GetDlgItem(dialog, IDOK));
      },
      [&] {
        formType = CheckedIndex(dialog, IDC_FORM_FIRST, IDC_FORM_LAST, formType);
        return true;
      });
}

INT_PTR CALLBACK DesignDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return SettingsDialogFrame(
      dialog, message, wParam,
      [&] {
        CheckRadioButton(dialog, IDC_DIGITAL_FIRST, IDC_DIGITAL_LAST, IDC_DIGITAL_FIRST + digitalDesign);
        CheckRadioButton(dialog, IDC_ANALOG_FIRST, IDC_ANALOG_LAST, IDC_ANALOG_FIRST + analogDesign);
        SetFocus(GetDlgItem(dialog, IDOK));
      },
      [&] {
        digitalDesign = CheckedIndex(dialog, IDC_DIGITAL_FIRST, IDC_DIGITAL_LAST, digitalDesign);
        analogDesign = CheckedIndex(dialog, IDC_ANALOG_FIRST, IDC_ANALOG_LAST, analogDesign);
        return true;
      });
}
}  // namespace

// Kind 1 the window form, kind 2 the design, anything else the alarm
// dialog. A missing screen or a dialog that cannot be shown reads as not OK.
HORALUX_EXPORT DoHluxDialog(HostScreen* screen, int32_t kind, int32_t, int32_t) {
  return GuardExport(kDialogNotOk, [&] {
    if (screen == nullptr) return kDialogNotOk;
    int templateId = IDD_ALARM;
    DLGPROC procedure = AlarmDlgProc;
    if (kind == kDialogKindForm) {
      templateId = IDD_FORM;
      procedure = FormDlgProc;
    } else if (kind == kDialogKindDesign) {
      templateId = IDD_DESIGN;
      procedure = DesignDlgProc;
    }
    RECT window = {};
    GetWindowRect(screen->hwnd, &window);
    dialogLeft = window.left;
    dialogTop = window.top;
    INT_PTR result =
        DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(templateId), screen->hwnd, procedure, 0);
    return result == IDOK ? kDialogOk : kDialogNotOk;
  });
}
