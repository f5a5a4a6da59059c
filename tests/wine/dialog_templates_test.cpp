// The settings dialogs' templates as the built DLL holds them, read back
// with FindResource/LoadResource and parsed here, field by field against
// the tables the dialogs are laid out by.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// ---------------------------------------------------------------- reading a template

// Bounds-checked reader over one resource; any read past its end turns ok off
// and yields zeros, so a truncated template fails the comparison.
class TemplateReader {
 public:
  // Borrows the bytes without copying, so they must outlive the reader.
  TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  uint8_t Byte() { return Room(1) ? data_[pos_++] : 0; }
  // memcpy lets the word sit at any offset. A failed read leaves the position where it was.
  uint16_t Word() {
    if (!Room(2)) return 0;
    uint16_t v;
    std::memcpy(&v, data_ + pos_, 2);
    pos_ += 2;
    return v;
  }
  uint32_t Dword() {
    // The low half is read in its own statement because the operands of | have no fixed order of
    // evaluation. Words 0x00C0 and 0x80C8 give 0x80C800C0.
    uint32_t low = Word();
    return low | static_cast<uint32_t>(Word()) << 16;
  }
  // Coordinates are signed 16-bit values, so 0xFFFF reads as -1.
  int16_t Short() { return static_cast<int16_t>(Word()); }
  // Rounds up to a multiple of four counted from the start of the resource: 42 becomes 44, and 44
  // stays. This may step past the end without turning ok off; the next read's Room call catches
  // it.
  void AlignDword() { pos_ = (pos_ + 3) & ~static_cast<size_t>(3); }
  void Skip(size_t n) {
    if (Room(n)) pos_ += n;
  }
  // A zero-terminated UTF-16 string; ASCII passes, anything else shows as '?'.
  std::string Text() {
    std::string s;
    // A failed Word yields 0 and turns ok_ off, so an unterminated string ends the loop instead of
    // running on.
    for (uint16_t c = Word(); ok_ && c != 0; c = Word()) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
  }
  // Nothing (0), an ordinal (0xFFFF and a number, returned in ordinal) or a string.
  std::string TextOrOrdinal(uint16_t* ordinal) {
    *ordinal = 0;
    uint16_t first = Word();
    if (first == 0) return "";
    if (first == 0xFFFF) {
      *ordinal = Word();
      return "";
    }
    // The word was already the first character, so the position goes back two bytes for Text to
    // read it again. Moving back is in range because the Word call above succeeded; a failed one
    // gives 0 and returns earlier.
    pos_ -= 2;
    return Text();
  }

 private:
  bool Room(size_t n) {
    // The position is tested first since size_ - pos_ is unsigned: with 42 bytes and the position
    // aligned to 44, the difference would wrap to a huge number and let the read through.
    // Comparing n with the remainder also avoids overflow in pos_ + n. After one failure ok_ stays
    // off, so later reads fail too.
    if (ok_ && pos_ <= size_ && n <= size_ - pos_) return true;
    ok_ = false;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// One control in a form common to both template formats. A class given by ordinal fills classAtom
// and leaves className empty; a class given by name does the reverse.
struct ControlFields {
  uint32_t id;
  uint16_t classAtom;
  std::string className;
  std::string text;
  int16_t x, y, cx, cy;
  uint32_t style, exStyle;
};

// ok starts false, so a default-constructed value also serves as LoadDialog's answer for a
// resource that cannot be loaded.
struct DialogFields {
  bool extended = false;
  uint32_t style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t menuOrdinal = 0, classOrdinal = 0;
  std::string menu, windowClass, caption;
  uint16_t fontSize = 0;
  std::string fontFace;
  std::vector<ControlFields> controls;
  bool ok = false;
};

// Reads a classic or an extended template in file order; each read moves the shared position, so
// the statements cannot be reordered. Failures are not checked one by one, because the reader
// remembers the first and ok reports it at the end.
DialogFields ParseDialog(const uint8_t* data, size_t size) {
  TemplateReader r(data, size);
  DialogFields d;
  uint16_t count = 0;
  // An extended template opens with the words 1 and 0xFFFF, where a classic one has its style. The
  // size test keeps the four direct byte reads inside the data.
  if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
    d.extended = true;
    r.Skip(4);
    r.Dword();  // help id
    // The extended format stores the extended style before the style, the classic one after it.
    d.exStyle = r.Dword();
    d.style = r.Dword();
  } else {
    d.style = r.Dword();
    d.exStyle = r.Dword();
  }
  count = r.Word();
  d.x = r.Short();
  d.y = r.Short();
  d.cx = r.Short();
  d.cy = r.Short();
  d.menu = r.TextOrOrdinal(&d.menuOrdinal);
  d.windowClass = r.TextOrOrdinal(&d.classOrdinal);
  d.caption = r.Text();
  // The font fields are present just when the style has DS_SETFONT. Reading them without that bit
  // would swallow the start of the first control.
  if (d.style & DS_SETFONT) {
    d.fontSize = r.Word();
    if (d.extended) {
      r.Word();  // weight
      r.Byte();  // italic
      r.Byte();  // character set
    }
    d.fontFace = r.Text();
  }
  // Checking ok here stops a damaged count from adding up to 65535 zeroed controls.
  for (uint16_t i = 0; i < count && r.ok(); ++i) {
    // Each control starts on a four-byte boundary, while the strings before it can end on any even
    // offset.
    r.AlignDword();
    ControlFields c{};
    if (d.extended) {
      r.Dword();  // help id
      c.exStyle = r.Dword();
      c.style = r.Dword();
    } else {
      c.style = r.Dword();
      c.exStyle = r.Dword();
    }
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    // The id takes four bytes in the extended format and two in the classic one, so -1 reads as
    // 0xFFFFFFFF or 0xFFFF.
    c.id = d.extended ? r.Dword() : r.Word();
    c.className = r.TextOrOrdinal(&c.classAtom);
    uint16_t textOrdinal = 0;
    c.text = r.TextOrOrdinal(&textOrdinal);
    r.Skip(r.Word());  // creation data
    // A control cut off halfway is still added, with zeros for what could not be read, so callers
    // must check ok before trusting the list.
    d.controls.push_back(c);
  }
  d.ok = r.ok();
  return d;
}

const WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
// The primary language 0x11 plus the sublanguage 1 shifted left by ten bits: 17 + 1024 = 1041.
static_assert(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT) == 1041, "language 1041");

