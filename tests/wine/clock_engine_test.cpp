// The clock exports and the tick, through the loaded HORALUX.hpi. The local
// time and the timer are faked (testhost/clock_fakes.h) and ticks are driven
// by calling the captured timer procedure; one test runs the real timer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "clock_pictures.h"
#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"

namespace {
constexpr uint32_t kScreenFill = 0x123456;  // the clock screen before any redraw

void FillScreen(TestScreen& s) { s.Fill(0x56, 0x34, 0x12); }

// Hour core rgb(0, 128, 255), minute core rgb(0, 192, 255), second core
// rgb(128, 128, 128), and the rims, as TestScreen::Rgb reads them.
constexpr uint32_t kHourCore = 0x0080ff, kHourRim = 0x004080;
constexpr uint32_t kMinuteCore = 0x00c0ff;
constexpr uint32_t kSecondCore = 0x808080;

class ClockEngine : public ::testing::Test {
 protected:
  ClockEngine()
      : face(HiddenScreen(240, 240)), screen(HiddenScreen(240, 240)), strip(HiddenScreen(130, 20)) {}

  void SetUp() override {
    PaintFace(face);
    PaintStrip(strip);
    FillScreen(screen);
    ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
    ASSERT_EQ(CallHoralux("_SetNumImg@16", strip.record()), 0);
    ASSERT_EQ(CallHoralux("_SetAlarm@16", 0, 0, 0, 0), 0);
    ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, ""), 0);
  }
  void TearDown() override { EXPECT_EQ(CallHoralux("_StopClock@16"), 0); }

  // Starts the clock on the screen and draws one second the tests never use,
  // so that every test's first tick is a new second.
  void Start() {
    ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
    clock.TickAt(4, 44, 44);
    FillScreen(screen);
  }

  FakeClock clock;
  TestScreen face, screen, strip;
};

TEST_F(ClockEngine, SetNumImgRefusesSmallOrPaletteStripsAndKeepsThePrevious) {
  const struct {
    int width, height;
    bool palette;
  } refused[] = {{127, 12, false}, {128, 11, false}, {128, 12, true}, {400, 5, false}};
  for (const auto& r : refused) {
    TestScreen other(HiddenScreen(r.width, r.height, r.palette));
    if (!r.palette) other.Fill(0xEE, 0xEE, 0xEE);
    EXPECT_EQ(CallHoralux("_SetNumImg@16", other.record()), -1)
        << r.width << " x " << r.height << (r.palette ? " palette" : "");
  }
  EXPECT_EQ(CallHoralux("_SetNumImg@16", nullptr), -1);
  Start();
  clock.TickAt(4, 25, 30);
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a.")) << "the first strip stays in force";

  TestScreen smallest(HiddenScreen(128, 12));
  PaintStrip(smallest);
  EXPECT_EQ(CallHoralux("_SetNumImg@16", smallest.record()), 0);
  clock.TickAt(4, 25, 31);
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "04:25:31,a."));
  EXPECT_EQ(CallHoralux("_SetNumImg@16", strip.record()), 0);  // before smallest goes away
}

TEST_F(ClockEngine, SetImageBMRefusesSmallFacesAndKeepsThePrevious) {
  TestScreen narrow(HiddenScreen(239, 240)), low(HiddenScreen(240, 239));
  EXPECT_EQ(CallHoralux("_SetImageBM@16", narrow.record()), -1);
  EXPECT_EQ(CallHoralux("_SetImageBM@16", low.record()), -1);
  EXPECT_EQ(CallHoralux("_SetImageBM@16", nullptr), -1);
  Start();
  clock.TickAt(4, 25, 30);
  EXPECT_TRUE(FaceShown(screen, 0, 0, 20, 20)) << "the first face stays in force";
}

TEST_F(ClockEngine, StartClockSetsAWindowTimerOf100Ms) {
  ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
  EXPECT_EQ(clock.timersSet, 1);
  EXPECT_EQ(clock.timerWindow, screen.hwnd());
  EXPECT_EQ(clock.timerId, 0u);
  EXPECT_EQ(clock.timerPeriod, 100u);
  EXPECT_NE(clock.timerProc, nullptr);
}

