#include "image/pi_memory.h"

#include <cstdlib>

void* (*piAllocate)(size_t bytes) = nullptr;
void (*piFree)(void* block) = nullptr;

void* PiTake(size_t bytes) { return piAllocate ? piAllocate(bytes) : std::malloc(bytes); }

void PiRelease(void* block) {
  if (!block) return;
  if (piFree) {
    piFree(block);
  } else {
    std::free(block);
  }
}
