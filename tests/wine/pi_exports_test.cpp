// _PiInfo@16, _PiLoad@16 and _PiDllAbout@16 in the built DLL, on real
// windows and DIB sections, with files made by the test encoder. The cases
// are the native tests' tables (tests/cases/pi_cases.h); these tests add what
// only the glue shows: palette objects and DIB colour tables, the window
// refresh, files and heap blocks given back, the variable checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/cases/pi_cases.h"
#include "tests/fixtures/pi_encoder.h"

namespace {
using pi_cases::Bytes;
using pi_cases::operator+;

Bytes PictureFile(const PiPicture& picture, const Bytes& palette, const PiHeaderOptions& header = {}) {
  return PiEncodeFile(picture, palette, header);
}

// Counts what the DLL takes and gives back: heap blocks, files, window DCs.
struct Tally {
  // Goes up with each successful malloc or calloc and down with each free of a real block, so 0
  // after a call means the DLL has given back as much as it took.
  int blocks = 0;
  int opens = 0;
  int closes = 0;
  int getDc = 0;
  // A malloc of exactly this many bytes fails; left at 0, it stops no request for a non-zero size.
  size_t refusedSize = 0;
  int refusedOpen = 0;  // the n-th CreateFileA fails (1-based), 0 none
  int openCalls = 0;
};
// Global, since the replacement functions must have the plain signatures of the functions they
// stand in for and have no parameter through which to receive a counter.
Tally tally;
// The functions behind the replacements. Watch fills them in, and each replacement passes its call
// on through them, so none may run before that.
decltype(&CreateFileA) realCreateFile = nullptr;
decltype(&CloseHandle) realCloseHandle = nullptr;
decltype(&GetDC) realGetDc = nullptr;
using MallocFn = void*(__cdecl*)(size_t);
using FreeFn = void(__cdecl*)(void*);
using CallocFn = void*(__cdecl*)(size_t, size_t);
MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
FreeFn realFree = nullptr;

void* __cdecl TallyMalloc(size_t bytes) {
  // Refusal goes by size, which lets a test pick out one particular allocation without knowing how
  // many come before it.
  if (bytes == tally.refusedSize) return nullptr;
  void* block = realMalloc(bytes);
  if (block) ++tally.blocks;
  return block;
}
// The palette installation takes its scratch block with calloc.
void* __cdecl TallyCalloc(size_t count, size_t size) {
  // Counted together with malloc, because both kinds of block come back through the same free. The
  // refused size does not apply here.
  void* block = realCalloc(count, size);
  if (block) ++tally.blocks;
  return block;
}
void __cdecl TallyFree(void* block) {
  // Freeing a null pointer is allowed and releases nothing, so it must not lower the count.
  if (block) --tally.blocks;
  realFree(block);
}
HANDLE WINAPI TallyCreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD attributes, HANDLE templateFile) {
  // The call counter also includes refused and failed opens, so a test can choose the first or
  // second attempt whatever became of the others. Only successful opens enter the tally that is
  // compared with the closes.
  if (++tally.openCalls == tally.refusedOpen) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = realCreateFile(name, access, share, security, disposition, attributes, templateFile);
  if (h != INVALID_HANDLE_VALUE) ++tally.opens;
  return h;
}
BOOL WINAPI TallyCloseHandle(HANDLE h) {
  // Counts the calls, whether or not they succeed: a handle closed twice shows up as more closes
  // than opens.
  ++tally.closes;
  return realCloseHandle(h);
}
HDC WINAPI TallyGetDc(HWND hwnd) {
  // Getting a window's device context is what the tests take as the sign of a screen refresh; this
  // makes the refresh countable even for a hidden window.
  ++tally.getDc;
  return realGetDc(hwnd);
}

