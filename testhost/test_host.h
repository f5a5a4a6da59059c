#pragma once
// The test host: plays the host interpreter for tests run under Wine. It
// loads HORALUX.hpi, makes screen records backed by real windows and DIB
// sections, makes script variables, redirects the DLL's imports to fakes and
// drives modal loops from a thread timer.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/host_records.h"

// ---------------------------------------------------------------- the DLL

// The loaded library (LoadLibraryA("HORALUX.hpi") once, from the exe's folder).
HMODULE HoraluxModule();

// The address of an export by its exported name, or nullptr.
FARPROC HoraluxProc(const char* exportName);

namespace testhost_detail {
template <typename T>
intptr_t ToArg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<intptr_t>(value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else {
    return static_cast<intptr_t>(value);
  }
}
using Export16 = int32_t(WINAPI*)(intptr_t, intptr_t, intptr_t, intptr_t);
int32_t Call16(const char* exportName, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
}  // namespace testhost_detail

// Calls a four-argument export by name, e.g. CallHoralux("_SetAlarm@16", 7, 30, 0, 1).
// Missing arguments are 0; pointers and integers are both accepted. Fails the
// current test (and returns INT32_MIN) when the export does not exist.
template <typename A = int, typename B = int, typename C = int, typename D = int>
int32_t CallHoralux(const char* exportName, A a = 0, B b = 0, C c = 0, D d = 0) {
  using testhost_detail::ToArg;
  return testhost_detail::Call16(exportName, ToArg(a), ToArg(b), ToArg(c), ToArg(d));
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

  HostScreen* record() { return &record_; }
  HWND hwnd() const { return record_.hwnd; }
  HDC dc() const { return record_.hdc; }
  int width() const { return record_.width; }
  int height() const { return record_.height; }
  int stride() const { return stride_; }
  int bytesPerPixel() const { return record_.paletteMode ? 1 : 3; }

  // Byte address of pixel (x, y), y counted from the top (GdiFlush first).
  uint8_t* Pixel(int x, int y);
  // Blue, green, red of a full-colour pixel as 0xRRGGBB (COLORREF order differs).
  uint32_t Rgb(int x, int y);
  // Fills every pixel with one colour (full colour) or one index (palette).
  void Fill(uint8_t blue, uint8_t green, uint8_t red);
  void FillIndex(uint8_t index);
  // The whole pixel memory, rows bottom-up as the DIB holds it.
  std::vector<uint8_t> Bytes();
  size_t ByteCount() const { return static_cast<size_t>(stride_) * record_.height; }

  // The window's title text.
  std::string WindowText() const;
  // A pixel as the window shows it (GetPixel on the window DC), as COLORREF.
  COLORREF WindowPixel(int x, int y) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HostScreen record_{};
  RGBQUAD colorTable_[256]{};
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int stride_ = 0;
};

// ---------------------------------------------------------------- variables

// A HostVar with its own storage followed by guard bytes, so a test can tell
// that nothing was written past the variable.
class TestVar {
 public:
  static TestVar Integers(uint16_t dim1);
  static TestVar Strings(uint16_t dim1, uint16_t dim2 = 1);  // dim2 strings of dim1 x 4 bytes

  HostVar* record() { return &record_; }
  int32_t& Int(size_t i);
  char* Str(size_t i);
  void SetStr(size_t i, const std::string& text);
  size_t StorageBytes() const { return storageBytes_; }
  uint8_t* Storage() { return storage_.data(); }
  // True while the guard bytes behind the storage are untouched.
  bool GuardIntact() const;

  TestVar(const TestVar& other);
  TestVar& operator=(const TestVar& other);
  TestVar(TestVar&&) = default;
  TestVar& operator=(TestVar&&) = default;

 private:
  TestVar(uint16_t type, uint16_t dim1, uint16_t dim2, size_t bytes);
  static constexpr size_t kGuardBytes = 256;
  static constexpr uint8_t kGuardValue = 0xCD;
  HostVar record_{};
  std::vector<uint8_t> storage_;
  size_t storageBytes_ = 0;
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
