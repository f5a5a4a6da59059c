#pragma once
// Memory of the Pi loader: every block it takes goes through here (header,
// stream and decoder alike), so that a test can make any one of them fail and
// check that nothing leaks and the screen stays as it was (image/pi_testing.h).
#include <cstddef>

// PiTake answers nullptr when the block cannot be had.
void* PiTake(size_t bytes);
void PiRelease(void* block);