// Puts the six counting functions in place of the DLL's imports and starts a fresh tally. The
// redirections are members, so they live exactly as long as the object, and a test creates it just
// before the call it wants to measure.
class Watch {
 public:
  // The initialisers install the redirections and only then does the body store the original
  // functions, so the DLL must not be called in between: a replacement would still find a null
  // pointer. The tally is cleared last, which means limits such as refusedSize have to be set
  // after construction.
  Watch()
      : malloc_("msvcrt.dll", "malloc", reinterpret_cast<void*>(TallyMalloc)),
        calloc_("msvcrt.dll", "calloc", reinterpret_cast<void*>(TallyCalloc)),
        free_("msvcrt.dll", "free", reinterpret_cast<void*>(TallyFree)),
        create_("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(TallyCreateFile)),
        close_("kernel32.dll", "CloseHandle", reinterpret_cast<void*>(TallyCloseHandle)),
        getDc_("user32.dll", "GetDC", reinterpret_cast<void*>(TallyGetDc)) {
    realMalloc = reinterpret_cast<MallocFn>(malloc_.original());
    realCalloc = reinterpret_cast<CallocFn>(calloc_.original());
    realFree = reinterpret_cast<FreeFn>(free_.original());
    realCreateFile = reinterpret_cast<decltype(realCreateFile)>(create_.original());
    realCloseHandle = reinterpret_cast<decltype(realCloseHandle)>(close_.original());
    realGetDc = reinterpret_cast<decltype(realGetDc)>(getDc_.original());
    tally = Tally();
  }
  // Tests assert this before measuring, because an import that was not redirected would leave its
  // counter at 0 and look like a clean result.
  bool active() const {
    return malloc_.active() && calloc_.active() && free_.active() && create_.active() && close_.active() && getDc_.active();
  }

 private:
  ImportRedirect malloc_, calloc_, free_, create_, close_, getDc_;
};

TEST(PiInfo, ReportsTheSizeIntoAnIntegerVariable) {
  TempDir dir;
  for (const PiHeaderCase& c : PiHeaderCases()) {
    std::string path = dir.Write("h.pi", c.bytes);
    TestVar var = TestVar::Integers(2);
    // Starts both elements at a value the call has to replace, for failing headers as well as for
    // valid ones.
    var.Int(0) = 5;
    var.Int(1) = 5;
    EXPECT_EQ(CallHoralux("_PiInfo@16", var.record(), path.c_str()), c.result) << c.what;
    EXPECT_EQ(var.Int(0), c.width) << c.what;
    EXPECT_EQ(var.Int(1), c.height) << c.what;
    EXPECT_TRUE(var.GuardIntact()) << c.what;
  }
  TestVar missing = TestVar::Integers(2);
  EXPECT_EQ(CallHoralux("_PiInfo@16", missing.record(), dir.PathOf("missing.pi").c_str()), -2);
  // A file that cannot be opened gives -1 for both dimensions, not 0 and not the previous
  // contents.
  EXPECT_EQ(missing.Int(0), -1);
  EXPECT_EQ(missing.Int(1), -1);
}

// The file is valid throughout, so the refusals can come only from the variable: 6 for strings, 3
// for too few elements. In both cases the old contents must survive, and the last call shows that
// the same file is accepted once the variable fits.
TEST(PiInfo, VariableIsCheckedBeforeTheFile) {
  TempDir dir;
  // A header and a single zero byte are enough, since asking for the size does not decode the
  // picture.
  std::string good = dir.Write("good.pi", PiEncodeHeader(640, 400, 16, PiRandomPalette(16, 1)) + Bytes{0});
  TestVar strings = TestVar::Strings(4);
  strings.SetStr(0, "keep");
  EXPECT_EQ(CallHoralux("_PiInfo@16", strings.record(), good.c_str()), 6);
  EXPECT_STREQ(strings.Str(0), "keep");
  TestVar one = TestVar::Integers(1);
  one.Int(0) = 77;
  EXPECT_EQ(CallHoralux("_PiInfo@16", one.record(), good.c_str()), 3);
  EXPECT_EQ(one.Int(0), 77);
  EXPECT_TRUE(one.GuardIntact());
  TestVar two = TestVar::Integers(2);
  EXPECT_EQ(CallHoralux("_PiInfo@16", two.record(), good.c_str()), 0);
  EXPECT_EQ(two.Int(0), 640);
  EXPECT_EQ(two.Int(1), 400);
}

TEST(PiLoad, PaletteScreenGetsIndicesAndPalette) {
  for (int32_t colors : {16, 256}) {
    PiPicture picture = PiMakePicture(PiPattern::kMosaic, 100, 60, colors, 3);
    Bytes palette = PiRandomPalette(colors, 4);
    PiHeaderOptions header;
    header.signatureAt128 = true;
    header.dummy = PiDummy::kWithSignature;
    TempDir dir;
    std::string path = dir.Write("p.pi", PictureFile(picture, palette, header));
    TestScreen screen(HiddenScreen(100, 60, true));
    // Filled with 0xEE so that a part of the palette buffer the DLL forgets to write is noticed.
    Bytes buffer(768, 0xEE);
    ASSERT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 0, buffer.data()), 0);
    int wrong = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 100; ++x) wrong += *screen.Pixel(x, y) != picture.indices[y * 100 + x];
    }
    EXPECT_EQ(wrong, 0) << colors << " colours";
    Bytes expected = palette;
    // Sixteen colours fill only 48 of the 768 bytes; entries 16 to 255 must come back as black.
    expected.resize(768, 0);
    EXPECT_EQ(buffer, expected) << "the palette buffer receives 256 triples";
    HostScreen* r = screen.record();
    ASSERT_NE(r->palette, nullptr);
    EXPECT_EQ(r->paletteCount, 256);
    // The palette has to arrive in three further places: the GDI palette object, the colour table
    // of the DIB, and the copy the record points to. The buffer stores red, green, blue, so colour
    // 5 is at bytes 15, 16 and 17, while the GDI structures are compared by field because their
    // byte order differs.
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(r->palette, 0, 256, entries), 256u);
    RGBQUAD table[256];
    ASSERT_EQ(GetDIBColorTable(r->hdc, 0, 256, table), 256u);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(entries[i].peRed, expected[3 * i]) << i;
      EXPECT_EQ(entries[i].peBlue, expected[3 * i + 2]) << i;
      EXPECT_EQ(table[i].rgbRed, expected[3 * i]) << i;
      EXPECT_EQ(table[i].rgbGreen, expected[3 * i + 1]) << i;
      EXPECT_EQ(r->colorTable[i].rgbBlue, expected[3 * i + 2]) << i;
    }
  }
}

