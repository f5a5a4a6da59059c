#pragma once
// The window measures a script reads, chosen from facts the glue gathers
// from the system. No system calls here.
#include <cstdint>

// Fixed frame allowance between window and client coordinates (left and
// top), independent of the system's frame metric.
constexpr int32_t kFrameAllowance = 3;

// Measure kinds of _GetSysMet@16.
enum : int32_t {
  kMeasureClientWidth = 0,
  kMeasureClientHeight = 1,
  kMeasureCaption = 2,
  kMeasureFrame = 3,
  kMeasureBorder = 4,
  kMeasureFrameAndBorder = 5,
  kMeasureCaptionAllowance = 6,
  kMeasureCaptionAllowances = 7,
  kMeasureWindowLeft = 8,
  kMeasureWindowTop = 9,
  kMeasureClientLeft = 10,
  kMeasureClientTop = 11,
  kMeasureScreenWidth = 12,
  kMeasureScreenHeight = 13,
};

// Show states of the window placement that pick a position.
constexpr uint32_t kShowMinimized = 2;
constexpr uint32_t kShowMaximized = 3;

struct WindowFacts {
  int32_t frame;         // SM_CXFRAME
  int32_t border;        // SM_CXBORDER
  int32_t caption;       // SM_CYCAPTION
  int32_t clientWidth;   // client rectangle right
  int32_t clientHeight;  // client rectangle bottom
  uint32_t showCmd;      // placement
  int32_t minX, minY;
  int32_t maxX, maxY;
  int32_t normalLeft, normalTop;
  int32_t screenWidth;   // read only for kinds 12 and 13
  int32_t screenHeight;
};

// The measure of one kind; unknown kinds give the client width.
int32_t SelectWindowMeasure(int32_t kind, const WindowFacts& facts);

// _GetSysMet@16's kind (outside 0..13 becomes 0) and its result: a negative
// measure reaches the script as 0, any other travels negated.
int32_t SysMetKind(int32_t kind);
int32_t SysMetResult(int32_t measure);

// Sums of measures and offsets saturate instead of overflowing.
int32_t SaturatedSum(int64_t value);
