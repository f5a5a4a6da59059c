#pragma once
// What the entry point (dll_main.cpp) keeps for the rest of the library:
// settings_dialogs.cpp finds the dialog templates in this module.
#include <windows.h>

extern HINSTANCE moduleInstance;
