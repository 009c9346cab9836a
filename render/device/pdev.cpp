// PDEV life cycle. For now a PDEV is its signature and its GDI handles; the
// device description and settings arrive with the PDEV set-up.
#include "render/device/pdev.h"

#include "common/memory.h"
#include "render/device/ddi_bodies.h"

PDEV* PdevFromHandle(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    return pdev != nullptr && pdev->signature == kPdevSignature ? pdev : nullptr;
}

PDEV* PdevFromSurface(SURFOBJ* pso)
{
    return pso != nullptr ? PdevFromHandle(pso->dhpdev) : nullptr;
}

OutputPath GetOutputPath(const PDEV* pdev)
{
    return OutputPath::Vector;
}

DHPDEV DoEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                    ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                    HANDLE hDriver)
{
    auto* pdev = static_cast<PDEV*>(MemAlloc(GMEM_ZEROINIT, sizeof(PDEV)));
    if (pdev == nullptr)
        return nullptr;
    pdev->signature = kPdevSignature;
    pdev->printer = hDriver;
    pdev->hdev = hdev;
    return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    if (PDEV* pdev = PdevFromHandle(dhpdev))
        pdev->hdev = hdev;
}

void DoDisablePDEV(DHPDEV dhpdev)
{
    if (PDEV* pdev = PdevFromHandle(dhpdev)) {
        pdev->signature = 0;
        MemFree(pdev);
    }
}

BOOL RasterResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew)
{
    return PdevFromHandle(dhpdevOld) != nullptr && PdevFromHandle(dhpdevNew) != nullptr;
}

BOOL VectorResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew)
{
    return PdevFromHandle(dhpdevOld) != nullptr && PdevFromHandle(dhpdevNew) != nullptr;
}
