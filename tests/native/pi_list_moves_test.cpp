// The decoder's list moves against the rule they stand for (PiMoveToRecent),
// at every place of both list sizes, inside a block with guard bytes.
#include "image/pi_list_moves.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/cpu_features.h"
#include "image/pi_codes.h"

namespace {
constexpr size_t kGuard = 40;
using Move = void (*)(PiListView list, int32_t at);

// Every place of a 16- and a 256-entry list, moved by move and by the rule.
void ExpectMovesAsTheRule(Move move) {
  for (int32_t n : {16, 256}) {
    for (int32_t at = 0; at < n; ++at) {
      std::vector<uint8_t> block(kGuard + static_cast<size_t>(n) + kGuard, 0xA5);
      for (int32_t i = 0; i < n; ++i) block[kGuard + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
      std::vector<uint8_t> expected = block;
      PiMoveToRecent({expected.data() + kGuard, n}, at);
      move({block.data() + kGuard, n}, at);
      ASSERT_EQ(block, expected) << n << " entries, colour at " << at;
    }
  }
}

TEST(PiListMoves, WordMovesMoveAsTheRule) { ExpectMovesAsTheRule(PiMoveColor); }

TEST(PiListMoves, ShuffleMovesMoveAsTheRule) {
#if HORALUX_X86
  if (!CpuHasSsse3()) GTEST_SKIP() << "the processor has no SSSE3";
  ExpectMovesAsTheRule(PiMoveColorShuffle);
#else
  GTEST_SKIP() << "not an x86 build";
#endif
}

// A list moved many times keeps its colours: each move is a permutation.
TEST(PiListMoves, RepeatedMovesKeepEveryColourOnce) {
  std::vector<Move> moves = {PiMoveColor};
#if HORALUX_X86
  if (CpuHasSsse3()) moves.push_back(PiMoveColorShuffle);
#endif
  for (Move move : moves) {
    std::vector<uint8_t> list(256), reference(256);
    for (int32_t i = 0; i < 256; ++i) list[static_cast<size_t>(i)] = reference[static_cast<size_t>(i)] =
        static_cast<uint8_t>(255 - i);
    uint32_t state = 12345;
    for (int32_t step = 0; step < 5000; ++step) {
      state = state * 1103515245u + 12345u;
      // Mostly recent places, as in pictures, now and then a deep one.
      int32_t at = (state >> 16) % 8 == 0 ? static_cast<int32_t>((state >> 8) % 256)
                                           : 255 - static_cast<int32_t>((state >> 8) % 40);
      move({list.data(), 256}, at);
      PiMoveToRecent({reference.data(), 256}, at);
    }
    EXPECT_EQ(list, reference);
  }
}
}  // namespace
