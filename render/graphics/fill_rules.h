// What the HP-GL/2 fills and strokes share: the brush a fill uses, the merge control of
// a MIX, the fill type of a brush, the screened vectors of a pen, and the walk over a
// complex clip's rectangles.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <functional>

struct PDEV;
struct DeviceBrush;

// The PDEV of a drawing surface when it can still write: NULL for a surface that is not
// this driver's, and once a write of the job failed.
PDEV* WritablePdev(SURFOBJ* pso);

// The realisation of a pattern brush (asked of GDI the first time), else NULL.
const DeviceBrush* RealizedBrush(BRUSHOBJ* pbo);
// A brush with a pattern bitmap of some size.
bool IsPatternBrush(const DeviceBrush* brush);
// A pattern larger than one downloaded PCL user pattern holds (width x height x 3 > 32755).
bool PatternTooLarge(const DeviceBrush* brush);

// The merge control of a fill's MIX. Equal halves fill opaque; of the others only those
// whose background leaves the page alone are taken, as a transparent fill of the
// foreground; any other MIX is refused.
struct FillRop {
    bool accepted;
    bool transparent;
    DWORD rop3;
};
FillRop FillRopOfMix(MIX mix);
// Black drawn over colour instead of knocking it out, when the job asks for it for graphics.
DWORD ApplyBlackOverprint(PDEV* pdev, const BRUSHOBJ* pbo, DWORD rop3);

// GetObjectColorMode of a fill's brush, or of a pen's colour (brush NULL).
bool IsColorObject(PDEV* pdev, const DeviceBrush* brush, const BRUSHOBJ* pbo);
// The grey user pattern of a solid colour: its grey level (a pattern brush GDI could not
// realise counts as middle grey).
DWORD GreyPatternId(DWORD color);
// FT of a fill, after the pattern or colour it needs; useMask and twoColor go to the
// pattern download of a pattern brush.
void WriteFillType(PDEV* pdev, const BRUSHOBJ* pbo, const DeviceBrush* brush, BOOL useMask, BOOL twoColor);
// SV of a stroke, after the colour it needs.
void WriteStrokeScreen(PDEV* pdev, const BRUSHOBJ* pbo);
// The pattern of a transparent masked brush with its mask folded in, and FT22,256.
void WriteMaskPattern(PDEV* pdev, const DeviceBrush* brush);
// The mask pass of a transparent pattern fill: WriteMaskPattern, then TR, FP (fillMethod), TR0.
void WriteMaskPass(PDEV* pdev, const DeviceBrush* brush, DWORD fillMethod);

// Every rectangle of a clip (CT_RECTANGLES, CD_ANY, batches of 50), cut to its bounds.
void ForEachClipRect(CLIPOBJ* pco, const std::function<void(const RECTL&)>& visit);
