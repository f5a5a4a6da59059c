/*
 * Gives tests the surroundings HORALUX.hpi expects from a host: image screens tied to windows,
 * variable records and a scratch directory. ImportRedirect overwrites one import slot of a loaded
 * module and restores it on destruction. ModalScript drives code that blocks in a menu or dialog
 * loop: its thread timer is dispatched by that very loop, and the callback finds the script
 * through a file-level pointer. Setup problems such as a missing import are reported with
 * ADD_FAILURE, not thrown, so the test carries on.
 */
#include "testhost/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "host/host_view.h"
#include "hostemu/host_var_record.h"

// ---------------------------------------------------------------- the DLL

HMODULE HoraluxModule() {
  // The static is set on the first call, so the library is loaded once and a failed load is not
  // tried again.
  static HMODULE module = LoadLibraryA("HORALUX.hpi");
  return module;
}

FARPROC HoraluxProc(const char* exportName) {
  HMODULE module = HoraluxModule();
  return module ? GetProcAddress(module, exportName) : nullptr;
}

void ReportMissingExport(const char* exportName) {
  ADD_FAILURE() << "HORALUX.hpi has no export " << exportName;
}

int32_t CallHoraluxNoArgs(const char* exportName) {
  int32_t status = INT32_MIN;
  if (!CallExportNoArgs(HoraluxModule(), exportName, &status)) ReportMissingExport(exportName);
  return status;
}

// ---------------------------------------------------------------- screens

ScreenOptions HiddenScreen(int width, int height, bool palette) {
  ScreenOptions options;
  options.width = width;
  options.height = height;
  options.palette = palette;
  options.visible = false;
  return options;
}

TestScreen::TestScreen(const ScreenOptions& options) {
  // A negative client size stands for the image's own size; 0 is taken literally.
  const int clientW = options.clientWidth >= 0 ? options.clientWidth : options.width;
  const int clientH = options.clientHeight >= 0 ? options.clientHeight : options.height;
  HWND hwnd = MakeScreenWindow(options.title, options.style, clientW, clientH);
  if (!MakeDibScreen(&screen_, options.width, options.height, options.palette, hwnd)) {
    ADD_FAILURE() << "cannot make a " << options.width << " x " << options.height << " screen";
  }
  // Palette screens hold one byte per pixel, the others three. Pixel and the fills step from row
  // to row by this stride.
  stride_ = HostRowStride(options.width, options.palette ? 1 : 3);
  // MakeDibScreen's view covers the image; the test's window may be another size.
  HostScreen& r = screen_.record;
  r.autoRedraw = 1;
  r.viewWidth = clientW;
  r.viewHeight = clientH;
  ShowScreenIn(hwnd, &r);
  if (options.visible) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
}

TestScreen::~TestScreen() {
  // The handle is copied out before FreeDibScreen gets the structure that holds it. The window is
  // detached from the record before the image goes, and is destroyed last.
  HWND hwnd = screen_.record.hwnd;
  ShowScreenIn(hwnd, nullptr);
  FreeDibScreen(&screen_);
  DestroyWindow(hwnd);
}

uint8_t* TestScreen::Pixel(int x, int y) {
  // Drawing still queued in GDI would be missing from the pixel memory without this.
  GdiFlush();
  const HostScreen& r = screen_.record;
  // Rows are stored bottom-up: in an image 100 high, y 0 is stored row 99 and y 99 is stored row
  // 0.
  return r.pixels + static_cast<size_t>(r.height - 1 - y) * stride_ +
         static_cast<size_t>(x) * bytesPerPixel();
}