DialogFields LoadDialog(int number) {
  HMODULE module = HoraluxModule();
  // Asks for this one language and names it explicitly, so the lookup does not depend on the
  // user's locale.
  HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(number), kJapanese);
  if (!found) return DialogFields();
  HGLOBAL loaded = LoadResource(module, found);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  if (!bytes) return DialogFields();
  // The bytes belong to the loaded module and need no release; the resource size is the bound for
  // all reads.
  return ParseDialog(bytes, SizeofResource(module, found));
}

// ---------------------------------------------------------------- the tables

enum Kind { kStatic, kDefaultButton, kButton, kEdit, kEditGroup, kGroupBox, kRadio };
// The ordinals by which templates name the predefined button, edit and static classes.
constexpr uint16_t kButtonAtom = 0x0080, kEditAtom = 0x0081, kStaticAtom = 0x0082;
constexpr uint32_t kNoId = 0xFFFFFFFFu;  // a static or group box: -1

struct KindFields {
  uint16_t classAtom;
  uint32_t style;
};
// Styles are compared for equality, so each kind must list the full set of bits. SS_LEFT, ES_LEFT
// and BS_PUSHBUTTON are zero and appear just to name the variant.
KindFields FieldsOfKind(Kind kind) {
  const uint32_t child = WS_CHILD | WS_VISIBLE;
  const uint32_t edit = child | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
  switch (kind) {
    case kStatic:
      return {kStaticAtom, child | SS_LEFT | WS_GROUP};
    case kDefaultButton:
      return {kButtonAtom, child | BS_DEFPUSHBUTTON | WS_TABSTOP};
    case kButton:
      return {kButtonAtom, child | BS_PUSHBUTTON | WS_TABSTOP};
    case kEdit:
      return {kEditAtom, edit};
    case kEditGroup:
      // WS_GROUP starts a new group. In the alarm dialog this edit field follows the "off" radio
      // button and so ends that radio group.
      return {kEditAtom, edit | WS_GROUP};
    case kGroupBox:
      return {kButtonAtom, child | BS_GROUPBOX | WS_GROUP};
    case kRadio:
      return {kButtonAtom, child | BS_AUTORADIOBUTTON};
  }
  // Reached for a value outside the enum; atom 0 and style 0 match none of the kinds above.
  return {0, 0};
}

// One expected control, with position and size in dialog units. Rows are compared by index, so
// their order must be the template's own, which is also the tab order.
struct ControlRow {
  uint32_t id;
  Kind kind;
  const char* text;
  int16_t x, y, cx, cy;
};

