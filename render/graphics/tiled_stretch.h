// The engine's stretching of a device target in tiles small enough for its temporary
// bitmaps: each engine stretch covers at most the PDEV's "Division" pixel budget.
#pragma once
#include <windows.h>
#include <winddi.h>

// Not a device target: one EngStretchBlt through the temporary clip with the caller's mode.
// Otherwise EngStretchBlt with the caller's clip and COLORONCOLOR, once or tile by tile
// (rows of tiles; a failing tile ends its row). The caller's rectangles and mask point are
// left holding the last tile's. FALSE when any engine stretch failed.
BOOL TiledStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                     POINTL* pptlMask, ULONG iMode);
// The same with EngStretchBltROP, the brush and the ROP4 passed to every call.
BOOL TiledStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                        POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

// How many tiles across (cx) and down (cy) a destination of width x height takes under
// the pixel budget, before the source's size is looked at.
struct TileCounts {
    ULONG cx;
    ULONG cy;
};
TileCounts CountTiles(ULONGLONG width, ULONGLONG height, ULONGLONG budget);
