// The scripting guide as its reader follows it: the checks of "Before you
// start: check your host", then the complete clock script, part by part and
// call for call, against HORALUX.hpi in each kind of host the guide names,
// taking the variant steps where the checks say so. Then what the person at
// the screen sees is checked: the face, hands and digits in the window, the
// caption, the menu's labels, the alarm the dialog stored. The exports each
// part calls are compared with those the release's guide lists in that
// part, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testhost/clock_fakes.h"
#include "testhost/host_profile.h"
#include "testhost/test_host.h"
#include "tests/wine/window_forms.h"

namespace {
// How the script declares an export, and so what it sees of a status.
enum class Declarations {
  kNamedTypes,  // the status as it is
  kNumeric,     // negated; a positive status stops the script with an error
};

struct HostKind {
  HostProfile profile;
  Declarations declarations;
  const char* name;
};

// The exports the guide's parts call, each export once, in the order of
// first use: part title -> names.
using PartCalls = std::map<std::string, std::vector<std::string>>;

void NoteCall(PartCalls* calls, const std::string& part, const std::string& name) {
  std::vector<std::string>& names = (*calls)[part];
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// ---------------------------------------------------------------- the guide

// The release folder's docs/scripting.md, as a script author has it.
std::string GuideText() {
  const char* dir = std::getenv("HORALUX_RELEASE_DIR");
  if (!dir || !*dir) return "";
  std::string path = std::string(dir) + "/docs/scripting.md";
  if (path[0] == '/') path = "Z:" + path;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The guide's pseudo-code lines from the section with the heading given up
// to the next heading ("## ").
std::vector<std::string> SectionLines(const std::string& guide, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(guide);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inside = line == "## " + heading;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// A part begins at a comment line "' --- title ---" and runs to the end of
// its code block. Declarations are not calls.
void CollectGuideCalls(const std::vector<std::string>& lines, PartCalls* calls) {
  static const std::regex header(R"(^\s*' --- (.*?) -+\s*$)");
  static const std::regex call(R"((_[A-Za-z]+@16|_MyCopyRight_|IJG_Lib)\s*\()");
  std::string part;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, header)) {
      part = m[1];
      (*calls)[part];
      continue;
    }
    if (!line.empty() && line.rfind("    ", 0) != 0) part.clear();  // prose ends the block
    if (part.empty() || line.find("declare ") != std::string::npos) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it) {
      NoteCall(calls, part, (*it)[1]);
    }
  }
}

PartCalls GuideCalls() {
  const std::string guide = GuideText();
  PartCalls calls;
  CollectGuideCalls(SectionLines(guide, "Before you start: check your host"), &calls);
  CollectGuideCalls(SectionLines(guide, "A complete clock script"), &calls);
  return calls;
}

TEST(ScriptingGuide, DeclaresEveryExportItCallsWithFourArguments) {
  const std::vector<std::string> lines = SectionLines(GuideText(), "A complete clock script");
  ASSERT_FALSE(lines.empty()) << "no clock script in the release's docs/scripting.md";
  static const std::regex declaration(R"(declare (command|function) (\S+) \(([^)]*)\))");
  std::vector<std::string> declared;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_search(line, m, declaration)) continue;
    declared.push_back(m[2]);
    const std::string arguments = m[3];
    const long commas = std::count(arguments.begin(), arguments.end(), ',');
    if (m[2].str().find("@16") != std::string::npos) {
      EXPECT_EQ(commas, 3) << line;
    } else {
      EXPECT_TRUE(arguments.empty()) << line;
    }
  }
  PartCalls calls;
  CollectGuideCalls(lines, &calls);
  std::vector<std::string> called;
  for (const auto& part : calls) {
    for (const std::string& name : part.second) {
      if (std::find(called.begin(), called.end(), name) == called.end()) called.push_back(name);
    }
  }
  std::sort(declared.begin(), declared.end());
  std::sort(called.begin(), called.end());
  EXPECT_EQ(declared, called) << "each export called is declared, and each declared one called";
}

// ---------------------------------------------------------------- the host

