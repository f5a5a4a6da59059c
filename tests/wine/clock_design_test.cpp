// What the face shows under each design and caption setting, set through
// the settings exports of the loaded HORALUX.hpi and seen at the next tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_pictures.h"
#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"

namespace {
void SetDesign(int digital, int analog) {
  ASSERT_EQ(CallHoralux("_SetDesign@16", digital, analog), 0);
}

void SetCaption(const std::string& text) {
  // The first dimension counts units of four bytes, and the added one leaves room for the closing
  // zero: 127 characters give 127 / 4 + 1 = 32 units, 128 bytes, and an empty text still gets 4.
  TestVar var = TestVar::Strings(static_cast<uint16_t>(text.size() / 4 + 1));
  var.SetStr(0, text);
  ASSERT_EQ(CallHoralux("_SetCaptStr@16", var.record()), 0);
}

// The settings live in the loaded library and outlast a test, so the fixture puts them back to 0,
// 0 and no caption both before and after each one.
class ClockDesign : public ::testing::Test {
 protected:
  ClockDesign()
      : face(HiddenScreen(240, 240)), screen(HiddenScreen(240, 240)), strip(HiddenScreen(128, 16)) {}

  void SetUp() override {
    PaintFace(face);
    PaintStrip(strip);
    // Every face pixel has red 0x30 and this fill has red 0x12, so a pixel the redraw missed
    // cannot pass for the face.
    screen.Fill(0x56, 0x34, 0x12);
    SetDesign(0, 0);
    SetCaption("");
    ASSERT_EQ(CallHoralux("_SetImageBM@16", face.record()), 0);
    ASSERT_EQ(CallHoralux("_SetNumImg@16", strip.record()), 0);
    ASSERT_EQ(CallHoralux("_SetAlarm@16", 0, 0, 0, 0), 0);
    ASSERT_EQ(CallHoralux("_SetSoundFName@16", 0, ""), 0);
    ASSERT_EQ(CallHoralux("_StartClock@16", screen.record()), 0);
    // A tick draws only when the second differs from the last one drawn, even after a restart.
    // Drawing here makes the first TickAt of a test a new second.
    clock.TickAt(4, 44, 44);  // a second the tests do not use
  }
  void TearDown() override {
    EXPECT_EQ(CallHoralux("_StopClock@16"), 0);
    SetDesign(0, 0);
    SetCaption("");
  }

  bool AllFaceButDigitsAt(int digitsY) {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 240; ++x) {
        // Skips 11 characters of 8 pixels, x from 76 to 163. A hand pixel elsewhere counts as
        // wrong, so callers need analog design 1.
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
  SetDesign(1, 1);
  clock.TickAt(22, 9, 50);
  EXPECT_TRUE(DigitsShown(screen, 76, 188, "10:09:50,p."));
  EXPECT_TRUE(AllFaceButDigitsAt(188)) << "upper position or hands drawn";
}

TEST_F(ClockDesign, NoHandsWithAnalogDesignOne) {
  // The settings store only 0 and 1 (others as 0), so 1 is the one value
  // that turns the hands off.
  SetDesign(0, 1);
  for (int second : {1, 17, 45}) {
    clock.TickAt(10, 10, second);
    EXPECT_TRUE(AllFaceButDigitsAt(40)) << "second " << second;
  }
}

TEST_F(ClockDesign, NoDigitsStillSetsCaptionHandsAndAlarm) {
  AlarmLog alarm;
  SetDesign(2, 0);
  ASSERT_EQ(CallHoralux("_SetAlarm@16", 2, 10, 15, 1), 0);
  clock.TickAt(2, 10, 15);  // hands all to the right, clear of both digit positions
  EXPECT_EQ(screen.WindowText(), "02:10:15,a.m. - ");
  EXPECT_TRUE(FaceShown(screen, 76, 40, 88, 12));
  EXPECT_TRUE(FaceShown(screen, 76, 188, 88, 12));
  // The hour hand stands at 2 * 30 + 10 / 2 = 65 degrees. A point 60 pixels out from the centre
  // (120, 120) is x = 120 + 54 = 174 and y = 120 - 25 = 95.
  EXPECT_EQ(screen.Rgb(174, 95), 0x0080ffu) << "hour hand at 65 degrees";
  EXPECT_EQ(alarm.beeps.size(), 1u);
}

TEST_F(ClockDesign, DesignChangesShowAtTheNextRedrawnSecond) {
  SetDesign(0, 1);
  clock.TickAt(4, 25, 30);
  ASSERT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a."));
  SetDesign(1, 1);
  clock.Tick();  // same second: nothing redrawn
  EXPECT_TRUE(DigitsShown(screen, 76, 40, "04:25:30,a."));
  clock.TickAt(4, 25, 31);
  EXPECT_TRUE(DigitsShown(screen, 76, 188, "04:25:31,a."));
  // The new redraw copies the face first, which wipes the digits left at the upper position.
  EXPECT_TRUE(FaceShown(screen, 76, 40, 88, 12));
}

TEST_F(ClockDesign, CaptionFollowsTheTime) {
  SetCaption("Alarm");
  clock.TickAt(13, 5, 9);
  EXPECT_EQ(screen.WindowText(), "01:05:09,p.m. - Alarm");
}

TEST_F(ClockDesign, CaptionThatFillsTheStoreShowsWhole) {
  SetCaption(std::string(127, 'C'));
  clock.TickAt(13, 5, 9);
  EXPECT_EQ(screen.WindowText(), "01:05:09,p.m. - " + std::string(127, 'C'));
}

// Pens made and deleted by the engine, seen through the library's imports.
struct PenLog {
  std::vector<HPEN> made;
  std::vector<HGDIOBJ> deleted;
  std::vector<int> widths;
  std::vector<COLORREF> colours;
};
PenLog penLog;
// Both pointers must be filled before the library draws, as the logging functions call through
// them unchecked.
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
  ImportRedirect createPen("gdi32.dll", "CreatePen", reinterpret_cast<void*>(LoggedCreatePen));
  ImportRedirect deleteObject("gdi32.dll", "DeleteObject", reinterpret_cast<void*>(LoggedDeleteObject));
  ASSERT_TRUE(createPen.active() && deleteObject.active());
  realCreatePen = reinterpret_cast<decltype(realCreatePen)>(createPen.original());
  realDeleteObject = reinterpret_cast<decltype(realDeleteObject)>(deleteObject.original());
  penLog = PenLog();
  HGDIOBJ penBefore = GetCurrentObject(screen.dc(), OBJ_PEN);
  clock.TickAt(4, 25, 30);

  // Rim then core for the hour, minute and second hand. COLORREF keeps blue in the high byte, so
  // 0xff8000 is the hour core that Rgb reads as 0x0080ff.
  const std::vector<int> widths = {6, 4, 5, 3, 4, 2};
  const std::vector<COLORREF> colours = {0x804000, 0xff8000, 0x806000, 0xffc000, 0x404040, 0x808080};
  EXPECT_EQ(penLog.widths, widths);
  EXPECT_EQ(penLog.colours, colours);
  ASSERT_EQ(penLog.made.size(), 6u);
  for (HPEN pen : penLog.made) {
    int times = 0;
    // The log takes in whatever GDI object the library deletes; comparing handles picks out each
    // pen's own deletions.
    for (HGDIOBJ d : penLog.deleted) times += d == pen;
    EXPECT_EQ(times, 1) << "a pen not deleted once";
  }
  EXPECT_EQ(GetCurrentObject(screen.dc(), OBJ_PEN), penBefore) << "the DC's pen was not put back";
}
}  // namespace
