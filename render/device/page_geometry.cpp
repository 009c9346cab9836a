// The page a PDEV renders and the GDIINFO/DEVINFO that describe it. Every
// division goes through Scale(), which answers 0 for a zero divisor, so a size
// that slipped past InitPdev's checks gives an empty page, never a fault.
#include "render/device/page_geometry.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "render/device/pdev.h"
#include "render/output/imposition.h"

namespace {

// This id has two effects: DescribePaper takes its area from the DEVMODE, and SetupPageGeometry
// marks the output as continuous paper.
constexpr INT kCustomPaper = 278;
constexpr INT kLayoutBooklet = 1;
constexpr INT kLayoutPoster = 2;
constexpr INT kPrintableOffsetSet = 12;
constexpr WORD kTypeUseDevmodeSize = 0x1;  // PaperTypeFlag: the area comes from the DEVMODE size
constexpr WORD kTypeMirrorPortrait = 0x2;  // PaperTypeFlag: the raster walk runs the other way
constexpr LONG kNupFrame = 8;              // paper dots left round N-up cells for the frame
constexpr ULONG kVectorTextCaps =
    TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_ANY | TC_UA_ABLE | TC_SO_ABLE;
constexpr FLONG kVectorCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                              GCAPS_HALFTONE | GCAPS_OPAQUERECT | GCAPS_SCREENPRECISION;
constexpr FLONG kRasterCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER | GCAPS_DITHERONREALIZE;
// Pins the combined words, so a changed flag list stops the build rather than silently changing
// what is reported to the engine.
static_assert(kVectorTextCaps == 0x1817 && kVectorCaps == 0x2000011F && kRasterCaps == 0x200430, "caps words");

// value x numerator / denominator, wide enough for any 64-bit pair, clamped to LONG;
// 0 for a zero denominator.
LONG Scale(LONGLONG value, LONGLONG numerator, LONGLONG denominator)
{
    if (denominator == 0)
        return 0;
    // The product of two 64-bit values fits in 128 bits, so only the final result needs clamping.
    // Division truncates toward zero: 7 * 1 / 2 gives 3.
    __int128 result = static_cast<__int128>(value) * numerator / denominator;
    return static_cast<LONG>(std::clamp<__int128>(result, INT32_MIN, INT32_MAX));
}

LONG Clamp(LONGLONG value)
{
    // Takes sums already formed in 64 bits, so the clamp sees the true value and not a wrapped
    // one.
    return static_cast<LONG>(std::clamp<LONGLONG>(value, INT32_MIN, INT32_MAX));
}

// --- the PDEV's accessor objects
DEVMODEW* Devmode(PDEV& pdev)
{
    return pdev.holder != nullptr ? pdev.holder->devmode : nullptr;
}

INT GetSetting(PDEV& pdev, SettingId id)
{
    // A missing accessor reads as 0, the same as a setting that is off. Callers that divide by a
    // setting must therefore raise it to 1 first, as Columns and Rows do.
    if (pdev.holder == nullptr || pdev.holder->accessor == nullptr)
        return 0;
    return pdev.holder->accessor->GetInt(id);
}

void SetSetting(PDEV& pdev, SettingId id, INT value)
{
    // Without a holder the write is dropped silently, and a later GetSetting still returns 0.
    if (pdev.holder != nullptr)
        pdev.holder->SetInt(id, value);
}

void InvertSetting(PDEV& pdev, SettingId id)
{
    // Any non-zero value becomes 0 and 0 becomes 1, so a second call switches the setting back.
    SetSetting(pdev, id, GetSetting(pdev, id) != 0 ? 0 : 1);
}


bool DriverScaling(PDEV& pdev)
{
    // Both the printer data and the job must ask for it; ScaleByDriver alone does not apply the
    // percentage.
    return GetPrinterInfoInt(pdev.printerInfoView, PrinterInfoId::DriverScaling) != 0 &&
           GetSetting(pdev, SettingId::ScaleByDriver) != 0;
}

LONG Dpi(const PDEV& pdev)
{
    return static_cast<LONG>(pdev.dpi);
}

LONG Pixels(const PDEV& pdev, LONG paperDots)
{
    // Truncates to whole pixels, so converted parts may add up to slightly less than the converted
    // whole.
    return Scale(paperDots, Dpi(pdev), kPaperDotsPerInch);
}

// --- page descriptions
BOOL DescribePaper(PDEV& pdev, INT paperId, Paper* description, PaperSizeHundredths* size)
{
    // The description is looked up first, because the steps below overwrite its sizes but still
    // use the margins and type flag it supplies.
    if (!GetDevicePaper(pdev.papers, paperId, pdev.holder, description, size))
        return FALSE;
    if (paperId == kCustomPaper) {
        SetupCustomPaperArea(pdev, description, size);
        pdev.geometry.customPaper = TRUE;
    }
    // Tested after the custom paper id and independently of it. These helpers also write shared
    // geometry fields, so the paper described last determines them.
    if ((description->paperTypeFlag & kTypeUseDevmodeSize) != 0)
        SetupPaperAreaFromRecord(pdev, description, size);
    return TRUE;
}

// One poster dimension of k tiles overlapping by o.
LONG PosterGrow(LONG size, LONG tiles, LONG overlap)
{
    // Neighbouring tiles share one overlap, so k tiles lose k - 1 of them: three tiles of 1000
    // with an overlap of 30 cover 2940. One tile keeps its size.
    return Clamp(static_cast<LONGLONG>(size) * tiles - static_cast<LONGLONG>(tiles - 1) * overlap);
}

void GrowPosterArea(PDEV& pdev, PaperArea* area, LONG overlap)
{
    LONG x = area->pageX;
    LONG y = area->pageY;
    // Tile counts other than 2, 4, 9 and -1 leave the area at one sheet.
    INT tiles = GetSetting(pdev, SettingId::PosterTiles);
    // Two sheets are joined along their long sides, which turns the poster. A sheet of 800 x 1100
    // with an overlap of 20 becomes 1100 wide and 2 * 800 - 20 = 1580 high.
    if (tiles == 2) {
        area->pageX = y;
        area->pageY = PosterGrow(x, 2, overlap);
    } else if (tiles == 4 || tiles == 9) {
        LONG k = tiles == 4 ? 2 : 3;
        area->pageX = PosterGrow(x, k, overlap);
        area->pageY = PosterGrow(y, k, overlap);
    } else if (tiles == -1) {
        // A grid count below 1 is no grid: the tile stays one sheet.
        LONG columns = std::max(1, GetSetting(pdev, SettingId::PosterColumns));
        LONG rows = std::max(1, GetSetting(pdev, SettingId::PosterRows));
        // The sides are exchanged before the grid is applied, so the column count multiplies the
        // former height.
        if (GetSetting(pdev, SettingId::PosterSameOrientation) == 0)
            std::swap(x, y);
        area->pageX = PosterGrow(x, columns, overlap);
        area->pageY = PosterGrow(y, rows, overlap);
    }
}

void SetupPoster(PDEV& pdev, const DEVMODEW& dm)
{
    PdevGeometry& g = pdev.geometry;
    // The overlap is at least one paper dot even when the setting is off. The width setting is in
    // tenths of a millimetre, hence the divisor 254.
    LONG overlap = 1;
    if (GetSetting(pdev, SettingId::PosterOverlap) != 0)
        overlap = std::max<LONG>(1, Scale(GetSetting(pdev, SettingId::PosterOverlapWidth), kPaperDotsPerInch, 254));
    g.posterOverlap = Pixels(pdev, overlap);
    // Both orientations are grown because ApplyPageRotation later chooses between them. This works
    // on the freshly described output paper; running it again would enlarge the poster a second
    // time.
    GrowPosterArea(pdev, &g.output.portrait, overlap);
    GrowPosterArea(pdev, &g.output.landscape, overlap);
    // On a landscape document the two sides of the landscape area are taken in exchange.
    if (dm.dmOrientation == DMORIENT_LANDSCAPE) {
        g.posterPageWidth = Pixels(pdev, g.output.landscape.pageY);
        g.posterPageHeight = Pixels(pdev, g.output.landscape.pageX);
    } else {
        g.posterPageWidth = Pixels(pdev, g.output.portrait.pageX);
        g.posterPageHeight = Pixels(pdev, g.output.portrait.pageY);
    }
}

void SetupLayoutFlags(PDEV& pdev, bool poster)
{
    PdevGeometry& g = pdev.geometry;
    // The layout flags start afresh here, while the imposition flags below are only added to.
    g.layoutFlags = 0;
    if (!poster) {
        INT columns = GetSetting(pdev, SettingId::NupColumns);
        INT rows = GetSetting(pdev, SettingId::NupRows);
        // A grid other than 1 x 1 is N-up. Unequal counts such as 1 x 2 also turn the cells; 2 x 2
        // keeps the document's orientation.
        if (columns != 1 || rows != 1) {
            g.layoutFlags |= kLayoutNup;
            if (columns != rows)
                g.layoutFlags |= kLayoutCellsTurned;
        }
    } else {
        INT tiles = GetSetting(pdev, SettingId::PosterTiles);
        bool same = GetSetting(pdev, SettingId::PosterSameOrientation) != 0;
        // Two tiles always rotate. In a custom grid, rotation follows from tiles matching the
        // orientation of a landscape document or differing from a portrait one.
        if (tiles == 2 || (tiles == -1 && (g.landscape ? same : !same)))
            g.impositionFlags |= kImpositionTileRotation;
    }
    // From here on g.landscape describes the sheet as its cells lie, not the document. Code that
    // needs the document's orientation must look at the DEVMODE or undo the turn with
    // kLayoutCellsTurned.
    if ((g.layoutFlags & kLayoutCellsTurned) != 0)
        g.landscape = !g.landscape;
}

// The portrait area from the DEVMODE size less the record's margins on each edge, and
// the landscape area as that area turned.
void ApplyDevmodeArea(PDEV& pdev, Paper* description, PaperSizeHundredths* pageSize)
{
    const DEVMODEW* dm = Devmode(pdev);
    if (dm == nullptr || description == nullptr)
        return;
    PdevGeometry& g = pdev.geometry;
    // DEVMODE sizes are tenths of a millimetre, 254 to the inch; the result is in paper dots.
    description->widthDots = Scale(dm->dmPaperWidth, kPaperDotsPerInch, 254);
    description->lengthDots = Scale(dm->dmPaperLength, kPaperDotsPerInch, 254);
    PaperArea& area = description->portrait;
    // The record's own area has to be saved before it is overwritten, as the difference stored at
    // the end is measured against it.
    LONG formerX = area.pageX;
    LONG formerY = area.pageY;
    // The margin comes off both edges: 5000 dots with a margin of 100 leave 4800. Margins larger
    // than the paper give 0, not a negative side.
    area.pageX = std::max<LONG>(0, Clamp(static_cast<LONGLONG>(description->widthDots) - 2LL * area.marginX));
    area.pageY = std::max<LONG>(0, Clamp(static_cast<LONGLONG>(description->lengthDots) - 2LL * area.marginY));
    // The landscape area is the same paper turned: its sides and margins exchanged.
    description->landscape = area;
    std::swap(description->landscape.pageX, description->landscape.pageY);
    std::swap(description->landscape.marginX, description->landscape.marginY);
    if (pageSize != nullptr) {
        // Hundredths of a millimetre, 2540 to the inch, and measured on the area inside the
        // margins rather than on the whole paper.
        pageSize->width = static_cast<DWORD>(Scale(area.pageX, 2540, kPaperDotsPerInch));
        pageSize->height = static_cast<DWORD>(Scale(area.pageY, 2540, kPaperDotsPerInch));
    }
    // Positive when the DEVMODE area is smaller than the record's area, negative when it is
    // larger.
    g.customAreaDifference.x = formerX - area.pageX;
    g.customAreaDifference.y = formerY - area.pageY;
}

// --- GDIINFO helpers
struct Extent {
    LONG width;
    LONG height;
};

// (w, h) keeps W : H and fits inside the box; a zero W or H gives an empty page.
Extent FitAspect(LONG boxWidth, LONG boxHeight, LONG w, LONG h)
{
    if (w <= 0 || h <= 0)
        return {0, 0};
    // Compares the two scale factors in whole hundredths and lets the smaller one limit the page.
    // A 200 x 400 page in a 1000 x 1000 box compares 500 with 250, so the height limits and the
    // result is 500 x 1000. Factors that differ by less than a hundredth can tie and pass the box
    // slightly.
    if (static_cast<LONGLONG>(boxWidth) * 100 / w <= static_cast<LONGLONG>(boxHeight) * 100 / h)
        return {boxWidth, Scale(h, boxWidth, w)};
    return {Scale(w, boxHeight, h), boxHeight};
}

LONG Columns(PDEV& pdev)
{
    // At least 1, since NupCell divides by it and a missing setting reads as 0.
    return std::max(1, GetSetting(pdev, SettingId::NupColumns));
}

LONG Rows(PDEV& pdev)
{
    return std::max(1, GetSetting(pdev, SettingId::NupRows));
}

bool IsBooklet(PDEV& pdev)
{
    return GetSetting(pdev, SettingId::LayoutKind) == kLayoutBooklet;
}

// One N-up cell of the sheet, in device pixels.
Extent NupCell(PDEV& pdev, const PdevGeometry& g)
{
    // A booklet uses the whole sheet; other N-up layouts give up the frame once per direction,
    // before the division into cells.
    LONG frame = IsBooklet(pdev) ? 0 : Pixels(pdev, kNupFrame);
    if (!g.landscape)
        return {(g.sheetWidth - frame) / Columns(pdev), (g.sheetHeight - frame) / Rows(pdev)};
    // The sheet sizes are stored as fed, so a landscape layout divides the height by the rows to
    // get the cell's width. With 1 column, 2 rows, no frame and a sheet of 4800 x 6800, the cell
    // is 3400 x 4800.
    return {(g.sheetHeight - frame) / Rows(pdev), (g.sheetWidth - frame) / Columns(pdev)};
}

void FillColorInfo(COLORINFO* ci)
{
    *ci = COLORINFO{};
    // Chromaticities are in units of 1/10000, so red lies at x = 0.6380, y = 0.3350. The gammas
    // below use the same scale: 12500 is 1.25.
    ci->Red = {6380, 3350, 0};
    ci->Green = {2345, 6075, 0};
    ci->Blue = {1410, 932, 0};
    ci->Cyan = {2000, 2450, 0};
    ci->Magenta = {5210, 2100, 0};
    ci->Yellow = {4750, 5100, 0};
    ci->AlignmentWhite = {3127, 3290, 0};
    ci->RedGamma = 12500;
    ci->GreenGamma = 12500;
    ci->BlueGamma = 12500;
    // The dye corrections not named here stay 0 from the reset above.
    ci->MagentaInCyanDye = 585;
    ci->YellowInCyanDye = 120;
    ci->MagentaInYellowDye = 10000;
}

// The caller's GDIINFO (at most cjCaps bytes of it) in a whole zero-filled copy.
GDIINFO ReadCallerGdiInfo(ULONG cjCaps, const GDIINFO* pdevcaps)
{
    // Starting from zeros gives defined values to fields beyond the caller's cjCaps bytes, and to
    // all of them when no buffer is given.
    GDIINFO info{};
    if (pdevcaps != nullptr)
        std::memcpy(&info, pdevcaps, std::min<size_t>(cjCaps, sizeof(GDIINFO)));
    return info;
}

void WriteCallerGdiInfo(PDEV& pdev, const GDIINFO& info, ULONG cjCaps, GDIINFO* pdevcaps)
{
    PdevGeometry& g = pdev.geometry;
    // The geometry records the full result before the copy, so it does not depend on how much the
    // caller's buffer can take or on whether there is one.
    g.surfaceWidth = static_cast<LONG>(info.ulHorzRes);
    g.surfaceHeight = static_cast<LONG>(info.ulVertRes);
    g.physSize = info.szlPhysSize;
    g.physOffset = info.ptlPhysOffset;
    if (pdevcaps != nullptr)
        std::memcpy(pdevcaps, &info, std::min<size_t>(cjCaps, sizeof(GDIINFO)));
}

// The face from the printer data, cut to the LOGFONTW field.
void CopyFace(WCHAR* face, const WCHAR* source)
{
    size_t n = 0;
    // Stops one short of LF_FACESIZE, leaving room for the terminator: at most 31 characters are
    // copied.
    for (; n + 1 < LF_FACESIZE && source[n] != 0; ++n)
        face[n] = source[n];
    face[n] = 0;
}

void CopyFaceText(WCHAR* face, const char16_t* text)
{
    // WCHAR and char16_t are both 16 bits wide on Windows, so the text can be read in place.
    CopyFace(face, reinterpret_cast<const WCHAR*>(text));
}

bool HasDefaultFont(const PDEV& pdev)
{
    return pdev.defaultFont[0] != 0;
}

BOOL MakePalette(PDEV& pdev, DEVINFO* info)
{
    // The PDEV holds the palette handle, so the one from an earlier call is deleted before it is
    // replaced. DEVINFO only receives the same handle.
    if (pdev.palette != nullptr)
        EngDeletePalette(pdev.palette);
    pdev.palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    info->hpalDefault = pdev.palette;
    return pdev.palette != nullptr;
}

void WriteCallerDevInfo(const DEVINFO& info, ULONG cjDevInfo, DEVINFO* pdi)
{
    if (pdi != nullptr)
        std::memcpy(pdi, &info, std::min<size_t>(cjDevInfo, sizeof(DEVINFO)));
}

bool DontJournal(PDEV& pdev)
{
    INT layout = GetSetting(pdev, SettingId::LayoutKind);
    // An ordinary layout with none of the listed settings in use disallows journalling at once.
    // Booklets and posters skip this test and are decided below.
    if (layout != kLayoutBooklet && layout != kLayoutPoster) {
        static constexpr SettingId kJournalIds[] = {SettingId::JournalSetting75, SettingId::JournalSetting109,
                                                    SettingId::WatermarkSelection, SettingId::ManualDuplex,
                                                    SettingId::JournalSetting227, SettingId::HelperProgram};
        bool any = false;
        for (SettingId id : kJournalIds)
            any = any || GetSetting(pdev, id) != 0;
        if (!any)
            return true;
    }
    const PRINTER_INFO_2W* printer = pdev.printerInfo2;
    // Any remaining job is journalled unless secure mode meets a printer with a server name, or a
    // booklet prints only a subset of its pages.
    if (GetSetting(pdev, SettingId::SecureMode) != 0 && printer != nullptr && printer->pServerName != nullptr &&
        printer->pServerName[0] != 0)
        return true;
    return layout == kLayoutBooklet && GetSetting(pdev, SettingId::BookletSubsetPages) != 0;
}

}  // namespace

