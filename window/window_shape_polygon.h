#pragma once
// The polygon a script hands over for its window region: kept as a pointer
// into the script's own integer array (pairs x, y), shifted there in place
// from client into window coordinates. No system calls here.
#include <cstdint>

#include "host/host_conventions.h"

// Set here, read by _PolyRgn@16 in window_shape_exports.cpp.
extern int32_t* polygonPoints;  // the script's storage, not owned; null until accepted
extern int32_t polygonCount;    // points in it; 2 x count never exceeds its storage

// Statuses of the shape exports. A bad polygon: too few points, more than the
// array holds, or no region made of them.
constexpr int32_t kShapeOk = kHostOk;
constexpr int32_t kShapeBadPolygon = kHostBadArgument;
constexpr int32_t kShapeNotIntegers = kHostWrongVarType;

// The y shift a negative offset of _SetPolygon@16 stands for becomes offset
// when offset >= 0 and use != 0, else the caption height.
void SetCaptionOffset(int32_t caption, int32_t offset, int32_t use);

// Takes `count` points from an integer variable, shifting every point by 3
// right and d + 3 down, d being offset, or the caption offset for a negative
// offset; d = 0 leaves the points as they are. A refusal keeps the earlier
// polygon (pointer and count).
int32_t TakePolygon(const ScriptVarView& var, int32_t count, int32_t offset);
