#pragma once
// Fakes for driving the clock engine by hand. FakeClock makes a module's
// GetLocalTime read a time the test sets and records SetTimer/KillTimer
// instead of making timers, so the test holds the timer procedure and calls
// it as a message loop would. AlarmLog records Beep and PlaySoundA. One of
// each may exist at a time.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testhost/test_host.h"

class FakeClock {
 public:
  explicit FakeClock(HMODULE module = HoraluxModule());
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void SetTime(int hour, int minute, int second);
  // Calls the captured timer procedure once; fails the test when there is none.
  void Tick();
  void TickAt(int hour, int minute, int second) {
    SetTime(hour, minute, second);
    Tick();
  }

  // What SetTimer and KillTimer report back to the module.
  UINT_PTR setTimerResult = 1;
  BOOL killTimerResult = TRUE;
  // Called inside the module's GetLocalTime, after the time is filled in.
  std::function<void()> onLocalTime;

  // What the module asked for.
  int localTimeReads = 0;
  int timersSet = 0;
  int timersKilled = 0;
  HWND timerWindow = nullptr;
  UINT_PTR timerId = 0;
  UINT timerPeriod = 0;
  TIMERPROC timerProc = nullptr;
  HWND killWindow = nullptr;
  UINT_PTR killId = 0;
  SYSTEMTIME now{};

 private:
  ImportRedirect localTime_, setTimer_, killTimer_;
};

class AlarmLog {
 public:
  explicit AlarmLog(HMODULE module = HoraluxModule());
  ~AlarmLog();
  AlarmLog(const AlarmLog&) = delete;
  AlarmLog& operator=(const AlarmLog&) = delete;

  struct BeepCall {
    DWORD frequency;
    DWORD duration;
  };
  struct SoundCall {
    std::string name;  // "(null)" for a null name
    HMODULE module;
    DWORD flags;
  };
  std::vector<BeepCall> beeps;
  std::vector<SoundCall> sounds;
  size_t count() const { return beeps.size() + sounds.size(); }

 private:
  ImportRedirect beep_, playSound_;
};