TEST_F(ClockEngine, StartClockRefusalsChangeNothing) {
  TestScreen narrow(HiddenScreen(239, 240)), low(HiddenScreen(240, 239));
  TestScreen palette(HiddenScreen(240, 240, true));
  const struct {
    HostScreen* target;
    int32_t status;
    const char* what;
  } cases[] = {{face.record(), -2, "the face's own screen"},
               {narrow.record(), -3, "239 wide"},
               {low.record(), -3, "239 high"},
               {nullptr, -3, "no screen"},
               {palette.record(), -4, "a palette screen"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallHoralux("_StartClock@16", c.target), c.status) << c.what;
  }
  // The face shrinking after it was set is seen at start.
  face.record()->width = 239;
  EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), -3) << "face 239 wide";
  face.record()->width = 240;
  EXPECT_EQ(clock.timersSet, 0) << "a refused start made a timer";
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
  EXPECT_EQ(clock.timersKilled, 0) << "the clock was not running";

  // Nothing was taken over: the clock draws where the next good start says.
  Start();
  clock.TickAt(4, 25, 30);
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a."));
}

TEST_F(ClockEngine, SecondStartIsRefusedAndTheFirstKeepsRunning) {
  Start();
  TestScreen other(HiddenScreen(240, 240));
  other.Fill(1, 2, 3);
  EXPECT_EQ(CallHoralux("_StartClock@16", other.record()), -1);
  EXPECT_EQ(clock.timersSet, 1);
  clock.TickAt(4, 25, 30);
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a."));
  EXPECT_EQ(other.Rgb(5, 5), 0x030201u) << "the refused screen was drawn into";
}

TEST_F(ClockEngine, FailedTimerLeavesTheClockStopped) {
  clock.setTimerResult = 0;
  EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), -16);
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
  EXPECT_EQ(clock.timersKilled, 0) << "a timer that was never made was removed";
  clock.setTimerResult = 1;
  EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), 0) << "still stopped after -16";
}

TEST_F(ClockEngine, StopClockKillsTheWindowTimerAndReportsFailure) {
  Start();
  clock.killTimerResult = FALSE;
  EXPECT_EQ(CallHoralux("_StopClock@16"), -1);
  EXPECT_EQ(clock.killWindow, screen.hwnd());
  EXPECT_EQ(clock.killId, 0u);
  EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), -1) << "still running after -1";
  clock.killTimerResult = TRUE;
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
  EXPECT_EQ(clock.timersKilled, 2);
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0) << "stopping a stopped clock";
  EXPECT_EQ(clock.timersKilled, 2);
}

TEST_F(ClockEngine, StopAfterTheWindowWasDestroyedStopsTheClock) {
  // The timer went with the window: stopping must not hold on to it, or no
  // later start would ever be accepted.
  auto gone = std::make_unique<TestScreen>(HiddenScreen(240, 240));
  ASSERT_EQ(CallHoralux("_StartClock@16", gone->record()), 0);
  gone.reset();
  clock.killTimerResult = FALSE;  // what KillTimer says for a destroyed window
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
  clock.killTimerResult = TRUE;
  EXPECT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
}

TEST_F(ClockEngine, ScreenWithoutWindowGetsAThreadTimerThatStopRemoves) {
  // With no window SetTimer makes a thread timer with an identifier of its
  // own choosing; only that identifier removes it.
  TestScreen windowless(HiddenScreen(240, 240));
  HostScreen record = *windowless.record();
  record.hwnd = nullptr;
  record.autoRedraw = 0;  // nothing to show it in
  clock.setTimerResult = 0x7777;
  ASSERT_EQ(CallHoralux("_StartClock@16", &record), 0);
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
  EXPECT_EQ(clock.killWindow, nullptr);
  EXPECT_EQ(clock.killId, 0x7777u);
}

