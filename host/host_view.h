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

// Storage size of a variable in bytes: dim1 integers, or dim2 strings of
// dim1 x 4 bytes (a variable with dim2 0 still holds one string).
inline size_t HostVarBytes(const HostVar* var) {
  if (var->type == kHostVarString) {
    size_t count = var->dim2 ? var->dim2 : 1;
    return count * var->dim1 * 4u;
  }
  return static_cast<size_t>(var->dim1) * 4u;
}

// String i of a string array.
inline char* HostVarString(const HostVar* var, unsigned index) {
  return static_cast<char*>(var->data) + static_cast<size_t>(index) * var->dim1 * 4u;
}
