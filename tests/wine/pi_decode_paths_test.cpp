// The DLL's own i686 code for the Pi decoder's two list moves, linked from
// the portable library: both moves against their rule, and the same screens
// from both (the DLL takes the shuffle only where the processor has SSSE3).
#include <gtest/gtest.h>

#include "core/cpu_features.h"
#include "tests/cases/pi_move_paths.h"
#include "testhost/test_host.h"

namespace {
TEST(PiDecodePaths, ShuffleAndWordListMovesDecodeAlike) {
  if (!CpuHasSsse3()) GTEST_SKIP() << "the processor has no SSSE3: only the word moves run";
  TempDir dir;
  ExpectListMovePathsDecodeAlike(dir);
}
}  // namespace
