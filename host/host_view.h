#pragma once
// Glue between the host's records and the portable code.
#include "host/pixel_view.h"
#include "host/host_records.h"

inline PixelView ViewOfScreen(const HostScreen* screen) {
  return ViewOfPixels(screen->pixels, screen->width, screen->height, screen->paletteMode != 0, screen->cursorX,
                      screen->cursorY);
}

// The portable view of a script variable.
inline ScriptVarView ViewOfVar(const HostVar* var) {
  ScriptVarView view;
  view.type = var->type;
  view.dim1 = var->dim1;
  view.dim2 = var->dim2;
  view.data = var->data;
  return view;
}

// String i of a string array.
inline char* HostVarString(const HostVar* var, unsigned index) { return StringElement(ViewOfVar(var), index); }