TEST_F(ClockEngine, CaptionTextOfEachRedraw) {
  Start();
  const struct {
    int h, m, s;
    const char* text;
  } cases[] = {{0, 0, 0, "12:00:00,a.m. - "},
               {12, 0, 0, "12:00:00,p.m. - "},
               {9, 7, 3, "09:07:03,a.m. - "},
               {13, 5, 9, "01:05:09,p.m. - "},
               {23, 59, 59, "11:59:59,p.m. - "}};
  for (const auto& c : cases) {
    clock.TickAt(c.h, c.m, c.s);
    EXPECT_EQ(screen.WindowText(), c.text);
  }
}

TEST_F(ClockEngine, DigitsAreStampedAtTheUpperPositionOverTheFace) {
  Start();
  // Hands all to the right, clear of both digit positions.
  clock.TickAt(2, 10, 15);
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "02:10:15,a."));
  clock.TickAt(14, 10, 16);
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "02:10:16,p."));
  // Just around them the face shows: left, right, above, below.
  EXPECT_TRUE(FaceShown(screen, 60, 40, 16, 12));
  EXPECT_TRUE(FaceShown(screen, 164, 40, 16, 12));
  EXPECT_TRUE(FaceShown(screen, 76, 30, 88, 10));
  EXPECT_TRUE(FaceShown(screen, 76, 52, 88, 10));
  EXPECT_TRUE(FaceShown(screen, 76, 188, 88, 12)) << "the lower position is left alone";
}

TEST_F(ClockEngine, FaceIsCopied240By240) {
  TestScreen big(HiddenScreen(300, 260));
  big.Fill(0x56, 0x34, 0x12);
  ASSERT_EQ(CallHoralux("_StartClock@16", big.record()), 0);
  clock.TickAt(4, 25, 30);
  // Outside the hands' circle and the digits, every pixel is the face's.
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 240; ++x) {
      const int dx = x - 120, dy = y - 120;
      if (dx * dx + dy * dy <= 122 * 122) continue;
      ASSERT_EQ(big.Rgb(x, y), FaceRgb(x, y)) << x << ", " << y;
    }
  }
  EXPECT_TRUE(DigitsShown(big, 76, 40, "04:25:30,a.")) << "digits on a taller screen";
  EXPECT_EQ(big.Rgb(240, 0), kScreenFill) << "copied beyond 240 wide";
  EXPECT_EQ(big.Rgb(299, 259), kScreenFill);
  EXPECT_EQ(big.Rgb(0, 240), kScreenFill) << "copied beyond 240 high";
}

// Colours met along a line from the centre at the angle, at distances 20 to
// length - 4 (clear of the centre where all hands cross).
std::vector<uint32_t> ColoursAlong(TestScreen& s, double degrees, int length) {
  std::vector<uint32_t> colours;
  const double r = degrees * 3.14159265358979 / 180;
  for (int d = 20; d <= length - 4; d += 4) {
    const int x = static_cast<int>(std::lround(120 + d * std::sin(r)));
    const int y = static_cast<int>(std::lround(120 - d * std::cos(r)));
    colours.push_back(s.Rgb(x, y));
  }
  return colours;
}

TEST_F(ClockEngine, ThreeHandsWithRimAndCore) {
  Start();
  clock.TickAt(3, 0, 5);  // hour at 90 degrees, minute at 0, second at 30
  const struct {
    double angle;
    int length;
    uint32_t core;
    const char* hand;
  } hands[] = {{90, 84, kHourCore, "hour"}, {0, 108, kMinuteCore, "minute"},
               {30, 118, kSecondCore, "second"}};
  for (const auto& h : hands) {
    for (uint32_t c : ColoursAlong(screen, h.angle, h.length)) {
      EXPECT_EQ(c, h.core) << h.hand << " hand";
    }
  }
  // Across the horizontal hour hand: a rim each side of the core, then face.
  int rimAbove = 0, rimBelow = 0, core = 0;
  for (int y = 110; y <= 130; ++y) {
    const uint32_t c = screen.Rgb(170, y);
    if (c == kHourCore) ++core;
    if (c == kHourRim) (core == 0 ? rimAbove : rimBelow)++;
  }
  EXPECT_GE(core, 2);
  EXPECT_GE(rimAbove, 1);
  EXPECT_GE(rimBelow, 1);
  EXPECT_EQ(screen.Rgb(170, 110), FaceRgb(170, 110));
  EXPECT_EQ(screen.Rgb(120 + 90, 120), FaceRgb(210, 120)) << "hour hand too long";
  EXPECT_EQ(screen.Rgb(120, 120 - 114), FaceRgb(120, 6)) << "minute hand too long";
}

