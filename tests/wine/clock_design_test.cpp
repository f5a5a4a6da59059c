// What the face shows under each design and caption setting. The engine is
// linked into this executable (the settings' own exports belong to another
// part), so the settings are set directly and the engine's imports are this
// executable's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock/clock_engine.h"
#include "clock/clock_settings.h"
#include "clock_pictures.h"
#include "core/sine_table.h"
#include "core/text_helpers.h"
#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"

namespace {
HMODULE Self() { return GetModuleHandleA(nullptr); }

class ClockDesign : public ::testing::Test {
 protected:
  ClockDesign()
      : clock(Self()), face(HiddenScreen(240, 240)), screen(HiddenScreen(240, 240)),
        strip(HiddenScreen(128, 16)) {}

  static void SetUpTestSuite() { BuildSineTable(); }

  void SetUp() override {
    PaintFace(face);
    PaintStrip(strip);
    screen.Fill(0x56, 0x34, 0x12);
    digitalDesign = 0;
    analogDesign = 0;
    captionText[0] = '\0';
    ASSERT_EQ(SetImageBM(face.record(), 0, 0, 0), 0);
    ASSERT_EQ(SetNumImg(strip.record(), 0, 0, 0), 0);
    ASSERT_EQ(SetAlarm(0, 0, 0, 0), 0);
    ASSERT_EQ(StartClock(screen.record(), 0, 0, 0), 0);
    clock.TickAt(4, 44, 44);  // a second the tests do not use
  }
  void TearDown() override {
    EXPECT_EQ(StopClock(0, 0, 0, 0), 0);
    digitalDesign = 0;
    analogDesign = 0;
    captionText[0] = '\0';
  }

  bool AllFaceButDigitsAt(int digitsY) {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 240; ++x) {
        if (x >= 76 && x < 164 && y >= digitsY && y < digitsY + 12) continue;
        if (screen.Rgb(x, y) != FaceRgb(x, y)) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not the face's";
          return false;
        }
      }
    }
    return true;
  }

  FakeClock clock;
  TestScreen face, screen, strip;
};

TEST_F(ClockDesign, DigitsAtTheLowerPosition) {
  digitalDesign = 1;
  analogDesign = 1;
  clock.TickAt(22, 9, 50);
  EXPECT_TRUE(DigitsShown(screen, 76, 188, "10:09:50,p."));
  EXPECT_TRUE(AllFaceButDigitsAt(188)) << "upper position or hands drawn";
}

TEST_F(ClockDesign, NoHandsForAnyNonzeroAnalogDesign) {
  for (int design : {1, 2, -1, 77}) {
    analogDesign = design;
    clock.TickAt(10, 10, design & 31);
    EXPECT_TRUE(AllFaceButDigitsAt(40)) << "analogDesign " << design;
  }
}

TEST_F(ClockDesign, NoDigitsStillSetsCaptionHandsAndAlarm) {
  AlarmLog alarm(Self());
  digitalDesign = 2;
  ASSERT_EQ(SetAlarm(2, 10, 15, 1), 0);
  clock.TickAt(2, 10, 15);  // hands all to the right, clear of both digit positions
  EXPECT_EQ(screen.WindowText(), "02:10:15,a.m. - ");
  EXPECT_TRUE(FaceShown(screen, 76, 40, 88, 12));
  EXPECT_TRUE(FaceShown(screen, 76, 188, 88, 12));
  EXPECT_EQ(screen.Rgb(174, 95), 0x0080ffu) << "hour hand at 65 degrees";
  EXPECT_EQ(alarm.beeps.size(), 1u);
}

TEST_F(ClockDesign, DesignChangesShowAtTheNextRedrawnSecond) {
  analogDesign = 1;
  clock.TickAt(4, 25, 30);
  ASSERT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a."));
  digitalDesign = 1;
  clock.Tick();  // same second: nothing redrawn
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a."));
  clock.TickAt(4, 25, 31);
  EXPECT_TRUE(DigitsShown(screen, 76, 188, "04:25:31,a."));
  EXPECT_TRUE(FaceShown(screen, 76, 40, 88, 12));
}

TEST_F(ClockDesign, CaptionFollowsTheTime) {
  CopyStr(captionText, "Alarm");
  clock.TickAt(13, 5, 9);
  EXPECT_EQ(screen.WindowText(), "01:05:09,p.m. - Alarm");
}

TEST_F(ClockDesign, CaptionStoreWithoutTerminatorIsReadToItsSize) {
  std::memset(captionText, 'C', sizeof captionText);
  clock.TickAt(13, 5, 9);
  EXPECT_EQ(screen.WindowText(), "01:05:09,p.m. - " + std::string(127, 'C'));
}

// Pens made and deleted by the engine, seen through this executable's imports.
struct PenLog {
  std::vector<HPEN> made;
  std::vector<HGDIOBJ> deleted;
  std::vector<int> widths;
  std::vector<COLORREF> colours;
};
PenLog penLog;
decltype(&CreatePen) realCreatePen = nullptr;
decltype(&DeleteObject) realDeleteObject = nullptr;
HPEN WINAPI LoggedCreatePen(int style, int width, COLORREF colour) {
  HPEN pen = realCreatePen(style, width, colour);
  EXPECT_EQ(style, PS_SOLID);
  penLog.made.push_back(pen);
  penLog.widths.push_back(width);
  penLog.colours.push_back(colour);
  return pen;
}
BOOL WINAPI LoggedDeleteObject(HGDIOBJ object) {
  penLog.deleted.push_back(object);
  return realDeleteObject(object);
}

TEST_F(ClockDesign, EachRedrawMakesAndDeletesSixPens) {
  ImportRedirect createPen("gdi32.dll", "CreatePen", reinterpret_cast<void*>(LoggedCreatePen), Self());
  ImportRedirect deleteObject("gdi32.dll", "DeleteObject",
                              reinterpret_cast<void*>(LoggedDeleteObject), Self());
  realCreatePen = reinterpret_cast<decltype(realCreatePen)>(createPen.original());
  realDeleteObject = reinterpret_cast<decltype(realDeleteObject)>(deleteObject.original());
  penLog = PenLog();
  HGDIOBJ penBefore = GetCurrentObject(screen.dc(), OBJ_PEN);
  clock.TickAt(4, 25, 30);

  const std::vector<int> widths = {6, 4, 5, 3, 4, 2};
  const std::vector<COLORREF> colours = {0x804000, 0xff8000, 0x806000, 0xffc000, 0x404040, 0x808080};
  EXPECT_EQ(penLog.widths, widths);
  EXPECT_EQ(penLog.colours, colours);
  ASSERT_EQ(penLog.made.size(), 6u);
  for (HPEN pen : penLog.made) {
    int times = 0;
    for (HGDIOBJ d : penLog.deleted) times += d == pen;
    EXPECT_EQ(times, 1) << "a pen not deleted once";
  }
  EXPECT_EQ(GetCurrentObject(screen.dc(), OBJ_PEN), penBefore) << "the DC's pen was not put back";
}
}  // namespace
