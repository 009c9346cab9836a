// The colour and grey image senders in their least form: nothing is sent.
#include "render/graphics/image_senders.h"

BOOL ColorBitBlt(SURFOBJ* /*psoTrg*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pco*/,
                 XLATEOBJ* /*pxlo*/, RECTL* /*prclTrg*/, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/,
                 BRUSHOBJ* /*pbo*/, POINTL* /*pptlBrush*/, ROP4 /*rop4*/, ULONG /*mode*/)
{
    return FALSE;
}

BOOL ColorCopyStretch(SURFOBJ* /*psoDest*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pco*/,
                      XLATEOBJ* /*pxlo*/, RECTL* /*prclDest*/, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/,
                      BRUSHOBJ* /*pbo*/, POINTL* /*pptlBrush*/, DWORD /*rop3*/, ULONG /*mode*/, LONG /*height*/,
                      LONG /*width*/)
{
    return FALSE;
}

BOOL ColorStretchROP(SURFOBJ* /*psoDest*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pco*/,
                     XLATEOBJ* /*pxlo*/, RECTL* /*prclDest*/, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/,
                     BRUSHOBJ* /*pbo*/, POINTL* /*pptlBrush*/, ROP4 /*rop4*/, ULONG /*mode*/, LONG /*height*/,
                     LONG /*width*/)
{
    return FALSE;
}
