#pragma once
// The three modal settings dialogs, opened by _DoHluxDialog@16.
#include <windows.h>

#include <cstdint>

// The host window's top-left corner, where each dialog places its own.
extern int32_t dialogLeft;
extern int32_t dialogTop;

INT_PTR CALLBACK AlarmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DesignDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