TEST(PiLoad, FullColourScreenGetsBlueGreenRedAndTheWindowShowsIt) {
  TempDir dir;
  std::string path = dir.Write("np.pi", PiDefaultColourFile());
  // The picture has one pixel for each colour case. The screen is two pixels wider and has four
  // rows, which leaves an edge where the load must not draw.
  const int w = static_cast<int>(PiDefaultColourCases().size());
  ScreenOptions options;
  options.width = w + 2;
  options.height = 4;
  TestScreen screen(options);
  // Lets the window settle first, so that its opening paint is not pending when the load is
  // tested.
  PumpMessages(50);
  screen.Fill(1, 2, 3);
  Bytes buffer(768, 0xEE);
  ASSERT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 0, buffer.data()), 0);
  for (int x = 0; x < w; ++x) {
    const PiDefaultColourCase& c = PiDefaultColourCases()[static_cast<size_t>(x)];
    EXPECT_EQ(screen.Rgb(x, 0), c.rgb) << "index " << int{c.index};
  }
  EXPECT_EQ(screen.Rgb(w, 0), 0x030201u) << "beyond the image";
  EXPECT_EQ(screen.Rgb(0, 1), 0x030201u);
  EXPECT_EQ(buffer, Bytes(768, 0xEE)) << "a full-colour screen leaves the buffer alone";
  EXPECT_EQ(screen.record()->palette, nullptr);
  // No messages are processed between the load and this read, so the pixel can be there only if
  // the DLL painted the window during the call itself.
  EXPECT_EQ(screen.WindowPixel(0, 0), RGB(0, 0, 0xFF)) << "refreshed at once";
}

