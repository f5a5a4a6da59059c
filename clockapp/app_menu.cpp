#include "clockapp/app_menu.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "hostemu/export_call.h"
#include "hostemu/host_var_record.h"

namespace {
constexpr int32_t kMenuSlot = 0;
constexpr int32_t kDestroyOneSlot = 256;  // _DestroyPopup@16: 256 + slot destroys that slot only
constexpr int32_t kDialogAlarm = 0, kDialogForm = 1, kDialogDesign = 2;
constexpr int32_t kEllipseFramed = 0x000F;  // client size, placed on the client area
constexpr int32_t kEllipseSquare = 0x00F0;  // a circle even if the client were not square
constexpr int32_t kCaptionOffset = -1;      // _SetPolygon@16: use _InvCapt@16's offset
constexpr int32_t kMetricClientWidth = 0, kMetricClientHeight = 1;
constexpr int kMaxPolygonPoints = 8;

// The labels as the script's string array holds them: seven strings of
// dim1 x 4 = 20 bytes each.
constexpr uint16_t kLabelInts = 5;
const char* const kLabels[] = {"Alarm Setting...", "Alarm Sound...", "Window Form...", "Design...",
                               "-",                "About",          "Exit"};
constexpr uint16_t kLabelCount = sizeof kLabels / sizeof kLabels[0];
static_assert(kMenuExit == 6, "Exit is the sixth item: the separator takes no number");

// The sound dialog's file-type list: description and pattern pairs, WAV
// first (the dialog starts on the first pair).
constexpr uint16_t kMaskInts = 5;
const char* const kSoundMask[] = {"WAV sounds (*.wav)", "*.wav", "All files (*.*)", "*.*"};
constexpr uint16_t kSoundMaskCount = sizeof kSoundMask / sizeof kSoundMask[0];
// The chosen path: _SetSoundFName@16 takes up to 1023 bytes.
constexpr uint16_t kSoundPathInts = 256;

HMODULE library = nullptr;
bool menuBuilt = false;
char soundPath[kSoundPathInts * 4];  // the sound in force, as the clock has it
// The library keeps a pointer to the polygon: it must stay in place while
// the window has that form.
SimVar polygonVar = IntegerVar(2 * kMaxPolygonPoints);
HostVar polygonRecord = RecordOfVar(&polygonVar);

// A missing export reads as INT32_MAX: a failure for CallOk, and safe to
// negate for the exports that deliver a result negated.
constexpr int32_t kNoExport = INT32_MAX;

int32_t Call(const char* name, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  int32_t status = kNoExport;
  if (!CallExport(library, name, &status, a, b, c, d)) {
    std::fprintf(stderr, "HORALUX.hpi has no %s\n", name);
  }
  return status;
}

// Calls an export that returns 0 for success and says so when it does not.
int32_t CallOk(const char* name, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  const int32_t status = Call(name, a, b, c, d);
  if (status != 0) std::fprintf(stderr, "%s returned %d\n", name, status);
  return status;
}

intptr_t Arg(const void* p) { return reinterpret_cast<intptr_t>(p); }

// A regular polygon inscribed in the client area's largest centred circle,
// in client coordinates: a vertex at the top for an odd count, an edge at the
// top for an even one, so each form stands upright and symmetric.
void RegularPolygon(int sides, int32_t clientWidth, int32_t clientHeight) {
  const double pi = std::acos(-1.0);
  const double cx = clientWidth / 2.0, cy = clientHeight / 2.0;
  const double r = (clientWidth < clientHeight ? clientWidth : clientHeight) / 2.0;
  const double first = -pi / 2 + (sides % 2 == 0 ? pi / sides : 0);
  int32_t* points = IntegerElements(ViewOfSimVar(&polygonVar));
  for (int i = 0; i < sides; ++i) {
    const double angle = first + 2 * pi * i / sides;
    points[2 * i] = static_cast<int32_t>(std::lround(cx + r * std::cos(angle)));
    points[2 * i + 1] = static_cast<int32_t>(std::lround(cy + r * std::sin(angle)));
  }
}

int32_t SidesOf(int32_t form) {
  switch (form) {
    case kFormPentagon: return 5;
    case kFormHexagon: return 6;
    case kFormOctagon: return 8;
    default: return 0;
  }
}

void SetAlarmFromSettings() {
  SimVar timeVar = IntegerVar(4);
  HostVar timeRecord = RecordOfVar(&timeVar);
  if (CallOk("_GetATime@16", Arg(&timeRecord)) != 0) return;
  const int32_t* time = IntegerElements(ViewOfSimVar(&timeVar));
  // The dialog only stores the time: the clock rings once it is armed.
  CallOk("_SetAlarm@16", time[0], time[1], time[2], time[3]);
}
}  // namespace

