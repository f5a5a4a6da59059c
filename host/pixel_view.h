#pragma once
// A plain view of a host screen's pixels, handed by the DLL's glue to the
// portable drawing and decoding code; free of <windows.h>, like
// host_conventions.h beside it. Rows lie bottom-up in memory, each padded to
// a multiple of 4 bytes; 3 bytes per pixel (blue, green, red) in a
// full-colour screen, 1 palette index per pixel in a palette screen.
#include <cstddef>
#include <cstdint>

struct PixelView {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;          // bytes per row, a multiple of 4
  bool paletteMode = false;    // 1 byte per pixel when set, else 3
  int32_t cursorX = 0;         // drawing position
  int32_t cursorY = 0;
};

inline int32_t BytesPerPixel(const PixelView& view) { return view.paletteMode ? 1 : 3; }

// Row length of a host image: bytes per pixel x width rounded up to 4.
inline int32_t HostRowStride(int32_t width, int32_t bytesPerPixel) {
  return static_cast<int32_t>((static_cast<int64_t>(bytesPerPixel) * width + 3) & ~int64_t{3});
}

// The view of width x height pixels in the host's layout at pixels (which
// holds HostRowStride(width, bytes per pixel) x height bytes).
inline PixelView ViewOfPixels(uint8_t* pixels, int32_t width, int32_t height, bool paletteMode,
                              int32_t cursorX = 0, int32_t cursorY = 0) {
  PixelView view;
  view.pixels = pixels;
  view.width = width;
  view.height = height;
  view.paletteMode = paletteMode;
  view.stride = HostRowStride(width, paletteMode ? 1 : 3);
  view.cursorX = cursorX;
  view.cursorY = cursorY;
  return view;
}

// Start of row y counted from the top.
inline uint8_t* RowFromTop(const PixelView& view, int32_t y) {
  return view.pixels + static_cast<ptrdiff_t>(view.height - 1 - y) * view.stride;
}

// Where a loaded image goes: a coordinate that is negative or not inside the
// screen is taken as 0.
inline int32_t PlaceCoordinate(int32_t wanted, int32_t extent) {
  return (wanted < 0 || wanted >= extent) ? 0 : wanted;
}

// Pixel x of row y counted from the top.
inline uint8_t* PixelAt(const PixelView& view, int32_t x, int32_t y) {
  return RowFromTop(view, y) + static_cast<ptrdiff_t>(x) * BytesPerPixel(view);
}

// How much of an image placed at `at` lies on the screen: only the right and
// bottom are cut. 0 or less when nothing is left.
inline int32_t ClippedExtent(int32_t imageExtent, int32_t at, int32_t screenExtent) {
  if (int64_t{imageExtent} + at > screenExtent) return screenExtent - at;
  return imageExtent;
}
