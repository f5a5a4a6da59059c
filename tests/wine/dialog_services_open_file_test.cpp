// _SetFileMask@16, _FileMaskFree@16 and _GetOpenFile@16. The record the DLL
// hands to GetOpenFileNameA is read through a redirected import; the real
// dialog is then driven from a thread timer, in the Japanese code page (the
// test runs with LC_ALL=ja_JP.UTF-8) so that the default list reads as it
// should.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// Bytes of a literal with its zeros, without the literal's own terminator.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // The length is given because building from the pointer alone would stop at the first zero
  // inside the list.
  return std::string(text, N - 1);
}

// "全て (*.*)", "*.*" in Shift JIS and the list's closing zero.
const std::string kDefaultList = Bytes("\x91\x53\x82\xC4 (*.*)\0*.*\0\0");

void ClearOwner() {
  HostScreen noWindow{};
  EXPECT_EQ(CallHoralux("_SetParentWnd@16", &noWindow, 1), -2);
}

// Releases a list earlier tests may have left held.
void ForgetFileMask() { CallHoralux("_FileMaskFree@16"); }

// Makes one element per string, each dim1 * 4 bytes long, so with the default 8 a string may have
// 31 characters and its zero.
TestVar ScriptStrings(const std::vector<std::string>& strings, uint16_t dim1 = 8) {
  TestVar var = TestVar::Strings(dim1, static_cast<uint16_t>(strings.size()));
  for (size_t i = 0; i < strings.size(); ++i) var.SetStr(i, strings[i]);
  return var;
}

// ---------------------------------------------------------------- the record

struct OpenCall {
  OPENFILENAMEA record;   // as passed, the fields of the 76-byte form
  // Copied during the call, because the library releases the list once the dialog ends and the
  // pointer in the record is then stale.
  std::string filter;     // the filter's bytes up to its closing zero
  std::string fileName;   // the buffer's text when the dialog started
};
// The fakes are plain function pointers and cannot reach a test's locals, so calls and the answer
// pass through globals that OpenFake resets.
std::vector<OpenCall> openCalls;
BOOL openAnswer = FALSE;
const char kChosenPath[] = "C:\\pictures\\chosen.bmp";

std::string FilterBytes(const char* filter) {
  if (!filter) return "(none)";
  // Steps from string to string until one is empty. For a\0*.a\0\0 p goes from 0 to 2 to 6, and p
  // + 1 takes in the closing zero, 7 bytes in all.
  const char* p = filter;
  while (*p) p += std::strlen(p) + 1;
  return std::string(filter, p + 1);
}

BOOL WINAPI FakeGetOpenFileName(OPENFILENAMEA* record) {
  OpenCall call;
  std::memset(&call.record, 0, sizeof call.record);
  // The caller's record may end after 76 bytes, so copying sizeof call.record could read past it.
  // The rest stays zero from the memset.
  std::memcpy(&call.record, record, 76);
  call.filter = FilterBytes(record->lpstrFilter);
  call.fileName = record->lpstrFile;
  openCalls.push_back(call);
  if (openAnswer) std::strcpy(record->lpstrFile, kChosenPath);
  return openAnswer;
}

struct Invalidation {
  HWND hwnd;
  bool wholeWindow;
  BOOL erase;
};
std::vector<Invalidation> invalidations;
// Does not forward the call: with a null window the real one would invalidate every window on the
// desktop.
BOOL WINAPI FakeInvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  invalidations.push_back({hwnd, rect == nullptr, erase});
  return TRUE;
}

// Building one empties both logs, so the counts in a test cover only the calls since its newest
// OpenFake.
class OpenFake {
 public:
  explicit OpenFake(BOOL answer)
      : open_("comdlg32.dll", "GetOpenFileNameA", reinterpret_cast<void*>(FakeGetOpenFileName)),
        invalidate_("user32.dll", "InvalidateRect", reinterpret_cast<void*>(FakeInvalidateRect)) {
    openCalls.clear();
    invalidations.clear();
    openAnswer = answer;
  }

