// Cell placement and the page start of the vector path. A further N-up cell is only a
// new origin for the same picture frame: the sheet's source, media and orientation
// stay. Overlay macros run with the printer's own state, so after them the caches of
// the font, colour and line writers no longer tell what is in force.
#include "render/output/cell_setup.h"

#include <algorithm>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/device/private_escape.h"
#include "render/device/render_settings.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/page_flow.h"
#include "render/output/pcl_writers.h"

namespace {

// Works out where the next logical page lands on its sheet and writes the PCL and HP-GL/2 commands
// that put the picture frame there. Data passes through pdev->flow: page origin and page counts go
// in, cellOrigin comes out, so the page origin must be current before a cell is placed. N-up and
// booklet cells turn an order code into a column and row, while continuous paper advances by sheet
// length plus gap. At page start the overlay macros are called, and the cached printer state is
// reset only if one ran.
constexpr INT kLayoutBooklet = 1;
constexpr LONG kTenthDecipointsPerInch = 7200;
constexpr LONG kPlotterUnitsPerInch = 1016;
// Ends a forms list that does not fill its array, so 0xFFFF cannot be used as a macro number.
constexpr WORD kEndOfForms = 0xFFFF;
// An odd value: its low bit would read as landscape, so it must be ruled out before that bit is
// tested.
constexpr BYTE kNoOrientation = 255;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool Nup(const PDEV* pdev)
{
    return (pdev->geometry.layoutFlags & kLayoutNup) != 0;
}

bool LandscapeSheet(const PDEV* pdev)
{
    return (pdev->geometry.layoutFlags & kLayoutLandscapeSheet) != 0;
}

bool QuarterTurned(DWORD angle)
{
    return angle == 90 || angle == 270;
}

// The devmode's resolution wins whenever there is a devmode, even if it is 0; FrameTenths guards
// its division for that reason.
LONG Dpi(const PDEV* pdev)
{
    return pdev->devmode != nullptr ? pdev->devmode->dmYResolution : pdev->dpi;
}

// A length of device pixels in tenths of a decipoint, for FormatTenths; 0 without a resolution.
int FrameTenths(LONG pixels, LONG dpi)
{
    // The product is 64-bit because pixels * 7200 leaves 32 bits above 298261 pixels. For 4961
    // pixels at 600 dpi the result is 59532, which FormatTenths prints as 5953.2.
    return dpi > 0 ? static_cast<int>(static_cast<LONGLONG>(pixels) * kTenthDecipointsPerInch / dpi) : 0;
}

// The walk of an order code: the single bit 1..128, or that bit moved up by 16.
UINT WalkOfCode(INT code)
{
    const UINT bits = static_cast<UINT>(code);
    for (UINT k = 0; k < 8; ++k) {
        // Code 32 and code 0x200000 both give walk 5. Zero or a code with several bits set matches
        // nothing and falls back to walk 0, the same as code 1.
        if (bits == (1u << k) || bits == (0x10000u << k))
            return k;
    }
    return 0;
}

// A portrait document on a landscape sheet (or the reverse) turns the walk with the pages.
INT RemapAcrossSheet(INT code, LONG o)
{
    const bool portrait = o == DMORIENT_PORTRAIT;
    switch (code) {
    case 1: case 0x10000: return portrait ? 32 : 8;
    case 2: case 0x20000: return portrait ? 16 : 4;
    case 4: case 0x40000: return portrait ? 128 : 2;
    case 8: case 0x80000: return portrait ? 64 : 1;
    // Codes 16 to 128, their shifted forms and unknown values pass through unturned.
    default: return code;
    }
}

// Each result is a single bit, so WalkOfCode finds an exact walk for it, such as 5 for 32. The
// reversed setting changes nothing for a portrait document with one page per side, nor for a
// landscape document with two.
INT BookletCode(const PDEV* pdev)
{
    const bool twoPerSide = Setting(pdev, SettingId::BookletDouble) != 0;
    const bool reversed = Setting(pdev, SettingId::BookletReversed) != 0;
    const bool portraitDocument = pdev->flow.nupSheetOrientation == DMORIENT_PORTRAIT;
    if (!twoPerSide)
        return reversed ? (portraitDocument ? 1 : 32) : (portraitDocument ? 1 : 2);
    if (LandscapeSheet(pdev))
        return portraitDocument ? (reversed ? 16 : 4) : 2;
    return portraitDocument ? (reversed ? 64 : 1) : 32;
}

// One axis takes the gutter offset, g1 in the first column or row and g2 in the others; the other
// axis centres the page. With one page per side the centring ignores the cell's position, so only
// the gutter tells the halves apart.
POINTL BookletOrigin(const PDEV* pdev, bool firstColumn, bool firstRow, LONG cw, LONG ch)
{
    const POINTL p = pdev->flow.pageOrigin;
    const LONG pw = pdev->geometry.physicalPageWidth;
    const LONG ph = pdev->geometry.physicalPageHeight;
    const LONG g1 = pdev->geometry.bookletOffset.x;
    const LONG g2 = pdev->geometry.bookletOffset.y;
    const bool turned = QuarterTurned(pdev->flow.pageRotation);
    const bool landscape = pdev->geometry.landscape != FALSE;
    const bool twoPerSide = Setting(pdev, SettingId::BookletDouble) != 0;
    const LONG gutterX = firstColumn ? g1 : g2;
    const LONG gutterY = firstRow ? g1 : g2;
    if (twoPerSide) {
        const LONG extent = landscape ? ph : pw;
        // The page lies across the half when it is turned against the sheet.
        const bool across = landscape ? !turned : turned;
        // The second page lies ch + p.y below the first. With ch 3000, extent 2800 and p.y 40, the
        // first starts at 100 + 20 = 120 and the second at 100 + 60 + 3000 = 3160.
        if (across)
            return POINTL{gutterX, firstRow ? (ch - extent) / 2 + p.y / 2 : (ch - extent) / 2 + 3 * p.y / 2 + ch};
        return POINTL{firstColumn ? (cw - extent) / 2 + p.x / 2 : (cw - extent) / 2 + 3 * p.x / 2 + cw, gutterY};
    }
    if (landscape)
        return turned ? POINTL{(cw - ph) / 2 + p.x, gutterY} : POINTL{gutterX, (ch - ph) / 2 + p.y};
    return turned ? POINTL{gutterX, (ch - pw) / 2 + p.y} : POINTL{(cw - pw) / 2 + p.x, gutterY};
}

POINTL NupCellOrigin(const PDEV* pdev)
{
    LONG c = 1;
    LONG r = 1;
    NupSheetGrid(pdev, &c, &r);
    const SIZEL sheet = NupSheetExtent(pdev);
    // NupSheetGrid returns at least 1 for both counts, so neither division can fail.
    const LONG cw = sheet.cx / c;
    const LONG ch = sheet.cy / r;
    const UINT i = pdev->flow.cellsOnSheet;
    UINT column = 0;
    UINT row = 0;
    if (Setting(pdev, SettingId::LayoutKind) == kLayoutBooklet) {
        CellWalkPosition(WalkOfCode(BookletCode(pdev)), static_cast<UINT>(c), static_cast<UINT>(r), i, &column, &row);
        return BookletOrigin(pdev, column == 0, row == 0, cw, ch);
    }
    const ImpositionState& s = pdev->imposition;
    INT code = LandscapeSheet(pdev) ? s.landscapeOrderCode : s.portraitOrderCode;
    const LONG o = pdev->flow.nupSheetOrientation;
    // The order code was picked by the sheet's orientation; when the document's differs, the code
    // has to be turned before it becomes a walk. A portrait document on a landscape sheet turns
    // code 2 into 16, which is walk 4.
    if ((LandscapeSheet(pdev) && o == DMORIENT_PORTRAIT) || (!LandscapeSheet(pdev) && o == DMORIENT_LANDSCAPE))
        code = RemapAcrossSheet(code, o);
    CellWalkPosition(WalkOfCode(code), static_cast<UINT>(c), static_cast<UINT>(r), i, &column, &row);
    const POINTL p = pdev->flow.pageOrigin;
    // The page origin is added once, not per cell: column 1 with cw 2480 and p.x 50 starts at
    // 2530.
    return POINTL{static_cast<LONG>(column) * cw + p.x, static_cast<LONG>(row) * ch + p.y};
}

// The gap between pages on continuous paper; 0 where the model gives no divisor.
LONGLONG ContinuousGap(const PDEV* pdev)
{
    const INT divisor = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ContinuousGapDivisor);
    if (divisor == 0)
        return 0;
    // Multiplying in 64 bits before dividing keeps the precision: a margin of 50 at 600 dpi with
    // divisor 254 gives 30000 / 254 = 118 pixels.
    return static_cast<LONGLONG>(Setting(pdev, SettingId::PageEndMargin)) * Dpi(pdev) / divisor;
}

