#pragma once
// Two kinds of host interpreter, for tests that run a script as its author
// writes it. The host the library was built for passes its HostVar records,
// keeps a string array in one block and shows what the library refreshes at
// once. The current host passes a descriptor of its own layout
// (CurrentHostVar), keeps each string of an array on its own, and makes every
// window with display mode 2: the library's refresh copies nothing, and the
// window shows the image only when the script redraws it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostemu/dib_screen.h"
#include "testhost/test_host.h"

enum class HostProfile { kBuiltFor, kCurrent };

const char* HostProfileName(HostProfile profile);

// The current host's descriptor of a script variable.
struct CurrentHostVar {
  uint16_t type;       // 0: 2 string, 4 integer
  uint16_t mode;       // 2
  int32_t lengths[5];  // 4: integers, or a string's bytes then the count; 0 unused
  int32_t size;        // 24: bytes of storage
  void* data;          // 28: the storage (a string array's first element)
};
static_assert(offsetof(CurrentHostVar, lengths) == 4, "CurrentHostVar layout");
static_assert(offsetof(CurrentHostVar, size) == 24, "CurrentHostVar layout");
static_assert(offsetof(CurrentHostVar, data) == 28, "CurrentHostVar layout");

// A script variable as the profile's host keeps it. Its descriptor points
// into the object: it stays where it was made.
class ScriptVariable {
 public:
  static ScriptVariable Integers(HostProfile profile, uint16_t count);
  // count strings of bytesEach bytes (a multiple of 4).
  static ScriptVariable Strings(HostProfile profile, uint16_t bytesEach, uint16_t count = 1);
  ScriptVariable(const ScriptVariable&) = delete;
  ScriptVariable& operator=(const ScriptVariable&) = delete;

  // What the host passes for the variable as a variable argument.
  void* Descriptor();
  // The address of an element's storage, as the host's "address of" gives it.
  intptr_t Address(size_t element = 0);
  int32_t& Int(size_t i);
  void SetStr(size_t i, const std::string& text);
  std::string Str(size_t i) const;
  // Writes text and its zero at a byte offset of the first element's storage.
  void Write(size_t offset, const std::string& text);

 private:
  ScriptVariable(HostProfile profile, uint16_t type, uint16_t bytesEach, uint16_t count);
  HostProfile profile_;
  uint16_t type_;
  uint16_t bytesEach_;
  uint16_t count_;
  // One block in the built-for host; in the current host one per string.
  std::vector<std::vector<uint8_t>> blocks_;
  HostVar builtFor_{};
  CurrentHostVar current_{};
};

// A host screen as the profile's host makes it: in the current host with
// display mode 2, its window painting what the script last redrew.
class ProfileScreen {
 public:
  ProfileScreen(HostProfile profile, const ScreenOptions& options);
  ~ProfileScreen();
  ProfileScreen(const ProfileScreen&) = delete;
  ProfileScreen& operator=(const ProfileScreen&) = delete;

  HostScreen* record() { return screen_.record(); }
  TestScreen& screen() { return screen_; }
  // The script's redraw: the image shown in the window.
  void Redraw();

 private:
  HostProfile profile_;
  TestScreen screen_;
  DibScreen shown_;  // the current host's window shows this copy
};

// What a window's client area shows, 0xRRGGBB per pixel, rows top-down.
std::vector<uint32_t> ClientPixels(HWND window, int width, int height);