 private:
  ImportRedirect open_, invalidate_;
};

// The filter the next dialog gets, read through the fake.
std::string NextDialogFilter() {
  // Asking uses the list up: this stands for a cancelled dialog, which releases the list, so a
  // second call reports the default one. The 65 units below make 260 bytes, the smallest buffer
  // accepted.
  OpenFake fake(FALSE);
  TestVar name = TestVar::Strings(65);
  EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), -1);
  return openCalls.size() == 1 ? openCalls[0].filter : "(no dialog)";
}

TEST(GetOpenFile, RecordOfTheSeventySixByteForm) {
  ClearOwner();
  ForgetFileMask();
  TestScreen screen;
  ASSERT_EQ(CallHoralux("_SetParentWnd@16", screen.record(), 0), 0);
  TestVar name = TestVar::Strings(80);
  name.SetStr(0, "start.bmp");
  OpenFake fake(FALSE);
  EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record(), "bmp"), -1);
  ASSERT_EQ(openCalls.size(), 1u);
  // Refers into the vector, so r must not be used after the clear() further down.
  const OPENFILENAMEA& r = openCalls[0].record;
  EXPECT_EQ(r.lStructSize, 76u);
  EXPECT_EQ(r.hwndOwner, screen.hwnd());
  EXPECT_EQ(r.hInstance, nullptr);
  EXPECT_EQ(openCalls[0].filter, kDefaultList);
  EXPECT_EQ(r.lpstrCustomFilter, nullptr);
  EXPECT_EQ(r.nMaxCustFilter, 0u);
  EXPECT_EQ(r.nFilterIndex, 0u);
  // The dialog gets the variable's own storage, so a chosen path lands there with no copying back,
  // and nMaxFile is its 80 * 4 = 320 bytes.
  EXPECT_EQ(r.lpstrFile, name.Str(0));
  EXPECT_EQ(r.nMaxFile, 320u);
  EXPECT_EQ(openCalls[0].fileName, "start.bmp");
  EXPECT_EQ(r.lpstrFileTitle, nullptr);
  EXPECT_EQ(r.nMaxFileTitle, 0u);
  EXPECT_EQ(r.lpstrInitialDir, nullptr);
  EXPECT_EQ(r.lpstrTitle, nullptr);
  EXPECT_EQ(r.Flags, 0x21004u);
  EXPECT_EQ(r.nFileOffset, 0);
  EXPECT_EQ(r.nFileExtension, 0);
  ASSERT_NE(r.lpstrDefExt, nullptr);
  EXPECT_STREQ(r.lpstrDefExt, "bmp");
  EXPECT_EQ(r.lCustData, 0);
  EXPECT_EQ(r.lpfnHook, nullptr);
  EXPECT_EQ(r.lpTemplateName, nullptr);
  EXPECT_TRUE(invalidations.empty()) << "a cancelled dialog repaints nothing";

  openCalls.clear();
  EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record(), nullptr), -1);
  ASSERT_EQ(openCalls.size(), 1u);
  EXPECT_EQ(openCalls[0].record.lpstrDefExt, nullptr);
  ClearOwner();
}

TEST(GetOpenFile, ChosenFileRepaintsTheOwner) {
  ForgetFileMask();
  TestScreen screen;
  TestVar name = TestVar::Strings(65);
  {
    ClearOwner();
    // A new fake in each block starts with empty logs, which is why both blocks can expect exactly
    // one invalidation.
    OpenFake fake(TRUE);
    EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), 0);
    EXPECT_STREQ(name.Str(0), kChosenPath);
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_EQ(invalidations[0].hwnd, nullptr) << "no owner: every window";
    EXPECT_TRUE(invalidations[0].wholeWindow);
    EXPECT_TRUE(invalidations[0].erase);
  }
  {
    ASSERT_EQ(CallHoralux("_SetParentWnd@16", screen.record(), 0), 0);
    OpenFake fake(TRUE);
    EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), 0);
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_EQ(invalidations[0].hwnd, screen.hwnd());
    EXPECT_TRUE(invalidations[0].wholeWindow);
    EXPECT_TRUE(invalidations[0].erase);
  }
  EXPECT_TRUE(name.GuardIntact());
  ClearOwner();
}