// Landscape pages advance along x by the sheet width, others along y by the height. With a gap of
// 118, height 7000 and count 2, the page starts at y = 14236.
POINTL ContinuousOrigin(const PDEV* pdev)
{
    const LONGLONG count = pdev->flow.continuousCount;
    if (count == 0)
        return POINTL{0, 0};
    const LONGLONG gap = ContinuousGap(pdev);
    if (pdev->devmode != nullptr && pdev->devmode->dmOrientation == DMORIENT_LANDSCAPE)
        return POINTL{static_cast<LONG>((gap + pdev->geometry.sheetWidth) * count), 0};
    return POINTL{0, static_cast<LONG>((gap + pdev->geometry.sheetHeight) * count)};
}

// The frame's corner at the cell and the HP-GL/2 frame of one device pixel per unit.
void WriteFrameAnchor(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    // The cursor must be placed first, because ESC*c0T anchors the picture frame at the current
    // cursor position.
    SetRotatedCursorPosition(pdev, POINTL{0, 0});
    WritePclEscape(pdev, "\x1b*c", 't', "0", TRUE);
    SetScalingPoints(pdev, 0, 0, kPlotterUnitsPerInch, kPlotterUnitsPerInch);
    SetScale(pdev, pdev->dpi, pdev->dpi);
}