TEST_F(ClockEngine, SecondHandIsDrawnLast) {
  Start();
  clock.TickAt(12, 0, 0);  // all three hands straight up
  for (uint32_t c : ColoursAlong(screen, 0, 84)) EXPECT_EQ(c, kSecondCore);
}

TEST_F(ClockEngine, TicksWithinOneSecondRedrawNothing) {
  Start();
  clock.TickAt(9, 7, 3);
  ASSERT_EQ(screen.WindowText(), "09:07:03,a.m. - ");
  FillScreen(screen);
  SetWindowTextA(screen.hwnd(), "marker");
  for (int i = 0; i < 9; ++i) clock.Tick();
  EXPECT_EQ(screen.WindowText(), "marker");
  EXPECT_EQ(screen.Rgb(5, 5), kScreenFill);
  EXPECT_EQ(screen.Rgb(120, 60), kScreenFill);
  // A restart within the same second draws nothing either.
  ASSERT_EQ(CallHoralux("_StopClock@16"), 0);
  ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
  clock.Tick();
  EXPECT_EQ(screen.WindowText(), "marker");
  clock.TickAt(9, 7, 4);
  EXPECT_EQ(screen.WindowText(), "09:07:04,a.m. - ");
  EXPECT_EQ(screen.Rgb(5, 5), FaceRgb(5, 5));
}

TEST_F(ClockEngine, RedrawShowsInTheWindowAtOnce) {
  TestScreen visible;
  visible.Fill(0x56, 0x34, 0x12);
  PumpMessages(50);
  ASSERT_EQ(CallHoralux("_StartClock@16", visible.record()), 0);
  clock.TickAt(4, 25, 30);
  EXPECT_EQ(visible.WindowPixel(5, 7), RGB(0x30, 7, 5));
}

TEST_F(ClockEngine, BeepAlarmSoundsOnceInTheTickThatFirstShowsItsSecond) {
  AlarmLog alarm;
  Start();
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 13, 5, 9, 1), 0);
  clock.TickAt(1, 5, 9);  // 12-hour twin of the alarm
  clock.TickAt(13, 5, 8);
  EXPECT_EQ(alarm.count(), 0u);
  clock.TickAt(13, 5, 9);
  ASSERT_EQ(alarm.beeps.size(), 1u);
  EXPECT_EQ(alarm.beeps[0].frequency, 880u);
  EXPECT_EQ(alarm.beeps[0].duration, 500u);
  for (int i = 0; i < 9; ++i) clock.Tick();
  clock.TickAt(13, 5, 10);
  EXPECT_EQ(alarm.count(), 1u) << "the alarm sounded again";
  EXPECT_TRUE(alarm.sounds.empty());
}

TEST_F(ClockEngine, SoundFileAlarmPlaysAsynchronously) {
  AlarmLog alarm;
  Start();
  ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, "C:\\sounds\\bell.wav"), 0);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 7, 30, 0, 1), 0);
  clock.TickAt(7, 30, 0);
  ASSERT_EQ(alarm.sounds.size(), 1u);
  EXPECT_EQ(alarm.sounds[0].name, "C:\\sounds\\bell.wav");
  EXPECT_EQ(alarm.sounds[0].module, nullptr);
  EXPECT_EQ(alarm.sounds[0].flags, 0x22001u);
  EXPECT_TRUE(alarm.beeps.empty());
  // An empty path selects the beep again.
  ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, ""), 0);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 7, 30, 1, 1), 0);
  clock.TickAt(7, 30, 1);
  EXPECT_EQ(alarm.beeps.size(), 1u);
}