int32_t SetAlarmSound(const char* path) {
  const int32_t status = CallOk("_SetSoundFName@16", 0, Arg(path));
  if (status == 0) std::snprintf(soundPath, sizeof soundPath, "%s", path);
  return status;
}

bool ChooseAlarmSound(HostScreen* screen) {
  // The list serves one dialog: it is built anew each time.
  SimVar maskVar = StringVar(kMaskInts, kSoundMaskCount);
  for (uint16_t i = 0; i < kSoundMaskCount; ++i) SetVarString(&maskVar, i, kSoundMask[i]);
  HostVar maskRecord = RecordOfVar(&maskVar);
  if (CallOk("_SetFileMask@16", Arg(&maskRecord), 0) != 0) return false;
  Call("_SetParentWnd@16", Arg(screen), 0);
  // The dialog starts on the sound in force, and writes the choice over it.
  SimVar pathVar = StringVar(kSoundPathInts);
  SetVarString(&pathVar, 0, soundPath);
  HostVar pathRecord = RecordOfVar(&pathVar);
  if (Call("_GetOpenFile@16", Arg(&pathRecord), Arg("wav")) != 0) return false;  // cancelled
  char* chosen = StringElement(ViewOfSimVar(&pathVar), 0);
  chosen[sizeof soundPath - 1] = '\0';
  return SetAlarmSound(chosen) == 0;
}

int32_t MakeClockMenu(HMODULE lib) {
  library = lib;
  // The menu keeps copies of the labels.
  SimVar labelVar = StringVar(kLabelInts, kLabelCount);
  for (uint16_t i = 0; i < kLabelCount; ++i) SetVarString(&labelVar, i, kLabels[i]);
  HostVar labels = RecordOfVar(&labelVar);
  const int32_t status = CallOk("_CreatePopup@16", Arg(&labels), 0, kMenuSlot);
  menuBuilt = menuBuilt || status == 0;
  return status;
}

int32_t ApplyWindowForm(HostScreen* screen) {
  const int32_t form = -Call("_GetFormType@16");
  if (form == kFormStandard) {
    // No library call takes a region away: the script's host does it.
    SetWindowRgn(screen->hwnd, nullptr, TRUE);
    return form;
  }
  if (form == kFormCircle) {
    Call("_EllipRgn@16", Arg(screen), 0, 0, kEllipseFramed | kEllipseSquare);
    return form;
  }
  const int32_t sides = SidesOf(form);
  if (sides == 0) return -1;
  RegularPolygon(sides, -Call("_GetSysMet@16", Arg(screen), kMetricClientWidth),
                 -Call("_GetSysMet@16", Arg(screen), kMetricClientHeight));
  // Client points to window points: 3 right and caption + 3 down.
  CallOk("_InvCapt@16", Arg(screen), 0, 0);
  if (CallOk("_SetPolygon@16", Arg(&polygonRecord), sides, kCaptionOffset) != 0) return -1;
  if (CallOk("_PolyRgn@16", Arg(screen), 0) != 0) return -1;
  return form;
}

bool RunClockMenu(HostScreen* screen, POINT at) {
  const int32_t item = -Call("_DoPopup@16", Arg(screen), at.x, at.y, kMenuSlot);
  switch (item) {
    case kMenuAlarm:
      if (Call("_DoHluxDialog@16", Arg(screen), kDialogAlarm) == 0) SetAlarmFromSettings();
      return false;
    case kMenuSound:
      ChooseAlarmSound(screen);
      return false;
    case kMenuForm:
      if (Call("_DoHluxDialog@16", Arg(screen), kDialogForm) == 0) ApplyWindowForm(screen);
      return false;
    case kMenuDesign:
      // The clock reads the design itself at the next second.
      Call("_DoHluxDialog@16", Arg(screen), kDialogDesign);
      return false;
    case kMenuAbout: {
      int32_t answer = 0;
      CallExportNoArgs(library, "_MyCopyRight_", &answer);
      return false;
    }
    case kMenuExit:
      return true;
    default:
      return false;
  }
}

void FreeClockMenu() {
  if (!menuBuilt) return;
  CallOk("_DestroyPopup@16", kDestroyOneSlot + kMenuSlot);
  menuBuilt = false;
}