ULONG HalftonePatternSizeForWidth(ULONG matrixWidth)
{
    // A width of 0, as when the PDEV has no matrix, falls to the supercell default like any other
    // size not listed.
    switch (matrixWidth) {
    case 8: return HT_PATSIZE_8x8_M;
    case 12: return HT_PATSIZE_12x12_M;
    case 16: return HT_PATSIZE_16x16_M;
    case 24:
    case 32: return HT_PATSIZE_USER;
    default: return HT_PATSIZE_SUPERCELL_M;
    }
}

LONG DefaultFontHeight(ULONG dpi)
{
    // Ten points at 72 to the inch, rounded to nearest: 600 dpi gives 6036 / 72 = 83, returned as
    // -83. A negative lfHeight asks for the character height without internal leading.
    return -static_cast<LONG>((static_cast<ULONGLONG>(dpi) * 10 + 36) / 72);
}

BOOL SetupPageGeometry(PDEV& pdev)
{
    // The steps below depend on their order and rewrite this DEVMODE. A second run on it would
    // find the output paper in dmPaperSize and take that for the document's page.
    DEVMODEW* dm = Devmode(pdev);
    if (dm == nullptr)
        return FALSE;
    PdevGeometry& g = pdev.geometry;
    // Cleared before any paper is described, because SetupPaperAreaFromRecord may set it to 1.
    if (GetPrinterInfoInt(pdev.printerInfoView, PrinterInfoId::WidePaperFeed) != 0)
        g.longEdge = 0;

    INT outputId = GetSetting(pdev, SettingId::OutputPaperOn) != 0 ? GetSetting(pdev, SettingId::OutputPaperSize)
                                                                   : dm->dmPaperSize;
    static constexpr INT kSizedOutputPapers[] = {263, 264, 275, 276, 277, 279};
    // For these ids the size comes from the settings. It must be in the DEVMODE before
    // DescribePaper, which may compute the area from there, and the clamp keeps it within the
    // DEVMODE's short fields.
    if (std::find(std::begin(kSizedOutputPapers), std::end(kSizedOutputPapers), outputId) !=
        std::end(kSizedOutputPapers)) {
        dm->dmPaperWidth = static_cast<short>(std::clamp(GetSetting(pdev, SettingId::OutputPaperWidth), 0, 32767));
        dm->dmPaperLength = static_cast<short>(std::clamp(GetSetting(pdev, SettingId::OutputPaperLength), 0, 32767));
    }
    // The output paper's size is not kept; g.pageSize comes from the document's page below.
    PaperSizeHundredths outputSize{};
    if (!DescribePaper(pdev, outputId, &g.output, &outputSize))
        return FALSE;

    bool poster = GetSetting(pdev, SettingId::LayoutKind) == kLayoutPoster;
    // Grows the output areas only. The document's page, described next, keeps its single-sheet
    // size.
    if (poster)
        SetupPoster(pdev, *dm);

    if (!DescribePaper(pdev, dm->dmPaperSize, &g.page, &g.pageSize))
        return FALSE;
    // Only now may the id change, since the page above was looked up by the document's own. The
    // offset lookup further down then uses the output paper.
    dm->dmPaperSize = static_cast<short>(outputId);
    g.continuousPaper = dm->dmPaperSize == kCustomPaper;   // 278 is also the continuous roll the page flow cuts

    // The orientation counts only when dmFields marks it as valid. It has to be settled before
    // SetupLayoutFlags, which reads it and may invert it.
    g.landscape = (dm->dmFields & DM_ORIENTATION) != 0 && dm->dmOrientation == DMORIENT_LANDSCAPE;
    SetupLayoutFlags(pdev, poster);

    SetupImposition(pdev);
    POINTL offset{};
    FixedDataView* set12 = pdev.fixedSet12;
    // The set is selected before the offset lookup that receives the same view.
    if (set12 != nullptr)
        set12->SelectSet(kPrintableOffsetSet);
    GetPrintableOffset(set12, pdev.papers, dm->dmPaperSize, dm->dmOrientation, pdev.holder, &offset);
    g.printableOffset.x = Scale(offset.x, dm->dmYResolution, kPaperDotsPerInch);
    g.printableOffset.y = Scale(offset.y, dm->dmYResolution, kPaperDotsPerInch);

    // Taken before ApplyPageRotation may replace the portrait area, so these sizes describe the
    // sheet as fed. NupCell and FillGdiInfo exchange them themselves for a landscape layout.
    g.sheetWidth = Pixels(pdev, g.output.portrait.pageX);
    g.sheetHeight = Pixels(pdev, g.output.portrait.pageY);
    // The whole sheet as it is fed, before any turn.
    pdev.pageDeviceSize = SIZEL{Pixels(pdev, g.output.widthDots), Pixels(pdev, g.output.lengthDots)};
    ApplyPageRotation(pdev);
    return TRUE;
}

