#pragma once
// The clock engine's module-wide state and internal routines (the exports
// are reached through the export table).
#include <windows.h>

#include <cstdint>

#include "clock/clock_text.h"
#include "host/exports.h"
#include "host/host_records.h"

constexpr size_t kSoundFileBytes = 1024;
constexpr UINT kClockPeriodMs = 100;
constexpr UINT_PTR kClockTimerId = 0;

extern HostScreen* faceScreen;
extern HostScreen* clockScreen;
extern HWND clockWindow;
extern UINT_PTR clockTimer;
extern int32_t clockStride;
extern uint8_t* digitRowUpper;
extern uint8_t* digitRowLower;
extern const uint8_t* stripBase;
extern int32_t stripStride;
extern int32_t lastHour, lastMinute, lastSecond;
extern int32_t alarmHour, alarmMinute, alarmSecond, alarmOn;
extern char soundFile[kSoundFileBytes];
extern int32_t tickBusy;
extern char timeText[kTimeTextBytes];
extern char numText[kNumTextBytes];

void CALLBACK ClockTick(HWND window, UINT message, UINT_PTR timerId, DWORD systemTime);
void DrawHand(int32_t length, int32_t angle, int32_t width, COLORREF innerColor,
              COLORREF outerColor);

HORALUX_EXPORT SetNumImg(HostScreen* strip, int32_t, int32_t, int32_t);
HORALUX_EXPORT SetSoundFName(int32_t, const char* path, int32_t, int32_t);
HORALUX_EXPORT SetImageBM(HostScreen* face, int32_t, int32_t, int32_t);
HORALUX_EXPORT SetAlarm(int32_t hour, int32_t minute, int32_t second, int32_t on);
HORALUX_EXPORT StartClock(HostScreen* screen, int32_t, int32_t, int32_t);
HORALUX_EXPORT StopClock(int32_t, int32_t, int32_t, int32_t);
