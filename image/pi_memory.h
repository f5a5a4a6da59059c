#pragma once
// Memory of the Pi loader: every block it takes goes through here, so that a
// test can make any one of them fail and check that nothing leaks and the
// screen stays as it was.
#include <cstddef>

// nullptr (the default) takes blocks from the heap; a test may point these
// at its own pair. PiTake answers nullptr when the block cannot be had.
extern void* (*piAllocate)(size_t bytes);
extern void (*piFree)(void* block);

void* PiTake(size_t bytes);
void PiRelease(void* block);
