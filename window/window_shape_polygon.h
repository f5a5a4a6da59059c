#pragma once
// The polygon a script hands over for its window region: kept as a pointer
// into the script's own integer array (pairs x, y), shifted there in place
// from client into window coordinates. No system calls here.
#include <cstdint>

extern int32_t captionOffset;   // y shift used when _SetPolygon@16's offset is negative
extern int32_t* polygonPoints;  // the script's storage, not owned; null until accepted
extern int32_t polygonCount;    // points in it; 2 x count never exceeds its storage

// Statuses of the shape exports.
constexpr int32_t kShapeOk = 0;
constexpr int32_t kShapeBadPolygon = 3;   // too few points, more than the array holds, no region
constexpr int32_t kShapeNotIntegers = 6;  // not an integer variable

// captionOffset becomes offset when offset >= 0 and use != 0, else the caption height.
void SetCaptionOffset(int32_t caption, int32_t offset, int32_t use);

// Takes `count` points from an integer variable (its type, dim1 and data),
// shifting every point by 3 right and d + 3 down, d being offset, or
// captionOffset for a negative offset; d = 0 leaves the points as they are.
// A refusal keeps the earlier polygon (pointer and count).
int32_t TakePolygon(uint16_t type, uint16_t dim1, int32_t* data, int32_t count, int32_t offset);
