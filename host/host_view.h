#pragma once
// Glue between the host's records and the portable code.
#include "core/pixel_view.h"
#include "host/host_records.h"

inline PixelView ViewOfScreen(const HostScreen* screen) {
  PixelView view;
  view.pixels = screen->pixels;
  view.width = screen->width;
  view.height = screen->height;
  view.paletteMode = screen->paletteMode != 0;
  view.stride = HostRowStride(screen->width, view.paletteMode ? 1 : 3);
  view.cursorX = screen->cursorX;
  view.cursorY = screen->cursorY;
  return view;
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
