// The sheet set-up of the vector path. The source, feed and page-size commands go out
// only when they change (a new source always re-sends the page size); the orientation,
// picture frame and cursor go out on every sheet of the general set-up, and on a plain
// duplex sheet only when its front's orientation or the paper changed. Every length that
// is divided by the resolution is taken as 0 at a resolution of 0.
#include "render/output/page_setup.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/paper/paper_info.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/cell_setup.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/job_header_print.h"
#include "render/output/pcl_writers.h"
#include "render/output/pjl_tables.h"

namespace {

constexpr INT kLayoutPoster = 2;
constexpr WORD kPaperTypeUseDevmodeSize = 0x1;
constexpr WORD kPaperTypeLongEdgeCapable = 0x20;
constexpr DWORD kLongEnvelope = 0x1;            // of the geometry's long-edge word
constexpr INT kFinisherBin = 18;
constexpr INT kFinishingFeedMask = 0x7717F1;
// Differs from any code WritePageSetup can compare it with (0x80 to 0x83 for the orientations 0 to
// 3), so storing it makes the next plain duplex sheet send its orientation again.
constexpr BYTE kNoOrientation = 255;
// Marks an orientation stored by the plain duplex path. The general path stores the bare code, so
// a duplex sheet that follows one finds no match and sends its own; the low bit still tells
// landscape from portrait.
constexpr BYTE kDuplexOrientation = 0x80;
constexpr DWORD kSourceUpper = 1;
constexpr DWORD kSourceManual = 4;
constexpr DWORD kSourceLargeCapacity = 259;
constexpr INT kMediaBypassSize = 101;           // page size of the papers fed through the bypass turned
constexpr LONG kTopOffsetLength = 1500;         // 5 inches in paper dots: shorter papers are moved down
constexpr LONG kEnvelopeTopOffset = -226;
// 720 decipoints to the inch, in tenths.
constexpr LONG kTenthDecipointsPerInch = 7200;
constexpr LONG kPlotterUnitsPerInch = 1016;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool On(const PDEV* pdev, SettingId id)
{
    return Setting(pdev, id) != 0;
}

bool Info(const PDEV* pdev, PrinterInfoId id)
{
    return GetPrinterInfoInt(pdev->printerInfoView, id) != 0;
}

bool PaperIn(INT paper, std::initializer_list<INT> papers)
{
    return std::find(papers.begin(), papers.end(), paper) != papers.end();
}

INT PaperSize(const PDEV* pdev)
{
    return pdev->devmode->dmPaperSize;
}

WORD PaperType(const PDEV* pdev)
{
    return GetPaperTypeFlag(pdev->papers, PaperSize(pdev));
}

bool ContinuousType(const PDEV* pdev)
{
    return (PaperType(pdev) & kPaperTypeContinuous) != 0;
}

bool LandscapePage(const PDEV* pdev)
{
    return pdev->devmode->dmOrientation == DMORIENT_LANDSCAPE;
}

// The vertical resolution serves both axes, so widths are converted with it as well.
LONG Dpi(const PDEV* pdev)
{
    return pdev->devmode->dmYResolution;
}

// The product is taken in 64 bits and the quotient is truncated toward zero: 1500 paper dots (5
// inches) at 600 dpi give 3000 pixels.
LONG PerDpi(const PDEV* pdev, LONG paperDots)
{
    return static_cast<LONG>(static_cast<LONGLONG>(paperDots) * Dpi(pdev) / kPaperDotsPerInch);
}

// A one-page job has no second side to feed, so the setting alone does not start the pass
// handling.
bool ManualDuplexJob(const PDEV* pdev)
{
    return On(pdev, SettingId::ManualDuplex) && Setting(pdev, SettingId::ManualDuplexPages) > 1;
}

bool EnvelopeFedTurned(const PDEV* pdev)
{
    return Info(pdev, PrinterInfoId::WidePaperFeed) && PaperIn(PaperSize(pdev), {71, 72, 274});
}

// With final FALSE the PCL sequence stays open for the next parameter of the same group. The
// caller must then see to it that a later call with the same prefix closes it.
void Number(PDEV* pdev, const char* prefix, char letter, LONG value, BOOL final)
{
    char text[16];
    FormatText(text, sizeof(text), "%d", static_cast<int>(value));
    WritePclEscape(pdev, prefix, letter, text, final);
}

// --- source and feed

DWORD PclSourceOf(const PDEV* pdev, const MediaChoice& media)
{
    // The papers fed turned go out as manual feed whatever source the media choice gave.
    return EnvelopeFedTurned(pdev) ? kSourceManual : media.pclSource;
}

void WriteFeed(PDEV* pdev, LONG direction)
{
    Number(pdev, "\x1b/l", 'o', direction, TRUE);
}

// The feed direction of the source; false when a cover job's main sheet ends the
// block without the page size being due again.
bool WriteFeedDirection(PDEV* pdev, DWORD pclSource)
{
    const INT variant = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::EngineVariant);
    const bool plainController = Info(pdev, PrinterInfoId::ControllerVariant) && variant == 1;
    const bool longEdgeCapable = (PaperType(pdev) & kPaperTypeLongEdgeCapable) != 0;
    // The finisher bin is decided first and without regard to the requested source. Where no feed
    // command fits, nothing is sent, but the page size is still due.
    if (Setting(pdev, SettingId::OutputBin) == kFinisherBin) {
        if (longEdgeCapable) {
            if (plainController)
                WriteFeed(pdev, 2);
            else if ((Setting(pdev, SettingId::FinishingFlags) & kFinishingFeedMask) != 0)
                WriteFeed(pdev, (pdev->headerWord & kFinisherFeed2) != 0 ? 2 : 1);
        } else if (plainController) {
            WriteFeed(pdev, 1);
        }
        return true;
    }
    // Without a source named in the DEVMODE, or on another engine, the printer's feed direction is
    // left as it is.
    if ((pdev->devmode->dmFields & DM_DEFAULTSOURCE) == 0 || !PaperIn(variant, {1, 3, 4, 5, 8}))
        return true;
    const INT layout = Setting(pdev, SettingId::LayoutKind);
    // The false returned here keeps WriteFeedBlock from raising PaperChanged. A flag raised
    // earlier, as StartJob does, stays up and still brings the page size.
    if (!IsCoverPage(pdev) && On(pdev, SettingId::CoverPage) && (layout == 1 || layout == 2)) {
        if (!plainController)
            WriteFeed(pdev, 0);
        return false;
    }
    if (pclSource == 2 || pclSource == kSourceManual) {
        if (Info(pdev, PrinterInfoId::WidePaperFeed))
            WriteFeed(pdev, On(pdev, SettingId::CustomFeedSwap) ? 2 : 1);
        else
            WriteFeed(pdev, On(pdev, SettingId::LongEdgeFeed) && longEdgeCapable ? 2 : 1);
        return true;
    }
    // From the remaining sources a direction goes out for six paper sizes on this controller;
    // other papers get none.
    if (plainController) {
        const INT paper = PaperSize(pdev);
        if (PaperIn(paper, {9, 1, 13}))
            WriteFeed(pdev, 2);
        else if (PaperIn(paper, {260, 261, 262}))
            WriteFeed(pdev, 1);
    }
    return true;
}