TEST(GetOpenFile, BufferUnder260BytesIsRefused) {
  ForgetFileMask();
  TestVar list = ScriptStrings({"Bitmaps", "*.bmp"});
  ASSERT_EQ(CallHoralux("_SetFileMask@16", list.record()), 0);
  // The one list must survive three refused calls, so the accepted size comes last: its dialog is
  // what releases the list.
  const struct {
    uint16_t dim1;
    int32_t status;
    size_t dialogs;
  } cases[] = {{0, -260, 0}, {1, -260, 0}, {64, -260, 0}, {65, -1, 1}};
  for (const auto& c : cases) {
    TestVar name = TestVar::Strings(c.dim1);
    // A type other than 2 to start with shows that the call itself sets it to string, even when it
    // refuses the buffer.
    name.record()->type = 4;
    OpenFake fake(FALSE);
    EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), c.status) << "dim1 " << c.dim1;
    EXPECT_EQ(name.record()->type, 2) << "dim1 " << c.dim1;
    EXPECT_EQ(openCalls.size(), c.dialogs) << "dim1 " << c.dim1;
    if (c.dialogs) {
      EXPECT_EQ(openCalls[0].record.nMaxFile, 260u);
      EXPECT_EQ(openCalls[0].filter, Bytes("Bitmaps\0*.bmp\0\0"))
          << "the refused calls left the list held";
    }
  }
  EXPECT_EQ(CallHoralux("_FileMaskFree@16"), -1) << "the dialog released the list";
}

TEST(GetOpenFile, UnterminatedNameIsCutAtTheBuffersEnd) {
  ForgetFileMask();
  TestVar name = TestVar::Strings(65);
  // Fills all 260 bytes and leaves no zero. The dialog then sees 259, as the last byte is given up
  // for the terminator.
  std::memset(name.Storage(), 'x', name.StorageBytes());
  OpenFake fake(FALSE);
  EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), -1);
  ASSERT_EQ(openCalls.size(), 1u);
  EXPECT_EQ(openCalls[0].fileName, std::string(259, 'x'));
  EXPECT_TRUE(name.GuardIntact());
}

TEST(GetOpenFile, DestroyedOwnerIsDropped) {
  ForgetFileMask();
  {
    TestScreen doomed;
    // The window goes with the block while the library still has it as owner. The dialog must then
    // open with no owner, and the repaint goes to a null window.
    ASSERT_EQ(CallHoralux("_SetParentWnd@16", doomed.record(), 0), 0);
  }
  TestVar name = TestVar::Strings(65);
  OpenFake fake(TRUE);
  EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), 0);
  ASSERT_EQ(openCalls.size(), 1u);
  EXPECT_EQ(openCalls[0].record.hwndOwner, nullptr);
  ASSERT_EQ(invalidations.size(), 1u);
  EXPECT_EQ(invalidations[0].hwnd, nullptr);
}

// ---------------------------------------------------------------- the list

TEST(SetFileMask, ListServesExactlyOneDialog) {
  ForgetFileMask();
  // Cancelled and accepted dialogs both have to release the list, so each answer is tried.
  for (BOOL answer : {FALSE, TRUE}) {
    TestVar list = ScriptStrings({"Bitmaps", "*.bmp", "Pi", "*.pi", "left out"});
    ASSERT_EQ(CallHoralux("_SetFileMask@16", list.record()), 0);
    TestVar name = TestVar::Strings(65);
    {
      OpenFake fake(answer);
      EXPECT_EQ(CallHoralux("_GetOpenFile@16", name.record()), answer ? 0 : -1);
      ASSERT_EQ(openCalls.size(), 1u);
      EXPECT_EQ(openCalls[0].filter, Bytes("Bitmaps\0*.bmp\0Pi\0*.pi\0\0"));
    }
    EXPECT_EQ(NextDialogFilter(), kDefaultList) << "answer " << answer;
    EXPECT_EQ(CallHoralux("_FileMaskFree@16"), -1) << "answer " << answer;
  }
}

