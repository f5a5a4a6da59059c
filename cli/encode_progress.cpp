/*
 * Redraws one terminal line in place, with ProgressLine remembering what was last drawn so that an
 * unchanged call writes nothing.
 */
#include "cli/encode_progress.h"

#include <unistd.h>

#include <cstdio>

bool ProgressWanted(bool quiet) { return !quiet && ::isatty(STDERR_FILENO); }

void ShowProgress(ProgressLine* line, const char* stage, double done) {
  if (!line || !line->enabled) return;
  // Fractions are cut, not rounded: 0.999 shows 99%.
  const int percent = done <= 0 ? 0 : done >= 1 ? 100 : static_cast<int>(done * 100);
  if (percent == line->percent && stage == line->stage) return;
  line->percent = percent;
  line->stage = stage;
  std::fprintf(stderr, "\r\033[Khoralux-encode: %s: %s %d%%", line->label.c_str(), stage, percent);
  std::fflush(stderr);
  line->shown = true;
}

void ClearProgress(ProgressLine* line) {
  if (!line || !line->shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  line->shown = false;
  // No real percentage equals -1, so the next ShowProgress draws again.
  line->percent = -1;
}