struct DialogTable {
  int number;
  bool extended;
  uint32_t style;
  const char* caption;
  int16_t cx, cy;
  std::vector<ControlRow> controls;
};

// Contains DS_SETFONT, which the font checks in ExpectDialogMatches rely on: without it
// ParseDialog leaves the size at 0 and the face empty.
const uint32_t kPopupFrame = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;

// The one extended template of the three, so its controls without an id are compared as the full
// 0xFFFFFFFF.
const DialogTable kAlarmTable = {
    101,
    true,
    kPopupFrame | DS_3DLOOK | DS_CENTERMOUSE,
    "Alarm Setting.",
    136,
    72,
    {
        {kNoId, kStatic, ":", 66, 42, 8, 8},
        {kNoId, kStatic, "'", 90, 40, 8, 8},
        {kNoId, kStatic, "\"", 114, 40, 8, 8},
        {kNoId, kStatic, "Caption", 1, 47, 32, 8},
        {1, kDefaultButton, "&OK", 1, 12, 40, 16},
        {2, kButton, "&Cancel", 1, 30, 40, 16},
        {1006, kEdit, "", 48, 40, 15, 12},
        {1007, kEdit, "", 72, 40, 15, 12},
        {1008, kEdit, "", 96, 40, 15, 12},
        {kNoId, kGroupBox, "a.m./p.m.", 49, 9, 38, 28},
        {1001, kRadio, "a.m.", 51, 17, 29, 10},
        {1002, kRadio, "p.m.", 51, 25, 29, 10},
        {kNoId, kGroupBox, "alarm", 89, 9, 28, 28},
        {1003, kRadio, "on", 91, 17, 24, 10},
        {1004, kRadio, "off", 91, 25, 24, 10},
        {1009, kEditGroup, "", 0, 56, 136, 12},
        {kNoId, kStatic, "Alarm decides the time when sounds.", 0, 0, 136, 8},
    }};

// A classic template. The ids 1001 and up are also used in the other two tables, for different
// controls, since ids need to be distinct just within one dialog.
const DialogTable kFormTable = {102,
                                false,
                                kPopupFrame | DS_3DLOOK | DS_CENTERMOUSE,
                                "Window Form Setting.",
                                90,
                                72,
                                {
                                    {1, kDefaultButton, "&OK", 52, 16, 36, 14},
                                    {2, kButton, "&Cancel", 52, 32, 36, 14},
                                    {1001, kRadio, "Standard", 4, 12, 44, 10},
                                    {1002, kRadio, "Circle", 4, 24, 34, 10},
                                    {1003, kRadio, "Pentagon", 4, 36, 44, 10},
                                    {1004, kRadio, "Hexagon", 4, 48, 45, 10},
                                    {1005, kRadio, "Octagon", 4, 60, 45, 10},
                                    {kNoId, kStatic, "Select Window Form.", 2, 2, 87, 8},
                                }};

// Has a system menu but neither DS_3DLOOK nor DS_CENTERMOUSE, unlike the other two.
const DialogTable kDesignTable = {103,
                                  false,
                                  kPopupFrame | WS_SYSMENU,
                                  "Design Setting.",
                                  96,
                                  83,
                                  {
                                      {1, kDefaultButton, "&OK", 4, 64, 44, 14},
                                      {2, kButton, "&Cancel", 50, 64, 44, 14},
                                      {kNoId, kGroupBox, "Digital", 2, 14, 48, 47},
                                      {1001, kRadio, "&Upper", 6, 24, 37, 10},
                                      {1002, kRadio, "&Lower", 6, 36, 36, 10},
                                      {1003, kRadio, "&None", 6, 48, 35, 10},
                                      {kNoId, kGroupBox, "Analog", 54, 14, 40, 35},
                                      {1004, kRadio, "&On", 62, 22, 26, 10},
                                      {1005, kRadio, "O&ff", 62, 34, 27, 10},
                                      {kNoId, kStatic, "Select Your Design.", 2, 2, 92, 9},
                                  }};