BOOL SetupCustomPaperArea(PDEV& pdev, Paper* description, PaperSizeHundredths* pageSize)
{
    // The result is TRUE even when a missing DEVMODE left the description unchanged.
    ApplyDevmodeArea(pdev, description, pageSize);
    return TRUE;
}

BOOL SetupPaperAreaFromRecord(PDEV& pdev, Paper* description, PaperSizeHundredths* pageSize)
{
    ApplyDevmodeArea(pdev, description, pageSize);
    const DEVMODEW* dm = Devmode(pdev);
    // Other printers keep the longEdge value they had; equal sides count as 0.
    if (dm != nullptr && GetPrinterInfoInt(pdev.printerInfoView, PrinterInfoId::WidePaperFeed) != 0)
        pdev.geometry.longEdge = dm->dmPaperWidth > dm->dmPaperLength ? 1 : 0;
    return TRUE;
}

void ApplyPageRotation(PDEV& pdev)
{
    DEVMODEW* dm = Devmode(pdev);
    if (dm == nullptr)
        return;
    PdevGeometry& g = pdev.geometry;
    if (GetSetting(pdev, SettingId::RasterMode) != 0) {
        // The two cases exclude each other through g.landscape, so the mirror settings are
        // inverted at most once per call. A second call would undo them.
        if ((g.page.paperTypeFlag & kTypeMirrorPortrait) != 0 && !g.landscape) {
            InvertSetting(pdev, SettingId::MirrorPortrait);
            InvertSetting(pdev, SettingId::MirrorLandscape);
        }
        if (g.landscape && pdev.rotate90 != 0 && GetSetting(pdev, SettingId::ColorMode) == 0) {
            InvertSetting(pdev, SettingId::MirrorLandscape);
            InvertSetting(pdev, SettingId::MirrorPortrait);
        }
    }
    // Saved before the portrait fields are overwritten; the last step puts these copies into the
    // landscape fields.
    const PaperArea pageFirst = g.page.portrait;
    const PaperArea outputFirst = g.output.portrait;
    // After this, page.portrait and output.portrait hold the area for the layout's current
    // direction, whichever that is.
    if (g.landscape) {
        g.page.portrait = g.page.landscape;
        g.output.portrait = g.output.landscape;
    }
    bool turned = (g.layoutFlags & kLayoutCellsTurned) != 0;
    // Turned cells have already inverted g.landscape, so the comparison recovers the document's
    // own orientation. A portrait document in a 1 x 2 layout has both values true and keeps its
    // sides.
    if ((g.landscape != FALSE) != turned) {
        std::swap(g.page.widthDots, g.page.lengthDots);
        std::swap(g.output.widthDots, g.output.lengthDots);
        std::swap(dm->dmPaperWidth, dm->dmPaperLength);
        std::swap(g.pageSize.width, g.pageSize.height);
    }
    // For a portrait document the landscape fields receive the original portrait areas.
    // FillGdiInfo can then read the document's area from page.landscape in both orientations.
    if ((dm->dmFields & DM_ORIENTATION) != 0 && dm->dmOrientation != DMORIENT_LANDSCAPE) {
        g.page.landscape = pageFirst;
        g.output.landscape = outputFirst;
    }
}

