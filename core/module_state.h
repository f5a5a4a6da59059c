#pragma once
// What the entry point keeps for the rest of the library.
#include <windows.h>

#include <cstdint>

extern int32_t moduleReady;        // 1 once start-up has completed
extern HINSTANCE moduleInstance;   // finds the dialog templates
