#include "testhost/test_host.h"

#include <gtest/gtest.h>

#include <cstring>

// ---------------------------------------------------------------- the DLL

HMODULE HoraluxModule() {
  static HMODULE module = LoadLibraryA("HORALUX.hpi");
  return module;
}

FARPROC HoraluxProc(const char* exportName) {
  HMODULE module = HoraluxModule();
  return module ? GetProcAddress(module, exportName) : nullptr;
}

int32_t testhost_detail::Call16(const char* exportName, intptr_t a, intptr_t b, intptr_t c,
                                intptr_t d) {
  auto fn = reinterpret_cast<Export16>(reinterpret_cast<void*>(HoraluxProc(exportName)));
  if (!fn) {
    ADD_FAILURE() << "HORALUX.hpi has no export " << exportName;
    return INT32_MIN;
  }
  return fn(a, b, c, d);
}

int32_t CallHoraluxNoArgs(const char* exportName) {
  using NoArgs = int32_t(__cdecl*)();
  auto fn = reinterpret_cast<NoArgs>(reinterpret_cast<void*>(HoraluxProc(exportName)));
  if (!fn) {
    ADD_FAILURE() << "HORALUX.hpi has no export " << exportName;
    return INT32_MIN;
  }
  return fn();
}

// ---------------------------------------------------------------- screens

namespace {
const char kScreenClass[] = "HoraluxTestScreen";

void RegisterScreenClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kScreenClass;
  registered = RegisterClassA(&wc) != 0;
}
}  // namespace

ScreenOptions HiddenScreen(int width, int height, bool palette) {
  ScreenOptions options;
  options.width = width;
  options.height = height;
  options.palette = palette;
  options.visible = false;
  return options;
}

LRESULT CALLBACK TestScreen::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    auto* self = reinterpret_cast<TestScreen*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self) {
      const HostScreen& r = self->record_;
      BitBlt(dc, 0, 0, r.viewWidth, r.viewHeight, r.hdc, r.viewX, r.viewY, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TestScreen::TestScreen(const ScreenOptions& options) {
  RegisterScreenClass(&TestScreen::WindowProc);
  const int clientW = options.clientWidth >= 0 ? options.clientWidth : options.width;
  const int clientH = options.clientHeight >= 0 ? options.clientHeight : options.height;
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRect(&frame, options.style, FALSE);
  HWND hwnd = CreateWindowExA(0, kScreenClass, options.title, options.style, 40, 40,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  const int bpp = options.palette ? 8 : 24;
  stride_ = ((options.width * (bpp / 8)) + 3) & ~3;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = options.width;
  info.header.biHeight = options.height;  // bottom-up, as the host keeps it
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bpp);
  info.header.biCompression = BI_RGB;
  if (options.palette) {
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
      // A grey ramp, so that a palette the library installs is told apart.
      colorTable_[i].rgbBlue = colorTable_[i].rgbGreen = colorTable_[i].rgbRed =
          static_cast<BYTE>(i);
      info.colors[i] = colorTable_[i];
    }
  }
  HDC memory = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                             nullptr, 0);
  oldBitmap_ = SelectObject(memory, bitmap_);
  if (bits) std::memset(bits, 0, ByteCount());

  record_.width = options.width;
  record_.height = options.height;
  record_.paletteMode = options.palette ? 1 : 0;
  record_.hdc = memory;
  record_.pixels = static_cast<uint8_t*>(bits);
  record_.colorTable = colorTable_;
  record_.hwnd = hwnd;
  record_.displayMode = 0;
  record_.autoRedraw = 1;
  record_.viewWidth = clientW;
  record_.viewHeight = clientH;
  if (options.visible) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
}

TestScreen::~TestScreen() {
  // The host deletes the last palette the library installed in this screen.
  if (record_.palette) {
    SelectPalette(record_.hdc, record_.oldPalette, TRUE);
    DeleteObject(record_.palette);
  }
  SelectObject(record_.hdc, oldBitmap_);
  DeleteObject(bitmap_);
  DeleteDC(record_.hdc);
  SetWindowLongPtrA(record_.hwnd, GWLP_USERDATA, 0);
  DestroyWindow(record_.hwnd);
}

uint8_t* TestScreen::Pixel(int x, int y) {
  GdiFlush();
  return record_.pixels + static_cast<size_t>(record_.height - 1 - y) * stride_ +
         static_cast<size_t>(x) * bytesPerPixel();
}

