// The engine's own bit-block transfers on bitmap surfaces: a ternary raster operation over
// source, pattern and destination, chosen per pixel by a mask's bit.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <functional>

namespace host::internal {

// Each result bit is the code's bit numbered (P << 2) | (S << 1) | D for that bit of the inputs.
ULONG CombineRop3(BYTE rop3, ULONG source, ULONG pattern, ULONG dest);

// Bits per pixel of the uncompressed formats; 0 for the rest.
ULONG FormatBits(ULONG iFormat);
ULONG ReadPixel(const SURFOBJ& so, ULONG bpp, LONG x, LONG y);
void WritePixel(const SURFOBJ& so, ULONG bpp, LONG x, LONG y, ULONG color);

// The shape the engine made for a bitmap surface with bits; false for a device surface or a stranger.
bool BitmapShapeOf(const SURFOBJ* pso, SURFOBJ* made);

enum class BlitResult { Drawn, NotMine, Failed };
// Draws an EngBitBlt whose target is a bitmap: a hatch or pattern brush the engine made repeats
// from the brush origin, and a hatch's lines mask a ROP4 given no mask. NotMine where the engine
// leaves the call to its record (a device surface, a brush it did not make). A coverage bitmap
// (1 bit, its pixel (0, 0) at the target rectangle's top-left) limits the drawing to its set bits.
BlitResult BlitBitmaps(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       const RECTL* prclTrg, const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo,
                       ROP4 rop4, const POINTL* pptlBrush = nullptr, SURFOBJ* psoCoverage = nullptr);

// The ROP3 that applies a ROP2 (R2_BLACK .. R2_WHITE) with the brush as its pen.
BYTE Rop3OfRop2(ULONG rop2);

// Whether the brush is a hatch the engine made (its gaps take a MIX's background ROP2).
bool IsEngineHatch(BRUSHOBJ* pbo);

// Draws an EngStretchBlt into a bitmap from another bitmap, nearest pixel for each target pixel
// (a mirrored rectangle mirrors), HALFTONE the mean of the pixels each covers on 24- and 32-bit
// targets; NotMine for a mask or a source that is the target.
BlitResult StretchBitmaps(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          const RECTL* prclDest, const RECTL* prclSrc, ULONG iMode);

// EngStretchBltROP on a bitmap (and EngStretchBlt with a mask or onto its own source, ROP4
// 0xAACC or 0xCCCC): the source and the mask stretched into bitmaps of the target's shown size
// first, then blitted with the ROP4, the brush and the clip.
BlitResult StretchRopBitmaps(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             const RECTL* prclDest, const RECTL* prclSrc, const POINTL* pptlMask, ULONG iMode,
                             BRUSHOBJ* pbo, ROP4 rop4);

// Draws into the bitmap copy of a device surface's rectangle whose top-left is device pixel (dx, dy).
using DeviceDraw = std::function<BlitResult(SURFOBJ* bitmap, LONG dx, LONG dy)>;
// A blit on a device surface (engine_device_blits.cpp): `touched` read back through the driver's
// DrvCopyBits, drawn by `draw`, written back through DrvCopyBits with the clip. NotMine where
// the surface does not hook DrvCopyBits (or the driver gives none), and inside another round trip.
BlitResult BlitThroughDevice(SURFOBJ* device, const RECTL& touched, CLIPOBJ* pco, const DeviceDraw& draw);

}  // namespace host::internal
