// The bitmap text's helpers over 1-bit engine surfaces (top-down or bottom-up, by lDelta).
#pragma once
#include <windows.h>
#include <winddi.h>

#include <functional>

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

// One visible glyph: its bits, its box cut to the clip rectangle and the surface, and the
// glyph pixel at the cut box's top-left corner.
using GlyphDraw = std::function<void(GLYPHBITS* bits, RECTL* clipped, POINTL* from)>;
// The string's glyphs (those the skip map marks passed over) under each clip rectangle (the
// text box for no clip or DC_TRIVIAL, the bounds for DC_RECT), cut to `bounds`. 1 walked,
// 0 a glyph could not be delivered, -1 the clip enumeration failed.
INT WalkVisibleGlyphs(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, const RECTL& textBox, const RECTL& bounds,
                      const BYTE* skipMap, const GlyphDraw& draw);
