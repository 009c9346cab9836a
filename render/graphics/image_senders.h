// The image senders of the vector blits: monochrome images halftoned into 1-bit raster,
// colour and grey images through the palettes. Least forms until the image output lands:
// FALSE, nothing sent.
#pragma once
#include <windows.h>
#include <winddi.h>

// Clip piece by clip piece, with the foreground ROP3 of the blit.
BOOL MonoBltPerClip(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                    DWORD rop3);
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
