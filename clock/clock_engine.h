#pragma once
// What the clock engine (clock_engine.cpp) shares with the hands
// (clock_hands.cpp): the screen the clock draws into, and the routine that
// draws one hand on it. Everything else of the engine is its own.
#include <windows.h>

#include <cstdint>

#include "host/host_records.h"

// The screen the clock draws into; set by _StartClock@16, drawn on by DrawHand.
extern HostScreen* clockScreen;

// One hand on clockScreen's DC: a rim of the given width in the outer colour
// from the face's centre, then a core two pixels narrower drawn back over it.
void DrawHand(int32_t length, int32_t angle, int32_t width, COLORREF innerColor,
              COLORREF outerColor);
