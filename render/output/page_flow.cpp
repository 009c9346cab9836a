// The vector path's document and page flow. A sheet is what the printer ejects: with
// N-up or continuous paper it holds several logical pages, so only the StartPage that
// finds no open sheet sends the full set-up, and only a full sheet is ejected. Once
// JobFlag::WriteFailed is set every entry answers FALSE; a cancel still ends the sheet.
#include "render/output/page_flow.h"

#include <algorithm>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/cell_setup.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/job_header.h"
#include "render/output/job_trailer.h"
#include "render/output/output_bodies.h"
#include "render/output/page_eject.h"
#include "render/output/page_setup.h"
#include "render/output/pcl_writers.h"
#include "render/output/spool_writer.h"

namespace {

constexpr INT kLayoutBooklet = 1;
constexpr INT kLayoutPoster = 2;
constexpr LONG kShiftUnitsPerInch = 254;   // image shift settings are in 0.1 mm

struct CutRow {
    LONG below;     // feed length in 0.1 mm this row ends before
    DWORD pages;
};
constexpr CutRow kPagesPerCut[] = {{508, 20}, {1270, 5}, {2540, 2}};
constexpr DWORD kPagesPerCutLongest = 1;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool Failed(const PDEV* pdev)
{
    return HasJobFlag(pdev, JobFlag::WriteFailed);
}

// The result of an entry: what its steps gave, unless a write of the job failed.
BOOL Outcome(const PDEV* pdev, BOOL result)
{
    return result && !Failed(pdev) ? TRUE : FALSE;
}

LONG Orientation(const PDEV* pdev)
{
    return pdev->devmode != nullptr ? pdev->devmode->dmOrientation : DMORIENT_PORTRAIT;
}

bool Nup(const PDEV* pdev)
{
    return (pdev->geometry.layoutFlags & kLayoutNup) != 0;
}

DWORD CellsPerSheet(const PDEV* pdev)
{
    const INT columns = std::max(1, Setting(pdev, SettingId::NupColumns));
    const INT rows = std::max(1, Setting(pdev, SettingId::NupRows));
    return static_cast<DWORD>(columns) * static_cast<DWORD>(rows);
}

DWORD PagesPerCutOf(const PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    if (dm == nullptr)
        return kPagesPerCutLongest;
    return ContinuousPagesPerCut(dm->dmOrientation == DMORIENT_LANDSCAPE ? dm->dmPaperWidth : dm->dmPaperLength);
}

// Tenths of a millimetre in device pixels, truncated toward zero.
LONG ShiftPixels(INT tenths, WORD dpi)
{
    return static_cast<LONG>(static_cast<LONGLONG>(tenths) * dpi / kShiftUnitsPerInch);
}

}  // namespace

void ResetTextCaches(PDEV* pdev)
{
    TextCaches& caches = pdev->textCaches;
    caches.selectedFont = 0;
    caches.printDirection = -1;
    caches.fontDefinitionValid = FALSE;
    for (DWORD& value : caches.fontDefinition)
        value = 0;
    caches.labelTerminator = kNoSelectedFont;
    caches.scalableFont[0] = 0;
    caches.scalableFont[1] = 0;
    // The controller variant writes text as HP-GL/2 labels only.
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0)
        return;
    caches.textParsing = -1;
    caches.textPath = 0;
    caches.labelDirection[0] = 0;
    caches.labelDirection[1] = 0;
    const INT layout = Setting(pdev, SettingId::LayoutKind);
    bool allowed = layout != kLayoutPoster && Setting(pdev, SettingId::ImageShiftX) == 0 &&
                   Setting(pdev, SettingId::ImageShiftY) == 0;
    // A driver-enlarged page places every label itself.
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::DriverScaling) != 0 &&
        Setting(pdev, SettingId::ScaleByDriver) != 0 && Setting(pdev, SettingId::ScalePercent) > 100)
        allowed = false;
    pdev->flow.pclTextAllowed = allowed ? TRUE : FALSE;
}

