// DrvDitherColor's body: solid colours until the halftone matrix answers with
// a driver dither pattern.
#include "render/device/ddi_bodies.h"

ULONG DitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul)
{
    return DCR_SOLID;   // the engine picks the nearest colour
}