TEST(SetFileMask, BuiltReplacedLimitedAndRefused) {
  ForgetFileMask();
  TestVar first = ScriptStrings({"First", "*.1"});
  TestVar second = ScriptStrings({"Second", "*.2", "Third", "*.3"});
  TestVar six = ScriptStrings({"a", "*.a", "b", "*.b", "c", "*.c"});
  TestVar one = ScriptStrings({"lonely"});
  // Elements of 1100 * 4 = 4400 bytes hold both strings whole, so the refusal comes from the
  // length of the joined list, over 4200 bytes.
  TestVar tooLong = ScriptStrings({std::string(4000, 'd'), std::string(200, 'p')}, 1100);

  ASSERT_EQ(CallHoralux("_SetFileMask@16", first.record()), 0);
  ASSERT_EQ(CallHoralux("_SetFileMask@16", second.record()), 0);
  EXPECT_EQ(NextDialogFilter(), Bytes("Second\0*.2\0Third\0*.3\0\0")) << "replaced";

  // The extra argument limits the number of pairs, here to the first of three.
  ASSERT_EQ(CallHoralux("_SetFileMask@16", six.record(), 1), 0);
  EXPECT_EQ(NextDialogFilter(), Bytes("a\0*.a\0\0")) << "one pair";

  // Refusals keep the list held before and still set the type to string.
  ASSERT_EQ(CallHoralux("_SetFileMask@16", first.record()), 0);
  for (TestVar* refused : {&one, &tooLong}) {
    refused->record()->type = 4;
    EXPECT_EQ(CallHoralux("_SetFileMask@16", refused->record()), -1);
    EXPECT_EQ(refused->record()->type, 2);
  }
  EXPECT_EQ(NextDialogFilter(), Bytes("First\0*.1\0\0")) << "kept";
  // The dialog above used up the list, so nothing is left to free and the next one gets the
  // default.
  EXPECT_EQ(CallHoralux("_FileMaskFree@16"), -1);
  EXPECT_EQ(NextDialogFilter(), kDefaultList);
}

TEST(FileMaskFree, OnceThenNothingHeld) {
  ForgetFileMask();
  TestVar list = ScriptStrings({"Bitmaps", "*.bmp"});
  list.record()->type = 4;
  ASSERT_EQ(CallHoralux("_SetFileMask@16", list.record()), 0);
  EXPECT_EQ(list.record()->type, 2);
  EXPECT_EQ(CallHoralux("_FileMaskFree@16"), 0);
  EXPECT_EQ(CallHoralux("_FileMaskFree@16"), -1);
  EXPECT_EQ(NextDialogFilter(), kDefaultList);
}

// ---------------------------------------------------------------- the real dialog

constexpr int kFileNameBox = 1148;  // ComboBoxEx32
constexpr int kFileTypeList = 1136;

std::vector<std::wstring> FileTypes(HWND dialog) {
  std::vector<std::wstring> types;
  HWND list = GetDlgItem(dialog, kFileTypeList);
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXT is not told the buffer's size, so no entry may be longer than 255 characters.
    wchar_t text[256] = {};
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    types.push_back(text);
  }
  return types;
}

// seen tells a dialog that came up from one that never did; types and owner mean something only
// when it is set.
struct DialogRun {
  int32_t status;
  bool seen;
  bool timedOut;
  std::vector<std::wstring> types;
  HWND owner;
};

enum class Press { kCancel, kOpen };