uint32_t TestScreen::Rgb(int x, int y) {
  const uint8_t* p = Pixel(x, y);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

void TestScreen::Fill(uint8_t blue, uint8_t green, uint8_t red) {
  GdiFlush();
  for (int y = 0; y < record_.height; ++y) {
    uint8_t* row = record_.pixels + static_cast<size_t>(y) * stride_;
    for (int x = 0; x < record_.width; ++x) {
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
    }
  }
}

void TestScreen::FillIndex(uint8_t index) {
  GdiFlush();
  for (int y = 0; y < record_.height; ++y) {
    std::memset(record_.pixels + static_cast<size_t>(y) * stride_, index, record_.width);
  }
}

std::vector<uint8_t> TestScreen::Bytes() {
  GdiFlush();
  return std::vector<uint8_t>(record_.pixels, record_.pixels + ByteCount());
}

std::string TestScreen::WindowText() const { return WindowTextOf(record_.hwnd); }

COLORREF TestScreen::WindowPixel(int x, int y) const {
  HDC dc = GetDC(record_.hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(record_.hwnd, dc);
  return c;
}

// ---------------------------------------------------------------- variables

TestVar::TestVar(uint16_t type, uint16_t dim1, uint16_t dim2, size_t bytes)
    : storage_(bytes + kGuardBytes, 0), storageBytes_(bytes) {
  std::memset(storage_.data() + bytes, kGuardValue, kGuardBytes);
  record_.type = type;
  record_.dim1 = dim1;
  record_.dim2 = dim2;
  record_.data = storage_.data();
}

TestVar::TestVar(const TestVar& other)
    : record_(other.record_), storage_(other.storage_), storageBytes_(other.storageBytes_) {
  record_.data = storage_.data();
}

TestVar& TestVar::operator=(const TestVar& other) {
  record_ = other.record_;
  storage_ = other.storage_;
  storageBytes_ = other.storageBytes_;
  record_.data = storage_.data();
  return *this;
}

TestVar TestVar::Integers(uint16_t dim1) {
  return TestVar(kHostVarInteger, dim1, 0, static_cast<size_t>(dim1) * 4);
}

TestVar TestVar::Strings(uint16_t dim1, uint16_t dim2) {
  const size_t count = dim2 ? dim2 : 1;
  return TestVar(kHostVarString, dim1, dim2, count * dim1 * 4);
}

int32_t& TestVar::Int(size_t i) { return reinterpret_cast<int32_t*>(storage_.data())[i]; }

char* TestVar::Str(size_t i) {
  return reinterpret_cast<char*>(storage_.data()) + i * record_.dim1 * 4u;
}

void TestVar::SetStr(size_t i, const std::string& text) {
  const size_t room = static_cast<size_t>(record_.dim1) * 4u;
  if (room == 0) return;
  const size_t n = text.size() < room - 1 ? text.size() : room - 1;
  std::memcpy(Str(i), text.data(), n);
  Str(i)[n] = '\0';
}

bool TestVar::GuardIntact() const {
  for (size_t i = storageBytes_; i < storage_.size(); ++i) {
    if (storage_[i] != kGuardValue) return false;
  }
  return true;
}

// ---------------------------------------------------------------- imports

namespace {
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
    if (desc->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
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
  int tick = self->tick_++;
  if (tick >= self->maxTicks_) {
    self->timedOut_ = true;
    self->finished_ = true;
    EndThreadModalLoops();
    return;
  }
  if (self->step_(tick)) self->finished_ = true;
}

void EndThreadModalLoops() {
  EndMenu();
  for (HWND hwnd : ThreadWindows()) {
    std::string cls = ClassOf(hwnd);
    if (cls == "#32770") EndDialog(hwnd, IDCANCEL);
    if (cls == "#32768") PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  HWND captured = GetCapture();
  if (captured) {
    PostMessageA(captured, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(captured, WM_LBUTTONUP, 0, 0);
  }
}

HWND FindThreadWindow(const char* className, const char* title) {
  for (HWND hwnd : ThreadWindows()) {
    if (className && ClassOf(hwnd) != className) continue;
    if (title && WindowTextOf(hwnd) != title) continue;
    return hwnd;
  }
  return nullptr;
}

std::string WindowTextOf(HWND hwnd) {
  char text[1024] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

void PumpMessages(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (GetTickCount() - start >= milliseconds) break;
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
    wsprintfA(name, "%shoralux-%lu-%u", base, GetCurrentProcessId(), counter++);
    if (CreateDirectoryA(name, nullptr)) {
      path_ = name;
      break;
    }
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
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(full.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(path_.c_str());
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string full = PathOf(name);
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
