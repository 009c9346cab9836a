// The monochrome image sender in its least form: nothing is sent.
#include "render/graphics/image_senders.h"

BOOL MonoBltPerClip(SURFOBJ* /*psoTrg*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pco*/,
                    XLATEOBJ* /*pxlo*/, RECTL* /*prclTrg*/, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/,
                    BRUSHOBJ* /*pbo*/, POINTL* /*pptlBrush*/, DWORD /*rop3*/)
{
    return FALSE;
}
