// The clock exports and the timer tick: GDI/USER glue around the portable
// time text, digit stamping and hand geometry.
#include "clock/clock_engine.h"

#include <mmsystem.h>

#include "clock/clock_digits.h"
#include "clock/clock_settings.h"
#include "clock/clock_status.h"
#include "clock/clock_text.h"
#include "clock/hand_geometry.h"
#include "clock/settings_store.h"
#include "core/screen_refresh.h"
#include "core/text_helpers.h"
#include "host/exports.h"
#include "host/host_view.h"

HostScreen* clockScreen = nullptr;

namespace {
constexpr int32_t kFaceSize = 240;
constexpr size_t kSoundFileBytes = 1024;
constexpr UINT kClockPeriodMs = 100;
constexpr UINT_PTR kClockTimerId = 0;
constexpr DWORD kAlarmSoundFlags = SND_FILENAME | SND_NOWAIT | SND_ASYNC;  // 0x22001
constexpr DWORD kBeepHz = 880;
constexpr DWORD kBeepMs = 500;

HostScreen* faceScreen = nullptr;
HWND clockWindow = nullptr;
UINT_PTR clockTimer = 0;
// Taken from clockScreen once, by _StartClock@16: its row stride and the
// top-left pixels of the two digit positions.
int32_t clockStride = 0;
uint8_t* digitRowUpper = nullptr;
uint8_t* digitRowLower = nullptr;
// The digit strip's glyph row and row stride, set by _SetNumImg@16.
const uint8_t* stripBase = nullptr;
int32_t stripStride = 0;
int32_t lastHour = -1, lastMinute = -1, lastSecond = -1;
int32_t alarmHour = 0, alarmMinute = 0, alarmSecond = 0, alarmOn = 0;
char soundFile[kSoundFileBytes];
int32_t tickBusy = 0;
char timeText[kTimeTextBytes];
char numText[kNumTextBytes];

bool IsFullSize(const HostScreen* screen) {
  return screen->width >= kFaceSize && screen->height >= kFaceSize;
}

void ShowAlarm() {
  if (soundFile[0] == '\0') {
    Beep(kBeepHz, kBeepMs);
  } else {
    PlaySoundA(soundFile, nullptr, kAlarmSoundFlags);
  }
}

// The first 11 characters of the time text at the position the design
// chooses. Nothing to cut the digits from until a strip has been accepted.
void StampTime(int32_t design, const char* text) {
  if (design == 2 || stripBase == nullptr) return;
  uint8_t* at = design == 0 ? digitRowUpper : digitRowLower;
  StampDigits(at, clockStride, stripBase, stripStride, text, kStampedChars);
}

void DrawHands(int32_t h, int32_t m, int32_t s) {
  const HandAngles angles = AnglesOfTime(h, m, s);
  for (int i = 0; i < kHandCount; ++i) {
    const HandStyle& hand = handStyles[i];
    DrawHand(hand.length, angles.angle[i], hand.outerWidth, hand.innerColor, hand.outerColor);
  }
}

void RunTick() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int32_t h = now.wHour, m = now.wMinute, s = now.wSecond;
  if (s == lastSecond && m == lastMinute && h == lastHour) return;
  lastHour = h;
  lastMinute = m;
  lastSecond = s;

  BitBlt(clockScreen->hdc, 0, 0, kFaceSize, kFaceSize, faceScreen->hdc, 0, 0, SRCCOPY);
  BuildTimeText(h, m, s, captionText, sizeof captionText, timeText, numText);
  SetWindowTextA(clockScreen->hwnd, timeText);
  StampTime(digitalDesign, timeText);
  if (analogDesign == 0) DrawHands(h, m, s);
  RefreshScreen(clockScreen);
  if (alarmOn && s == alarmSecond && m == alarmMinute && h == alarmHour) ShowAlarm();
}

void CALLBACK ClockTick(HWND, UINT, UINT_PTR, DWORD) {
  // A tick that starts inside a running one (a modal loop dispatching the
  // timer) is turned away.
  if (tickBusy) return;
  tickBusy = 1;
  try {
    RunTick();
  } catch (...) {
    // Nothing in a tick throws; the guard keeps the timer dispatch safe.
  }
  tickBusy = 0;
}
}  // namespace

