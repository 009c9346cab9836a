// Documents and pages of a DC go to the vector or raster path, read from
// SettingId::RasterMode at every call. A call for an engine bitmap is not ours
// (TRUE, no work) unless it is the band bitmap of a colour raster job.
#include "render/device/document_dispatch.h"

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/system_wrappers.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/graphics/graphics_state.h"
#include "render/output/output_bodies.h"

namespace {

constexpr char kImageProcName[] = "ZRT_img_proc_ex_2";

bool IsColorJob(const PDEV* pdev)
{
    return GetPdevSetting(pdev, SettingId::ColorMode) != 0;
}

bool IsRasterPath(const PDEV* pdev)
{
    return GetOutputPath(pdev) == OutputPath::Raster;
}

// FALSE: the surface is an engine bitmap this call does not concern.
bool ConcernsDriver(SURFOBJ* pso, const PDEV* pdev)
{
    return pso->dhsurf != nullptr || (IsRasterPath(pdev) && IsColorJob(pdev));
}

bool UsesImagePlugin(const PDEV* pdev)
{
    return GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Color) &&
           GetPdevSetting(pdev, SettingId::ImageProcessing) != 0;
}

// A missing file or procedure leaves both NULL: images then go out unprocessed.
void LoadImagePlugin(PDEV* pdev)
{
    if (pdev->imageModule != nullptr || pdev->printerInfo2 == nullptr || pdev->fileTable == nullptr)
        return;
    const WCHAR* path = pdev->fileTable->FindFile(static_cast<UINT>(FileKind::ImagePlugin));
    if (path == nullptr)
        return;
    ModuleOwner module(LoadModule(path));
    if (!module)
        return;
    FARPROC proc = GetProcAddressChecked(module.Get(), kImageProcName);
    if (proc == nullptr)
        return;
    pdev->imageModule = module.Release();
    pdev->imageProc = proc;
}

}  // namespace

void ReleaseImagePlugin(PDEV* pdev)
{
    if (pdev->imageModule != nullptr)
        FreeModule(pdev->imageModule);
    pdev->imageModule = nullptr;
    pdev->imageProc = nullptr;
    if (pdev->imageResult != nullptr)
        MemFree(pdev->imageResult);
    pdev->imageResult = nullptr;
    pdev->imageResultWords[0] = 0;
    pdev->imageResultWords[1] = 0;
}

BOOL DoStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    if (!ConcernsDriver(pso, pdev))
        return TRUE;
    // A restarted document keeps its job's id; GDI passes 0 for it.
    if (dwJobId != 0)
        pdev->jobId = dwJobId;
    // A new document is a new spooler job: an earlier job's failed write is not its own.
    if (!HasJobFlag(pdev, JobFlag::Restarted))
        ClearJobFlag(pdev, JobFlag::WriteFailed);
    if (UsesImagePlugin(pdev))
        LoadImagePlugin(pdev);
    return IsRasterPath(pdev) ? RasterStartDoc(pso, pwszDocName) : VectorStartDoc(pso, pwszDocName);
}

BOOL DoStartPage(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    if (!ConcernsDriver(pso, pdev))
        return TRUE;
    if (!IsRasterPath(pdev))
        return VectorStartPage(pso);
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    pdev->nupCellsPlaced += 1;
    pdev->flow.bandIndex = 0;
    // The blits trim their clips to the frame; a raster page's frame is the printable page.
    pdev->flow.frameExtent = SIZEL{pdev->geometry.physicalPageWidth, pdev->geometry.physicalPageHeight};
    pdev->flow.pageByte = static_cast<BYTE>(GetPdevSetting(pdev, SettingId::RasterPageByte) & 0xFF);
    return TRUE;
}

BOOL DoSendPage(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    if (!ConcernsDriver(pso, pdev))
        return TRUE;
    if (IsRasterPath(pdev))
        return RasterSendPage(pso);
    // The bitmap text's surface lives for one page of the vector path.
    FreeTextBitmapSurface(pdev);
    return VectorSendPage(pso);
}

BOOL DoEndDoc(SURFOBJ* pso, FLONG /*fl*/)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    if (!ConcernsDriver(pso, pdev))
        return TRUE;
    if (UsesImagePlugin(pdev) && pdev->imageModule != nullptr)
        ReleaseImagePlugin(pdev);
    return IsRasterPath(pdev) ? RasterEndDoc(pso) : VectorEndDoc(pso);
}
