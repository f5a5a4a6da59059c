#pragma once
// Byte-string helpers shared by the clock, the settings and the file-type
// list. None knows the destination's size: every caller guarantees the room.
#include <cstdint>

char* CopyStr(char* destination, const char* source);
char* AppendStr(char* destination, const char* source);
// Decimal text of a signed 32-bit value: no leading zeros, no plus sign.
char* IntToStr(int32_t value, char* destination);
