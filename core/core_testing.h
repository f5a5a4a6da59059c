#pragma once
// For tests only: the start-up flag and the sine table, which no library file
// but their own (dll_main.cpp, sine_table.cpp) reads or writes. Tests set them
// back to their state at load and look at what the start-up made of them.
// The two defining files include it only so that the declarations and the
// definitions cannot drift apart.
#include <cstdint>

extern int32_t moduleReady;      // 1 once start-up has completed
extern int16_t sineTable[360];   // scale 4096, one entry per whole degree