namespace {

// Counters, image shift, text caches and the document's escape values of a new document.
void StartDocumentState(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    DecideSecureStream(pdev);
    pdev->secureJob.startPending = pdev->secureJob.streamOn;
    flow.logicalPageCount = 0;
    flow.sheetCount = 0;
    flow.cellsOnSheet = 0;
    flow.facesSent = 0;
    flow.continuousCount = 0;
    if (Setting(pdev, SettingId::LayoutKind) == kLayoutPoster) {
        pdev->imageShiftX = 0;
        pdev->imageShiftY = 0;
    } else {
        pdev->imageShiftX = ShiftPixels(Setting(pdev, SettingId::ImageShiftX), pdev->dpi);
        pdev->imageShiftY = ShiftPixels(Setting(pdev, SettingId::ImageShiftY), pdev->dpi);
    }
    ResetTextCaches(pdev);
    if (pdev->softFontMask != nullptr)
        *pdev->softFontMask = 0;
    pdev->documentValue = 0;
    pdev->stampPages = 1;
}

// A booklet sheet turned against the document turns the shift with it.
void TurnBookletShift(PDEV* pdev)
{
    if (Setting(pdev, SettingId::LayoutKind) != kLayoutBooklet || (pdev->imageShiftX == 0 && pdev->imageShiftY == 0))
        return;
    const LONG x = pdev->imageShiftX;
    const LONG y = pdev->imageShiftY;
    const bool swap = Setting(pdev, SettingId::ImageShiftSwap) != 0;
    if (swap && Orientation(pdev) == DMORIENT_PORTRAIT) {
        pdev->imageShiftX = y;
        pdev->imageShiftY = -x;
    } else if (!swap && Orientation(pdev) == DMORIENT_LANDSCAPE) {
        pdev->imageShiftX = -y;
        pdev->imageShiftY = x;
    }
}

// The first page of the job: header, the pass-through bytes that waited for it,
// imposition, the first sheet's flags.
BOOL StartJob(PDEV* pdev)
{
    if (!WriteJobHeader(pdev) || !SendHeldPassThrough(pdev))
        return FALSE;
    SetupImposition(*pdev);
    GetNupCellOrigin(*pdev, 0, &pdev->flow.pageOrigin.x, &pdev->flow.pageOrigin.y);
    if (pdev->geometry.layoutFlags != 0 && Orientation(pdev) == DMORIENT_LANDSCAPE)
        pdev->geometry.layoutFlags |= kLayoutLandscapeSheet;
    SetJobFlag(pdev, JobFlag::HeaderSent);
    SetJobFlag(pdev, JobFlag::PaperChanged);   // the first set-up sends the page size
    TurnBookletShift(pdev);
    return TRUE;
}

BOOL StartSheet(PDEV* pdev)
{
    if (Nup(pdev)) {
        if (pdev->flow.sheetCount == 0) {
            if (Orientation(pdev) == DMORIENT_LANDSCAPE)
                pdev->geometry.layoutFlags |= kLayoutLandscapeSheet;
            else
                pdev->geometry.layoutFlags &= ~kLayoutLandscapeSheet;
        }
        pdev->flow.nupSheetOrientation = Orientation(pdev);
    }
    if (!WritePageSetup(pdev))
        return FALSE;
    pdev->flow.resendAll = FALSE;
    StartPageState(pdev);
    return TRUE;
}

// PCL direction 0 and HP-GL/2 rotation 0, ending in PCL: a continuous length
// starts unturned whatever the last page did.
void WriteRotationReset(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    SetPrintDirection(pdev, 0);
    SetHpgl2Mode(pdev, TRUE);
    SetRotation(pdev, 0);
    SetHpgl2Mode(pdev, FALSE);
}

// The job's end on the wire; FALSE at the first step that fails.
BOOL EndJob(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    if (flow.cellsOnSheet != 0 && pdev->geometry.layoutFlags != 0 && !EjectOpenSheet(pdev))
        return FALSE;
    if (pdev->geometry.continuousPaper) {
        WriteRotationReset(pdev);
        const DWORD perCut = PagesPerCutOf(pdev);
        if (flow.continuousCount % perCut != 0 && !EjectOpenSheet(pdev))
            return FALSE;
    }
    if (!WriteJobTrailer(pdev))
        return FALSE;
    // A secure job that cannot close its encrypted stream has not printed.
    if (!EndEncryptedJob(pdev))
        return FALSE;
    return FlushSpool(pdev);
}

}  // namespace

BOOL EjectOpenSheet(PDEV* pdev)
{
    pdev->flow.sheetCount += 1;
    pdev->flow.cellOrigin = pdev->flow.pageOrigin;
    return WritePageTrailer(pdev);
}