TEST_F(ClockEngine, DisarmedAlarmIsSilent) {
  AlarmLog alarm;
  Start();
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 7, 30, 0, 0), 0);
  clock.TickAt(7, 30, 0);
  EXPECT_EQ(alarm.count(), 0u);
}

TEST_F(ClockEngine, SetAlarmStoresZeroForOutOfRangeValues) {
  AlarmLog alarm;
  Start();
  // Clamping would arm 23:59:00; the values must become 00:00:00.
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 24, 60, -1, 5), 0);
  clock.TickAt(23, 59, 0);
  EXPECT_EQ(alarm.count(), 0u);
  clock.TickAt(0, 0, 0);
  EXPECT_EQ(alarm.count(), 1u) << "any nonzero on value arms the alarm";
  ASSERT_EQ(CallHoralux("_SetAlarm@16", -5, 30, 60, 1), 0);
  clock.TickAt(0, 30, 0);
  EXPECT_EQ(alarm.count(), 2u);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 23, 59, 59, 1), 0);
  clock.TickAt(23, 59, 59);
  EXPECT_EQ(alarm.count(), 3u) << "the upper bounds are in range";
}

TEST_F(ClockEngine, SoundPathOfTheStoreSizeIsRefusedAndTheOldOneKept) {
  AlarmLog alarm;
  Start();
  const std::string longest(1023, 'a');
  ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, longest.c_str()), 0);
  const std::string tooLong(1024, 'b');
  EXPECT_EQ(CallHoralux("_SetSoundFName@16", 0, tooLong.c_str()), -1);
  const std::string wayTooLong(5000, 'c');
  EXPECT_EQ(CallHoralux("_SetSoundFName@16", 0, wayTooLong.c_str()), -1);
  EXPECT_EQ(CallHoralux("_SetSoundFName@16", 0, nullptr), -1);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 6, 0, 0, 1), 0);
  clock.TickAt(6, 0, 0);
  ASSERT_EQ(alarm.sounds.size(), 1u);
  EXPECT_EQ(alarm.sounds[0].name, longest);
}

TEST_F(ClockEngine, TickEnteredDuringATickReturnsAtOnce) {
  AlarmLog alarm;
  Start();
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 8, 0, 0, 1), 0);
  int reads = 0;
  clock.onLocalTime = [&] {
    // The inner tick must not read the time, draw or sound the alarm.
    if (reads++ == 0) clock.Tick();
  };
  clock.TickAt(8, 0, 0);
  clock.onLocalTime = nullptr;
  EXPECT_EQ(clock.localTimeReads, 2) << "start tick and outer tick only";
  EXPECT_EQ(alarm.count(), 1u);
  EXPECT_EQ(screen.WindowText(), "08:00:00,a.m. - ");
  clock.TickAt(8, 0, 1);
  EXPECT_EQ(screen.WindowText(), "08:00:01,a.m. - ") << "the busy flag was not cleared";
}

// The real timer and the real clock: the redraw really happens.
TEST(ClockRealTimer, RedrawsWithinASecondAndAHalf) {
  TestScreen face(HiddenScreen(240, 240)), strip(HiddenScreen(128, 12)), screen;
  PaintFace(face);
  PaintStrip(strip);
  screen.Fill(0x56, 0x34, 0x12);
  ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
  ASSERT_EQ(CallHoralux("_SetNumImg@16", strip.record()), 0);
  ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
  PumpMessages(1200);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(CallHoralux("_StopClock@16"), 0);

  const std::string text = screen.WindowText();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match, std::regex(R"((\d\d):(\d\d):(\d\d),([ap])\.m\. - )")))
      << "window text: " << text;
  const int shownHour = std::stoi(match[1]) % 12 + (match[4] == "p" ? 12 : 0);
  const int shown = shownHour * 3600 + std::stoi(match[2]) * 60 + std::stoi(match[3]);
  const int actual = now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
  EXPECT_LE((actual - shown + 86400) % 86400, 1) << "shown " << text;
  EXPECT_EQ(screen.Rgb(5, 5), FaceRgb(5, 5));
  EXPECT_EQ(screen.WindowPixel(5, 7), RGB(0x30, 7, 5)) << "the window shows the redraw";
}
}  // namespace
