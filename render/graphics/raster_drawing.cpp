// The band drawing in its least form: the engine draws every call on the band surface
// (the blits through the page-trimmed clip) and its answer is returned.
#include "render/graphics/graphics_bodies.h"

BOOL RasterBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* /*pco*/,
                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                  POINTL* pptlBrush, ROP4 rop4)
{
    return EngBitBlt(psoTrg, psoSrc, psoMask, pcoBlit, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL RasterCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pcoBlit, CLIPOBJ* /*pco*/, XLATEOBJ* pxlo,
                    RECTL* prclDest, POINTL* pptlSrc)
{
    return EngCopyBits(psoDest, psoSrc, pcoBlit, pxlo, prclDest, pptlSrc);
}

BOOL RasterStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* plineattrs, MIX mix)
{
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL RasterPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
}
