/*
 * Reduces gathered window facts to one number: SysMetKind bounds the kind, SelectWindowMeasure
 * picks or sums the facts, and SysMetResult prepares the value for the script. Nothing is kept
 * between calls.
 */
#include "window/window_shape_measures.h"

#include "host/host_conventions.h"

// Callers must widen an operand before adding; a sum made in 32 bits would overflow before it got
// here.
int32_t SaturatedSum(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {
// Any other show state, including the 0 left by a failed placement query, takes the normal
// position.
int32_t WindowLeft(const WindowFacts& f) {
  if (f.showCmd == kShowMinimized) return f.minX;
  if (f.showCmd == kShowMaximized) return f.maxX;
  return f.normalLeft;
}

int32_t WindowTop(const WindowFacts& f) {
  if (f.showCmd == kShowMinimized) return f.minY;
  if (f.showCmd == kShowMaximized) return f.maxY;
  return f.normalTop;
}
}  // namespace

int32_t SelectWindowMeasure(int32_t kind, const WindowFacts& f) {
  switch (kind) {
    case kMeasureClientHeight: return f.clientHeight;
    case kMeasureCaption: return f.caption;
    case kMeasureFrame: return f.frame;
    case kMeasureBorder: return f.border;
    case kMeasureFrameAndBorder: return SaturatedSum(int64_t{f.frame} + f.border);
    case kMeasureCaptionAllowance: return SaturatedSum(int64_t{f.caption} + kFrameAllowance);
    case kMeasureCaptionAllowances: return SaturatedSum(int64_t{f.caption} + 2 * kFrameAllowance);
    case kMeasureWindowLeft: return WindowLeft(f);
    case kMeasureWindowTop: return WindowTop(f);
    case kMeasureClientLeft: return SaturatedSum(int64_t{WindowLeft(f)} + kFrameAllowance);
    case kMeasureClientTop:
      // A window top of 100 with a caption of 19 gives 122.
      return SaturatedSum(int64_t{WindowTop(f)} + f.caption + kFrameAllowance);
    case kMeasureScreenWidth: return f.screenWidth;
    case kMeasureScreenHeight: return f.screenHeight;
    // Kind 0, the client width, has no case of its own and lands here with the unknown kinds.
    default: return f.clientWidth;
  }
}

int32_t SysMetKind(int32_t kind) {
  return kind >= kMeasureClientWidth && kind <= kMeasureScreenHeight ? kind : kMeasureClientWidth;
}

// A window left of -8 becomes 0 here.
int32_t SysMetResult(int32_t measure) { return measure < 0 ? 0 : DeliverNegated(measure); }
