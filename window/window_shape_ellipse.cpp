/*
 * Picks a size, then an origin, and adds them in 64 bits so that only the finished corners are
 * saturated.
 */
#include "window/window_shape_ellipse.h"

#include <algorithm>

#include "host/host_conventions.h"

#include "window/window_shape_measures.h"

EllipseFlags DecodeEllipseFlags(int32_t flags) {
  const auto bits = static_cast<uint32_t>(flags);
  return {(bits & 0x000Fu) != 0, (bits & 0x00F0u) != 0, (bits & 0x0F00u) != 0,
          (bits & 0xF000u) != 0};
}

RegionBox EllipseBox(const EllipseRequest& r) {
  const bool clientDefault = r.flags.framed || r.flags.clientSize;
  int32_t w = clientDefault ? r.clientWidth : r.imageWidth;
  int32_t h = clientDefault ? r.clientHeight : r.imageHeight;
  if (r.width > 0) w = r.width;
  if (r.height > 0) h = r.height;
  // Runs after the overrides, so an explicit width can shrink too: width 200 with a default height
  // of 100 gives 100 by 100.
  if (r.flags.square) w = h = std::min(w, h);
  int64_t ox = r.flags.framed ? kFrameAllowance : 0;
  // With a caption of 19, a framed 300 by 200 client area gives the box 3, 22, 303, 222.
  int64_t oy = r.flags.framed ? int64_t{r.caption} + kFrameAllowance : 0;
  if (r.flags.atPosition) {
    ox += r.cursorX;
    oy += r.cursorY;
  }
  return {SaturatedSum(ox), SaturatedSum(oy), SaturatedSum(ox + w), SaturatedSum(oy + h)};
}

int32_t EllipseResult(int32_t caption) {
  return DeliverNegated(SaturatedSum(int64_t{caption} + kFrameAllowance));
}