// Remembers the source so that the next sheet from the same one skips the block, then makes the
// page size due again. The flag must be raised before the caller tests PaperChanged, so this runs
// ahead of the orientation and size steps.
void WriteFeedBlock(PDEV* pdev, DWORD pclSource, bool duplexSheet)
{
    pdev->output.sourceSent = static_cast<LONG>(pclSource);
    Number(pdev, "\x1b&l", 'h', static_cast<LONG>(pclSource), TRUE);
    // A new source on a duplex sheet voids the remembered orientation. The general path passes
    // false because it sends the orientation on every sheet anyway.
    if (duplexSheet && pdev->devmode->dmDuplex != DMDUP_SIMPLEX)
        pdev->output.pageSetupByte = kNoOrientation;
    if (WriteFeedDirection(pdev, pclSource))
        SetJobFlag(pdev, JobFlag::PaperChanged);
}

// Transparency resets, media type and the text parsing every set-up restates.
void WriteMediaAndTextParsing(PDEV* pdev, const MediaChoice& media)
{
    ResetPatternTransparency(pdev);
    ResetSourceTransparency(pdev);
    // The commands that follow are PCL escapes, so HP-GL/2 has to be left first.
    SetHpgl2Mode(pdev, FALSE);
    SetMediaType(pdev, EnvelopeFedTurned(pdev) || media.pclMediaName == nullptr ? "" : media.pclMediaName);
    // This controller takes its text as HP-GL/2 labels, so the PCL text state has nothing to
    // restate.
    if (Info(pdev, PrinterInfoId::ControllerVariant))
        return;
    WritePclEscape(pdev, "\x1b&c", 't', "0", TRUE);
    WritePclEscape(pdev, "\x1b&t", 'p', "0", TRUE);
    // The caches change together with the commands just sent. If one is altered without the other,
    // the text writers compare against a state the printer no longer has.
    TextCaches& caches = pdev->textCaches;
    caches.textParsing = 0;
    caches.textPath = 0;
    caches.labelDirection[0] = 0;
    caches.labelDirection[1] = 0;
    Hpgl2Printf(pdev, "DI;");
    SetHpgl2Mode(pdev, FALSE);
}

