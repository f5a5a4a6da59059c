#include "window/window_shape_polygon.h"

#include "window/window_shape_measures.h"

int32_t* polygonPoints = nullptr;
int32_t polygonCount = 0;

namespace {
constexpr int32_t kMinPoints = 3;

// y shift used when _SetPolygon@16's offset is negative; 0 until _InvCapt@16.
int32_t captionOffset = 0;

// The script's numbers wrap as 32-bit integers do, without undefined behaviour.
int32_t WrappingAdd(int32_t value, int32_t delta) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}
}  // namespace

void SetCaptionOffset(int32_t caption, int32_t offset, int32_t use) {
  captionOffset = offset >= 0 && use != 0 ? offset : caption;
}

int32_t TakePolygon(const ScriptVarView& var, int32_t count, int32_t offset) {
  if (!IsIntegerVar(var)) return kShapeNotIntegers;
  if (count < kMinPoints) return kShapeBadPolygon;
  // Each point takes two integers: the array must hold 2 x count of them,
  // not merely count, or the shift and the region would run past it.
  int32_t* data = IntegerElements(var);
  if (int64_t{count} * 2 > static_cast<int64_t>(IntegerCount(var)) || !data) return kShapeBadPolygon;
  polygonCount = count;
  polygonPoints = data;
  const int32_t d = offset >= 0 ? offset : captionOffset;
  if (d == 0) return kShapeOk;
  const int32_t dy = WrappingAdd(d, kFrameAllowance);
  for (int32_t i = 0; i < count; ++i) {
    data[2 * i] = WrappingAdd(data[2 * i], kFrameAllowance);
    data[2 * i + 1] = WrappingAdd(data[2 * i + 1], dy);
  }
  return kShapeOk;
}