// For three-byte screens only, since a palette pixel is a single index. Bytes 10, 20, 30 (hex) in
// memory are blue, green, red and give 0x302010.
uint32_t TestScreen::Rgb(int x, int y) {
  const uint8_t* p = Pixel(x, y);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

void TestScreen::Fill(uint8_t blue, uint8_t green, uint8_t red) {
  GdiFlush();
  const HostScreen& r = screen_.record;
  // Rows are taken in memory order, which makes no difference when all get the same colour. Each
  // pixel is written as three bytes, so palette screens need FillIndex instead.
  for (int y = 0; y < r.height; ++y) {
    uint8_t* row = r.pixels + static_cast<size_t>(y) * stride_;
    for (int x = 0; x < r.width; ++x) {
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
    }
  }
}

void TestScreen::FillIndex(uint8_t index) {
  GdiFlush();
  const HostScreen& r = screen_.record;
  for (int y = 0; y < r.height; ++y) {
    std::memset(r.pixels + static_cast<size_t>(y) * stride_, index, r.width);
  }
}

std::vector<uint8_t> TestScreen::Bytes() {
  GdiFlush();
  const uint8_t* pixels = screen_.record.pixels;
  return std::vector<uint8_t>(pixels, pixels + ByteCount());
}

std::string TestScreen::WindowText() const { return WindowTextOf(screen_.record.hwnd); }

// Reads what the window shows, not the image behind it. A COLORREF has red in its low byte, the
// reverse of Rgb's order, and GetPixel answers CLR_INVALID outside the visible area.
COLORREF TestScreen::WindowPixel(int x, int y) const {
  HWND hwnd = screen_.record.hwnd;
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

// ---------------------------------------------------------------- variables

TestVar::TestVar(SimVar var) : var_(std::move(var)), record_(RecordOfVar(&var_)) {}

// The copied record still points at the other variable's storage and must be turned to this
// object's own. Copying it, not rebuilding it, carries over bounds that a test has changed.
TestVar::TestVar(const TestVar& other) : var_(other.var_), record_(other.record_) {
  record_.data = var_.storage.data();
}

TestVar& TestVar::operator=(const TestVar& other) {
  var_ = other.var_;
  record_ = other.record_;
  record_.data = var_.storage.data();
  return *this;
}

TestVar TestVar::Integers(uint16_t dim1) { return TestVar(IntegerVar(dim1)); }

TestVar TestVar::Strings(uint16_t dim1, uint16_t dim2) { return TestVar(StringVar(dim1, dim2)); }

int32_t& TestVar::Int(size_t i) { return IntegerElements(ViewOfSimVar(&var_))[i]; }

// By the record's bounds, which a test may have changed.
char* TestVar::Str(size_t i) { return HostVarString(&record_, static_cast<unsigned>(i)); }

// Works on var_, so bounds changed in the record do not count here as they do in Str.
void TestVar::SetStr(size_t i, const std::string& text) { SetVarString(&var_, i, text); }

// ---------------------------------------------------------------- imports

namespace {
// Finds the pointer through which the module calls an imported function. The import's name table
// and address table run in parallel, so the position of the name gives the slot. The answer is
// null when the module or the import is absent.
void** FindImportSlot(HMODULE module, const char* dllName, const char* functionName) {
  if (!module) return nullptr;
  auto* base = reinterpret_cast<uint8_t*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       desc->Name != 0; ++desc) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), dllName) != 0) continue;
    // Names cannot be matched without the separate name table, because the loader has overwritten
    // the other one with addresses. The search goes on, as a later descriptor may name the same
    // DLL.
    if (desc->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), functionName) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

void WriteSlot(void** slot, void* value) {
  DWORD oldProtect = 0;
  // The import table can lie in a read-only page once the module is loaded, so the page is opened
  // for this one write. The second call needs somewhere to store the previous protection, or it
  // fails.
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtect);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), oldProtect, &oldProtect);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
}
}  // namespace

ImportRedirect::ImportRedirect(const char* dllName, const char* functionName, void* replacement,
                               HMODULE module) {
  slot_ = FindImportSlot(module, dllName, functionName);
  if (!slot_) {
    ADD_FAILURE() << "no import " << dllName << "!" << functionName << " to redirect";
    return;
  }
  // This is whatever the slot holds now, perhaps another redirect's replacement, so redirects of
  // the same import must end in reverse order.
  original_ = *slot_;
  WriteSlot(slot_, replacement);
}

ImportRedirect::~ImportRedirect() {
  if (slot_) WriteSlot(slot_, original_);
}

// ---------------------------------------------------------------- modal loops

namespace {
ModalScript* currentScript = nullptr;

BOOL CALLBACK CollectThreadWindow(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectThreadWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}
}  // namespace

ModalScript::ModalScript(Step step, UINT periodMs, int maxTicks)
    : step_(std::move(step)), maxTicks_(maxTicks) {
  // Set before the timer exists, since TimerProc has no other way to its script. With a null
  // window the system chooses the timer's id, which is kept for KillTimer.
  currentScript = this;
  timer_ = SetTimer(nullptr, 0, periodMs, &ModalScript::TimerProc);
}

