// Raster band output in its least form until the raster writer lands: a band of
// a job that can still write is accepted and nothing is sent yet.
#include "render/output/raster_output.h"

#include "render/device/pdev.h"

BOOL OutputBand(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    return pdev != nullptr && !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL WriteRasterPageEnd(PDEV* pdev)
{
    return pdev != nullptr && !HasJobFlag(pdev, JobFlag::WriteFailed);
}