// Takes flags and cursor position from the table and checks two results for each case: where the
// picture lands, and how often the window is refreshed. The cursor is set in the record before the
// call, since the flags decide whether it matters.
TEST(PiLoad, FlagsPlaceTheImageAndDecideTheRefresh) {
  const PiPicture picture = PiFlagsPicture();
  TempDir dir;
  std::string path = dir.Write("f.pi", PictureFile(picture, PiRandomPalette(16, 5)));
  for (const PiFlagsCase& c : PiFlagsCases()) {
    TestScreen screen(HiddenScreen(kPiFlagsScreenW, kPiFlagsScreenH, true));
    screen.FillIndex(0);
    screen.record()->cursorX = c.cursorX;
    screen.record()->cursorY = c.cursorY;
    Watch watch;
    ASSERT_TRUE(watch.active());
    Bytes buffer(768);
    ASSERT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), c.flags, buffer.data()), 0);
    EXPECT_EQ(tally.getDc, c.refreshes) << "flags " << c.flags;
    int wrong = 0;
    for (int y = 0; y < kPiFlagsScreenH; ++y) {
      for (int x = 0; x < kPiFlagsScreenW; ++x) {
        bool inside = PiFlagsPlacedAt(c, x, y);
        // Converts a screen position into one inside the picture by subtracting the expected
        // corner; outside the picture the fill index 0 must still be there.
        uint8_t want = inside ? picture.indices[static_cast<size_t>(y - c.y0) * kPiFlagsImageW + (x - c.x0)] : 0;
        wrong += *screen.Pixel(x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0) << "flags " << c.flags << " cursor " << c.cursorX << "," << c.cursorY;
  }
}

// Runs the shared table of bad files and then failures forced through the imports. After each one
// the screen, palette buffer and record must be as before, with no refresh, no heap block kept,
// and as many files closed as opened.
TEST(PiLoad, FailuresChangeNothingAndReleaseEverything) {
  TempDir dir;
  Bytes palette = PiRandomPalette(16, 2);
  // Builds a file whose header announces 8192 x 65535 pixels with next to no data behind it. That
  // is sufficient, because the refused index image stops the load before the data matters.
  PiBitWriter seeds(16);
  seeds.Color(0, 0);
  seeds.Color(0, 0);
  Bytes tall = PiEncodeHeader(8192, 65535, 16, palette) + seeds.Bytes() + Bytes{0};
  std::string normal = dir.Write("n.pi", PictureFile(PiMakePicture(PiPattern::kMosaic, 30, 20, 256, 1),
                                                     PiRandomPalette(256, 1)));
  struct Case {
    std::string what;
    std::string path;
    // The last three values say which malloc size to refuse, which open to refuse, and the status
    // expected; 0 in the first two forces nothing.
    size_t refusedSize;
    int refusedOpen;
    int32_t status;
  };
  std::vector<Case> cases;
  for (const PiLoadFailureCase& c : PiLoadFailureCases()) {
    // The number of cases so far goes into the name, giving each bad file its own path: f0.pi,
    // then f1.pi if the next case has a file.
    std::string path = c.missing ? dir.PathOf("missing.pi") : dir.Write("f" + std::to_string(cases.size()) + ".pi", c.bytes);
    cases.push_back({c.what, path, 0, 0, c.status});
  }
  // What only the glue's imports can make fail.
  cases.push_back({"cannot open for the header", normal, 0, 1, -3});
  // The load opens the file twice, and the status tells which open failed: -3 for the header read,
  // -1 for the decode.
  cases.push_back({"cannot open again to decode", normal, 0, 2, -1});
  // The refusal needs the exact request, here 8192 * 65535 + 32768 = 536895488 bytes. This and the
  // sizes below therefore follow the loader's own allocations: if one of those changes, its case
  // no longer fails and has to be adjusted.
  cases.push_back({"index image of 8192 x 65535", dir.Write("tall.pi", tall), size_t{8192} * 65535 + 32768, 0, -4});
  cases.push_back({"no probe buffer", normal, 65540, 0, -4});
  cases.push_back({"no input block", normal, 65536, 0, -4});
  cases.push_back({"no colour lists", normal, 66560, 0, -4});
  for (const Case& c : cases) {
    TestScreen screen(HiddenScreen(16, 8, true));
    screen.FillIndex(3);
    Bytes before = screen.Bytes();
    Bytes buffer(768, 0xEE);
    Watch watch;
    ASSERT_TRUE(watch.active());
    // Set after the Watch is built, because its constructor clears the tally and would wipe out
    // these limits.
    tally.refusedSize = c.refusedSize;
    tally.refusedOpen = c.refusedOpen;
    EXPECT_EQ(CallHoralux("_PiLoad@16", screen.record(), c.path.c_str(), 0, buffer.data()), c.status)
        << c.what;
    EXPECT_EQ(screen.Bytes(), before) << c.what;
    EXPECT_EQ(buffer, Bytes(768, 0xEE)) << c.what;
    // A palette installed before the failure would show here, even if no pixel had been drawn yet.
    EXPECT_EQ(screen.record()->palette, nullptr) << c.what;
    EXPECT_EQ(tally.getDc, 0) << c.what;
    EXPECT_EQ(tally.blocks, 0) << c.what << ": heap blocks left";
    EXPECT_EQ(tally.opens, tally.closes) << c.what << ": files left open";
  }
}