// --- manual duplex passes

void WriteRestartBlock(PDEV* pdev, bool notify)
{
    // The UEL leaves PCL so that the PJL lines are understood, and the language is entered again
    // after them. The closing reset drops the printer's PCL settings, which is why RestartForPass
    // goes on to the PCL job set-up and WriteSheetSetup repeats the feed block.
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    WritePjlLine(pdev, "@PJL SET QELNOTIFYPAPERSIDE=", nullptr, notify ? "ON\n" : "OFF\n");
    WritePjlLine(pdev, "@PJL ENTER LANGUAGE=PCL\n", nullptr, nullptr);
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);
}

// The printer is told which side comes next where the pass changes.
void RestartForPass(PDEV* pdev, DWORD source)
{
    // The count of sheets already ejected, so 0 before the first one.
    const DWORD sheet = pdev->flow.sheetCount;
    const DWORD pages = static_cast<DWORD>(Setting(pdev, SettingId::ManualDuplexPages));
    if (source == kSourceUpper || source == kSourceLargeCapacity) {
        // The trays print all of one side first, and the pass changes once, after half the pages
        // rounded up: with 7 pages the block comes when 4 sheets are out.
        if (sheet == (pages + 1) / 2)
            WriteRestartBlock(pdev, true);
    } else if (source == kSourceManual) {
        // Fed by hand, the sides alternate: nothing before sheet 0, ON at 1, OFF at 2, ON at 3.
        if ((sheet & 1) != 0)
            WriteRestartBlock(pdev, true);
        else if (sheet > 1)
            WriteRestartBlock(pdev, false);
    }
    // Goes out on each sheet of a manual duplex job, also where no restart block was written.
    WritePclJobSetup(pdev);
}

// --- orientation, size and margins

BYTE Turn(BYTE o, BYTE quarters)
{
    // Adds quarter turns and wraps within 0 to 3: code 3 turned by 3 gives 2.
    return static_cast<BYTE>((o + quarters) % 4);
}

// Exchanges the two landscape codes and leaves the portrait ones alone; SwapEven does the reverse.
BYTE SwapOdd(BYTE o)
{
    return o == 1 ? 3 : o == 3 ? 1 : o;
}

BYTE SwapEven(BYTE o)
{
    return o == 0 ? 2 : o == 2 ? 0 : o;
}

struct SheetOrientation {
    BYTE code;      // the code to send
    BYTE feedCode;  // before the finisher's turn: it decides the top offset
};

// Fits the logical orientation to the way the paper lies in the feed. It changes nothing in the
// PDEV, so pageSetupByte and orientationAngle keep the unadjusted code that later sheets compare
// with.
SheetOrientation AdjustOrientation(const PDEV* pdev, BYTE o)
{
    if (Info(pdev, PrinterInfoId::WidePaperFeed)) {
        const INT paper = PaperSize(pdev);
        const bool swapSides = On(pdev, SettingId::CustomFeedSwap);
        if (PaperIn(paper, {274, 73, 74, 91, 271, 259})) {
            o = Turn(o, 3);
        } else if (PaperIn(paper, {71, 72})) {
            o = Turn(o, 2);
        } else if (paper == kPaperKeyUserSheet) {
            // The exclusive-or pairs 0 with 1 and 2 with 3, trading portrait for landscape,
            // whereas SwapOdd only reverses a landscape page.
            if ((pdev->geometry.longEdge & kLongEnvelope) != 0)
                o = swapSides ? SwapOdd(o) : static_cast<BYTE>(o ^ 1);
            else if (swapSides)
                o = Turn(o, 3);
        }
    }
    SheetOrientation result{o, o};
    // The half turn reaches the sent code alone. With o = 1 the code is 3 but feedCode stays 1, so
    // WriteTopOffset still sees a paper that needs moving.
    if (Setting(pdev, SettingId::FinishingFlags) != 0 && (pdev->headerWord & kFinisherTurn180) != 0)
        result.code = Turn(o, 2);
    return result;
}

