/*
 * Swaps five system calls in a module's import slots for local functions while a FakeClock or an
 * AlarmLog lives. The constructors redirect the slots first and then publish the object in a
 * file-level pointer, through which the plain callback functions reach it. The arguments given to
 * SetTimer are kept in the clock, and Tick later calls the captured procedure with them.
 */
#include "testhost/clock_fakes.h"

#include <gtest/gtest.h>

namespace {
FakeClock* currentClock = nullptr;
AlarmLog* currentAlarm = nullptr;

void WINAPI FakeGetLocalTime(SYSTEMTIME* time) {
  FakeClock* c = currentClock;
  // The redirects are members and outlive the destructor's body, so a call can arrive when the
  // pointer is already cleared.
  if (!c) {
    GetLocalTime(time);
    return;
  }
  ++c->localTimeReads;
  *time = c->now;
  // The caller's time is already copied, so a hook that changes now affects the next read, not
  // this one.
  if (c->onLocalTime) c->onLocalTime();
}

UINT_PTR WINAPI FakeSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC proc) {
  FakeClock* c = currentClock;
  if (!c) return 0;
  ++c->timersSet;
  c->timerWindow = window;
  c->timerId = id;
  c->timerPeriod = period;
  c->timerProc = proc;
  return c->setTimerResult;
}

BOOL WINAPI FakeKillTimer(HWND window, UINT_PTR id) {
  FakeClock* c = currentClock;
  if (!c) return FALSE;
  ++c->timersKilled;
  c->killWindow = window;
  c->killId = id;
  return c->killTimerResult;
}

BOOL WINAPI FakeBeep(DWORD frequency, DWORD duration) {
  if (currentAlarm) currentAlarm->beeps.push_back({frequency, duration});
  return TRUE;
}

BOOL WINAPI FakePlaySoundA(LPCSTR name, HMODULE module, DWORD flags) {
  if (currentAlarm) currentAlarm->sounds.push_back({name ? name : "(null)", module, flags});
  return TRUE;
}
}  // namespace

FakeClock::FakeClock(HMODULE module)
    : localTime_("kernel32.dll", "GetLocalTime", reinterpret_cast<void*>(FakeGetLocalTime), module),
      setTimer_("user32.dll", "SetTimer", reinterpret_cast<void*>(FakeSetTimer), module),
      killTimer_("user32.dll", "KillTimer", reinterpret_cast<void*>(FakeKillTimer), module) {
  currentClock = this;
  now.wYear = 2024;
  now.wMonth = 5;
  now.wDay = 17;
}

FakeClock::~FakeClock() {
  if (currentClock == this) currentClock = nullptr;
}

void FakeClock::SetTime(int hour, int minute, int second) {
  now.wHour = static_cast<WORD>(hour);
  now.wMinute = static_cast<WORD>(minute);
  now.wSecond = static_cast<WORD>(second);
  now.wMilliseconds = 0;
}

void FakeClock::Tick() {
  // FakeKillTimer leaves timerProc in place, so a tick after the kill still reaches the procedure.
  if (!timerProc) {
    ADD_FAILURE() << "no timer procedure captured (the clock was not started)";
    return;
  }
  timerProc(timerWindow, WM_TIMER, timerId, GetTickCount());
}

AlarmLog::AlarmLog(HMODULE module)
    : beep_("kernel32.dll", "Beep", reinterpret_cast<void*>(FakeBeep), module),
      playSound_("winmm.dll", "PlaySoundA", reinterpret_cast<void*>(FakePlaySoundA), module) {
  currentAlarm = this;
}

AlarmLog::~AlarmLog() {
  if (currentAlarm == this) currentAlarm = nullptr;
}