void FillGdiInfo(PDEV& pdev, GDIINFO* info, const PdevGeometry& g, BOOL scaled)
{
    const DEVMODEW* dm = Devmode(pdev);
    if (info == nullptr || dm == nullptr)
        return;
    const LONG dpi = Dpi(pdev);
    // Depends on ApplyPageRotation having run: w and h are the document's area, while a is the
    // area in the layout's direction.
    const LONG w = g.page.landscape.pageX;
    const LONG h = g.page.landscape.pageY;
    const PaperArea& a = g.page.portrait;
    const LONG dmScale = dm->dmScale;

    info->ulVersion = 0x500;
    info->ulTechnology = DT_RASPRINTER;
    // Hundredths of a millimetre divided by a percentage give millimetres: 21000 / 100 = 210. At a
    // scale of 50 the page is reported as 420, twice as large.
    info->ulHorzSize = static_cast<ULONG>(Scale(g.pageSize.width, 1, dmScale));
    info->ulVertSize = static_cast<ULONG>(Scale(g.pageSize.height, 1, dmScale));

    const LONG w0 = Scale(dpi, w, kPaperDotsPerInch);
    const LONG h0 = Scale(dpi, h, kPaperDotsPerInch);
    Extent surface{w0, h0};
    INT layout = GetSetting(pdev, SettingId::LayoutKind);
    // The caller asks for the page at its full resolution, with no fitting to sheet or cell;
    // ComputeFitScale compares this with the fitted result.
    if (scaled) {
        surface = {w0, h0};
    } else if ((g.layoutFlags & kLayoutNup) != 0) {
        Extent cell = NupCell(pdev, g);
        surface = FitAspect(cell.width, cell.height, w, h);
        if (layout == kLayoutBooklet) {
            // A cell larger than the page does not enlarge it; the booklet page then keeps its
            // full size.
            if (surface.width > w0) {
                surface = {w0, h0};
            } else if (GetSetting(pdev, SettingId::BookletReducedSize) != 0) {
                const LONGLONG paperDpi = kPaperDotsPerInch;
                // Shrinks the reported millimetres by fitted width over full width, so the
                // resolution worked out from them stays that of the page. The full width is
                // written out as dpi * w over paper dots, which avoids the truncation already in
                // w0.
                info->ulHorzSize =
                    static_cast<ULONG>(Scale(info->ulHorzSize, surface.width * paperDpi, dpi * LONGLONG{w}));
                info->ulVertSize =
                    static_cast<ULONG>(Scale(info->ulVertSize, surface.height * paperDpi, dpi * LONGLONG{h}));
            }
        }
    } else {
        Extent sheet = g.landscape ? Extent{g.sheetHeight, g.sheetWidth} : Extent{g.sheetWidth, g.sheetHeight};
        if (layout == kLayoutPoster) {
            surface = sheet;
        } else {
            surface = FitAspect(sheet.width, sheet.height, a.pageX, a.pageY);
            // FitAspect compares in whole hundredths and can overshoot: a 1000 x 1000 page in a
            // box of 1005 x 1000 comes back as 1005 x 1005. The limits bring it back to the sheet.
            surface.width = std::min(surface.width, sheet.width);
            surface.height = std::min(surface.height, sheet.height);
        }
    }
    // Applied after the fitting, and in both kinds of call, so the percentage cancels out of the
    // ratios in ComputeFitScale apart from rounding.
    if (DriverScaling(pdev)) {
        INT percent = GetSetting(pdev, SettingId::ScalePercent);
        surface.width = Scale(surface.width, percent, 100);
        surface.height = Scale(surface.height, percent, 100);
    }
    info->ulHorzRes = static_cast<ULONG>(std::max<LONG>(0, surface.width));
    info->ulVertRes = static_cast<ULONG>(std::max<LONG>(0, surface.height));

    // One factor, vertical pixels per paper dot, serves both axes of the offset and the physical
    // size. With h = 6800 and 3400 rows a margin of 100 dots becomes 50 pixels. An empty page
    // gives zeros.
    info->ptlPhysOffset.x = Scale(a.marginX, info->ulVertRes, h);
    info->ptlPhysOffset.y = Scale(a.marginY, info->ulVertRes, h);
    info->szlPhysSize.cx = Scale(g.page.widthDots, info->ulVertRes, h);
    info->szlPhysSize.cy = Scale(g.page.lengthDots, info->ulVertRes, h);

    // Pixels per inch from pixels and hundredths of a millimetre, with dmScale as a percentage.
    // 6000 pixels on 25400 at scale 100 give 600000 * 254 / 25400 / 10 = 600. The horizontal
    // figure is used for both axes.
    LONG logPixels = Scale(static_cast<LONGLONG>(dmScale) * info->ulHorzRes, 254, g.pageSize.width) / 10;
    info->ulLogPixelsX = static_cast<ULONG>(std::max<LONG>(0, logPixels));
    info->ulLogPixelsY = info->ulLogPixelsX;

    info->cBitsPixel = 24;
    info->cPlanes = 1;
    info->ulNumColors = 8;
    info->flRaster = 0;
    info->ulDACRed = info->ulDACGreen = info->ulDACBlue = 0;
    info->ulAspectX = info->ulAspectY = 500;
    // The diagonal of the 500 x 500 aspect, 500 times the square root of 2.
    info->ulAspectXY = 707;
    info->xStyleStep = info->yStyleStep = 1;
    info->denStyleStep = dpi / 25;
    info->ulDevicePelsDPI = 0;
    FillColorInfo(&info->ciDevice);
}