// Leaves the sequence open; WriteMargins has to follow to end it, as it does in both set-ups.
void WritePageSizeCode(PDEV* pdev)
{
    const PclPaperRow& row = PclPaperRowFor(PaperSize(pdev), PaperType(pdev));
    const bool bypass = Info(pdev, PrinterInfoId::WidePaperFeed) && PaperIn(PaperSize(pdev), {73, 74, 91, 271});
    Number(pdev, "\x1b&l", 'a', bypass ? kMediaBypassSize : row.pageSize, FALSE);
}

// Sets 6 lines per inch, then a value PCL takes as the top margin in lines, then the text length
// of the paper's row. Its last parameter ends the sequence that the orientation and page size may
// have begun.
void WriteMargins(PDEV* pdev, LONG perforationSkip)
{
    const PclPaperRow& row = PclPaperRowFor(PaperSize(pdev), PaperType(pdev));
    Number(pdev, "\x1b&l", 'd', 6, FALSE);
    Number(pdev, "\x1b&l", 'e', perforationSkip, FALSE);
    Number(pdev, "\x1b&l", 'f', row.textLines, TRUE);
}

// Short papers fed turned start lower on the printer's page.
void WriteTopOffset(PDEV* pdev, BYTE feedCode)
{
    if (!Info(pdev, PrinterInfoId::WidePaperFeed) || (feedCode != 1 && feedCode != 2))
        return;
    const INT paper = PaperSize(pdev);
    LONG offset = 0;
    if (paper == 274) {
        offset = kEnvelopeTopOffset;
    } else if (PaperIn(paper, {73, 74, 91, 271, 259})) {
        Paper description{};
        PaperSizeHundredths size{};
        if (!GetDevicePaper(pdev->papers, paper, pdev->holder, &description, &size) ||
            description.lengthDots >= kTopOffsetLength)
            return;
        // In decipoints, negative for a shorter paper: 1200 dots are 300 short of the limit, and
        // 300 * 72 / 30 gives -720, one inch. The largest shift from a length of 0 is -3600, which
        // fits a SHORT.
        offset = static_cast<SHORT>(-((kTopOffsetLength - description.lengthDots) * 72 / 30));
    } else if (paper == kPaperKeyUserSheet && (pdev->geometry.longEdge & kLongEnvelope) == 0 &&
               On(pdev, SettingId::CustomFeedSwap)) {
        const LONG dpi = Dpi(pdev);
        const LONG full = PerDpi(pdev, kTopOffsetLength);
        const LONG extent = feedCode == 1 ? pdev->geometry.physicalSize.cx : pdev->geometry.physicalSize.cy;
        // A resolution below 10 would make the divisor below zero, so no offset is sent. At 600
        // dpi an extent of 2400 pixels is 600 short of 3000, and 600 * 72 / 60 gives the same -720
        // as the paper dots do above.
        if (dpi / 10 == 0 || extent >= full)
            return;
        offset = static_cast<SHORT>(-(static_cast<LONGLONG>(full - extent) * 72 / (dpi / 10)));
    } else {
        return;
    }
    Number(pdev, "\x1b&l", 'z', offset, TRUE);
}

// --- frame, cursor, rotation

void FrameLength(const PDEV* pdev, LONG pixels, char* out)
{
    // 2400 pixels at 600 dpi become 28800 tenths, that is 2880 decipoints or 4 inches.
    const LONG dpi = Dpi(pdev);
    const LONGLONG tenths = dpi > 0 ? static_cast<LONGLONG>(pixels) * kTenthDecipointsPerInch / dpi : 0;
    FormatTenths(static_cast<int>(tenths), out);
}

void WritePictureFrame(PDEV* pdev, LONG across, LONG down)
{
    char text[24];
    FrameLength(pdev, across + 1, text);
    WritePclEscape(pdev, "\x1b*c", 'x', text, FALSE);
    FrameLength(pdev, down, text);
    WritePclEscape(pdev, "\x1b*c", 'y', text, TRUE);
}

SIZEL PrintableExtent(const PDEV* pdev)
{
    return SIZEL{pdev->geometry.physicalPageWidth, pdev->geometry.physicalPageHeight};
}

