// The vector blit rules in their least form: no image or brush blit reaches the printer
// yet, so each is answered FALSE and nothing is drawn.
#include "render/graphics/graphics_bodies.h"

BOOL VectorBitBlt(SURFOBJ* /*psoTrg*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pcoBlit*/,
                  CLIPOBJ* /*pco*/, XLATEOBJ* /*pxlo*/, RECTL* /*prclTrg*/, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/,
                  BRUSHOBJ* /*pbo*/, POINTL* /*pptlBrush*/, ROP4 /*rop4*/)
{
    return FALSE;
}

BOOL VectorCopyBits(SURFOBJ* /*psoDest*/, SURFOBJ* /*psoSrc*/, CLIPOBJ* /*pcoBlit*/, CLIPOBJ* /*pco*/,
                    XLATEOBJ* /*pxlo*/, RECTL* /*prclDest*/, POINTL* /*pptlSrc*/)
{
    return FALSE;
}

BOOL VectorStretchBlt(SURFOBJ* /*psoDest*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pcoBlit*/,
                      CLIPOBJ* /*pco*/, XLATEOBJ* /*pxlo*/, COLORADJUSTMENT* /*pca*/, POINTL* /*pptlHTOrg*/,
                      RECTL* /*prclDest*/, RECTL* /*prclSrc*/, POINTL* /*pptlMask*/, ULONG /*iMode*/)
{
    return FALSE;
}

BOOL VectorStretchBltROP(SURFOBJ* /*psoDest*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pcoBlit*/,
                         CLIPOBJ* /*pco*/, XLATEOBJ* /*pxlo*/, COLORADJUSTMENT* /*pca*/, POINTL* /*pptlHTOrg*/,
                         RECTL* /*prclDest*/, RECTL* /*prclSrc*/, POINTL* /*pptlMask*/, ULONG /*iMode*/,
                         BRUSHOBJ* /*pbo*/, DWORD /*rop4*/)
{
    return FALSE;
}