LONG ComputeFitScale(PDEV& pdev, const PdevGeometry& geometry, GDIINFO* scaled, GDIINFO* physical,
                     LONG sheetHeight)
{
    FillGdiInfo(pdev, scaled, geometry, GetSetting(pdev, SettingId::ScaleByDriver) != 0);
    FillGdiInfo(pdev, physical, geometry, FALSE);
    LONG byWidth = Scale(physical->ulHorzRes, 1000, scaled->ulHorzRes);
    LONG byHeight = Scale(physical->ulVertRes, 1000, scaled->ulVertRes);
    // The tighter direction decides: 2400 fitted pixels against 4800 full ones give 500. This
    // field is rewritten on every call, so the last fit is the one that counts.
    pdev.scalePermille = static_cast<WORD>(std::min(byWidth, byHeight));
    if (!IsBooklet(pdev))
        return 0;
    // The document's orientation, not the landscape flag the turned cells inverted.
    const DEVMODEW* dm = Devmode(pdev);
    bool twoPerSide = GetSetting(pdev, SettingId::BookletDouble) != 0;
    bool portrait = dm == nullptr || dm->dmOrientation != DMORIENT_LANDSCAPE;
    // Picks the page side that runs along the sheet height: the vertical one for a portrait
    // document with BookletDouble or a landscape one without it, else the horizontal one.
    LONG r = static_cast<LONG>((twoPerSide && portrait) || (!twoPerSide && !portrait) ? physical->ulVertRes
                                                                                       : physical->ulHorzRes);
    // Takes the user's percentage out again, so the free space is that of the unscaled page.
    if (DriverScaling(pdev))
        r = Scale(r, 100, GetSetting(pdev, SettingId::ScalePercent));
    // Half of what two pages leave on the sheet: 6800 with pages of 3300 gives 100.
    return (sheetHeight - 2 * r) / 2;
}

