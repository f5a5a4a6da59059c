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
//            [--seconds N] [--screenshot FILE.png]
//
// --face takes a BMP, JPEG or Pi picture instead of the assets' BMP face.
// --form: 0 standard, 1 circle, 2 pentagon, 3 hexagon, 4 octagon.
// --design: digits 0 upper, 1 lower, 2 none; hands 0 on, 1 off.
// --caption: the text the clock writes after the time in the title.
// --seconds closes the window after N seconds (a fraction allowed);
// --screenshot then saves what the window shows just before it closes.
#include <windows.h>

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
  double seconds = 0;
  std::string screenshot;
};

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

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--alarm" && hasValue) {
      o.alarm = std::sscanf(argv[++i], "%d:%d:%d", &o.alarmHour, &o.alarmMinute, &o.alarmSecond) >= 2;
      if (!o.alarm) return false;
    } else if (arg == "--sound" && hasValue) {
      o.sound = argv[++i];
    } else if (arg == "--assets" && hasValue) {
      o.assets = argv[++i];
    } else if (arg == "--face" && hasValue) {
      o.face = argv[++i];
    } else if (arg == "--form" && hasValue) {
      char tail = 0;
      if (std::sscanf(argv[++i], "%d%c", &o.form, &tail) != 1 || o.form < kFormStandard ||
          o.form > kFormOctagon) {
        return false;
      }
    } else if (arg == "--design" && hasValue) {
      char tail = 0;
      if (std::sscanf(argv[++i], "%d,%d%c", &o.digitalDesign, &o.analogDesign, &tail) != 2 ||
          o.digitalDesign < 0 || o.digitalDesign > 2 || o.analogDesign < 0 || o.analogDesign > 1) {
        return false;
      }
    } else if (arg == "--caption" && hasValue) {
      o.caption = true;
      o.captionText = argv[++i];
    } else if (arg == "--seconds" && hasValue) {
      const char* text = argv[++i];
      char* end = nullptr;
      o.seconds = std::strtod(text, &end);
      if (end == text || *end || !(o.seconds >= 0 && o.seconds < 1e6)) return false;
    } else if (arg == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else {
      return false;
    }
  }
  return true;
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

// Hands the text to the clock as the script would, in a string variable of
// its own length; the library keeps at most 127 characters of it.
bool SetCaption(const std::string& text) {
  const size_t ints = text.size() / 4 + 1;
  if (ints > 0xFFFF) {
    std::fprintf(stderr, "the caption is too long\n");
    return false;
  }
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
  if (!app.options.sound.empty() &&
      Call("_SetSoundFName@16", 0, reinterpret_cast<intptr_t>(app.options.sound.c_str())) != kClockOk) {
    return 1;
  }
  if (app.options.alarm) {
    Call("_SetAlarm@16", app.options.alarmHour, app.options.alarmMinute, app.options.alarmSecond, 1);
  }
  if (app.options.caption && !SetCaption(app.options.captionText)) return 1;
  if (app.options.digitalDesign >= 0) {
    Call("_SetDesign@16", app.options.digitalDesign, app.options.analogDesign);
  }
  if (MakeClockMenu(app.library) != 0) return 1;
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
  if (!ParseOptions(argc, argv, app.options)) {
    std::fprintf(stderr,
                 "usage: clockapp [--alarm HH:MM[:SS]] [--sound FILE] [--assets DIR] [--face FILE]\n"
                 "                [--form 0-4] [--design D,A] [--caption TEXT]\n"
                 "                [--seconds N] [--screenshot FILE.png]\n");
    return 2;
  }
  const int status = Run();
  FreeClockMenu();  // when Run gave up before the window closed
  // The screens outlive the clock: it was stopped with its window.
  FreeDibScreen(&app.face);
  FreeDibScreen(&app.clock);
  FreeDibScreen(&app.strip);
  return status;
}
