// The bitmap text's helpers over 1-bit engine surfaces (top-down or bottom-up, by lDelta).
#pragma once
#include <windows.h>
#include <winddi.h>

// Bytes per row of the text bitmap: whole 32-bit words, so every pixel of the width fits.
SIZE_T TextBitmapStride(LONG width);
// ORs the glyph's rows into box of the 1-bit target; origin is the glyph pixel at box's
// top-left corner. TRUE.
BOOL BlitGlyphBits(GLYPHBITS* glyph, RECTL* box, SURFOBJ* target, POINTL* origin);
// Zeroes exactly the bits of box. TRUE.
BOOL ClearBits1bpp(SURFOBJ* surface, RECTL* box);
// The destination box of the text bitmap, from its source point, as one PCL raster image in
// adaptive compression at the box's position. FALSE when a row could not be written.
BOOL SendTextBitmapRaster(SURFOBJ* device, SURFOBJ* text, RECTL* destination, POINTL* source, POINTL* brushOrigin,
                          DWORD mergeControl);
