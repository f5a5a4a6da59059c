#pragma once
// Test-only access to the JPEG loader's insides (defined in jpeg_decode.cpp,
// which alone uses them): the module-wide row target that a load places and
// JpegPutRow fills, and the decode with a row sink of the caller's own.
#include <cstdint>

#include "image/jpeg_decode.h"

// Where decoded rows go; module-wide, set afresh by every load.
struct JpegTarget {
  uint8_t* rowPtr;      // next screen row to write, at the drawing column
  int32_t rowStride;    // bytes per screen row
  int32_t rowsDone;     // rows written so far
  int32_t rowLimit;     // rows from the drawing row to the bottom
  int32_t colLimit;     // pixels from the drawing column to the right edge
  int32_t components;   // samples per decoded pixel
};

// The loader's one target: tests read what a load left and set it up to
// drive JpegPutRow on its own.
JpegTarget& JpegTargetForTesting();

// Receives one decoded row of count pixels; returns nonzero to stop decoding.
using JpegRowSink = int32_t (*)(const uint8_t* row, int32_t count);

// JpegDecode with another row sink (tests reach the exception guard with it).
int32_t JpegDecodeWith(const char* path, int32_t option, int32_t offset, JpegRowSink sink,
                       const JpegWarningHook* hook = nullptr);