// A poster sheet's frame is the whole printable area of one paper.
void SetPosterFrame(PDEV* pdev)
{
    PageFlow& flow = pdev->flow;
    // Stands as the frame when the paper's description cannot be had.
    flow.frameExtent = PrintableExtent(pdev);
    Paper description{};
    PaperSizeHundredths size{};
    if (!GetDevicePaper(pdev->papers, PaperSize(pdev), pdev->holder, &description, &size))
        return;
    if ((description.paperTypeFlag & kPaperTypeUseDevmodeSize) != 0) {
        // Cleared after AdjustOrientation and WriteTopOffset have read the bit for this sheet;
        // moving this step ahead of them would change the turn and the offset.
        if (Info(pdev, PrinterInfoId::WidePaperFeed))
            pdev->geometry.longEdge &= ~kLongEnvelope;
        SetupPaperAreaFromRecord(*pdev, &description, &size);
    }
    // Odd orientation codes are landscape. WriteSheetSetup must have stored this sheet's code
    // before the frame is chosen.
    const PaperArea& area = (pdev->output.pageSetupByte & 1) != 0 ? description.landscape : description.portrait;
    flow.frameExtent = SIZEL{PerDpi(pdev, area.pageX), PerDpi(pdev, area.pageY)};
}

// Centring of one axis: a scaled paper larger than the poster is not centred.
LONG PosterHalf(LONG poster, LONG paperDots, LONG permille, const PDEV* pdev)
{
    // A paper of 3000 dots at 2000 permille is 6000 dots, or 12000 pixels at 600 dpi; a poster
    // 12600 wide then leaves 300 on either side.
    const LONG scaled = PerDpi(pdev, static_cast<LONG>(static_cast<LONGLONG>(paperDots) * permille / 1000));
    return poster > scaled ? (poster - scaled) / 2 : 0;
}

// The tile of this face: a grid count below 1 is one tile.
void SetPosterTileOffset(PDEV* pdev)
{
    // -1 takes the grid from the two count settings, 2 splits a landscape page into columns and a
    // portrait one into rows, 4 and 9 are square grids, and other values mean a single tile.
    const INT tiles = Setting(pdev, SettingId::PosterTiles);
    LONG columns = 1;
    LONG rows = 1;
    if (tiles == -1) {
        columns = std::max(1, Setting(pdev, SettingId::PosterColumns));
        rows = std::max(1, Setting(pdev, SettingId::PosterRows));
    } else if (tiles == 2) {
        (LandscapePage(pdev) ? columns : rows) = 2;
    } else if (tiles == 4 || tiles == 9) {
        columns = rows = tiles == 4 ? 2 : 3;
    }
    const PdevGeometry& g = pdev->geometry;
    const PageFlow& flow = pdev->flow;
    // Tiles run row by row and start over when the grid is full: face 14 of a 3 x 3 grid gives k =
    // 5, column 2 and row 1. Both counts are at least 1, so the divisor is never 0.
    const ULONGLONG k = flow.facesSent % (static_cast<ULONGLONG>(columns) * static_cast<ULONGLONG>(rows));
    const LONG column = static_cast<LONG>(k % static_cast<ULONGLONG>(columns));
    const LONG row = static_cast<LONG>(k / static_cast<ULONGLONG>(columns));
    const LONG permille = static_cast<LONG>(pdev->scalePermille);
    const LONG overlap = g.posterOverlap;
    // Each further column moves the drawing back by one frame less the overlap: with a frame of
    // 4800, an overlap of 100 and column 2, that is -9400 on top of the centring. frameExtent must
    // therefore already be the one SetPosterFrame chose.
    const LONGLONG x = PosterHalf(g.posterPageWidth, g.page.widthDots, permille, pdev) +
                       (LONGLONG{overlap} - flow.frameExtent.cx) * column;
    const LONGLONG y = PosterHalf(g.posterPageHeight, g.page.lengthDots, permille, pdev) +
                       (LONGLONG{overlap} - flow.frameExtent.cy) * row;
    pdev->flow.posterTileOffset.x = static_cast<LONG>(std::clamp<LONGLONG>(x, INT32_MIN, INT32_MAX));
    pdev->flow.posterTileOffset.y = static_cast<LONG>(std::clamp<LONGLONG>(y, INT32_MIN, INT32_MAX));
}

