#pragma once
// Runs a scope with the fast paths forced off or left to the processor, and
// lets the processor decide again when the scope ends, also when a failed
// assertion leaves it early.
#include "core/cpu_features.h"

struct PlainPathsScope {
  explicit PlainPathsScope(bool plain) { CpuForcePlainPaths(plain); }
  ~PlainPathsScope() { CpuForcePlainPaths(false); }
  PlainPathsScope(const PlainPathsScope&) = delete;
  PlainPathsScope& operator=(const PlainPathsScope&) = delete;
};
