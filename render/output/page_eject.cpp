// The sheet end. Frames and marks are drawn over the whole sheet in device pixels, so
// for them the driver's scale is off, the page is unturned and the printable frame is
// the sheet; all three come back afterwards. FF is a PCL control code, not an HP-GL/2 one.
#include "render/output/page_eject.h"

#include <algorithm>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/cell_setup.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/pcl_writers.h"
#include "render/output/pjl_tables.h"

namespace {

// Ends a printed sheet: it draws the N-up frames or the poster crosses that are switched on, then
// sends the form feed, and after a transparency it also feeds and ejects an interleaf sheet.
// WritePageTrailer runs the whole sequence and calls WritePageEject once for the page and once
// more for the interleaf. The drawing routines work by changing the PDEV's geometry, page flow and
// settings for a moment, so what they saved must be put back before the form feed goes out. Sheet
// commands go out in PCL and strokes in HP-GL/2, so the language switches are part of the order.
constexpr BYTE kFormFeed = 0x0C;
constexpr INT kLayoutPoster = 2;
constexpr LONG kTenthDecipointsPerInch = 7200;
constexpr LONG kPlotterUnitsPerInch = 1016;
constexpr DWORD kMarkMerge = 240;         // MC1,240: the marks paint over the page
constexpr INT kMarkPalette = 5;
constexpr LONG kTickTenthsOfMm = 30;      // half a cross: 3 mm
constexpr DWORD kManualSource = 4;
// Round ends and round joins, a miter limit of 32767 and a pen of 0.08 mm. No semicolon is needed
// between LA and PW, because the next mnemonic ends an HP-GL/2 instruction.
constexpr char kMarkLines[] = "LA1,4,2,4,3,32767PW0.08";
constexpr char kTransparency[] = "Transparency";

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool InfoOn(const PDEV* pdev, PrinterInfoId id)
{
    return GetPrinterInfoInt(pdev->printerInfoView, id) != 0;
}

LONG Dpi(const PDEV* pdev)
{
    return pdev->devmode != nullptr ? pdev->devmode->dmYResolution : pdev->dpi;
}

// Device pixels to tenths of a decipoint, rounded down: 4960 pixels at 600 dpi give 4960 x 7200 /
// 600 = 59520, that is 5952 decipoints. The product is taken in 64 bits because it passes a LONG
// above 298261 pixels. An unknown resolution gives 0 instead of a division by zero.
int FrameTenths(LONG pixels, LONG dpi)
{
    return dpi > 0 ? static_cast<int>(static_cast<LONGLONG>(pixels) * kTenthDecipointsPerInch / dpi) : 0;
}

bool Colour(const PDEV* pdev)
{
    return Setting(pdev, SettingId::ColorMode) != 0;
}

// A stroke: PU to the start, PE and the encoded end.
void Stroke(PDEV* pdev, LONG x0, LONG y0, LONG x1, LONG y1)
{
    MovePenTo(pdev, x0, y0);
    Hpgl2Printf(pdev, "PE");
    WriteEncodedPoint(pdev, POINTL{x1, y1});
    // PE reads everything up to its terminator as encoded coordinates, so without this semicolon
    // the next instruction would be taken as data.
    Hpgl2Printf(pdev, ";");
}

// Thin lines with round ends; the caches of what LA and PW set are unknown after them.
void MarkLines(PDEV* pdev)
{
    Hpgl2Printf(pdev, "%s", kMarkLines);
    // The string above bypasses the caching writers. These are the start values of
    // ResetOutputState, which no real command matches, so the next path sends its own line
    // attributes again.
    OutputState& o = pdev->output;
    o.lineCap = 512;
    o.lineJoin = 8192;
    o.miterLimit = 0.0f;
    o.penWidthKind = kPenWidthNone;
    o.penWidth = 0;
}

// Lengths are 24.8 fixed point: 5 << 8 is 1280, a pattern length of 5.0. Border 1 and values above
// 5 fall to line type 0; border 0 does not get here, since WritePageEject then skips the frames.
void SetFrameLineType(PDEV* pdev, INT border)
{
    switch (border) {
    case 2: SetLineType(pdev, 2, 5 << 8, 1); break;
    case 3: SetLineType(pdev, 2, 2 << 8, 1); break;
    case 4: SetLineType(pdev, 5, 8 << 8, 1); break;
    case 5: SetLineType(pdev, 6, 10 << 8, 1); break;
    default: SetLineType(pdev, 0, 0, 0); break;
    }
}

void DrawNupFrames(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    PdevGeometry& g = pdev->geometry;
    SetMergeControl(pdev, kMarkMerge);
    // From here to the end the PDEV describes the bare sheet. The old flag is remembered so that
    // it is set again only if it was set before. A return added in between would leave the next
    // page with the sheet's geometry.
    const bool rotated = HasJobFlag(pdev, JobFlag::Rotated);
    ClearJobFlag(pdev, JobFlag::Rotated);
    const LONG keptWidth = g.physicalPageWidth;
    const LONG keptHeight = g.physicalPageHeight;
    const SIZEL keptFrame = flow.frameExtent;
    const SIZEL sheet = NupSheetExtent(pdev);
    const LONG sw = sheet.cx;
    const LONG sh = sheet.cy;
    g.physicalPageWidth = sw;
    g.physicalPageHeight = sh;
    flow.frameExtent = SIZEL{sw, sh};
    LONG c = 1;
    LONG r = 1;
    NupSheetGrid(pdev, &c, &r);
    // Whole pixels per cell; the remainder stays outside the last column. A sheet 4961 wide with 2
    // columns has cw = 2480, so the right edge is drawn at 2 x 2480 - 2 = 4958.
    const LONG cw = sw / c;
    const LONG ch = sh / r;

    const LONG dpi = Dpi(pdev);
    char text[24];
    SetHpgl2Mode(pdev, FALSE);
    FormatTenths(FrameTenths(sw, dpi), text);
    // The escape is left open so that the height below joins the same ESC*c sequence; the height
    // closes it.
    WritePclEscape(pdev, "\x1b*c", 'x', text, FALSE);
    FormatTenths(FrameTenths(sh, dpi), text);
    WritePclEscape(pdev, "\x1b*c", 'y', text, TRUE);
    ComputeImageShiftMargins(*pdev, TRUE);
    SetCursorPosition(pdev, POINTL{0, 0});
    // The picture frame is anchored at the current cursor, so the cursor has to be at 0, 0 before
    // this goes out.
    WritePclEscape(pdev, "\x1b*c", 't', "0", TRUE);
    // One inch of plotter units is mapped to dpi user units, so the strokes below can be given in
    // device pixels.
    SetScalingPoints(pdev, 0, 0, kPlotterUnitsPerInch, kPlotterUnitsPerInch);
    SetScale(pdev, pdev->dpi, pdev->dpi);
    const LONG patternHeight = static_cast<LONG>(pdev->matrixHeight);
    // The rest of the sheet height over the pattern height, for example 7016 % 16 = 8. The test
    // keeps a zero pattern height from dividing.
    const LONG anchor = patternHeight > 0 ? sh % patternHeight : 0;
    if (Colour(pdev)) {
        SelectPclPalette(pdev, kMarkPalette);
        if (Setting(pdev, SettingId::GrayAsBlack) != 0)
            SetAnchorCorner(pdev, 0, anchor);
    } else {
        SetAnchorCorner(pdev, 0, anchor);
    }
    if (pdev->devmode == nullptr || pdev->devmode->dmDuplex == DMDUP_SIMPLEX)
        SetClipWindow(pdev, nullptr);
    MarkLines(pdev);
    if (Colour(pdev))
        SelectSolidBrushPattern(pdev, 0, TRUE);
    SetScreenedVectors(pdev, 0, 0);
    SetFrameLineType(pdev, Setting(pdev, SettingId::NupBorder));

    // The outer lines lie a pixel or two inside the sheet; the loops add the c - 1 vertical and r
    // - 1 horizontal separators between the cells.
    Stroke(pdev, 1, sh - 1, 1, 0);
    for (LONG i = 1; i < c; ++i)
        Stroke(pdev, i * cw, sh - 1, i * cw, 0);
    Stroke(pdev, c * cw - 2, sh - 1, c * cw - 2, 0);
    Stroke(pdev, sw - 1, sh - 2, 0, sh - 2);
    for (LONG j = 1; j < r; ++j)
        Stroke(pdev, sw - 1, sh - j * ch - 1, 0, sh - j * ch - 1);
    Stroke(pdev, sw - 1, 1, 0, 1);

    if (rotated)
        SetJobFlag(pdev, JobFlag::Rotated);
    g.physicalPageWidth = keptWidth;
    g.physicalPageHeight = keptHeight;
    flow.frameExtent = keptFrame;
}

// A cross at (x, y); `lower` draws its vertical stroke upwards, `right` its horizontal leftwards.
void Cross(PDEV* pdev, LONG x, LONG y, LONG t, bool lower, bool right)
{
    if (lower)
        Stroke(pdev, x, y + t, x, y - t);
    else
        Stroke(pdev, x, y - t, x, y + t);
    if (right)
        Stroke(pdev, x + t, y, x - t, y);
    else
        Stroke(pdev, x - t, y, x + t, y);
}

// Marks the corners of one poster tile, except the corner that is also a corner of the whole
// poster. The tile offset is set to zero meanwhile, because the crosses are placed on the sheet
// and not on the enlarged picture.
void DrawPosterMarks(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    const POINTL keptOffset = flow.posterTileOffset;
    flow.posterTileOffset = POINTL{0, 0};
    SetMergeControl(pdev, kMarkMerge);
    if (Colour(pdev))
        SelectPclPalette(pdev, kMarkPalette);
    SetClipWindow(pdev, nullptr);
    MarkLines(pdev);
    if (Colour(pdev))
        SelectSolidBrushPattern(pdev, static_cast<DWORD>(Setting(pdev, SettingId::PosterMarkColor)), TRUE);
    SetScreenedVectors(pdev, 0, 0);

    LONG columns = 1;
    LONG rows = 1;
    PosterGrid(pdev, &columns, &rows);
    // The tile index counts row by row: with 3 columns and 2 rows, 4 faces sent give k = 4, column
    // 1, row 1. This holds only while facesSent does not yet include the sheet being ended.
    // PosterGrid returns at least 1 x 1, which keeps the divisors from being zero.
    const LONG k = static_cast<LONG>(flow.facesSent % static_cast<DWORD>(columns * rows));
    const LONG column = k % columns;
    const LONG row = k / columns;
    // At 600 dpi this is 600 x 30 / 254 = 70 pixels.
    const LONG t = Dpi(pdev) * kTickTenthsOfMm / 254;
    // The crosses sit in the middle of the overlap strip: an overlap of 120 pixels puts them 60
    // from the edge. A negative overlap counts as none.
    const LONG h = std::max<LONG>(0, pdev->geometry.posterOverlap) / 2;
    const POINTL f = flow.frameOrigin;
    const SIZEL e = flow.frameExtent;
    const bool firstColumn = column == 0;
    const bool firstRow = row == 0;
    const bool lastColumn = column == columns - 1;
    const bool lastRow = row == rows - 1;
    // In a 2 x 2 poster the first tile skips only this cross and draws the other three. A 1 x 1
    // poster draws none, and the centre tile of 3 x 3 draws all four.
    if (!(firstColumn && firstRow))
        Cross(pdev, f.x + h, f.y + h, t, false, false);
    if (!(firstColumn && lastRow))
        Cross(pdev, f.x + h, e.cy - h, t, true, false);
    if (!(lastColumn && firstRow))
        Cross(pdev, e.cx - h, f.y + h, t, false, true);
    if (!(lastColumn && lastRow))
        Cross(pdev, e.cx - h, e.cy - h, t, true, true);
    flow.posterTileOffset = keptOffset;
}

// The media the sheet was printed on: its source and weight, any media type.
MediaChoice PageMedia(const PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    // The WORD cast stops a negative dmDefaultSource from being sign-extended into a large DWORD.
    DWORD source = dm != nullptr ? static_cast<WORD>(dm->dmDefaultSource) : kSourceAutomatic;
    INT weight = Setting(pdev, SettingId::MediaWeight);
    if (IsCoverPage(pdev)) {
        source = static_cast<DWORD>(Setting(pdev, SettingId::CoverSource));
        weight = Setting(pdev, SettingId::CoverMediaWeight);
    }
    // Tested after the cover page, so these two paper sizes override the cover source as well; the
    // weight stays as chosen.
    if (dm != nullptr && (dm->dmPaperSize == 257 || dm->dmPaperSize == 258))
        source = kManualSource;
    return MapMedia(source, static_cast<DWORD>(weight), 0, pdev);
}

// Papers a wide-feed model takes from the manual slot only, with its fixed media command.
bool ManualSlotPaper(const PDEV* pdev)
{
    if (!InfoOn(pdev, PrinterInfoId::WidePaperFeed) || pdev->devmode == nullptr)
        return false;
    const INT paper = pdev->devmode->dmPaperSize;
    return paper == 71 || paper == 72 || paper == 274;
}

}  // namespace