void ExpectDialogMatches(const DialogTable& table) {
  SCOPED_TRACE(testing::Message() << "template " << table.number);
  DialogFields d = LoadDialog(table.number);
  // A failed ASSERT leaves this helper, so the fields of an unreadable template are not compared.
  ASSERT_TRUE(d.ok) << "no readable template in language 1041";
  EXPECT_EQ(d.extended, table.extended);
  EXPECT_EQ(d.style, table.style) << std::hex << "style 0x" << d.style;
  EXPECT_EQ(d.exStyle, 0u);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(d.cx, table.cx);
  EXPECT_EQ(d.cy, table.cy);
  EXPECT_EQ(d.menu, "");
  EXPECT_EQ(d.menuOrdinal, 0);
  EXPECT_EQ(d.windowClass, "");
  EXPECT_EQ(d.classOrdinal, 0);
  EXPECT_EQ(d.caption, table.caption);
  EXPECT_EQ(d.fontSize, 14);
  EXPECT_EQ(d.fontFace, "System");
  // Must stop on a mismatch, because the loop indexes d.controls by the table's size.
  ASSERT_EQ(d.controls.size(), table.controls.size());
  for (size_t i = 0; i < table.controls.size(); ++i) {
    const ControlRow& want = table.controls[i];
    const ControlFields& got = d.controls[i];
    SCOPED_TRACE(testing::Message() << "control " << i << " \"" << want.text << "\"");
    // The table holds -1 as 0xFFFFFFFF, but a classic template has 16 bits for it, so the expected
    // value is cut to 0xFFFF.
    const uint32_t wantId = table.extended ? want.id : (want.id & 0xFFFFu);
    EXPECT_EQ(got.id, wantId);
    KindFields kind = FieldsOfKind(want.kind);
    EXPECT_EQ(got.classAtom, kind.classAtom) << "class name \"" << got.className << "\"";
    EXPECT_EQ(got.style, kind.style) << std::hex << "style 0x" << got.style;
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
  }
}

TEST(DialogTemplates, AlarmTemplateMatchesItsTable) { ExpectDialogMatches(kAlarmTable); }
TEST(DialogTemplates, FormTemplateMatchesItsTable) { ExpectDialogMatches(kFormTable); }
TEST(DialogTemplates, DesignTemplateMatchesItsTable) { ExpectDialogMatches(kDesignTable); }

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  // The vector's address travels through the LONG_PTR parameter. Returning TRUE keeps the
  // enumeration going, so a second language would be collected as well.
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

TEST(DialogTemplates, EachTemplateExistsOnceInLanguage1041) {
  for (int number : {101, 102, 103}) {
    std::vector<WORD> languages;
    EnumResourceLanguagesA(HoraluxModule(), RT_DIALOG, MAKEINTRESOURCEA(number), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // Comparing whole vectors checks count and value together: an absent template gives an empty
    // list, a duplicate in another language gives two entries.
    EXPECT_EQ(languages, std::vector<WORD>{kJapanese}) << "template " << number;
  }
}

// The parser itself, on a classic template built here: a cut-off template
// must read as broken rather than as a shorter one.
TEST(DialogTemplates, ReaderRefusesATruncatedTemplate) {
  std::vector<uint8_t> bytes;
  // Stores the low byte first, as TemplateReader::Word expects on a little-endian machine.
  auto word = [&](uint16_t w) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  };
  auto text = [&](const char* s) {
    for (; *s; ++s) word(static_cast<uint8_t>(*s));
    word(0);
  };
  word(0x00C0), word(0x80C8);  // style WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT
  word(0), word(0);            // extended style
  word(1);                     // one control
  word(0), word(0), word(50), word(20);
  // Two zero words: no menu and the default window class.
  word(0), word(0);
  text("T");
  // A classic font block is a size and a face name, without the weight, italic and character set
  // of the extended format.
  word(8);
  text("System");
  while (bytes.size() % 4) bytes.push_back(0);
  // The header and font end at byte 42, so two zero bytes are added and the control starts at 44.
  // The low word of its style comes first, giving 0x50010001.
  word(0x0001), word(0x5001);  // BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE
  word(0), word(0);
  word(1), word(2), word(30), word(10);
  word(1);
  word(0xFFFF), word(0x0080);
  text("&OK");
  word(0);
  DialogFields whole = ParseDialog(bytes.data(), bytes.size());
  ASSERT_TRUE(whole.ok);
  ASSERT_EQ(whole.controls.size(), 1u);
  EXPECT_EQ(whole.controls[0].text, "&OK");
  EXPECT_EQ(whole.controls[0].classAtom, kButtonAtom);
  EXPECT_EQ(whole.fontFace, "System");
  // The template is 76 bytes long and the cuts run 0, 3, ... 75. The last one removes half of the
  // closing creation data length. The cut at 42 ends right after the font name, where the count of
  // one control is what makes the template read as broken.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    EXPECT_FALSE(ParseDialog(bytes.data(), cut).ok) << "cut at " << cut;
  }
}
}  // namespace
