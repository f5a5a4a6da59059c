// The clock app: plays the host interpreter and its clock script. It opens a
// window with a 240 x 240 client area, makes the face, clock and strip
// screens, loads the pictures into them through HORALUX.hpi's own loaders,
// hands them to the clock, sets the alarm, caption, design and window form
// from the command line, starts the clock and runs the message loop until
// the window closes. A right click opens the clock's menu (clockapp/app_menu.h),
// the left button drags the window.
//
//   clockapp [--alarm HH:MM[:SS]] [--sound FILE] [--assets DIR] [--face FILE]
//            [--form 0-4] [--design D,A] [--caption TEXT]
//            [--seconds N] [--screenshot FILE.png] [--help]
//
// A bad option or value is a usage error: the reason and the usage on
// stderr, exit 2. --help prints the usage on stdout.
// --alarm is armed and stored in the settings, as the alarm dialog stores it.
// --face takes a BMP, JPEG or Pi picture instead of the assets' BMP face.
// --form: 0 standard, 1 circle, 2 pentagon, 3 hexagon, 4 octagon.
// --design: digits 0 upper, 1 lower, 2 none; hands 0 on, 1 off.
// --caption: the text the clock writes after the time in the title, from
// UTF-8 to the ANSI code page, cut (with a warning) to the 127 bytes kept.
// --seconds closes the window after N seconds (a fraction allowed);
// --screenshot then saves what the window shows just before it closes.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock/clock_status.h"
#include "clockapp/app_menu.h"
#include "clockapp/app_pictures.h"
#include "hostemu/dib_screen.h"
#include "hostemu/export_call.h"
#include "hostemu/host_var_record.h"

namespace {
constexpr int kClientSize = 240;
constexpr UINT_PTR kCloseTimer = 7;  // the clock's own timer is identifier 0
constexpr size_t kCaptionBytes = 127;  // what the library keeps of a caption

struct Options {
  bool alarm = false;
  int alarmHour = 0, alarmMinute = 0, alarmSecond = 0;
  std::string sound;
  std::string assets;
  std::string face;
  int form = -1;  // -1: not given
  int digitalDesign = -1, analogDesign = -1;
  bool caption = false;
  std::string captionText;
  int captionIndex = 0;  // its place on the command line
  double seconds = 0;
  std::string screenshot;
  bool help = false;
};

const char kUsage[] =
    "usage: clockapp [--alarm HH:MM[:SS]] [--sound FILE] [--assets DIR] [--face FILE]\n"
    "                [--form 0-4] [--design D,A] [--caption TEXT]\n"
    "                [--seconds N] [--screenshot FILE.png] [--help]\n";
const char kOptions[] =
    "  --alarm HH:MM[:SS]  arm the alarm (24-hour); the alarm dialog shows it\n"
    "  --sound FILE        the alarm's sound file instead of chime.wav (or the beep)\n"
    "  --assets DIR        where clock_face.bmp, clock_digits.bmp and chime.wav are\n"
    "  --face FILE         a BMP, JPEG or Pi face of 240 x 240\n"
    "  --form N            0 standard, 1 circle, 2 pentagon, 3 hexagon, 4 octagon\n"
    "  --design D,A        digits 0 upper, 1 lower, 2 none; hands 0 on, 1 off\n"
    "  --caption TEXT      the text after the time in the title (127 bytes kept)\n"
    "  --seconds N         close after N seconds\n"
    "  --screenshot F.png  save the window as a PNG just before it closes\n";

struct App {
  HMODULE library = nullptr;
  HWND window = nullptr;
  DibScreen face, clock, strip;
  Options options;
  bool screenshotFailed = false;
} app;

int32_t Call(const char* name, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  int32_t status = 0;
  if (!CallExport(app.library, name, &status, a, b, c, d)) {
    std::fprintf(stderr, "HORALUX.hpi has no %s\n", name);
    return INT32_MIN;
  }
  if (status != kClockOk) {
    std::fprintf(stderr, "%s: %d (%s)\n", name, status, ClockStatusText(name, status));
  }
  return status;
}

std::string ExeFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = std::strrchr(path, '\\');
  if (slash) *slash = '\0';
  return path;
}

