#include "core/cpu_features.h"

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