TEST(PiLoad, AFileHeldOpenElsewhereCannotBeRead) {
  // The loader opens without sharing, so a file someone else holds open
  // cannot be read, whatever that opener shares.
  TempDir dir;
  std::string path = dir.Write("held.pi", PictureFile(PiPicture{8, 2, 16, Bytes(16, 1)}, PiRandomPalette(16, 1)));
  // Sharing for reading does not help: the loader's own open permits no other handle, so it
  // conflicts with the one held here in both rounds.
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TestScreen screen(HiddenScreen(8, 2));
    Bytes buffer(768);
    EXPECT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 0, buffer.data()), -3) << share;
    TestVar var = TestVar::Integers(2);
    EXPECT_EQ(CallHoralux("_PiInfo@16", var.record(), path.c_str()), -2) << share;
    CloseHandle(held);
  }
  // The same file loads once the handle is closed, so the refusals above were due to the handle
  // and not to the contents.
  TestScreen screen(HiddenScreen(240, 240));
  Bytes buffer(768);
  EXPECT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 0, buffer.data()), 0) << "once released";
}

// Stands in for a read from a faulty medium. At the end of a file ReadFile also delivers 0 bytes
// but returns TRUE, so the return value is what tells the two apart, and the count is cleared to
// make that the only clue.
BOOL WINAPI FailingReadFile(HANDLE, LPVOID, DWORD, LPDWORD read, LPOVERLAPPED) {
  if (read) *read = 0;
  SetLastError(ERROR_READ_FAULT);
  return FALSE;
}