// A whole decimal number in [low, high]: digits only, at most 9 of them.
bool ParseNumber(const char* text, int low, int high, int* value) {
  const size_t digits = std::strlen(text);
  if (digits == 0 || digits > 9 || std::strspn(text, "0123456789") != digits) return false;
  *value = std::atoi(text);
  return *value >= low && *value <= high;
}

// Splits text at each separator into required to count numbers, each
// checked against its range; an empty string when they all fit, else the
// reason (shape when the number of parts is wrong).
struct Field {
  const char* name;
  int low, high;
  int* value;
};
std::string ParseFields(const std::string& text, char separator, const Field* fields, size_t count,
                        size_t required, const char* shape) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() < required || parts.size() > count) return shape;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Field& f = fields[i];
    if (!ParseNumber(parts[i].c_str(), f.low, f.high, f.value)) {
      return std::string("the ") + f.name + " must be a whole number from " + std::to_string(f.low) +
             " to " + std::to_string(f.high);
    }
  }
  return "";
}

// Reads the command line into o. An empty string when every option is
// known and in range; otherwise what is wrong with it, for the usage error.
std::string ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    static const char* const kTakesValue[] = {"--alarm", "--sound",  "--assets",  "--face",
                                              "--form",  "--design", "--caption", "--seconds",
                                              "--screenshot"};
    if (std::find_if(std::begin(kTakesValue), std::end(kTakesValue),
                     [&](const char* name) { return arg == name; }) == std::end(kTakesValue)) {
      return "unknown option " + arg;
    }
    if (i + 1 >= argc) return arg + " needs a value";
    const std::string value = argv[++i];
    const std::string given = arg + " " + value + ": ";
    std::string wrong;
    if (arg == "--alarm") {
      const Field fields[] = {{"hour", 0, 23, &o.alarmHour},
                              {"minute", 0, 59, &o.alarmMinute},
                              {"second", 0, 59, &o.alarmSecond}};
      o.alarmSecond = 0;
      wrong = ParseFields(value, ':', fields, 3, 2, "the time is HH:MM or HH:MM:SS, 24-hour");
      o.alarm = true;
    } else if (arg == "--sound") {
      o.sound = value;
    } else if (arg == "--assets") {
      o.assets = value;
    } else if (arg == "--face") {
      o.face = value;
    } else if (arg == "--form") {
      if (!ParseNumber(value.c_str(), kFormStandard, kFormOctagon, &o.form)) {
        wrong = "the form is 0 standard, 1 circle, 2 pentagon, 3 hexagon or 4 octagon";
      }
    } else if (arg == "--design") {
      const Field fields[] = {{"digits (0 upper, 1 lower, 2 none)", 0, 2, &o.digitalDesign},
                              {"hands (0 on, 1 off)", 0, 1, &o.analogDesign}};
      wrong = ParseFields(value, ',', fields, 2, 2, "the design is D,A: digits 0-2, a comma, hands 0-1");
    } else if (arg == "--caption") {
      o.caption = true;
      o.captionText = value;
      o.captionIndex = i;
    } else if (arg == "--seconds") {
      char* end = nullptr;
      o.seconds = std::strtod(value.c_str(), &end);
      if (value.empty() || *end || !(o.seconds >= 0 && o.seconds < 1e6)) {
        wrong = "the time is a number of seconds from 0 to 999999";
      }
    } else if (arg == "--screenshot") {
      o.screenshot = value;
    }
    if (!wrong.empty()) return given + wrong;
  }
  return "";
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      // The host shows its image again whenever the window needs painting.
      PaintScreen(hwnd, &app.clock.record);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      // The script's button handler: the window follows the mouse until the
      // button is released.
      Call("_DragWin@16", reinterpret_cast<intptr_t>(&app.clock.record));
      return 0;
    case WM_CONTEXTMENU: {
      POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (at.x == -1 && at.y == -1) {  // from the keyboard: at the client's corner
        at = POINT{0, 0};
        ClientToScreen(hwnd, &at);
      } else {
        // A right click on the caption keeps the system menu.
        POINT client = at;
        RECT area;
        ScreenToClient(hwnd, &client);
        GetClientRect(hwnd, &area);
        if (!PtInRect(&area, client)) break;
      }
      if (RunClockMenu(&app.clock.record, at)) DestroyWindow(hwnd);
      return 0;
    }
    case WM_TIMER:
      if (wp == kCloseTimer) {
        KillTimer(hwnd, kCloseTimer);
        if (!app.options.screenshot.empty()) {
          char title[256] = {};
          GetWindowTextA(hwnd, title, sizeof title);
          if (SaveWindowPng(hwnd, app.options.screenshot)) {
            std::printf("screenshot of \"%s\" saved as %s\n", title, app.options.screenshot.c_str());
          } else {
            std::fprintf(stderr, "cannot save %s\n", app.options.screenshot.c_str());
            app.screenshotFailed = true;
          }
          std::fflush(stdout);
        }
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_DESTROY:
      // As the host's script does when its window closes: the timer belongs
      // to this window.
      Call("_StopClock@16");
      FreeClockMenu();
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The library works in the ANSI code page. A terminal hands UTF-8: valid
// UTF-8 with non-ASCII characters is converted, anything else (text already
// in the code page) is taken as it stands. lost tells whether characters the
// code page lacks became "?".
std::string CaptionInCodePage(const std::string& text, bool* lost) {
  *lost = false;
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || text.size() > 0xFFFF) return text;
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide <= 0) return text;
  std::vector<wchar_t> unicode(wide);
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, unicode.data(), wide);
  BOOL usedDefault = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, unicode.data(), wide, nullptr, 0, nullptr, &usedDefault);
  if (bytes <= 0) return text;
  std::string ansi(bytes, '\0');
  WideCharToMultiByte(CP_ACP, 0, unicode.data(), wide, &ansi[0], bytes, nullptr, &usedDefault);
  *lost = usedDefault != FALSE;
  return ansi;
}

