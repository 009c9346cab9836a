// Surfaces and banding; the device surface and band bitmap arrive with the
// page geometry.
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"

HSURF RasterEnableSurface(DHPDEV dhpdev)
{
    return nullptr;
}

HSURF VectorEnableSurface(DHPDEV dhpdev)
{
    return nullptr;
}

void DoDisableSurface(DHPDEV dhpdev)
{
}

BOOL StartBanding(SURFOBJ* pso, POINTL* pptl)
{
    return FALSE;
}

BOOL NextBand(SURFOBJ* pso, POINTL* pptl)
{
    return FALSE;
}

ULONG DitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul)
{
    return 0;   // DCR_SOLID: the engine picks the nearest colour
}