// The frame's corner: the image shift as turned for the sheet, in the cell.
void WriteFrameAnchor(PDEV* pdev)
{
    LONG x = pdev->imposition.shiftOffset.x;
    LONG y = pdev->imposition.shiftOffset.y;
    TransformToDevice(*pdev, x, y);
    x += pdev->flow.cellOrigin.x;
    y += pdev->flow.cellOrigin.y;
    pdev->output.currentPoint = POINTL{0, 0};
    // A PCL cursor value with a sign is a relative move, so a negative corner is held at 0 to keep
    // the position absolute.
    Number(pdev, "\x1b*p", 'x', x < 0 ? 0 : x, FALSE);
    Number(pdev, "\x1b*p", 'y', y < 0 ? 0 : y, TRUE);
    // The frame is anchored at the current cursor, so the position has to go out first.
    WritePclEscape(pdev, "\x1b*c", 't', "0", TRUE);
}

// Expects the stream in PCL and leaves it there; the PCL direction and the HP-GL/2 rotation are
// kept equal.
void WriteDirection(PDEV* pdev, DWORD degrees)
{
    SetPrintDirection(pdev, static_cast<INT>(degrees));
    SetHpgl2Mode(pdev, TRUE);
    SetRotation(pdev, degrees);
    SetHpgl2Mode(pdev, FALSE);
}

void WriteDuplexSide(PDEV* pdev)
{
    if (pdev->devmode->dmDuplex == DMDUP_SIMPLEX || ManualDuplexJob(pdev))
        return;
    // 0 asks PCL for the next side, 1 for the front and 2 for the back. Just the first sheet names
    // its side, and the ones after it follow on.
    LONG side = 0;
    if (pdev->flow.sheetCount == 0)
        side = (Setting(pdev, SettingId::DuplexFirstSide) & 1) != 0 ? 2 : 1;
    Number(pdev, "\x1b&a", 'g', side, TRUE);
}

// One HP-GL/2 unit per device pixel; the fill patterns anchored to the page's foot.
void WriteHpglFrame(PDEV* pdev)
{
    const DWORD dpi = static_cast<DWORD>(std::max<LONG>(0, Dpi(pdev)));
    // The scaling points span one inch of 1016 plotter units and the scale puts dpi user units
    // across it, so at 600 dpi one unit is one pixel.
    SetScalingPoints(pdev, 0, 0, kPlotterUnitsPerInch, kPlotterUnitsPerInch);
    SetScale(pdev, dpi, dpi);
    const bool colorPatterns = On(pdev, SettingId::ColorMode) && !On(pdev, SettingId::GrayAsBlack);
    if (!colorPatterns) {
        // The remainder sets the patterns' start: a page 7016 pixels high with a matrix of 16 puts
        // the corner at 8. A matrix height of 0 gives 0 rather than a division by zero.
        const LONG height = static_cast<LONG>(pdev->matrixHeight);
        SetAnchorCorner(pdev, 0, height > 0 ? pdev->geometry.physicalPageHeight % height : 0);
    }
    SetHpgl2Mode(pdev, FALSE);
}

// The writers' own results are not looked at in the set-up; a failed write is known from the job
// flag.
BOOL Outcome(const PDEV* pdev)
{
    return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
}

// The manual duplex setting alone rules this path out, even for a job of one page that
// ManualDuplexJob does not count.
bool PlainDuplexSheet(const PDEV* pdev)
{
    return pdev->geometry.layoutFlags == 0 && !On(pdev, SettingId::ManualDuplex) &&
           pdev->devmode->dmDuplex != DMDUP_SIMPLEX && Setting(pdev, SettingId::LayoutKind) != kLayoutPoster &&
           !On(pdev, SettingId::OutputPaperOn) && !ContinuousType(pdev);
}

// The back of a duplex sheet (or a front whose orientation is in force) turns the
// page by the code against the front's angle.
void TurnAgainstFront(PDEV* pdev, BYTE code)
{
    // The codes come in already swapped, so equal orientations cancel out: a front of code 1
    // stands at 90, a back of code 1 arrives as 3, and 90 + 270 wraps to 0. A front of code 0 with
    // a back of code 1 gives 270.
    PageFlow& flow = pdev->flow;
    flow.baseRotation = (flow.orientationAngle + code * 90u) % 360;
    WriteDirection(pdev, 0);
    flow.totalRotation = (flow.baseRotation + flow.pageRotation) % 360;
}