// When the system made the ANSI command line itself (Wine does, from a UTF-8
// terminal), characters the code page lacks are "?" already; the wide
// command line still has them.
bool ArgumentLacksInCodePage(int index) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return false;
  BOOL usedDefault = FALSE;
  if (index > 0 && index < count) {
    WideCharToMultiByte(CP_ACP, 0, args[index], -1, nullptr, 0, nullptr, &usedDefault);
  }
  LocalFree(args);
  return usedDefault != FALSE;
}

// The longest start of text that fits the library's 127 bytes without
// splitting a double-byte character.
size_t CaptionFit(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t next = at + (IsDBCSLeadByte(static_cast<BYTE>(text[at])) ? 2 : 1);
    if (next > kCaptionBytes) break;
    at = next;
  }
  return std::min(at, text.size());
}

// Hands the text to the clock as the script would, in a string variable of
// its own length, converted and cut to what the library keeps.
bool SetCaption(const std::string& given, int argumentIndex) {
  bool lost = false;
  std::string text = CaptionInCodePage(given, &lost);
  if (lost || ArgumentLacksInCodePage(argumentIndex)) {
    std::fprintf(stderr, "clockapp: the caption has characters code page %u lacks: shown as ?\n",
                 GetACP());
  }
  const size_t fit = CaptionFit(text);
  if (fit < text.size()) {
    std::fprintf(stderr, "clockapp: the caption is %zu bytes; the clock shows its first %zu\n",
                 text.size(), fit);
    text.resize(fit);
  }
  const size_t ints = text.size() / 4 + 1;
  SimVar captionVar = StringVar(static_cast<uint16_t>(ints));
  SetVarString(&captionVar, 0, text);
  HostVar caption = RecordOfVar(&captionVar);
  return Call("_SetCaptStr@16", reinterpret_cast<intptr_t>(&caption)) == kClockOk;
}

