/*
 * Lays out script variables and screens as either of two hosts would, so that one test body can
 * run against both. ScriptVariable allocates its storage and fills both descriptors from it;
 * Descriptor then picks one by profile, and element access copes with one block or several.
 * ProfileScreen adds a second image for the current host, which the window paints and Redraw
 * brings up to date, and ClientPixels reads back what a window shows.
 */
#include "testhost/host_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

const char* HostProfileName(HostProfile profile) {
  return profile == HostProfile::kBuiltFor ? "built-for host" : "current host";
}

// ---------------------------------------------------------------- variables

ScriptVariable::ScriptVariable(HostProfile profile, uint16_t type, uint16_t bytesEach, uint16_t count)
    : profile_(profile), type_(type), bytesEach_(bytesEach), count_(count) {
  // Only strings in the current host are split: three of 64 bytes make three blocks there and one
  // block of 192 bytes in the built-for host. The descriptors keep raw pointers into blocks_, so
  // it must not change after construction.
  const bool oneBlock = profile == HostProfile::kBuiltFor || type == kHostVarInteger;
  if (oneBlock) {
    blocks_.emplace_back(static_cast<size_t>(bytesEach) * count, 0);
  } else {
    for (uint16_t i = 0; i < count; ++i) blocks_.emplace_back(bytesEach, 0);
  }
  builtFor_.type = type;
  // For strings dim1 counts 4-byte units: ten integers give 10 and 0, three strings of 64 bytes
  // give 16 and 3.
  builtFor_.dim1 = static_cast<uint16_t>(type == kHostVarInteger ? count : bytesEach / 4);
  builtFor_.dim2 = static_cast<uint16_t>(type == kHostVarInteger ? 0 : count);
  builtFor_.data = blocks_[0].data();
  current_.type = type;
  current_.mode = 1;
  if (type == kHostVarInteger) {
    current_.lengths[0] = count;
  } else {
    current_.lengths[0] = bytesEach;
    // A single string has no second length: {64, 0}, against {64, 3} for an array of three.
    current_.lengths[1] = count > 1 ? count : 0;
  }
  // The total of all elements, even where data points at a block holding just the first: 192 for
  // three strings of 64 bytes.
  current_.size = static_cast<int32_t>(static_cast<size_t>(bytesEach) * count);
  current_.data = blocks_[0].data();
}

ScriptVariable ScriptVariable::Integers(HostProfile profile, uint16_t count) {
  return ScriptVariable(profile, kHostVarInteger, 4, count);
}

ScriptVariable ScriptVariable::Strings(HostProfile profile, uint16_t bytesEach, uint16_t count) {
  if (bytesEach % 4 != 0) ADD_FAILURE() << "a string's room is a multiple of 4 bytes";
  return ScriptVariable(profile, kHostVarString, bytesEach, count);
}

void* ScriptVariable::Descriptor() {
  if (profile_ == HostProfile::kBuiltFor) return &builtFor_;
  return &current_;
}

intptr_t ScriptVariable::Address(size_t element) {
  if (blocks_.size() > 1) return reinterpret_cast<intptr_t>(blocks_.at(element).data());
  return reinterpret_cast<intptr_t>(blocks_[0].data() + element * bytesEach_);
}

int32_t& ScriptVariable::Int(size_t i) { return reinterpret_cast<int32_t*>(blocks_[0].data())[i]; }

void ScriptVariable::SetStr(size_t i, const std::string& text) {
  uint8_t* slot = reinterpret_cast<uint8_t*>(Address(i));
  // Longer text is cut to leave room for the zero: a slot of 64 bytes takes 63 characters.
  const size_t n = std::min(text.size(), static_cast<size_t>(bytesEach_) - 1);
  std::memcpy(slot, text.data(), n);
  slot[n] = 0;
}

std::string ScriptVariable::Str(size_t i) const {
  const uint8_t* slot = blocks_.size() > 1 ? blocks_.at(i).data() : blocks_[0].data() + i * bytesEach_;
  return std::string(reinterpret_cast<const char*>(slot), strnlen(reinterpret_cast<const char*>(slot), bytesEach_));
}

void ScriptVariable::Write(size_t offset, const std::string& text) {
  std::vector<uint8_t>& block = blocks_[0];
  // The terminating zero must fit too: at offset 4 of a 64-byte block 59 characters fit and 60 do
  // not. In the built-for host the block is the whole array, so text may run on into later
  // strings.
  if (offset + text.size() + 1 > block.size()) {
    ADD_FAILURE() << "writing " << text.size() + 1 << " bytes at " << offset << " of " << block.size();
    return;
  }
  std::memcpy(block.data() + offset, text.c_str(), text.size() + 1);
}

// ---------------------------------------------------------------- screens

ProfileScreen::ProfileScreen(HostProfile profile, const ScreenOptions& options)
    : profile_(profile), screen_(options) {
  // In the built-for host the window goes on painting screen_'s own image, and shown_ stays
  // unused.
  if (profile_ != HostProfile::kCurrent) return;
  record()->displayMode = 2;
  // The window paints a copy that only the script's redraw brings up to date.
  if (!MakeDibScreen(&shown_, screen_.width(), screen_.height(), false, nullptr)) {
    ADD_FAILURE() << "cannot make the window's copy of the screen";
    return;
  }
  shown_.record.viewWidth = record()->viewWidth;
  shown_.record.viewHeight = record()->viewHeight;
  ShowScreenIn(screen_.hwnd(), &shown_.record);
}

ProfileScreen::~ProfileScreen() {
  // This body runs before screen_ destroys the window, so the window is detached from shown_ while
  // both still exist.
  ShowScreenIn(screen_.hwnd(), nullptr);
  FreeDibScreen(&shown_);
}

void ProfileScreen::Redraw() {
  const HostScreen& r = *record();
  if (profile_ == HostProfile::kCurrent) {
    // GDI may batch drawing calls; the flushes complete what was drawn before the copy, and then
    // the copy itself.
    GdiFlush();
    BitBlt(shown_.record.hdc, 0, 0, r.width, r.height, r.hdc, 0, 0, SRCCOPY);
    GdiFlush();
  }
  InvalidateRect(r.hwnd, nullptr, FALSE);
  UpdateWindow(r.hwnd);
}

std::vector<uint32_t> ClientPixels(HWND window, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC windowDc = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    // The top byte of a 32-bit BI_RGB pixel is unused and is masked off. Rows of this depth need
    // no padding, so one running index covers the image.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = p[i] & 0xFFFFFF;
    SelectObject(memory, old);
  } else {
    // The caller still gets width * height pixels, all zero.
    ADD_FAILURE() << "cannot capture the window";
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  return pixels;
}