void FillVectorGdiInfo(PDEV& pdev, ULONG cjCaps, GDIINFO* pdevcaps)
{
    PdevGeometry& g = pdev.geometry;
    GDIINFO scaled = ReadCallerGdiInfo(cjCaps, pdevcaps);
    // Two results are built: scaled goes to the caller, while physical serves the placement on the
    // sheet. Both start from the caller's own values.
    GDIINFO physical = scaled;
    scaled.flTextCaps = kVectorTextCaps;
    scaled.ulPrimaryOrder = PRIMARY_ORDER_ABC;
    scaled.ulHTPatternSize = HT_PATSIZE_6x6_M;
    scaled.ulHTOutputFormat = HT_FORMAT_24BPP;
    scaled.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    g.unrotatedSheetWidth = g.sheetWidth;
    g.unrotatedSheetHeight = g.sheetHeight;

    LONG offset = ComputeFitScale(pdev, g, &scaled, &physical, g.sheetHeight);
    LONG gutter = ComputeBindingPosition(pdev);
    INT binding = GetSetting(pdev, SettingId::BindingPosition);
    bool acrossWidth = (binding & 0x1) != 0;
    bool booklet = IsBooklet(pdev);
    LONG sheetAlong = acrossWidth ? g.sheetWidth : g.sheetHeight;
    LONG pageAlong = static_cast<LONG>(acrossWidth ? physical.ulHorzRes : physical.ulVertRes);
    bool gutterOn = gutter > 0 && (booklet || (binding & 0x10) != 0);
    // The page must be fitted again when the gutter does not fit into the free space. With a sheet
    // of 4800, a page of 4700 and a gutter of 200, only 100 is free, so the second fit uses 4600.
    // A booklet compares with the free space of both halves.
    if (gutterOn && (booklet ? gutter > 2 * offset : sheetAlong - pageAlong < gutter)) {
        // Only this copy loses the gutter; the PDEV keeps the full sheet for the placement below.
        // FillGdiInfo assigns its sizes anew, so the second pass does not shrink the first one's
        // result.
        PdevGeometry shrunk = g;
        (acrossWidth ? shrunk.sheetWidth : shrunk.sheetHeight) -= gutter;
        offset = ComputeFitScale(pdev, shrunk, &scaled, &physical, shrunk.sheetHeight);
    }
    if (booklet) {
        // The halves divide the sheet as it is laid: its long side when the cells turn it.
        LONG half = (g.landscape ? g.sheetHeight : g.sheetWidth) / 2;
        // Starting positions of the two halves. With half = 3400 and offset = 100, a gutter of 120
        // gives 40 and 3460, and a gutter of 60 gives 50 and 3450.
        if (gutter > offset)
            g.bookletOffset = {offset - gutter / 2, half + gutter / 2};
        else
            g.bookletOffset = {offset / 2, half + offset / 2};
    }
    // Set before SetSheetExtents, which derives the shift extent from them. The block below
    // removes the user's percentage.
    g.physicalPageWidth = static_cast<LONG>(physical.ulHorzRes);
    g.physicalPageHeight = static_cast<LONG>(physical.ulVertRes);
    if (DriverScaling(pdev)) {
        INT percent = GetSetting(pdev, SettingId::ScalePercent);
        g.physicalPageWidth = Scale(g.physicalPageWidth, 100, percent);
        g.physicalPageHeight = Scale(g.physicalPageHeight, 100, percent);
    }
    const bool widePaperFeed = GetPrinterInfoInt(pdev.printerInfoView, PrinterInfoId::WidePaperFeed) != 0;
    g.physicalSize = widePaperFeed ? physical.szlPhysSize : SIZEL{0, 0};
    // Measured again, since the page may have been refitted and its percentage removed since the
    // gutter test.
    pageAlong = acrossWidth ? g.physicalPageWidth : g.physicalPageHeight;
    // A booklet centres its pages on the sheet as it is laid, turned by the cells.
    if (booklet && g.landscape)
        sheetAlong = acrossWidth ? g.sheetHeight : g.sheetWidth;
    g.centringOffset = booklet || gutter > 0 ? (sheetAlong - pageAlong) / 2 : 0;
    SetSheetExtents(pdev);
    WriteCallerGdiInfo(pdev, scaled, std::min(cjCaps, kGdiInfoMaxBytes), pdevcaps);
}