bool ContinuousLandscape(const PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    return dm != nullptr && dm->dmOrientation == DMORIENT_LANDSCAPE &&
           (GetPaperTypeFlag(pdev->papers, dm->dmPaperSize) & kContinuousPaperType) != 0;
}

void WritePictureFrameSize(PDEV* pdev)
{
    const LONG w = pdev->flow.frameExtent.cx;
    const LONG h = pdev->flow.frameExtent.cy;
    const bool continuous = pdev->devmode != nullptr &&
                            (GetPaperTypeFlag(pdev->papers, pdev->devmode->dmPaperSize) & kContinuousPaperType) != 0;
    // Continuous paper decides by the devmode's orientation alone; the job's Rotated flag counts
    // only for other paper.
    const bool exchanged = continuous ? ContinuousLandscape(pdev) : HasJobFlag(pdev, JobFlag::Rotated);
    const LONG dpi = Dpi(pdev);
    char text[24];
    // The x size, whichever side it comes from, is one pixel larger. A 4961 by 7016 frame at 600
    // dpi gives 5954.4 by 8419.2, or 8420.4 by 5953.2 when exchanged.
    FormatTenths(FrameTenths(exchanged ? h + 1 : w + 1, dpi), text);
    // Left open so that the y size joins the same escape: ESC*c5954.4x8419.2Y.
    WritePclEscape(pdev, "\x1b*c", 'x', text, FALSE);
    FormatTenths(FrameTenths(exchanged ? w : h, dpi), text);
    WritePclEscape(pdev, "\x1b*c", 'y', text, TRUE);
}

// Macro m selected and called: ESC&f<m>y3X.
void CallMacro(PDEV* pdev, WORD macro)
{
    char id[8];
    FormatText(id, sizeof(id), "%u", static_cast<unsigned>(macro));
    // WritePclEscape does not switch language itself, so PCL has to be in force before the macro
    // escape.
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, "\x1b&f", 'y', id, FALSE);
    WritePclEscape(pdev, "\x1b&f", 'x', "3", TRUE);
}

// The macros of every overlay that selects the sheet; whether any was called.
bool CallOverlayMacros(PDEV* pdev)
{
    // Overlays are matched against a page number that starts at 1, while sheetCount is still 0 on
    // the first sheet.
    const UINT page = pdev->flow.sheetCount + 1;
    const UINT count = std::min<UINT>(pdev->overlayCount, kMaxOverlays);
    bool called = false;
    for (UINT i = 0; i < count; ++i) {
        const OverlayRecord& record = pdev->overlays[i];
        if (!OverlaySelectsPage(record, page))
            continue;
        for (WORD macro : record.forms) {
            if (macro == kEndOfForms)
                break;
            CallMacro(pdev, macro);
            // Set per macro, not per overlay: a selected overlay with an empty list leaves the
            // caches untouched.
            called = true;
        }
    }
    return called;
}

// The palettes and pens as a macro may have left them: unknown, then sent again.
void ResendColorState(PDEV* pdev)
{
    OutputState& o = pdev->output;
    for (auto& palette : o.penColors) {
        // Stops one short, so the last entry of each palette keeps its value.
        for (UINT i = 0; i + 1 < kPenPaletteEntries; ++i)
            palette[i] = 0xFFFFFFFF;
    }
    o.palette = -1;
    o.foreground = -1;
    SetupColorPalettes(pdev);
}

}  // namespace

