// FD_GLYPHSET.flAccel values, beside winddi.h's glyph-set records: how a
// glyph set's HGLYPH values are to be read.
#pragma once
#include "winddi.h"

#define GS_UNICODE_HANDLES 0x00000001  // each handle is its run's Unicode value, zero-extended
#define GS_8BIT_HANDLES 0x00000002     // each handle fits in 8 bits (a code-page byte)
#define GS_16BIT_HANDLES 0x00000004
