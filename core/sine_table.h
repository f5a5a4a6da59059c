#pragma once
// Fixed-point sine table (scale 4096, one entry per whole degree) and the
// lookup the clock hands are computed with. No floating point after start-up.
#include <cstdint>

// Fills the table; called once by the start-up.
void BuildSineTable();

// factor x sin(angle) for kind 0, factor x cos(angle) for kind 1, angle in
// whole degrees (any value), rounded as (factor x entry + 2048) / 4096 with
// the division truncating toward zero.
int32_t ScaleTrig(int32_t kind, int32_t angle, int32_t factor);