constexpr int kClient = 240;
constexpr char kFace[] = "clock_face.bmp";
constexpr char kDigits[] = "clock_digits.bmp";
const std::vector<std::string> kMenuTexts = {"Alarm Setting...", "Alarm Sound...", "Window Form...",
                                             "Design...",        "-",              "About",
                                             "Exit"};
const std::vector<std::string> kMaskTexts = {"WAV sounds (*.wav)", "*.wav", "All files (*.*)", "*.*"};

// The host running the script: its declared commands, and the calls made.
class Script {
 public:
  explicit Script(Declarations declarations) : declarations_(declarations) {}
  void Part(const std::string& title) { part_ = title; }
  const std::string& part() const { return part_; }

  // A declared command: what the script sees of the export's status.
  template <typename A, typename B, typename C, typename D>
  int32_t Call(const char* name, A a, B b, C c, D d) {
    NoteCall(&calls, part_, name);
    const int32_t status = CallHoralux(name, a, b, c, d);
    if (declarations_ == Declarations::kNamedTypes) return status;
    if (status > 0) ADD_FAILURE() << "the host stops the script: " << name << " returned " << status;
    return DeliverNegated(status);
  }
  // A declared function of no arguments: its result as it is.
  int32_t Function(const char* name) {
    NoteCall(&calls, part_, name);
    return CallHoraluxNoArgs(name);
  }

  PartCalls calls;

 private:
  Declarations declarations_;
  std::string part_;
};

// The library's descriptor of a variable, filled in an integer array of
// five as the guide's Describe does.
void Describe(ScriptVariable* desc, int32_t type, int32_t dim1, int32_t dim2, intptr_t storage) {
  desc->Int(0) = type;
  desc->Int(1) = dim1 * 65536;
  desc->Int(2) = dim2;
  desc->Int(3) = 0;
  desc->Int(4) = static_cast<int32_t>(storage);
}

ScreenOptions ClockWindowOptions(bool visible) {
  ScreenOptions o;
  o.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  o.title = "HORALUX clock";
  o.visible = visible;
  return o;
}

// Moves a window where the other tests' windows, which start near the
// display's top-left corner, do not cover what it shows.
void PlaceApart(HWND window) {
  SetWindowPos(window, nullptr, 960, 680, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs a modal call while act handles the dialog, box or menu it opens
// (act returns true when done); false when the watchdog had to end it.
bool WhileModal(const std::function<bool()>& act, const std::function<void()>& modalCall) {
  ModalScript script([&](int) { return act(); });
  modalCall();
  return !script.timedOut();
}

HWND VisibleThreadWindow(const char* className) {
  HWND window = FindThreadWindow(className);
  return window && IsWindowVisible(window) ? window : nullptr;
}

std::vector<std::string> MenuLabels(HWND menuWindow) {
  std::vector<std::string> labels;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char label[64] = {};
    GetMenuStringA(menu, i, label, sizeof label, MF_BYPOSITION);
    labels.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) ? "-" : label);
  }
  return labels;
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void PressOk(HWND dialog) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// ---------------------------------------------------------------- what shows

uint32_t ImageRgb(TestScreen& screen, int x, int y) { return screen.Rgb(x, y); }

// The glyph cell of a character of the clock's text.
int GlyphCell(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == ':') return 10;
  if (c == ',') return 11;
  if (c == 'a') return 12;
  if (c == 'p') return 14;
  return 13;
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  double t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

struct Hand {
  int length;
  int angle;       // degrees clockwise from 12
  uint32_t inner;  // 0xRRGGBB of its core
};

std::vector<Hand> HandsAt(int h, int m, int s) {
  return {{84, 30 * h + m / 2, 0x0080FF}, {108, 6 * m + s / 10, 0x00C0FF}, {118, 6 * s, 0x808080}};
}

bool NearAnyHand(int x, int y, const std::vector<Hand>& hands) {
  const double pi = std::acos(-1.0);
  for (const Hand& hand : hands) {
    const double a = hand.angle * pi / 180;
    const double tx = 120 + hand.length * std::sin(a), ty = 120 - hand.length * std::cos(a);
    if (DistanceToSegment(x, y, 120, 120, tx, ty) < 6) return true;
  }
  return false;
}