void SetSheetExtents(PDEV& pdev)
{
    PdevGeometry& g = pdev.geometry;
    const bool landscapeSheet = g.landscape != FALSE;
    // The extent is rebuilt from whole cells, so it leaves out the frame and any remainder of the
    // division: a booklet sheet of 4801 in 2 columns has cells of 2400 and an extent of 4800.
    if ((g.layoutFlags & kLayoutNup) != 0) {
        // A landscape sheet's cell runs its width along the rows.
        const Extent cell = NupCell(pdev, g);
        g.nupSheetExtent = landscapeSheet ? SIZEL{Clamp(LONGLONG{cell.width} * Rows(pdev)),
                                                  Clamp(LONGLONG{cell.height} * Columns(pdev))}
                                          : SIZEL{Clamp(LONGLONG{cell.width} * Columns(pdev)),
                                                  Clamp(LONGLONG{cell.height} * Rows(pdev))};
    } else {
        g.nupSheetExtent = SIZEL{0, 0};
    }
    // Outside a landscape layout the page's height comes first and its width second.
    pdev.imposition.shiftExtent = landscapeSheet ? SIZEL{g.physicalPageWidth, g.physicalPageHeight}
                                                 : SIZEL{g.physicalPageHeight, g.physicalPageWidth};
}

