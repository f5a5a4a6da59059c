#pragma once
// horalux-encode's progress line on standard error: how far one picture's
// quantising and encoding has come, rewritten in place. Shown only when
// standard error is a terminal and the run is not quiet.
#include <string>

struct ProgressLine {
  bool enabled = false;
  std::string label;   // the input's name
  const char* stage = "";
  int percent = -1;    // last shown
  bool shown = false;
};

// Whether a run should show progress: standard error is a terminal, not -q.
bool ProgressWanted(bool quiet);

// Shows "horalux-encode: LABEL: STAGE NN%" when the percentage changed.
void ShowProgress(ProgressLine* line, const char* stage, double done);

// Removes the line, before any other message is written.
void ClearProgress(ProgressLine* line);
