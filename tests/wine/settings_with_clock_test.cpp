// The settings with a running clock: the clock keeps ticking under an open
// settings dialog, a new caption shows at the next redrawn second, and the
// stored alarm time never rings until the script passes it to _SetAlarm@16.
#include <gtest/gtest.h>

#include <string>

#include "clock_pictures.h"
#include "resources/dialog_ids.h"
#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"

namespace {
void StoreCaption(const std::string& text) {
  TestVar var = TestVar::Strings(static_cast<uint16_t>(text.size() / 4 + 1));
  var.SetStr(0, text);
  ASSERT_EQ(CallHoralux("_SetCaptStr@16", var.record()), 0);
}

void Press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Runs a settings dialog on the screen; act is called once per script tick
// while it is open until it returns true, after which it must have ended.
template <typename Act>
int32_t RunDialog(TestScreen& screen, int32_t kind, Act act) {
  int step = 0;
  bool acted = false;
  ModalScript script(
      [&](int) {
        HWND dialog = FindThreadWindow("#32770");
        if (dialog && !acted) acted = act(dialog, step++);
        return false;
      },
      30, 300);
  int32_t status = CallHoralux("_DoHluxDialog@16", screen.record(), kind);
  EXPECT_FALSE(script.timedOut());
  return status;
}

// The clock running on a screen for the life of the object. Declared after
// a FakeClock, it stops before the fake timer functions go away.
class ClockOn {
 public:
  explicit ClockOn(TestScreen& screen) { EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), 0); }
  ~ClockOn() { EXPECT_EQ(CallHoralux("_StopClock@16"), 0); }
  ClockOn(const ClockOn&) = delete;
  ClockOn& operator=(const ClockOn&) = delete;
};

class SettingsWithClock : public ::testing::Test {
 protected:
  SettingsWithClock() : face(HiddenScreen(240, 240)), strip(HiddenScreen(128, 12)) {}
  void SetUp() override {
    PaintFace(face);
    PaintStrip(strip);
    ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
    ASSERT_EQ(CallHoralux("_SetNumImg@16", strip.record()), 0);
    ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, ""), 0);  // the alarm beeps
    ASSERT_EQ(CallHoralux("_SetAlarm@16", 0, 0, 0, 0), 0);
  }
  void TearDown() override { EXPECT_EQ(CallHoralux("_SetAlarm@16", 0, 0, 0, 0), 0); }

  TestScreen face, strip;
  TestScreen screen;  // visible: the dialogs' owner
};

// ---------------------------------------------------------------- the real timer

SYSTEMTIME fakeNow = {};
void WINAPI FakeGetLocalTime(LPSYSTEMTIME now) { *now = fakeNow; }

void SetNow(WORD hour, WORD minute, WORD second) {
  fakeNow.wHour = hour;
  fakeNow.wMinute = minute;
  fakeNow.wSecond = second;
}

TEST_F(SettingsWithClock, ClockTicksUnderEachOpenDialog) {
  // The real 100 ms timer, dispatched by the dialog's own modal loop; only
  // the local time is the test's.
  ImportRedirect localTime("kernel32.dll", "GetLocalTime", reinterpret_cast<void*>(FakeGetLocalTime));
  StoreCaption("tick");
  SetNow(10, 20, 30);
  ClockOn running(screen);
  PumpMessages(400);
  ASSERT_EQ(screen.WindowText(), "10:20:30,a.m. - tick");
  const struct {
    int32_t kind;
    WORD second;
    const char* title;
  } cases[] = {{0, 31, "10:20:31,a.m. - tick"}, {1, 32, "10:20:32,a.m. - tick"}, {2, 33, "10:20:33,a.m. - tick"}};
  for (const auto& c : cases) {
    std::string seen;
    RunDialog(screen, c.kind, [&](HWND dialog, int step) {
      if (step == 0) SetNow(10, 20, c.second);
      seen = screen.WindowText();
      if (seen != c.title && step < 60) return false;
      Press(dialog, IDCANCEL);
      return true;
    });
    EXPECT_EQ(seen, c.title) << "kind " << c.kind;
    EXPECT_TRUE(DigitsShown(screen, 76, 40, std::string(c.title, 11))) << "kind " << c.kind;
  }
}

// ---------------------------------------------------------------- ticks by hand

TEST_F(SettingsWithClock, NewCaptionShowsAtTheNextRedrawnSecond) {
  FakeClock clock;
  ClockOn running(screen);
  StoreCaption("old");
  clock.TickAt(13, 5, 9);
  ASSERT_EQ(screen.WindowText(), "01:05:09,p.m. - old");

  StoreCaption("from the script");
  clock.Tick();
  EXPECT_EQ(screen.WindowText(), "01:05:09,p.m. - old") << "same second: nothing is redrawn";
  clock.TickAt(13, 5, 10);
  EXPECT_EQ(screen.WindowText(), "01:05:10,p.m. - from the script");

  EXPECT_EQ(RunDialog(screen, 0,
                      [](HWND dialog, int) {
                        SetDlgItemTextA(dialog, IDC_CAPTION, "from the dialog");
                        Press(dialog, IDOK);
                        return true;
                      }),
            0);
  clock.TickAt(13, 5, 11);
  EXPECT_EQ(screen.WindowText(), "01:05:11,p.m. - from the dialog");

  StoreCaption(std::string(300, 'L'));
  clock.TickAt(13, 5, 12);
  EXPECT_EQ(screen.WindowText(), "01:05:12,p.m. - " + std::string(127, 'L'));
}

TEST_F(SettingsWithClock, StoredAlarmRingsOnlyOncePassedToSetAlarm) {
  FakeClock clock;
  AlarmLog alarms;
  ClockOn running(screen);
  // 7:30:15 a.m., on, stored through the dialog.
  EXPECT_EQ(RunDialog(screen, 0,
                      [](HWND dialog, int) {
                        SetDlgItemTextA(dialog, IDC_HOUR, "7");
                        SetDlgItemTextA(dialog, IDC_MINUTE, "30");
                        SetDlgItemTextA(dialog, IDC_SECOND, "15");
                        SendMessageA(GetDlgItem(dialog, IDC_AM), BM_CLICK, 0, 0);
                        SendMessageA(GetDlgItem(dialog, IDC_ALARM_ON), BM_CLICK, 0, 0);
                        Press(dialog, IDOK);
                        return true;
                      }),
            0);
  clock.TickAt(7, 30, 14);
  clock.TickAt(7, 30, 15);
  EXPECT_EQ(alarms.count(), 0u) << "the dialog's alarm time rang without _SetAlarm@16";

  // 7:30:16, on, stored through the export.
  EXPECT_EQ(CallHoralux("_SetATime@16", 7, 30, 16, 1), 0);
  clock.TickAt(7, 30, 16);
  EXPECT_EQ(alarms.count(), 0u) << "the exported alarm time rang without _SetAlarm@16";

  TestVar stored = TestVar::Integers(4);
  ASSERT_EQ(CallHoralux("_GetATime@16", stored.record()), 0);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", stored.Int(0), stored.Int(1), stored.Int(2), stored.Int(3)), 0);
  clock.TickAt(7, 30, 15);
  EXPECT_EQ(alarms.count(), 0u);
  clock.TickAt(7, 30, 16);
  ASSERT_EQ(alarms.beeps.size(), 1u);
  EXPECT_EQ(alarms.beeps[0].frequency, 880u);
  EXPECT_EQ(alarms.beeps[0].duration, 500u);
  EXPECT_TRUE(alarms.sounds.empty());
}
}  // namespace
