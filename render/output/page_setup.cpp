// The sheet set-up in the part the drawing needs until the full set-up lands: the
// printable frame, the PCL picture frame anchored at the frame's corner, and the HP-GL/2
// frame and scale that make one user unit one device pixel. Source, media, orientation,
// page size, margins and the duplex side are left at the printer's defaults.
#include "render/output/page_setup.h"

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/cell_setup.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"

namespace {

constexpr LONG kTenthDecipointsPerInch = 7200;
constexpr LONG kPlotterUnitsPerInch = 1016;
constexpr WORD kContinuousPaperType = 0x10;

// A length of device pixels in tenths of a decipoint, for FormatTenths.
void FrameLength(LONG pixels, LONG dpi, char* out)
{
    const LONGLONG tenths = dpi > 0 ? static_cast<LONGLONG>(pixels) * kTenthDecipointsPerInch / dpi : 0;
    FormatTenths(static_cast<int>(tenths), out);
}

void WriteNumberEscape(PDEV* pdev, const char* prefix, char letter, LONG value, BOOL final)
{
    char text[16];
    FormatText(text, sizeof(text), "%d", static_cast<int>(value));
    WritePclEscape(pdev, prefix, letter, text, final);
}

void WritePictureFrame(PDEV* pdev)
{
    const SIZEL frame = pdev->flow.frameExtent;
    const DEVMODEW* dm = pdev->devmode;
    const INT paper = dm != nullptr ? dm->dmPaperSize : 0;
    const bool continuousLandscape = dm != nullptr && dm->dmOrientation == DMORIENT_LANDSCAPE &&
                                     (GetPaperTypeFlag(pdev->papers, paper) & kContinuousPaperType) != 0;
    const LONG across = continuousLandscape ? frame.cy : frame.cx;
    const LONG down = continuousLandscape ? frame.cx : frame.cy;
    const LONG dpi = dm != nullptr ? dm->dmYResolution : pdev->dpi;
    char text[24];
    FrameLength(across + 1, dpi, text);
    WritePclEscape(pdev, "\x1b*c", 'x', text, FALSE);
    FrameLength(down, dpi, text);
    WritePclEscape(pdev, "\x1b*c", 'y', text, TRUE);
}

// The frame's corner: the image shift as turned for the sheet, in the cell.
void WriteFrameAnchor(PDEV* pdev)
{
    LONG x = pdev->imposition.shiftOffset.x;
    LONG y = pdev->imposition.shiftOffset.y;
    TransformToDevice(*pdev, x, y);
    x += pdev->flow.cellOrigin.x;
    y += pdev->flow.cellOrigin.y;
    WriteNumberEscape(pdev, "\x1b*p", 'x', x < 0 ? 0 : x, FALSE);
    WriteNumberEscape(pdev, "\x1b*p", 'y', y < 0 ? 0 : y, TRUE);
    WritePclEscape(pdev, "\x1b*c", 't', "0", TRUE);
}

}  // namespace

BOOL WritePageSetup(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    flow.frameOrigin = POINTL{0, 0};
    flow.frameExtent = SIZEL{pdev->geometry.physicalPageWidth, pdev->geometry.physicalPageHeight};
    flow.posterTileOffset = POINTL{0, 0};
    if ((pdev->geometry.layoutFlags & kLayoutNup) != 0)
        ComputePageOrigin(*pdev, flow.sheetCount + 1);
    SetupPictureFrame(pdev, TRUE);
    SetHpgl2Mode(pdev, FALSE);
    WritePictureFrame(pdev);
    WriteFrameAnchor(pdev);
    SetScalingPoints(pdev, 0, 0, kPlotterUnitsPerInch, kPlotterUnitsPerInch);
    SetScale(pdev, pdev->dpi, pdev->dpi);
    SetHpgl2Mode(pdev, FALSE);
    return TRUE;
}