HORALUX_EXPORT SetNumImg(HostScreen* strip, int32_t, int32_t, int32_t) {
  return GuardExport(kClockRefused, [&] {
    if (!strip || !strip->pixels || strip->width < kStripMinWidth ||
        strip->height < kStripMinHeight || strip->paletteMode != 0) {
      return int32_t{kClockRefused};
    }
    const PixelView glyphs = ViewOfScreen(strip);
    stripStride = glyphs.stride;
    stripBase = GlyphRowOf(glyphs);
    return int32_t{kClockOk};
  });
}

HORALUX_EXPORT SetSoundFName(int32_t, const char* path, int32_t, int32_t) {
  return GuardExport(kClockRefused, [&] {
    if (!path) return int32_t{kClockRefused};
    // A path that does not fit the store with its terminator is refused
    // rather than cut: a cut path would name another file. The previous
    // sound stays in force. The length is found without reading past the
    // store's size.
    size_t length = 0;
    while (length < kSoundFileBytes && path[length] != '\0') ++length;
    if (length >= kSoundFileBytes) return int32_t{kClockRefused};
    CopyStr(soundFile, path);
    return int32_t{kClockOk};
  });
}

HORALUX_EXPORT SetImageBM(HostScreen* face, int32_t, int32_t, int32_t) {
  return GuardExport(kClockRefused, [&] {
    if (!face || !IsFullSize(face)) return int32_t{kClockRefused};
    faceScreen = face;
    return int32_t{kClockOk};
  });
}

HORALUX_EXPORT SetAlarm(int32_t hour, int32_t minute, int32_t second, int32_t on) {
  return GuardExport(kClockRefused, [&] {
    alarmHour = InRangeOrZero(hour, kHoursPerDay);
    alarmMinute = InRangeOrZero(minute, kMinutesPerHour);
    alarmSecond = InRangeOrZero(second, kSecondsPerMinute);
    alarmOn = on != 0 ? 1 : 0;
    return int32_t{kClockOk};
  });
}

HORALUX_EXPORT StartClock(HostScreen* screen, int32_t, int32_t, int32_t) {
  return GuardExport(kClockNoTimer, [&] {
    if (clockTimer != 0) return int32_t{kClockAlreadyRunning};
    if (!faceScreen || faceScreen == screen) return int32_t{kClockNoFace};
    if (!screen || !screen->pixels || !IsFullSize(screen) || !IsFullSize(faceScreen)) {
      return int32_t{kClockTooSmall};
    }
    // The digits are stamped 3 bytes a pixel: a palette image would be
    // written past its rows.
    if (screen->paletteMode != 0) return int32_t{kClockPaletteScreen};

    const PixelView clock = ViewOfScreen(screen);
    clockStride = clock.stride;
    digitRowUpper = DigitsAt(clock, kDigitsUpperTop);
    digitRowLower = DigitsAt(clock, kDigitsLowerTop);
    clockWindow = screen->hwnd;
    clockScreen = screen;
    clockTimer = SetTimer(clockWindow, kClockTimerId, kClockPeriodMs, ClockTick);
    return clockTimer != 0 ? int32_t{kClockOk} : int32_t{kClockNoTimer};
  });
}

HORALUX_EXPORT StopClock(int32_t, int32_t, int32_t, int32_t) {
  return GuardExport(kClockTimerNotRemoved, [&] {
    if (clockTimer == 0) return int32_t{kClockOk};
    // A window timer is known by its window and our identifier; a screen
    // without a window got a thread timer, known only by what SetTimer
    // returned.
    const UINT_PTR id = clockWindow ? kClockTimerId : clockTimer;
    // A destroyed window took its timer with it: the clock has stopped, and
    // holding on to the timer would refuse every later start.
    if (!KillTimer(clockWindow, id) && (!clockWindow || IsWindow(clockWindow))) {
      return int32_t{kClockTimerNotRemoved};
    }
    clockTimer = 0;
    return int32_t{kClockOk};
  });
}