ModalScript::~ModalScript() {
  if (timer_) KillTimer(nullptr, timer_);
  if (currentScript == this) currentScript = nullptr;
}

void CALLBACK ModalScript::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  ModalScript* self = currentScript;
  if (!self || self->finished_) return;
  // Advanced before the step runs: a step may open a modal loop of its own, in which this
  // procedure is entered again and must see the next number.
  int tick = self->tick_++;
  // With maxTicks_ 3 the step gets ticks 0, 1 and 2, and the fourth call gives up and breaks the
  // loops.
  if (tick >= self->maxTicks_) {
    self->timedOut_ = true;
    self->finished_ = true;
    EndThreadModalLoops();
    return;
  }
  // A true result only stops further steps; closing the menu or dialog is left to the step itself.
  // The timer keeps firing without effect until the destructor.
  if (self->step_(tick)) self->finished_ = true;
}

void EndThreadModalLoops() {
  EndMenu();
  for (HWND hwnd : ThreadWindows()) {
    std::string cls = ClassOf(hwnd);
    // #32770 is the system's window class for dialogs and #32768 the one for menus. EndDialog only
    // marks the dialog, whose loop ends when control returns to it.
    if (cls == "#32770") EndDialog(hwnd, IDCANCEL);
    if (cls == "#32768") PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  HWND captured = GetCapture();
  // A loop that tracks the mouse usually holds the capture and may end on either Escape or the
  // button's release, so both are posted for it to fetch.
  if (captured) {
    PostMessageA(captured, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(captured, WM_LBUTTONUP, 0, 0);
  }
}

// Searches the thread's top-level windows, not their children. A null argument matches anything,
// and the first match wins.
HWND FindThreadWindow(const char* className, const char* title) {
  for (HWND hwnd : ThreadWindows()) {
    if (className && ClassOf(hwnd) != className) continue;
    if (title && WindowTextOf(hwnd) != title) continue;
    return hwnd;
  }
  return nullptr;
}

std::string WindowTextOf(HWND hwnd) {
  // A longer text is cut to 1023 characters.
  char text[1024] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

void PostKeys(HWND window, const std::vector<WPARAM>& keys) {
  // The keys are queued, not sent, so they can be posted before the loop that is to read them has
  // started.
  for (WPARAM key : keys) {
    PostMessageA(window, WM_KEYDOWN, key, 0);
    PostMessageA(window, WM_KEYUP, key, 0);
  }
}

void PumpMessages(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    // The queue is emptied before the time is checked, so even 0 milliseconds handles what is
    // waiting.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The unsigned difference survives the counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (GetTickCount() - start >= milliseconds) break;
    // Waits for new input, at most 10 ms, so that the loop neither spins nor overruns the deadline
    // by much.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (true);
}

// ---------------------------------------------------------------- files

TempDir::TempDir() {
  char base[MAX_PATH] = {};
  GetTempPathA(sizeof base, base);
  static unsigned counter = 0;
  for (;;) {
    char name[MAX_PATH];
    // The process id keeps test programs running side by side apart, and the counter separates
    // directories within one.
    wsprintfA(name, "%shoralux-%lu-%u", base, GetCurrentProcessId(), counter++);
    if (CreateDirectoryA(name, nullptr)) {
      path_ = name;
      break;
    }
    // Only a name already taken is worth another try. After other errors path_ stays empty and the
    // destructor does nothing.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = path_ + "\\" + name;
      // DeleteFileA refuses read-only files, so the attribute is cleared first.
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(full.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // Removes only an empty directory, so the files go first and the search handle is closed before
  // this.
  RemoveDirectoryA(path_.c_str());
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string full = PathOf(name);
  // An existing file of that name is replaced, and empty bytes leave an empty file. The full path
  // is returned even when the file cannot be made.
  HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot write " << full;
    return full;
  }
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return full;
}

std::string ExeDir() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// Reads one name per line from the list beside the test program, skipping blank lines and those
// starting with #. The result is sorted like ReadPeImage's exportNames, so the two can be compared
// directly.
std::vector<std::string> ExpectedExports() {
  std::vector<std::string> names;
  std::ifstream in(ExeDir() + "\\expected_exports.txt");
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] != '#') names.push_back(line);
  }
  std::sort(names.begin(), names.end());
  return names;
}
