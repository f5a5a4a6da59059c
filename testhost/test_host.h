#pragma once
// The test host: plays the host interpreter for tests run under Wine. It
// loads HORALUX.hpi, makes screens and script variables (hostemu/) with what
// tests look at in them, redirects the DLL's imports to fakes and drives
// modal loops from a thread timer.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "hostemu/dib_screen.h"
#include "hostemu/export_call.h"
#include "hostemu/sim_var.h"

// ---------------------------------------------------------------- the DLL

// The loaded library (LoadLibraryA("HORALUX.hpi") once, from the exe's folder).
HMODULE HoraluxModule();

// The address of an export by its exported name, or nullptr.
FARPROC HoraluxProc(const char* exportName);

// Fails the current test: HORALUX.hpi has no export of that name.
void ReportMissingExport(const char* exportName);

// Calls a four-argument export by name, e.g. CallHoralux("_SetAlarm@16", 7, 30, 0, 1).
// Missing arguments are 0; pointers and integers are both accepted. Fails the
// current test (and returns INT32_MIN) when the export does not exist.
template <typename A = int, typename B = int, typename C = int, typename D = int>
int32_t CallHoralux(const char* exportName, A a = 0, B b = 0, C c = 0, D d = 0) {
  int32_t status = INT32_MIN;
  if (!CallExport(HoraluxModule(), exportName, &status, a, b, c, d)) ReportMissingExport(exportName);
  return status;
}

// Calls an export without arguments (cdecl: IJG_Lib, _MyCopyRight_).
int32_t CallHoraluxNoArgs(const char* exportName);

// ---------------------------------------------------------------- screens

struct ScreenOptions {
  int width = 240;             // image size
  int height = 240;
  bool palette = false;        // 8-bit DIB with a 256-entry colour table
  int clientWidth = -1;        // window client size; -1 = image size
  int clientHeight = -1;
  bool visible = true;
  DWORD style = WS_OVERLAPPEDWINDOW;
  const char* title = "HORALUX test";
};

// Options of a screen whose window stays hidden: for tests that look only at
// the image memory.
ScreenOptions HiddenScreen(int width, int height, bool palette = false);

// A HostScreen backed by a real top-level window and a DIB section selected
// into a memory DC, with autoRedraw on and the view at (0, 0) covering the
// client area. Its window repaints from the image as a host would.
class TestScreen {
 public:
  explicit TestScreen(const ScreenOptions& options = ScreenOptions());
  ~TestScreen();
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  HostScreen* record() { return &screen_.record; }
  HWND hwnd() const { return screen_.record.hwnd; }
  HDC dc() const { return screen_.record.hdc; }
  int width() const { return screen_.record.width; }
  int height() const { return screen_.record.height; }
  int stride() const { return stride_; }
  int bytesPerPixel() const { return screen_.record.paletteMode ? 1 : 3; }

  // Byte address of pixel (x, y), y counted from the top (GdiFlush first).
  uint8_t* Pixel(int x, int y);
  // Blue, green, red of a full-colour pixel as 0xRRGGBB (COLORREF order differs).
  uint32_t Rgb(int x, int y);
  // Fills every pixel with one colour (full colour) or one index (palette).
  void Fill(uint8_t blue, uint8_t green, uint8_t red);
  void FillIndex(uint8_t index);
  // The whole pixel memory, rows bottom-up as the DIB holds it.
  std::vector<uint8_t> Bytes();
  size_t ByteCount() const { return static_cast<size_t>(stride_) * screen_.record.height; }

  // The window's title text.
  std::string WindowText() const;
  // A pixel as the window shows it (GetPixel on the window DC), as COLORREF.
  COLORREF WindowPixel(int x, int y) const;

 private:
  DibScreen screen_;
  int stride_ = 0;
};

// ---------------------------------------------------------------- variables

// A HostVar record of a variable with its own storage followed by guard
// bytes, so a test can tell that nothing was written past the variable.
class TestVar {
 public:
  static TestVar Integers(uint16_t dim1);
  static TestVar Strings(uint16_t dim1, uint16_t dim2 = 1);  // dim2 strings of dim1 x 4 bytes

  HostVar* record() { return &record_; }
  int32_t& Int(size_t i);
  char* Str(size_t i);
  void SetStr(size_t i, const std::string& text);
  size_t StorageBytes() const { return SimVarBytes(var_); }
  uint8_t* Storage() { return var_.storage.data(); }
  // True while the guard bytes behind the storage are untouched.
  bool GuardIntact() const { return SimVarGuardIntact(var_); }

  TestVar(const TestVar& other);
  TestVar& operator=(const TestVar& other);
  TestVar(TestVar&&) = default;
  TestVar& operator=(TestVar&&) = default;

 private:
  explicit TestVar(SimVar var);
  SimVar var_;
  HostVar record_{};
};

// ---------------------------------------------------------------- imports

// Points one import of a loaded module (by default HORALUX.hpi) at a
// replacement for the life of the object; restores it at scope exit.
// Replacements must be WINAPI functions with the original's signature.
class ImportRedirect {
 public:
  ImportRedirect(const char* dllName, const char* functionName, void* replacement,
                 HMODULE module = HoraluxModule());
  ~ImportRedirect();
  ImportRedirect(const ImportRedirect&) = delete;
  ImportRedirect& operator=(const ImportRedirect&) = delete;

  bool active() const { return slot_ != nullptr; }
  // The function the slot held before, for fakes that call through.
  void* original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// ---------------------------------------------------------------- modal loops

// Runs a script from a thread timer while a modal loop (dialog, message box,
// menu, move loop, open-file dialog) runs on this thread. Each tick calls the
// step with the tick number; the step returns true when its work is done.
// After maxTicks without that, the watchdog ends every dialog and menu of the
// thread and timedOut() turns true, so a bug fails a test instead of hanging it.
class ModalScript {
 public:
  using Step = std::function<bool(int tick)>;
  explicit ModalScript(Step step, UINT periodMs = 30, int maxTicks = 200);
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  bool finished() const { return finished_; }
  bool timedOut() const { return timedOut_; }

 private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
  Step step_;
  int maxTicks_;
  int tick_ = 0;
  bool finished_ = false;
  bool timedOut_ = false;
  UINT_PTR timer_ = 0;
};

// Ends every dialog and menu of this thread and releases a move loop.
void EndThreadModalLoops();

// The first top-level window of this thread with the class (and, when given,
// the title); nullptr when there is none.
HWND FindThreadWindow(const char* className, const char* title = nullptr);

// Text of a window or control.
std::string WindowTextOf(HWND hwnd);

// Posts each key's press and release to the window (a menu or a dialog),
// in order.
void PostKeys(HWND window, const std::vector<WPARAM>& keys);

// Dispatches this thread's messages for about the given time.
void PumpMessages(DWORD milliseconds);

// ---------------------------------------------------------------- files

// A fresh folder for a test's files (removed with its files at scope exit).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes bytes to a file in the folder and returns its full path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string PathOf(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Folder of the running test executable (where HORALUX.hpi lies).
std::string ExeDir();

// The names the DLL must export, sorted: expected_exports.txt beside the
// test executable, without blank and comment lines.
std::vector<std::string> ExpectedExports();