TEST(PiLoad, AFailedReadIsAReadErrorNotAForeignFile) {
  // An empty file reads 0 bytes and is not a Pi file; a read that fails is
  // a file that cannot be read.
  TempDir dir;
  std::string path = dir.Write("good.pi", PictureFile(PiPicture{8, 2, 16, Bytes(16, 1)}, PiRandomPalette(16, 1)));
  std::string empty = dir.Write("empty.pi", Bytes());
  TestScreen screen(HiddenScreen(8, 2));
  Bytes buffer(768);
  TestVar var = TestVar::Integers(2);
  // The two exports number their errors differently: a file that is not a Pi picture is -2 for the
  // load but -1 for the size query, and an unreadable one is -3 and -2. The value -2 therefore has
  // a different meaning in each.
  EXPECT_EQ(CallHoralux("_PiLoad@16", screen.record(), empty.c_str(), 0, buffer.data()), -2);
  EXPECT_EQ(CallHoralux("_PiInfo@16", var.record(), empty.c_str()), -1);
  // Installed only after the empty file has been tried, as that part needs the real ReadFile.
  ImportRedirect read("kernel32.dll", "ReadFile", reinterpret_cast<void*>(FailingReadFile));
  ASSERT_TRUE(read.active());
  EXPECT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 0, buffer.data()), -3);
  EXPECT_EQ(CallHoralux("_PiInfo@16", var.record(), path.c_str()), -2);
  EXPECT_EQ(var.Int(0), -1);
  EXPECT_EQ(var.Int(1), -1);
}

TEST(PiLoad, EveryFileIsClosedExactlyOnce) {
  // Noise compresses badly, so 300 x 300 pixels give a file of more than 65536 bytes and the
  // loader has to fetch a further block while decoding.
  PiPicture picture = PiMakePicture(PiPattern::kNoise, 300, 300, 256, 5);
  Bytes file = PictureFile(picture, PiRandomPalette(256, 5));
  ASSERT_GT(file.size(), 65536u) << "the data crosses a block boundary";
  // Half of the file is kept. The load still has to return 0, so this covers closing after the
  // data runs out early, next to closing after a complete decode.
  Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(file.size() / 2));
  TempDir dir;
  for (const std::string& path : {dir.Write("whole.pi", file), dir.Write("cut.pi", cut)}) {
    TestScreen screen(HiddenScreen(300, 300, true));
    Bytes buffer(768);
    Watch watch;
    ASSERT_TRUE(watch.active());
    ASSERT_EQ(CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 1, buffer.data()), 0) << path;
    // Exact counts, not just equal ones: one open for the header and one for the decode, each with
    // its own close.
    EXPECT_EQ(tally.opens, 2) << "the header read and the decode";
    EXPECT_EQ(tally.closes, 2) << path;
    EXPECT_EQ(tally.blocks, 0) << path;
  }
}

TEST(PiDllAbout, ShowsTheCopyrightBoxAndReturnsZero) {
  std::string text;
  HICON icon = nullptr;
  bool pressed = false;
  // The callback has to be in place before the export is called, because that call returns only
  // after the box has been closed. It fills the locals above by reference, and returns false until
  // the box appears.
  ModalScript script([&](int) {
    HWND box = FindThreadWindow("#32770", "Copyright");
    if (!box) return false;
    text = WindowTextOf(GetDlgItem(box, 0xFFFF));
    icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
    pressed = GetDlgItem(box, IDCANCEL) == nullptr;  // an OK button only
    SendDlgItemMessageA(box, IDOK, BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(CallHoralux("_PiDllAbout@16"), 0);
  // Both are checked, because the export could also return without its box having been found and
  // examined.
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.timedOut());
  EXPECT_TRUE(pressed);
  EXPECT_EQ(icon, LoadIconA(nullptr, IDI_INFORMATION));
  // Four lines: copyright, a tab-indented reservation, an empty line, the credit.
  size_t first = text.find('\n');
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("Copyright"), std::string::npos) << text;
  // The line after the first break must start with a tab and the reservation's first letter.
  EXPECT_EQ(text.substr(first, 3), "\n\tA") << text;
  size_t second = text.find('\n', first + 1);
  ASSERT_NE(second, std::string::npos);
  // Two breaks in a row make the empty third line; the search for the credit then starts from the
  // second break, so the same words higher up would not count.
  EXPECT_EQ(text[second + 1], '\n') << text;
  EXPECT_NE(text.find("Pi image format", second), std::string::npos) << text;
}
}  // namespace
