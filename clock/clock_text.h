#pragma once
// The time text every redraw writes into the window caption, and from whose
// first 11 characters the digits are stamped.
#include <cstddef>
#include <cstdint>

constexpr size_t kTimeTextBytes = 1024;
constexpr size_t kNumTextBytes = 64;
constexpr int kStampedChars = 11;  // "hh:mm:ss,a." or "hh:mm:ss,p."

// "01:05:09,p.m. - " followed by caption, for h 0..23, m and s 0..59. At most
// captionBytes - 1 characters of the caption are taken even when it has no
// terminator in its store, so the text always fits timeText.
void BuildTimeText(int32_t h, int32_t m, int32_t s, const char* caption, size_t captionBytes,
                   char* timeText, char* numText);