// Shows the dialog through _GetOpenFile@16; once it is up, types the name
// (unless it is empty) and presses the button.
DialogRun RunDialog(TestVar& var, Press press, const std::string& typed = "") {
  DialogRun run{};
  // Must exist before the export is called, since that call returns only when the dialog closes;
  // the callback runs meanwhile from a timer.
  ModalScript script([&](int) {
    // Later timer calls must do nothing, or the button would be pressed again.
    if (run.seen) return false;
    HWND dialog = FindThreadWindow("#32770");
    // #32770 is the standard dialog class, and the window can be there before its controls, so the
    // type list is awaited too.
    if (!dialog || !GetDlgItem(dialog, kFileTypeList)) return false;
    run.seen = true;
    run.types = FileTypes(dialog);
    run.owner = GetWindow(dialog, GW_OWNER);
    if (!typed.empty()) SetWindowTextA(GetDlgItem(dialog, kFileNameBox), typed.c_str());
    // Posted, not sent, so that the callback is finished before the dialog acts on the button.
    PostMessageA(dialog, WM_COMMAND, press == Press::kOpen ? IDOK : IDCANCEL, 0);
    return false;
  }, 30, 150);
  run.status = CallHoralux("_GetOpenFile@16", var.record());
  run.timedOut = script.timedOut();
  return run;
}

TEST(OpenFileDialog, ScriptListOnceThenTheDefaultList) {
  ForgetFileMask();
  ClearOwner();
  TestVar list = ScriptStrings({"Bitmaps (*.bmp)", "*.bmp", "Pi (*.pi)", "*.pi", "odd"}, 16);
  ASSERT_EQ(CallHoralux("_SetFileMask@16", list.record()), 0);
  TestVar name = TestVar::Strings(65);
  DialogRun first = RunDialog(name, Press::kCancel);
  ASSERT_TRUE(first.seen);
  EXPECT_FALSE(first.timedOut);
  EXPECT_EQ(first.status, -1);
  EXPECT_EQ(first.types, (std::vector<std::wstring>{L"Bitmaps (*.bmp)", L"Pi (*.pi)"}));

  DialogRun second = RunDialog(name, Press::kCancel);
  ASSERT_TRUE(second.seen);
  EXPECT_EQ(second.status, -1);
  // The same text as kDefaultList, read as Unicode; it matches only when the Japanese code page
  // decodes the bytes.
  EXPECT_EQ(second.types, (std::vector<std::wstring>{L"\u5168\u3066 (*.*)"}));
  EXPECT_EQ(CallHoralux("_FileMaskFree@16"), -1);
}

TEST(OpenFileDialog, TypedNameComesBackAsTheFullPath) {
  ForgetFileMask();
  TempDir dir;
  const std::string picked = dir.Write("pick.txt", {'h', 'i'});
  TestScreen screen;
  ASSERT_EQ(CallHoralux("_SetParentWnd@16", screen.record(), 0), 0);
  // A name typed into the dialog, and the variable's own text taken as the
  // initial name and accepted as it stands.
  const struct {
    std::string initial;
    std::string typed;
  } cases[] = {{"", picked}, {picked, ""}};
  for (const auto& c : cases) {
    TestVar name = TestVar::Strings(65);
    name.SetStr(0, c.initial);
    name.record()->type = 4;
    DialogRun run = RunDialog(name, Press::kOpen, c.typed);
    ASSERT_TRUE(run.seen) << c.typed;
    EXPECT_FALSE(run.timedOut) << c.typed;
    EXPECT_EQ(run.status, 0) << c.typed;
    EXPECT_EQ(run.owner, screen.hwnd());
    // Windows file names do not depend on case, so the path may come back in another case than
    // dir.Write gave.
    EXPECT_EQ(lstrcmpiA(name.Str(0), picked.c_str()), 0) << name.Str(0);
    EXPECT_EQ(name.record()->type, 2);
    EXPECT_TRUE(name.GuardIntact());
  }
  ClearOwner();
}

TEST(OpenFileDialog, SmallBufferShowsNoDialog) {
  // 64 units are 256 bytes, 4 short. The export refuses before any dialog opens, so the script's
  // callback finds none.
  TestVar name = TestVar::Strings(64);
  DialogRun run = RunDialog(name, Press::kCancel);
  EXPECT_EQ(run.status, -260);
  EXPECT_FALSE(run.seen);
}
}  // namespace
