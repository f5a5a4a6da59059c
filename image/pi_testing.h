#pragma once
// Test-only access to the Pi loader's state that neither an export nor a
// reader function shows: the bit stream's file, block and colour lists
// (defined in pi_stream.cpp) and the allocator behind PiTake and PiRelease
// (pi_memory.cpp). The decoder's choice of list moves is core/cpu_features'.
// No library file uses these.
#include <cstddef>
#include <cstdint>

// Whether the stream still holds the file open, and its input block.
bool PiInputFileIsOpen();
bool PiInputBlockHeld();
// The colour list of a colour (piColorCount entries), null when none is built.
const uint8_t* PiColorList(int32_t color);

// Points PiTake and PiRelease at another pair; null, null restores the heap.
// PiTake answers nullptr when the block cannot be had.
void PiSetMemoryForTesting(void* (*allocate)(size_t bytes), void (*release)(void* block));
