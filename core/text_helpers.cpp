/*
 * Copies, joins and formats NUL-terminated strings; AppendStr and IntToStr both finish through
 * CopyStr, so the result is the start of the destination.
 */
#include "core/text_helpers.h"

char* CopyStr(char* destination, const char* source) {
  char* d = destination;
  while ((*d++ = *source++) != '\0') {
  }
  return destination;
}

char* AppendStr(char* destination, const char* source) {
  char* end = destination;
  while (*end != '\0') ++end;
  CopyStr(end, source);
  return destination;
}

char* IntToStr(int32_t value, char* destination) {
  char digits[16];
  char* p = digits + sizeof digits - 1;
  *p = '\0';
  // The magnitude is taken unsigned so that INT32_MIN has one too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Digits come lowest first, so they are stored backwards: 105 stores 5, then 0, and the line
  // after the loop stores 1.
  while (magnitude >= 10u) {
    *--p = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  }
  *--p = static_cast<char>('0' + magnitude);
  if (value < 0) *--p = '-';
  return CopyStr(destination, p);
}