void NupSheetGrid(const PDEV* pdev, LONG* columns, LONG* rows)
{
    LONG c = std::max(1, Setting(pdev, SettingId::NupColumns));
    LONG r = std::max(1, Setting(pdev, SettingId::NupRows));
    // Before the first orientation goes out the sheet lies as the page geometry has it.
    const BYTE sent = pdev->output.pageSetupByte;
    const bool landscapeFeed = sent != kNoOrientation ? (sent & 1) != 0 : pdev->geometry.landscape != FALSE;
    // Two columns by one row become one column by two rows on a landscape feed.
    if (landscapeFeed)
        std::swap(c, r);
    *columns = c;
    *rows = r;
}

// Rows and columns trade places with the landscape flag. Two columns by one row of a 3000 by 2000
// landscape surface make 3000 by 4000, which the exchanged grid of 1 by 2 divides back into 3000
// by 2000 cells.
SIZEL NupSheetExtent(const PDEV* pdev)
{
    const LONG columns = std::max(1, Setting(pdev, SettingId::NupColumns));
    const LONG rows = std::max(1, Setting(pdev, SettingId::NupRows));
    const PdevGeometry& g = pdev->geometry;
    if (g.landscape)
        return SIZEL{g.surfaceWidth * rows, g.surfaceHeight * columns};
    return SIZEL{g.surfaceWidth * columns, g.surfaceHeight * rows};
}

// N-up is tested first, so an N-up job on continuous paper is placed by cell and not by page
// count.
void SetupPictureFrame(PDEV* pdev, BOOL first)
{
    PageFlow& flow = pdev->flow;
    if (Nup(pdev))
        flow.cellOrigin = NupCellOrigin(pdev);
    else if (!pdev->geometry.continuousPaper)
        flow.cellOrigin = flow.pageOrigin;
    else
        flow.cellOrigin = ContinuousOrigin(pdev);
    ComputeImageShiftMargins(*pdev, FALSE);
    if (Nup(pdev) && !first)
        WriteFrameAnchor(pdev);
}

BOOL WriteNupPageSetup(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    SetHpgl2Mode(pdev, FALSE);
    flow.frameOrigin = POINTL{0, 0};
    flow.frameExtent = SIZEL{pdev->geometry.physicalPageWidth, pdev->geometry.physicalPageHeight};
    WritePictureFrameSize(pdev);
    // Has to precede SetupPictureFrame, which builds the cell origin from the page origin.
    ComputePageOrigin(*pdev, flow.sheetCount + 1);
    SetupPictureFrame(pdev, FALSE);
    // Later pages on landscape continuous paper get no anchor here; the first page, with a count
    // of 0, still does.
    if (!(ContinuousLandscape(pdev) && flow.continuousCount > 0))
        WriteFrameAnchor(pdev);
    SetHpgl2Mode(pdev, FALSE);
    // The escape writers return TRUE whatever happens, so the job flag is the only sign of a
    // failed write.
    return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
}

BOOL StartPageState(PDEV* pdev)
{
    // Without a macro the printer state is as the caches have it, and nothing needs resetting or
    // sending.
    if (!CallOverlayMacros(pdev))
        return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
    ResetTextCaches(pdev);
    if (pdev->softFontMask != nullptr)
        *pdev->softFontMask = 0;
    SetHpgl2Mode(pdev, FALSE);
    // ESC*c0F deletes the soft fonts in the printer. The font mask above and the downloaded font
    // list below are cleared with it; otherwise text could select a font that is no longer there.
    WritePclEscape(pdev, "\x1b*c", 'f', "0", TRUE);
    if (Setting(pdev, SettingId::ColorMode) != 0)
        ResendColorState(pdev);
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) == 0) {
        // Needed again because resending the colours may have left HP-GL/2 in force, and the next
        // two escapes are PCL.
        SetHpgl2Mode(pdev, FALSE);
        WritePclEscape(pdev, "\x1b&c", 't', "0", TRUE);
        WritePclEscape(pdev, "\x1b&t", 'p', "0", TRUE);
        pdev->textCaches.labelDirection[0] = 0;
        pdev->textCaches.labelDirection[1] = 0;
        // DI without parameters restores the default label direction, and the cached direction is
        // cleared along with it. Hpgl2Printf switches to HP-GL/2, hence the return to PCL
        // afterwards.
        Hpgl2Printf(pdev, "DI;");
        SetHpgl2Mode(pdev, FALSE);
    }
    // Only the cached cap and join change here; no command is sent for them.
    pdev->output.lineCap = 512;
    pdev->output.lineJoin = 8192;
    FreeDownloadedFontList(pdev);
    return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
}