// The clock image at h:m:s as the person should see it: the face, the time
// in glyphs of the strip at the digit row (top 40 or 188), the hands' cores.
// Returns how many checks failed, reporting the first few.
int CheckClockImage(TestScreen& clock, TestScreen& face, TestScreen& strip, int h, int m, int s,
                    int digitTop) {
  const std::vector<Hand> hands = HandsAt(h, m, s);
  char text[16];
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d,%c.", h12, m, s, h >= 12 ? 'p' : 'a');
  int wrong = 0;
  for (int y = 0; y < kClient; ++y) {
    for (int x = 0; x < kClient; ++x) {
      if (NearAnyHand(x, y, hands)) continue;
      uint32_t want = ImageRgb(face, x, y);
      const int column = x - 76, row = y - digitTop;
      if (column >= 0 && column < 88 && row >= 0 && row < 12) {
        const uint32_t glyph = ImageRgb(strip, 8 * GlyphCell(text[column / 8]) + column % 8, row);
        if (glyph != 0) want = glyph;
      }
      if (ImageRgb(clock, x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << "clock image at (" << x << ", " << y << "): " << std::hex
                      << ImageRgb(clock, x, y) << ", face and digits " << want;
      }
    }
  }
  const double pi = std::acos(-1.0);
  for (const Hand& hand : hands) {
    const double a = hand.angle * pi / 180;
    const int x = static_cast<int>(std::lround(120 + 50 * std::sin(a)));
    const int y = static_cast<int>(std::lround(120 - 50 * std::cos(a)));
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) found = found || ImageRgb(clock, x + dx, y + dy) == hand.inner;
    }
    if (!found) {
      ++wrong;
      ADD_FAILURE() << "no hand of colour " << std::hex << hand.inner << std::dec << " at (" << x
                    << ", " << y << ")";
    }
  }
  return wrong;
}

// Pixels within radius of the centre (inside every window form) where the
// window shows something else than the clock's image.
int WindowDifferences(TestScreen& clock, int radius) {
  const std::vector<uint32_t> shown = ClientPixels(clock.hwnd(), kClient, kClient);
  int wrong = 0;
  for (int y = 0; y < kClient; ++y) {
    for (int x = 0; x < kClient; ++x) {
      if (std::hypot(x - 120, y - 120) > radius) continue;
      wrong += shown[static_cast<size_t>(y) * kClient + x] != ImageRgb(clock, x, y);
    }
  }
  return wrong;
}

// ---------------------------------------------------------------- the script

class GuideScript : public ::testing::TestWithParam<HostKind> {
 protected:
  void TearDown() override {
    // Whatever a failed run left behind, the next one starts afresh.
    CallHoralux("_StopClock@16");
    CallHoralux("_DestroyPopup@16", 256);
    CallHoralux("_SetFormType@16", 0);
    CallHoralux("_SetDesign@16", 0, 0);
    CallHoralux("_SetSoundFName@16", 0, "");
    CallHoralux("_SetAlarm@16", 0, 0, 0, 0);
    CallHoralux("_SetATime@16", 0, 0, 0, 0);
  }

  HostProfile profile() const { return GetParam().profile; }
  ScriptVariable Ints(uint16_t n) { return ScriptVariable::Integers(profile(), n); }
  ScriptVariable Strs(uint16_t bytes, uint16_t n = 1) { return ScriptVariable::Strings(profile(), bytes, n); }

  Script script{GetParam().declarations};
  int sign = 0;
  bool hostVars = false;
  bool mustRedraw = false;
};

