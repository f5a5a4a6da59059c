#pragma once
// Making a host screen's off-screen image visible, and giving a 256-colour
// screen a new palette.
#include <windows.h>

#include <cstdint>

#include "host/host_records.h"

// Copies the visible part (viewWidth x viewHeight at viewX, viewY) to target.
void BlitScreen(HDC target, HostScreen* screen);
// Copies the image to its window at once when the screen asks for it.
void RefreshScreen(HostScreen* screen);
// Installs count RGB triples (red, green, blue) as the screen's DIB colour
// table and as a new logical palette selected into its hdc.
void SetScreenPalette(HostScreen* screen, int32_t count, const uint8_t* rgbTriples);
