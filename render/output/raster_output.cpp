// Raster band output and the raster document entries in their least form until
// the raster writer lands: a call of a job that can still write is accepted and
// nothing is sent yet.
#include "render/device/pdev.h"
#include "render/output/output_bodies.h"
#include "render/output/spool_writer.h"

BOOL OutputBand(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    return pdev != nullptr && !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL WriteRasterPageEnd(PDEV* pdev)
{
    return pdev != nullptr && !HasJobFlag(pdev, JobFlag::WriteFailed);
}

namespace {
BOOL CanWrite(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    return pdev != nullptr && !HasJobFlag(pdev, JobFlag::WriteFailed);
}
}  // namespace

BOOL RasterStartDoc(SURFOBJ* pso, LPWSTR /*docName*/)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev != nullptr && !HasJobFlag(pdev, JobFlag::Restarted))
        DecideSecureStream(pdev);   // off: raster data are never encrypted
    return CanWrite(pso);
}

BOOL RasterSendPage(SURFOBJ* pso)
{
    return CanWrite(pso);
}

BOOL RasterEndDoc(SURFOBJ* pso)
{
    return CanWrite(pso);
}