TEST_P(GuideScript, ClockWorksAsTheGuideWritesIt) {
  // The host starts the script in its folder, where the release's files lie.
  ASSERT_TRUE(SetCurrentDirectoryA(ExeDir().c_str()));
  const std::string chime = ExeDir() + "\\chime.wav";
  FakeClock fakeClock;
  AlarmLog alarm;

  // ---- Before you start: the three checks.
  script.Part("Check 1: the sign of a status");
  script.Call("_SetFormType@16", 3, 0, 0, 0);
  const int32_t seen = script.Call("_GetFormType@16", 0, 0, 0, 0);
  if (seen == -3) sign = 1;
  if (seen == 3) sign = -1;
  script.Call("_SetFormType@16", 0, 0, 0, 0);
  ASSERT_NE(sign, 0) << "_GetFormType@16 gave " << seen;

  script.Part("Check 2: the host's own variables");
  script.Call("_SetATime@16", 7, 30, 0, 1);
  ScriptVariable t = Ints(4);
  hostVars = sign * script.Call("_GetATime@16", t.Descriptor(), 0, 0, 0) == 0 && t.Int(1) == 30;
  script.Call("_SetATime@16", 0, 0, 0, 0);

  script.Part("Check 3: does the window show what the library draws?");
  {
    ProfileScreen probe(profile(), ClockWindowOptions(false));
    PlaceApart(probe.screen().hwnd());
    EXPECT_EQ(sign * script.Call("_BmpLoad@16", probe.record(), kFace, 0, 0), 0);
    ShowWindow(probe.screen().hwnd(), SW_SHOWNORMAL);
    UpdateWindow(probe.screen().hwnd());
    PumpMessages(500);
    mustRedraw = WindowDifferences(probe.screen(), kClient) > kClient * kClient / 2;
  }
  // The checks tell the hosts apart as the guide says.
  EXPECT_EQ(sign, GetParam().declarations == Declarations::kNamedTypes ? 1 : -1);
  EXPECT_EQ(hostVars, profile() == HostProfile::kBuiltFor);
  EXPECT_EQ(mustRedraw, profile() == HostProfile::kCurrent);

  // ---- The clock script. 1 and 2 are declarations and Describe.
  script.Part("3. Screens");
  ProfileScreen clock(profile(), ClockWindowOptions(false));
  PlaceApart(clock.screen().hwnd());
  ProfileScreen face(profile(), HiddenScreen(kClient, kClient));
  ProfileScreen strip(profile(), HiddenScreen(128, 12));
  ScriptVariable palette = Ints(192);

  script.Part("4. Pictures");
  int32_t status = sign * script.Call("_BmpLoad@16", face.record(), kFace, 0, palette.Address());
  ASSERT_TRUE(status == 0 || status == -32) << status;
  status = sign * script.Call("_BmpLoad@16", strip.record(), kDigits, 0, palette.Address());
  ASSERT_TRUE(status == 0 || status == -32) << status;

  script.Part("5. The clock's pictures");
  ASSERT_EQ(sign * script.Call("_SetImageBM@16", face.record(), 0, 0, 0), 0);
  ASSERT_EQ(sign * script.Call("_SetNumImg@16", strip.record(), 0, 0, 0), 0);

  script.Part("6. The menu");
  if (hostVars) {
    ScriptVariable labels = Strs(20, 7);
    for (size_t i = 0; i < kMenuTexts.size(); ++i) labels.SetStr(i, kMenuTexts[i]);
    status = sign * script.Call("_CreatePopup@16", labels.Descriptor(), 0, 0, 0);
  } else {
    ScriptVariable labels = Strs(140);
    for (size_t i = 0; i < kMenuTexts.size(); ++i) labels.Write(i * 20, kMenuTexts[i]);
    ScriptVariable labelsDesc = Ints(5);
    Describe(&labelsDesc, 2, 5, 7, labels.Address());
    status = sign * script.Call("_CreatePopup@16", labelsDesc.Address(), 0, 0, 0);
  }
  ASSERT_EQ(status, 0);

  script.Part("7. Sound, alarm, caption, design");
  ScriptVariable soundPath = Strs(1024);
  soundPath.SetStr(0, chime);
  script.Call("_SetSoundFName@16", 0, soundPath.Address(), 0, 0);
  script.Call("_SetAlarm@16", 7, 30, 0, 1);
  script.Call("_SetATime@16", 7, 30, 0, 1);
  ScriptVariable caption = Strs(32);
  caption.SetStr(0, "Tea at four");
  ScriptVariable captionDesc = Ints(5);
  if (hostVars) {
    script.Call("_SetCaptStr@16", caption.Descriptor(), 0, 0, 0);
  } else {
    Describe(&captionDesc, 2, 8, 0, caption.Address());
    script.Call("_SetCaptStr@16", captionDesc.Address(), 0, 0, 0);
  }
  script.Call("_SetDesign@16", 0, 0, 0, 0);

  // 8. The window form, as the settings hold it.
  ScriptVariable points = Ints(16);
  ScriptVariable pointsDesc = Ints(5);
  const auto applyForm = [&] {
    const std::string caller = script.part();
    script.Part("8. The window form, as the settings hold it");
    const int32_t form = -sign * script.Call("_GetFormType@16", 0, 0, 0, 0);
    if (form == 0) {
      SetWindowRgn(clock.screen().hwnd(), nullptr, TRUE);
    } else if (form == 1) {
      script.Call("_EllipRgn@16", clock.record(), 0, 0, 0x00FF);
    } else if (form >= 2 && form <= 4) {
      const int sides = form == 2 ? 5 : (form == 3 ? 6 : 8);
      const int w = -sign * script.Call("_GetSysMet@16", clock.record(), 0, 0, 0);
      const int h = -sign * script.Call("_GetSysMet@16", clock.record(), 1, 0, 0);
      const double pi = std::acos(-1.0), r = std::min(w, h) / 2.0;
      const double first = -pi / 2 + (sides % 2 == 0 ? pi / sides : 0);
      for (int i = 0; i < sides; ++i) {
        const double angle = first + 2 * pi * i / sides;
        points.Int(2 * i) = static_cast<int32_t>(std::lround(w / 2.0 + r * std::cos(angle)));
        points.Int(2 * i + 1) = static_cast<int32_t>(std::lround(h / 2.0 + r * std::sin(angle)));
      }
      script.Call("_InvCapt@16", clock.record(), 0, 0, 0);
      int32_t polygon = 0;
      if (hostVars) {
        polygon = sign * script.Call("_SetPolygon@16", points.Descriptor(), sides, -1, 0);
      } else {
        Describe(&pointsDesc, 4, 16, 0, points.Address());
        polygon = sign * script.Call("_SetPolygon@16", pointsDesc.Address(), sides, -1, 0);
      }
      EXPECT_EQ(polygon, 0);
      if (polygon == 0) script.Call("_PolyRgn@16", clock.record(), 0, 0, 0);
    }
    script.Part(caller);
  };

  script.Part("9. Window form");
  script.Call("_SetFormType@16", 1, 0, 0, 0);
  applyForm();
  EXPECT_TRUE(window_forms::HasFormRegion(clock.screen().hwnd(), 1));

  script.Part("10. Start");
  ASSERT_EQ(sign * script.Call("_StartClock@16", clock.record(), 0, 0, 0), 0);
  ShowWindow(clock.screen().hwnd(), SW_SHOWNORMAL);
  UpdateWindow(clock.screen().hwnd());
  PumpMessages(100);
  // A tick of the clock's timer, then the script's own timer where the
  // window needs a redraw.
  const auto tickAt = [&](int h, int m, int s) {
    fakeClock.TickAt(h, m, s);
    if (mustRedraw) clock.Redraw();
  };

  // What the person sees at 10:08:30: the whole clock, digits at the top.
  fakeClock.TickAt(10, 8, 30);
  if (mustRedraw) {
    EXPECT_GT(WindowDifferences(clock.screen(), 110), 1000) << "shown before the script's redraw";
    clock.Redraw();
  }
  EXPECT_EQ(CheckClockImage(clock.screen(), face.screen(), strip.screen(), 10, 8, 30, 40), 0);
  EXPECT_EQ(WindowDifferences(clock.screen(), 110), 0) << "the window does not show the clock";
  EXPECT_EQ(clock.screen().WindowText(), "10:08:30,a.m. - Tea at four");

  // ---- 11. Events, each handler once, in the guide's order.
  script.Part("11. Events");
  {  // Left button down: the window follows the mouse until it is released.
    int32_t dragged = 1;
    int ticks = 0;
    EXPECT_TRUE(WhileModal(
        [&] {
          if (++ticks < 3) return false;
          PostMessageA(clock.screen().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
          return true;
        },
        [&] { dragged = script.Call("_DragWin@16", clock.record(), 0, 0, 0); }));
    EXPECT_EQ(dragged, 0);
  }
  // Right click: the menu, then the item's handler with its own dialog.
  const auto rightClick = [&](int item, const std::function<bool(HWND)>& act) {
    SCOPED_TRACE("menu item " + std::to_string(item));
    bool picked = false;
    std::vector<std::string> shown;
    int32_t chosen = -1;
    // A right click brings the window to the front and opens the menu; one
    // that closed before it could be read is opened again, as a person would.
    for (int attempt = 0; attempt < 3 && !picked; ++attempt) {
      SetForegroundWindow(clock.screen().hwnd());
      EXPECT_TRUE(WhileModal(
          [&] {
            if (!picked) {
              HWND menu = VisibleThreadWindow("#32768");
              if (!menu) return false;
              shown = MenuLabels(menu);
              std::vector<WPARAM> keys(item, VK_DOWN);
              keys.push_back(VK_RETURN);
              PostKeys(menu, keys);
              picked = true;
              return !act;
            }
            HWND box = VisibleThreadWindow("#32770");
            return box && act(box);
          },
          [&] {
            chosen = -sign * script.Call("_DoPopup@16", clock.record(), 300, 300, 0);
            if (chosen == 1) {  // Alarm Setting...
              if (sign * script.Call("_DoHluxDialog@16", clock.record(), 0, 0, 0) == 0) {
                ScriptVariable time = Ints(4);
                ScriptVariable timeDesc = Ints(5);
                if (hostVars) {
                  status = sign * script.Call("_GetATime@16", time.Descriptor(), 0, 0, 0);
                } else {
                  Describe(&timeDesc, 4, 4, 0, time.Address());
                  status = sign * script.Call("_GetATime@16", timeDesc.Address(), 0, 0, 0);
                }
                EXPECT_EQ(status, 0);
                if (status == 0) {
                  script.Call("_SetAlarm@16", time.Int(0), time.Int(1), time.Int(2), time.Int(3));
                }
              }
            } else if (chosen == 2) {  // Alarm Sound...
              ScriptVariable maskArray = Strs(20, 4);
              ScriptVariable maskBuffer = Strs(80);
              ScriptVariable maskDesc = Ints(5);
              if (hostVars) {
                for (size_t i = 0; i < kMaskTexts.size(); ++i) maskArray.SetStr(i, kMaskTexts[i]);
                script.Call("_SetFileMask@16", maskArray.Descriptor(), 0, 0, 0);
              } else {
                for (size_t i = 0; i < kMaskTexts.size(); ++i) maskBuffer.Write(i * 20, kMaskTexts[i]);
                Describe(&maskDesc, 2, 5, 4, maskBuffer.Address());
                script.Call("_SetFileMask@16", maskDesc.Address(), 0, 0, 0);
              }
              script.Call("_SetParentWnd@16", clock.record(), 0, 0, 0);
              ScriptVariable file = Strs(1024);
              file.SetStr(0, soundPath.Str(0));
              ScriptVariable fileDesc = Ints(5);
              if (hostVars) {
                status = sign * script.Call("_GetOpenFile@16", file.Descriptor(), "wav", 0, 0);
              } else {
                Describe(&fileDesc, 2, 256, 0, file.Address());
                status = sign * script.Call("_GetOpenFile@16", fileDesc.Address(), "wav", 0, 0);
              }
              EXPECT_EQ(status, 0);
              if (status == 0 && sign * script.Call("_SetSoundFName@16", 0, file.Address(), 0, 0) == 0) {
                soundPath.SetStr(0, file.Str(0));
              }
            } else if (chosen == 3) {  // Window Form...
              if (sign * script.Call("_DoHluxDialog@16", clock.record(), 1, 0, 0) == 0) applyForm();
            } else if (chosen == 4) {  // Design...
              script.Call("_DoHluxDialog@16", clock.record(), 2, 0, 0);
            } else if (chosen == 5) {  // About
              EXPECT_EQ(script.Function("_MyCopyRight_"), 1);
            }
          }));
    }
    EXPECT_EQ(shown, kMenuTexts) << "the menu's labels";
    EXPECT_EQ(chosen, item);
  };

  // Alarm Setting...: 6:45:00 p.m., on. The dialog stores it, the script arms it.
  rightClick(1, [](HWND dialog) {
    if (WindowTextOf(dialog) != "Alarm Setting.") return false;
    SetDlgItemTextA(dialog, 1006, "6");
    SetDlgItemTextA(dialog, 1007, "45");
    SetDlgItemTextA(dialog, 1008, "0");
    Click(dialog, 1002);  // p.m.
    Click(dialog, 1003);  // on
    PressOk(dialog);
    return true;
  });
  alarm.sounds.clear();
  tickAt(18, 44, 59);
  EXPECT_TRUE(alarm.sounds.empty());
  tickAt(18, 45, 0);
  ASSERT_EQ(alarm.sounds.size(), 1u) << "the alarm set in the dialog rings";
  EXPECT_EQ(alarm.sounds[0].name, chime);
  EXPECT_TRUE(alarm.beeps.empty());

  // Alarm Sound...: starts on the chime, lists WAV files first; takes another.
  TempDir dir;
  const std::string bell = dir.Write("bell.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  std::string startName, firstType;
  rightClick(2, [&](HWND dialog) {
    HWND types = GetDlgItem(dialog, 1136);
    if (WindowTextOf(dialog) != "Open" || !types) return false;
    startName = WindowTextOf(GetDlgItem(dialog, 1148));
    char text[128] = {};
    SendMessageA(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    firstType = text;
    SetWindowTextA(GetDlgItem(dialog, 1148), bell.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_EQ(startName, "chime.wav");
  EXPECT_EQ(firstType, "WAV sounds (*.wav)");
  EXPECT_EQ(soundPath.Str(0), bell);
  tickAt(18, 45, 1);
  alarm.sounds.clear();
  tickAt(18, 45, 0);
  ASSERT_EQ(alarm.sounds.size(), 1u);
  EXPECT_EQ(alarm.sounds[0].name, bell);

  // Window Form...: the hexagon.
  rightClick(3, [](HWND dialog) {
    if (WindowTextOf(dialog) != "Window Form Setting.") return false;
    Click(dialog, 1004);
    PressOk(dialog);
    return true;
  });
  EXPECT_TRUE(window_forms::HasFormRegion(clock.screen().hwnd(), 3));

  // Design...: the digits at the bottom; the next second shows them there.
  rightClick(4, [](HWND dialog) {
    if (WindowTextOf(dialog) != "Design Setting.") return false;
    Click(dialog, 1002);
    PressOk(dialog);
    return true;
  });
  tickAt(10, 8, 45);
  EXPECT_EQ(CheckClockImage(clock.screen(), face.screen(), strip.screen(), 10, 8, 45, 188), 0);
  EXPECT_EQ(WindowDifferences(clock.screen(), 100), 0) << "the window does not show the clock";
  EXPECT_EQ(clock.screen().WindowText(), "10:08:45,a.m. - Tea at four");

  // About: the copyright box.
  rightClick(5, [](HWND box) {
    if (WindowTextOf(box) != "HORALUX.hpi") return false;
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return true;
  });

  // Exit, and the clock closing.
  rightClick(6, nullptr);
  EXPECT_EQ(sign * script.Call("_StopClock@16", 0, 0, 0, 0), 0);
  EXPECT_EQ(sign * script.Call("_DestroyPopup@16", 256 + 0, 0, 0, 0), 0);
  EXPECT_EQ(fakeClock.timersKilled, 1);

  // The parts called what the guide lists, in its order.
  const PartCalls guide = GuideCalls();
  ASSERT_FALSE(guide.empty()) << "no parts in the release's docs/scripting.md";
  for (const auto& part : guide) {
    if (part.second.empty()) continue;  // declarations, Describe, screens
    EXPECT_EQ(script.calls[part.first], part.second) << "part \"" << part.first << "\"";
  }
  for (const auto& part : script.calls) {
    EXPECT_EQ(guide.count(part.first), 1u) << "the guide has no part \"" << part.first << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, GuideScript,
    ::testing::Values(HostKind{HostProfile::kBuiltFor, Declarations::kNumeric, "BuiltForHost"},
                      HostKind{HostProfile::kCurrent, Declarations::kNamedTypes, "CurrentHostNamedTypes"},
                      HostKind{HostProfile::kCurrent, Declarations::kNumeric, "CurrentHostNumeric"}),
    [](const ::testing::TestParamInfo<HostKind>& host) { return std::string(host.param.name); });
}  // namespace