// Custom counts below 1 are raised to 1, so callers may divide by either result. Two tiles lie
// side by side in landscape and one above the other in portrait; a tile setting not listed gives a
// single sheet.
void PosterGrid(const PDEV* pdev, LONG* columns, LONG* rows)
{
    LONG c = 1;
    LONG r = 1;
    switch (Setting(pdev, SettingId::PosterTiles)) {
    case -1:
        c = std::max(1, Setting(pdev, SettingId::PosterColumns));
        r = std::max(1, Setting(pdev, SettingId::PosterRows));
        break;
    case 2:
        if (pdev->geometry.landscape)
            c = 2;
        else
            r = 2;
        break;
    case 4: c = r = 2; break;
    case 9: c = r = 3; break;
    default: break;
    }
    *columns = c;
    *rows = r;
}

BOOL WritePageEject(PDEV* pdev)
{
    // The driver's scale is switched off for the marks only and restored before the form feed.
    // N-up frames take precedence, so a sheet gets frames or poster marks, not both.
    const INT scaling = Setting(pdev, SettingId::ScaleByDriver);
    SetPdevSetting(pdev, SettingId::ScaleByDriver, 0);
    if ((pdev->geometry.layoutFlags & kLayoutNup) != 0 && Setting(pdev, SettingId::NupBorder) != 0)
        DrawNupFrames(pdev);
    else if (Setting(pdev, SettingId::LayoutKind) == kLayoutPoster && Setting(pdev, SettingId::PosterGuideMarks) != 0)
        DrawPosterMarks(pdev);
    SetPdevSetting(pdev, SettingId::ScaleByDriver, scaling);
    if (InfoOn(pdev, PrinterInfoId::EjectClosesPolygon)) {
        SetHpgl2Mode(pdev, FALSE);
        // An empty polygon, opened and closed at once, for printers whose information asks for it.
        // It is HP-GL/2, which is why the switch to PCL is repeated below.
        Hpgl2Printf(pdev, "PM0;PM2");
    }
    SetHpgl2Mode(pdev, FALSE);
    WritePclData(pdev, &kFormFeed, 1);
    // The flag belongs to the job, so an earlier failed write also gives FALSE here.
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL WritePageTrailer(PDEV* pdev)
{
    const BOOL ejected = WritePageEject(pdev);
    if (Setting(pdev, SettingId::TransparencyInterleave) == 0)
        return ejected;
    if (std::strcmp(PageMedia(pdev).pclMediaName, kTransparency) != 0)
        return ejected;
    const MediaChoice interleaf =
        MapMedia(static_cast<DWORD>(Setting(pdev, SettingId::InterleaveSource)), 0, 0, pdev);
    const bool manualSlot = ManualSlotPaper(pdev);
    const DWORD source = manualSlot ? kManualSource : interleaf.pclSource;
    // The source is written directly below, so it is recorded here; the page set-up can then see
    // that the printer was left on the interleaf's source.
    pdev->output.sourceSent = static_cast<LONG>(source);
    SetHpgl2Mode(pdev, FALSE);
    char text[12];
    FormatText(text, sizeof(text), "%u", static_cast<unsigned>(source));
    WritePclEscape(pdev, "\x1b&l", 'h', text, TRUE);
    if (manualSlot) {
        // The 1 before W announces one data byte, the final letter; the count must match if the
        // bytes change.
        static const BYTE kFixedMedia[] = {0x1B, '&', 'n', '1', 'W', 'd'};
        WritePclData(pdev, kFixedMedia, sizeof(kFixedMedia));
    } else {
        SetMediaType(pdev, interleaf.pclMediaName);
    }
    static const BYTE kSpace = ' ';
    WritePclData(pdev, &kSpace, 1);
    return WritePageEject(pdev);
}
