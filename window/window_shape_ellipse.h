#pragma once
// The bounding box of _EllipRgn@16's ellipse, in window coordinates (frame
// and caption included). No system calls here.
#include <cstdint>

// The flags argument: four nibbles, each set when any of its bits is.
struct EllipseFlags {
  bool framed;      // 0x000F: client size, moved by the frame allowance
  bool square;      // 0x00F0: both sides the smaller one
  bool clientSize;  // 0x0F00: client size, not moved
  bool atPosition;  // 0xF000: moved by the drawing position
};
EllipseFlags DecodeEllipseFlags(int32_t flags);

struct EllipseRequest {
  int32_t width, height;             // > 0 replaces the default size
  EllipseFlags flags;
  int32_t caption;                   // caption height
  int32_t clientWidth, clientHeight;
  int32_t imageWidth, imageHeight;   // the host's off-screen image
  int32_t cursorX, cursorY;          // drawing position
};

struct RegionBox {
  int32_t left, top, right, bottom;
};
RegionBox EllipseBox(const EllipseRequest& request);

// What _EllipRgn@16 returns whatever the flags: caption + 3 (saturated),
// delivered negated.
int32_t EllipseResult(int32_t caption);