HWND MakeWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.lpszClassName = "HoraluxClock";
  if (!RegisterClassA(&wc)) return nullptr;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, kClientSize, kClientSize};
  AdjustWindowRect(&frame, style, FALSE);
  return CreateWindowExA(0, wc.lpszClassName, "HORALUX clock", style, 80, 80,
                         frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

int Run() {
  const std::string folder = ExeFolder();
  const std::string assets = app.options.assets.empty() ? folder : app.options.assets;
  app.library = LoadLibraryA((folder + "\\HORALUX.hpi").c_str());
  if (!app.library) {
    std::fprintf(stderr, "cannot load HORALUX.hpi from %s\n", folder.c_str());
    return 1;
  }
  app.window = MakeWindow();
  if (!app.window) return 1;
  if (!MakeDibScreen(&app.face, kClientSize, kClientSize, false, nullptr) ||
      !MakeDibScreen(&app.clock, kClientSize, kClientSize, false, app.window) ||
      !MakeDibScreen(&app.strip, 128, 12, false, nullptr)) {
    std::fprintf(stderr, "cannot make the screens\n");
    return 1;
  }
  const struct {
    DibScreen* screen;
    const char* role;
    std::string path;
  } pictures[] = {
      {&app.face, "face", app.options.face.empty() ? assets + "\\clock_face.bmp" : app.options.face},
      {&app.strip, "digit strip", assets + "\\clock_digits.bmp"}};
  for (const auto& p : pictures) {
    const PictureFormat format = PictureFormatOf(p.path);
    const PictureLoad load = LoadPicture(app.library, &p.screen->record, p.path, format);
    if (!load.drawn) {
      std::fprintf(stderr, "cannot load the %s %s: %s\n", p.role, p.path.c_str(),
                   PictureLoadText(format, load).c_str());
      return 1;
    }
    if (load.status != 0) {  // drawn, but the file was damaged
      std::fprintf(stderr, "the %s %s: %s\n", p.role, p.path.c_str(),
                   PictureLoadText(format, load).c_str());
    }
  }
  if (Call("_SetImageBM@16", reinterpret_cast<intptr_t>(&app.face.record)) != kClockOk) return 1;
  if (Call("_SetNumImg@16", reinterpret_cast<intptr_t>(&app.strip.record)) != kClockOk) return 1;
  // The menu module takes the library here; it also keeps the sound.
  if (MakeClockMenu(app.library) != 0) return 1;
  if (!app.options.sound.empty()) {
    // The clock would ring silently: the system plays nothing for a missing file.
    if (GetFileAttributesA(app.options.sound.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::fprintf(stderr, "cannot find the alarm sound %s\n", app.options.sound.c_str());
      return 1;
    }
    if (SetAlarmSound(app.options.sound.c_str()) != kClockOk) return 1;
  } else {
    // The chime beside the pictures; the beep where there is none.
    const std::string chime = assets + "\\chime.wav";
    if (GetFileAttributesA(chime.c_str()) != INVALID_FILE_ATTRIBUTES &&
        SetAlarmSound(chime.c_str()) != kClockOk) {
      return 1;
    }
  }
  if (app.options.alarm) {
    // Armed in the clock and stored in the settings, so that the alarm
    // dialog shows the time in force.
    Call("_SetAlarm@16", app.options.alarmHour, app.options.alarmMinute, app.options.alarmSecond, 1);
    Call("_SetATime@16", app.options.alarmHour, app.options.alarmMinute, app.options.alarmSecond, 1);
  }
  if (app.options.caption && !SetCaption(app.options.captionText, app.options.captionIndex)) return 1;
  if (app.options.digitalDesign >= 0) {
    Call("_SetDesign@16", app.options.digitalDesign, app.options.analogDesign);
  }
  if (app.options.form >= 0) {
    Call("_SetFormType@16", app.options.form);
    if (ApplyWindowForm(&app.clock.record) != app.options.form) return 1;
  }
  if (Call("_StartClock@16", reinterpret_cast<intptr_t>(&app.clock.record)) != kClockOk) return 1;

  ShowWindow(app.window, SW_SHOWNORMAL);
  UpdateWindow(app.window);
  if (app.options.seconds > 0) {
    SetTimer(app.window, kCloseTimer, static_cast<UINT>(app.options.seconds * 1000 + 0.5), nullptr);
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return app.screenshotFailed ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string wrong = ParseOptions(argc, argv, app.options);
  if (!wrong.empty() || app.options.help) {
    std::FILE* to = wrong.empty() ? stdout : stderr;
    if (!wrong.empty()) std::fprintf(to, "clockapp: %s\n", wrong.c_str());
    std::fputs(kUsage, to);
    std::fputs(wrong.empty() ? kOptions : "(--help lists the options)\n", to);
    return wrong.empty() ? 0 : 2;
  }
  const int status = Run();
  FreeClockMenu();  // when Run gave up before the window closed
  // The screens outlive the clock: it was stopped with its window.
  FreeDibScreen(&app.face);
  FreeDibScreen(&app.clock);
  FreeDibScreen(&app.strip);
  return status;
}