DWORD ContinuousPagesPerCut(LONG feedLength)
{
    for (const CutRow& row : kPagesPerCut) {
        if (feedLength < row.below)
            return row.pages;
    }
    return kPagesPerCutLongest;
}

BOOL VectorStartDoc(SURFOBJ* pso, LPWSTR /*docName*/)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    SetJobFlag(pdev, JobFlag::DocStarted);
    const bool restarted = HasJobFlag(pdev, JobFlag::Restarted);
    if (!restarted)
        StartDocumentState(pdev);
    PageFlow& flow = pdev->flow;
    const PdevGeometry& g = pdev->geometry;
    const LONG longer = std::max({g.surfaceWidth, g.surfaceHeight, g.physicalPageWidth, g.physicalPageHeight, 0});
    flow.rowBytes = static_cast<DWORD>(std::min<LONGLONG>(3LL * longer, 0xFFFFFFFFLL));
    if (!AllocOutputBuffers(pdev))
        return FALSE;
    // A restart inside an open N-up sheet carries on with that sheet.
    if (restarted && flow.cellsOnSheet == 0) {
        flow.resendAll = TRUE;
        return Outcome(pdev, WriteRestartHeader(pdev));
    }
    flow.totalRotation = flow.pageRotation + flow.baseRotation;
    if (flow.totalRotation >= 360)
        flow.totalRotation -= 360;
    return Outcome(pdev, TRUE);
}

BOOL VectorStartPage(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    if (pso->dhsurf == nullptr)
        return TRUE;
    pdev->pageSurface = pso;
    if (Failed(pdev))
        return FALSE;
    PageFlow& flow = pdev->flow;
    if (flow.sheetCount == 0 && !HasJobFlag(pdev, JobFlag::HeaderSent) && !StartJob(pdev))
        return FALSE;
    if (flow.cellsOnSheet == 0 && flow.continuousCount == 0) {
        if (!StartSheet(pdev))
            return FALSE;
    } else if (!WriteNupPageSetup(pdev)) {
        return FALSE;
    }
    if (Nup(pdev))
        flow.cellsOnSheet += 1;
    if (pdev->geometry.continuousPaper)
        flow.continuousCount += 1;
    if (Nup(pdev))
        ComputeBindingPosition(*pdev);
    flow.backSide = !flow.backSide;
    flow.logicalPageCount += 1;
    return Outcome(pdev, TRUE);
}

BOOL VectorSendPage(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    PageFlow& flow = pdev->flow;
    if (Nup(pdev)) {
        if (flow.cellsOnSheet < CellsPerSheet(pdev))
            return Outcome(pdev, TRUE);
        flow.cellOrigin = flow.pageOrigin;
    }
    const INT paperSize = pdev->devmode != nullptr ? pdev->devmode->dmPaperSize : 0;
    if ((GetPaperTypeFlag(pdev->papers, paperSize) & kContinuousPaperType) != 0) {
        if (Orientation(pdev) == DMORIENT_LANDSCAPE)
            WriteRotationReset(pdev);
        if (flow.continuousCount < PagesPerCutOf(pdev))
            return Outcome(pdev, TRUE);
    }
    // A cancelled job still ends its sheet, so the printer is not left mid-page.
    const BOOL result = CheckAbort(pso);
    WritePageTrailer(pdev);
    flow.sheetCount += 1;
    flow.facesSent += 1;
    // A secure job's blocks go out only at the job end.
    if (Setting(pdev, SettingId::SecureMode) == 0 && !FlushSpool(pdev))
        return FALSE;
    flow.cellsOnSheet = 0;
    flow.pageRotation = 0;
    ClearJobFlag(pdev, JobFlag::Rotated);
    SetSheetExtents(*pdev);
    flow.continuousCount = 0;
    return Outcome(pdev, result);
}

BOOL VectorEndDoc(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    // A document without pages has sent nothing and ends without a byte.
    BOOL result = HasJobFlag(pdev, JobFlag::HeaderSent) ? EndJob(pdev) : TRUE;
    FreeOutputBuffers(pdev);
    FreeDownloadedFontList(pdev);
    ClearJobFlag(pdev, JobFlag::DocStarted);
    ClearJobFlag(pdev, JobFlag::HeaderSent);
    ClearJobFlag(pdev, JobFlag::Restarted);
    return Outcome(pdev, result);
}
