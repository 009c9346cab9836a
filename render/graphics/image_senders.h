// The image senders of the vector blits: monochrome images halftoned into 1-bit raster,
// colour and grey images through the palettes (and the image plug-in where the job asks
// for it). FALSE when a piece cannot be sent.
#pragma once
#include <windows.h>
#include <winddi.h>

// Bits per pixel of a bitmap format; 0 for one no sender reads.
inline DWORD BitsOfFormat(ULONG format)
{
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

// Monochrome jobs: the driver halftones against the PDEV's threshold matrix. Clip piece by
// clip piece (DC_TRIVIAL without a clip), with the foreground ROP3 of the blit; FALSE at the
// first piece that fails or for a clip of another complexity.
BOOL MonoBltPerClip(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                    DWORD rop3);
// One rectangle: a source as a 1-bit raster image over the part of the rectangle the source
// bitmap covers (FALSE for a format other than 1..32 bits per pixel before anything is sent,
// and when a row cannot go out); without a source the brush.
BOOL MonoBltRect(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptlSrc,
                 POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop3);
// A brush fill of the rectangle in HP-GL/2; a pattern brush goes to PatternBrushRect.
BOOL MonoBrushRect(SURFOBJ* psoTrg, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop3);
// A pattern of width x height x 3 >= 32756 bytes as a halftoned raster image (unless the
// printer data "Speed" is 0), a smaller one as user pattern 256 in HP-GL/2.
BOOL PatternBrushRect(SURFOBJ* psoTrg, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop3);
// mode 1: the image at device size.
BOOL ColorBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4, ULONG mode);
// mode 1 as above; mode 3: the image at source resolution for the printer to scale to
// width x -height device units.
BOOL ColorCopyStretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclDest, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                      DWORD rop3, ULONG mode, LONG height, LONG width);
BOOL ColorStretchROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclDest, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                     ROP4 rop4, ULONG mode, LONG height, LONG width);