// The page's own corner, whatever the image shift and the cell.
void WritePageCorner(PDEV* pdev)
{
    // Both offsets are zeroed just for the cursor move and put back, since the drawing on this
    // sheet still needs them.
    const POINTL shift = pdev->imposition.shiftOffset;
    const POINTL cell = pdev->flow.cellOrigin;
    pdev->imposition.shiftOffset = POINTL{0, 0};
    pdev->flow.cellOrigin = POINTL{0, 0};
    SetCursorPosition(pdev, POINTL{0, 0});
    pdev->imposition.shiftOffset = shift;
    pdev->flow.cellOrigin = cell;
    WritePclEscape(pdev, "\x1b*c", 't', "0", TRUE);
}

}  // namespace

BOOL WriteSheetSetup(PDEV* pdev)
{
    if (pdev == nullptr || pdev->devmode == nullptr)
        return FALSE;
    PageFlow& flow = pdev->flow;
    const MediaChoice media = SheetMediaChoice(pdev);
    const bool manualDuplex = ManualDuplexJob(pdev);
    // Has to come before anything else is sent, because a restart resets the printer. The feed
    // block below is then repeated even when the source is unchanged.
    if (manualDuplex)
        RestartForPass(pdev, media.source);
    const DWORD source = PclSourceOf(pdev, media);
    if (static_cast<LONG>(source) != pdev->output.sourceSent || manualDuplex)
        WriteFeedBlock(pdev, source, false);
    WriteMediaAndTextParsing(pdev, media);

    const BYTE returned = GetPclOrientation(*pdev, flow.sheetCount + 1);
    pdev->output.pageSetupByte = returned;
    if (flow.sheetCount == 0)
        flow.firstSheetOrientation = returned;
    const SheetOrientation orientation = AdjustOrientation(pdev, returned);
    BYTE code = orientation.code;
    // A continuous roll is fed one way: its landscape pages are turned on the page.
    if (pdev->geometry.continuousPaper && (code == 1 || code == 3)) {
        // Landscape codes 1 and 3 become portrait 0 and 2, and the 270 degrees carry the turn
        // instead. VectorSendPage sets pageRotation back to 0 once the length is cut.
        code = static_cast<BYTE>(code - 1);
        flow.pageRotation = 270;
    }
    // Left open on purpose: the page size, if due, and the margins continue the same sequence.
    Number(pdev, "\x1b&l", 'o', code, FALSE);
    flow.baseRotation = flow.pageRotation;
    flow.totalRotation = flow.pageRotation;
    if (HasJobFlag(pdev, JobFlag::PaperChanged)) {
        WritePageSizeCode(pdev);
        ClearJobFlag(pdev, JobFlag::PaperChanged);
    }
    WriteMargins(pdev, ContinuousType(pdev) ? 0 : 1);
    WriteTopOffset(pdev, orientation.feedCode);

    const bool poster = Setting(pdev, SettingId::LayoutKind) == kLayoutPoster;
    flow.frameOrigin = POINTL{0, 0};
    if (poster)
        SetPosterFrame(pdev);
    else
        flow.frameExtent = PrintableExtent(pdev);
    // On a landscape roll the paper stays upright, so the frame's sides are exchanged here and the
    // direction is set to 270 below.
    const bool turnedRoll = ContinuousType(pdev) && LandscapePage(pdev);
    const SIZEL frame = flow.frameExtent;
    WritePictureFrame(pdev, turnedRoll ? frame.cy : frame.cx, turnedRoll ? frame.cx : frame.cy);

    ComputePageOrigin(*pdev, flow.sheetCount + 1);
    // Cleared for each sheet so that no earlier tile's offset lingers; a poster then works out its
    // own from the frame set above.
    flow.posterTileOffset = POINTL{0, 0};
    if (poster)
        SetPosterTileOffset(pdev);
    SetupPictureFrame(pdev, TRUE);
    WriteFrameAnchor(pdev);
    WriteDirection(pdev, turnedRoll ? 270 : 0);
    WriteDuplexSide(pdev);
    WriteHpglFrame(pdev);
    return Outcome(pdev);
}

