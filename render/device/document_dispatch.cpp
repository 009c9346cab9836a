// Documents and pages go to the vector or raster path; for now every page
// call only checks its PDEV.
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"

BOOL DoStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId)
{
    return PdevFromSurface(pso) != nullptr;
}

BOOL DoStartPage(SURFOBJ* pso)
{
    return PdevFromSurface(pso) != nullptr;
}

BOOL DoSendPage(SURFOBJ* pso)
{
    return PdevFromSurface(pso) != nullptr;
}

BOOL DoEndDoc(SURFOBJ* pso, FLONG fl)
{
    return PdevFromSurface(pso) != nullptr;
}
