#pragma once
// Settings the clock reads at every redraw; written by the settings exports
// and dialogs. Zero (or empty) at load. Shared by clock_engine.cpp (reads),
// clock_text.cpp (the store size), settings_store.cpp, settings_exports.cpp
// and settings_dialogs.cpp.
#include <cstdint>

constexpr int kCaptionStoreBytes = 128;  // at most 127 characters and the terminator

extern char captionText[kCaptionStoreBytes];
extern int32_t digitalDesign;  // 0 digits at the upper position, 1 lower, 2 none
extern int32_t analogDesign;   // 0 hands drawn, any other value no hands
