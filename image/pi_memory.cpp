/*
 * Takes and releases blocks through two replaceable functions, falling back to the heap where one
 * is null.
 */
#include "image/pi_memory.h"

#include <cstdlib>

#include "image/pi_testing.h"

namespace {
// Null (the default) takes blocks from the heap.
void* (*piAllocate)(size_t bytes) = nullptr;
void (*piFree)(void* block) = nullptr;
}  // namespace

// Call this with no block outstanding: PiRelease uses whichever function is set at release time.
void PiSetMemoryForTesting(void* (*allocate)(size_t bytes), void (*release)(void* block)) {
  piAllocate = allocate;
  piFree = release;
}

void* PiTake(size_t bytes) { return piAllocate ? piAllocate(bytes) : std::malloc(bytes); }

void PiRelease(void* block) {
  if (!block) return;
  if (piFree) {
    piFree(block);
  } else {
    std::free(block);
  }
}
