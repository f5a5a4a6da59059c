/*
 * Holds the caption and face design, initially empty, digits upper, hands drawn.
 */
#include "clock/clock_settings.h"

char captionText[kCaptionStoreBytes];
int32_t digitalDesign = 0;
int32_t analogDesign = 0;
