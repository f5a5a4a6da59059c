#include "clock/clock_text.h"

#include "clock/clock_settings.h"
#include "core/text_helpers.h"

// The longest text: 16 characters of time and marker, the whole caption
// store, the terminator.
static_assert(16 + kCaptionStoreBytes + 1 <= kTimeTextBytes, "time text store too small");

namespace {
void AppendTwoDigits(char* timeText, char* numText, const char* separator, int32_t value) {
  AppendStr(timeText, value < 10 ? ":0" : separator);
  AppendStr(timeText, IntToStr(value, numText));
}
}  // namespace

void BuildTimeText(int32_t h, int32_t m, int32_t s, const char* caption, size_t captionBytes,
                   char* timeText, char* numText) {
  const bool afterNoon = h >= 12;
  const int32_t h12 = afterNoon ? h - 12 : h;
  if (h12 == 0) {
    CopyStr(timeText, "12");
  } else if (h12 >= 10) {
    CopyStr(timeText, IntToStr(h12, numText));
  } else {
    CopyStr(timeText, "0");
    AppendStr(timeText, IntToStr(h12, numText));
  }
  AppendTwoDigits(timeText, numText, ":", m);
  AppendTwoDigits(timeText, numText, ":", s);
  AppendStr(timeText, afterNoon ? ",p.m. - " : ",a.m. - ");

  // The caption is another part's store: bounded by its size, never by a
  // terminator that might be missing.
  char* end = timeText;
  while (*end != '\0') ++end;
  size_t i = 0;
  if (caption) {
    for (; i + 1 < captionBytes && caption[i] != '\0'; ++i) end[i] = caption[i];
  }
  end[i] = '\0';
}