void FillRasterGdiInfo(PDEV& pdev, ULONG cjCaps, GDIINFO* pdevcaps)
{
    GDIINFO info = ReadCallerGdiInfo(cjCaps, pdevcaps);
    FillGdiInfo(pdev, &info, pdev.geometry, FALSE);
    // Reads the matrix size, so SetupHalftoneMatrix must have run before; without a matrix the
    // supercell pattern is reported.
    info.ulHTPatternSize = HalftonePatternSizeForWidth(pdev.matrixWidth);
    info.ulPrimaryOrder = GetSetting(pdev, SettingId::ColorMode) != 0 ? PRIMARY_ORDER_CBA : PRIMARY_ORDER_ABC;
    info.ulHTOutputFormat = HT_FORMAT_24BPP;
    info.flHTFlags = 0;
    WriteCallerGdiInfo(pdev, info, std::min(cjCaps, kGdiInfoMaxBytes), pdevcaps);
}

BOOL FillVectorDevInfo(PDEV& pdev, ULONG cjDevInfo, DEVINFO* pdi)
{
    DEVINFO info{};
    info.flGraphicsCaps = kVectorCaps | (DontJournal(pdev) ? GCAPS_DONTJOURNAL : 0);
    // With no fonts the two ANSI fonts stay zeroed, but the default font below still gets its
    // character set and face.
    if (pdev.fontCount > 0) {
        LOGFONTW font{};
        font.lfHeight = DefaultFontHeight(pdev.dpi);
        font.lfWeight = FW_NORMAL;
        // 0x31 is fixed pitch with the modern family; the 0x22 given to the Helvetica entry is
        // variable pitch with the swiss family.
        font.lfPitchAndFamily = 0x31;
        info.lfDefaultFont = font;
        info.lfAnsiVarFont = font;
        info.lfAnsiVarFont.lfPitchAndFamily = 0x22;
        CopyFaceText(info.lfAnsiVarFont.lfFaceName, u"Helvetica");
        info.lfAnsiFixFont = font;
        CopyFaceText(info.lfAnsiFixFont.lfFaceName, u"Courier");
    }
    // Set after the copies above, so DEFAULT_CHARSET reaches the default font only and the ANSI
    // fonts keep character set 0.
    info.lfDefaultFont.lfCharSet = DEFAULT_CHARSET;
    CopyFace(info.lfDefaultFont.lfFaceName, pdev.defaultFont);
    // Subtracted as signed values, because an unsigned difference would wrap to a huge count when
    // fontCount2 is the larger.
    info.cFonts = static_cast<ULONG>(std::max(0, static_cast<INT>(pdev.fontCount) -
                                                     static_cast<INT>(pdev.fontCount2)));
    info.iDitherFormat = BMF_24BPP;
    BOOL made = MakePalette(pdev, &info);
    // The caller's structure is filled even when the palette could not be made; the return value
    // alone reports that failure.
    WriteCallerDevInfo(info, cjDevInfo, pdi);
    return made;
}

BOOL FillRasterDevInfo(PDEV& pdev, ULONG cjDevInfo, DEVINFO* pdi)
{
    DEVINFO info{};
    info.flGraphicsCaps = kRasterCaps;
    if (HasDefaultFont(pdev)) {
        info.lfDefaultFont.lfCharSet = DEFAULT_CHARSET;
        CopyFace(info.lfDefaultFont.lfFaceName, pdev.defaultFont);
    }
    // The engine sizes its dither buffer by these two values, and DoDitherColor fills one whole
    // matrix into it. The matrix must therefore exist by now and keep its size afterwards.
    info.cxDither = static_cast<USHORT>(pdev.matrixWidth);
    info.cyDither = static_cast<USHORT>(pdev.matrixHeight);
    info.iDitherFormat = BMF_24BPP;
    BOOL made = MakePalette(pdev, &info);
    WriteCallerDevInfo(info, cjDevInfo, pdi);
    return made;
}
