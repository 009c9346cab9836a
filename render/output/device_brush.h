// The driver's realisation of a GDI brush, as DrvRealizeBrush stores it and the
// vector fills, pattern writers and band blitters read it: fixed fields, then the
// pattern rows (top first), the colour table, the dither pattern and the mask.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <cstddef>

struct DeviceBrush {
    BRUSHOBJ* brush;      // the BRUSHOBJ realised; NULL for a dither brush made without one
    SURFOBJ* target;
    SURFOBJ* pattern;     // NULL for a solid (dither) brush
    SURFOBJ* mask;        // 1 bit per pixel, or NULL
    ULONG iHatch;         // hatch style 0..5, 6 and up a pattern, RB_DITHERCOLOR | colour a dither brush
    DWORD patternNumber;  // 256 and up; 0 without a pattern
    DWORD rowStride;      // bytes per stored pattern row, a multiple of 4
    LONG width;           // stored pattern size in pixels
    LONG height;
    DWORD format;         // BMF_1BPP .. BMF_32BPP of the stored pattern
    DWORD bitmapFlags;    // fjBitmap | BMF_TOPDOWN
    DWORD maskStride;
    DWORD paletteCount;   // u32 colour-table entries
    DWORD paletteOffset;  // byte offsets from the record's start
    DWORD ditherOffset;
    DWORD maskOffset;
};
static_assert(offsetof(DeviceBrush, iHatch) == 32 && sizeof(DeviceBrush) == 80, "DeviceBrush fixed fields");

// The pattern rows begin directly after the fixed fields.
inline const BYTE* DeviceBrushBits(const DeviceBrush* brush)
{
    return reinterpret_cast<const BYTE*>(brush + 1);
}
inline const DWORD* DeviceBrushPalette(const DeviceBrush* brush)
{
    return reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(brush) + brush->paletteOffset);
}
