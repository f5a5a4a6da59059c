/*
 * Combines what the build and processor allow with a switch that can veto both; the processor's
 * answer is cached apart from the switch, so clearing it restores that answer.
 */
#include "core/cpu_features.h"

namespace {
bool cpuPlainPathsForced = false;
}  // namespace

bool CpuHasSsse3() {
#if HORALUX_X86
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
#else
  return false;
#endif
}

bool CpuUseSse2() {
#ifdef __SSE2__
  return !cpuPlainPathsForced;
#else
  return false;
#endif
}

bool CpuUseSsse3() { return !cpuPlainPathsForced && CpuHasSsse3(); }

void CpuForcePlainPaths(bool plain) { cpuPlainPathsForced = plain; }