BOOL WritePageSetup(PDEV* pdev)
{
    if (pdev == nullptr || pdev->devmode == nullptr)
        return FALSE;
    if (!PlainDuplexSheet(pdev))
        return WriteSheetSetup(pdev);
    PageFlow& flow = pdev->flow;
    const DEVMODEW* dm = pdev->devmode;
    const MediaChoice media = SheetMediaChoice(pdev);
    const DWORD source = PclSourceOf(pdev, media);
    if (static_cast<LONG>(source) != pdev->output.sourceSent)
        WriteFeedBlock(pdev, source, true);
    WriteMediaAndTextParsing(pdev, media);
    // A new paper starts a new sheet, so this face counts as a front.
    if (HasJobFlag(pdev, JobFlag::PaperChanged))
        flow.backSide = FALSE;

    BYTE o = GetPclOrientation(*pdev, flow.sheetCount + 1);
    bool sent = false;
    BYTE feedCode = o;
    // VectorStartDoc sets resendAll on a restart and StartSheet clears it after a successful
    // set-up. Without it, fronts and backs both come this way, and the stored code decides whether
    // an orientation is sent; a back that opens a restarted document takes the other branch.
    if (!flow.backSide || !flow.resendAll) {
        flow.baseRotation = 0;
        flow.totalRotation = flow.pageRotation;
        const BYTE marked = static_cast<BYTE>(o | kDuplexOrientation);
        if (marked != pdev->output.pageSetupByte) {
            pdev->output.pageSetupByte = marked;
            if (flow.sheetCount == 0)
                flow.firstSheetOrientation = marked;
            // Kept as the reference angle for the following pages until another orientation is
            // sent: code 1 is 90 degrees.
            flow.orientationAngle = o * 90u;
            const SheetOrientation orientation = AdjustOrientation(pdev, o);
            feedCode = orientation.feedCode;
            Number(pdev, "\x1b&l", 'o', orientation.code, FALSE);
            sent = true;
        } else {
            TurnAgainstFront(pdev, SwapOdd(o));
        }
    } else {
        // A back whose orientation differs from the previous page's has its portrait codes
        // exchanged instead: after a front at 90, a back of code 0 becomes 2 and the base rotation
        // is 270.
        TurnAgainstFront(pdev, dm->dmOrientation != pdev->output.duplexPrevOrientation ? SwapEven(o) : SwapOdd(o));
    }
    // Updated after the comparison above, which needs the previous page's value.
    pdev->output.duplexPrevOrientation = dm->dmOrientation;

    const bool paperChanged = HasJobFlag(pdev, JobFlag::PaperChanged);
    if (paperChanged)
        WritePageSizeCode(pdev);
    // Either command leaves its sequence open, so the margins must follow in both cases.
    if (paperChanged || sent) {
        WriteMargins(pdev, 1);
        if (sent)
            WriteTopOffset(pdev, feedCode);
    }
    ComputeDuplexOrigin(*pdev, flow.sheetCount + 1, flow.backSide);
    flow.frameExtent = PrintableExtent(pdev);
    flow.frameOrigin = POINTL{0, 0};
    if (paperChanged || sent)
        WritePictureFrame(pdev, flow.frameExtent.cx, flow.frameExtent.cy);
    flow.posterTileOffset = POINTL{0, 0};
    SetupPictureFrame(pdev, TRUE);

    DWORD rotation = 0;
    if (paperChanged || sent) {
        WritePageCorner(pdev);
        ClearJobFlag(pdev, JobFlag::PaperChanged);
        if (sent)
            WriteDirection(pdev, 0);
    } else {
        // Must be tested before SetPrintDirection below takes over the new direction. The shift is
        // in 300ths of an inch: at 600 dpi the cell moves 100 pixels across, or 110 for a
        // landscape page at 90 degrees, and 10 down.
        if (static_cast<LONG>(flow.baseRotation) != pdev->output.printDirection) {
            // The printer turns the page about its own corner: the cell moves into the paper.
            const LONG dpi = Dpi(pdev);
            const bool wide = LandscapePage(pdev) && flow.baseRotation == 90;
            flow.cellOrigin.x += dpi * (wide ? 55 : 50) / 300;
            flow.cellOrigin.y += dpi * 5 / 300;
        }
        rotation = flow.baseRotation;
        SetPrintDirection(pdev, static_cast<INT>(rotation));
    }
    SetHpgl2Mode(pdev, TRUE);
    // Stays 0 where the page was anchored afresh; otherwise it matches the PCL direction just set,
    // so text and vectors turn together.
    SetRotation(pdev, rotation);
    SetHpgl2Mode(pdev, FALSE);
    WriteDuplexSide(pdev);
    WriteHpglFrame(pdev);
    return Outcome(pdev);
}
