// The print and finishing lines of the job header and the PCL job set-up that ends it.
// The finisher's rotation bits are kept in the PDEV for the page set-up of every sheet.
#include "render/output/job_header_print.h"

#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/stores/devopt_store.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/page_flow.h"
#include "render/output/pcl_writers.h"
#include "render/output/pjl_tables.h"
#include "render/output/spool_writer.h"

namespace {

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool Carries(const PDEV* pdev, SettingId id)
{
    return pdev->holder != nullptr && pdev->holder->accessor != nullptr &&
           pdev->holder->accessor->HasKey(static_cast<INT>(id));
}

void Line(PDEV* pdev, const char* text)
{
    WritePjlLine(pdev, text, nullptr, nullptr);
}

void Line(PDEV* pdev, const char* prefix, const char* value)
{
    WritePjlLine(pdev, prefix, nullptr, value);
}

bool ContinuousPaper(const PDEV* pdev)
{
    return (GetPaperTypeFlag(pdev->papers, pdev->devmode->dmPaperSize) & kPaperTypeContinuous) != 0;
}

INT CopyCount(const PDEV* pdev)
{
    return pdev->copies > 1 ? static_cast<INT>(pdev->copies) : 1;
}

// --- resolution: the first row of the dpi whose flag and level conditions hold (0: any)
struct ResolutionRow {
    WORD dpi;
    WORD flag;
    WORD levels;
    const char* value;
};
// The search takes the first row that fits, so order matters: rows with a flag stand before the
// flagless ones of their dpi, and a row with a level before its twin without one. Each dpi ends
// with a 0, 0 row, so 300, 600 and 1200 find a value whatever the flags and levels are.
constexpr ResolutionRow kResolutionRows[] = {
    {300, 16, 2, "X600Y600LEVEL2\n"},
    {300, 16, 0, "600\n"},
    {300, 0, 0, "300\n"},
    {600, 1, 2, "X600Y1200LEVEL2\n"},
    {600, 1, 0, "X600Y1200\n"},
    {600, 2, 0, "X600Y2400\n"},
    {600, 32, 0, "FAST1200\n"},
    {600, 64, 0, "FAST1200X2400\n"},
    {600, 0, 2, "X600Y600LEVEL2\n"},
    {600, 0, 4, "X600Y600LEVEL4\n"},
    {600, 0, 16, "X600Y600LEVEL16\n"},
    {600, 0, 32, "X600Y600LEVEL32\n"},
    {600, 0, 0, "600\n"},
    {1200, 2, 0, "X600Y2400\n"},
    {1200, 0, 2, "X1200Y1200LEVEL2\n"},
    {1200, 0, 16, "X1200Y600LEVEL16\n"},
    {1200, 0, 0, "1200\n"},
};

// --- finisher: staple codes of FinishingFlags with their position and rotation bits
struct StapleRow {
    INT code;
    const char* position;
    DWORD portraitBits;
    DWORD landscapeBits;
    bool saddleStitch;
};
constexpr StapleRow kStapleRows[] = {
    {16, "REARCORNER\n", kFinisherFeed2, kFinisherTurn180, false},
    {32, "FRONTCORNER\n", 0, kFinisherFeed2, false},
    {64, "FRONTCORNER\n", kFinisherTurn180 | kFinisherFeed2, 0, false},
    {128, "REARCORNER\n", 0, kFinisherFeed2, false},
    {256, "MIDDLE\n", 0, kFinisherFeed2, false},
    {512, "MIDDLE\n", kFinisherTurn180 | kFinisherFeed2, 0, false},
    {1024, "MIDDLE\n", kFinisherFeed2, kFinisherTurn180, false},
    {4096, "MIDDLE\n", 0, 0, true},
};
// The sum of the codes in kStapleRows: 16 to 1024 give 0x7F0 and 4096 adds 0x1000. A new row needs
// its bit here as well, or its code is masked off and the job counts as unstapled.
constexpr INT kStapleMask = 0x17F0;
constexpr DWORD kPunchThreeHoles = 0x20000;
constexpr DWORD kPunchTurnPortrait = 0x400000;
constexpr DWORD kPunchTurnLandscape = 0x200000;
constexpr DWORD kPunchFeedPortrait = 0x600000;
constexpr DWORD kPunchFeedLandscape = 0x100000;
constexpr BYTE kPunchModel = 6;
constexpr INT kFinisherBin = 18;

// N-up of 2, 6 or 8 turns the sheet against the page.
bool PortraitSheet(const PDEV* pdev)
{
    const INT pages = Setting(pdev, SettingId::PagesPerSheet);
    const bool turned = pages == 2 || pages == 6 || pages == 8;
    const short orientation = pdev->devmode->dmOrientation;
    // A portrait page printed 2-up lies on a landscape sheet and gives false; a landscape page
    // printed 2-up gives true. With 1 or 4 pages the sheet keeps the page's own orientation.
    return (orientation == DMORIENT_PORTRAIT && !turned) || (orientation == DMORIENT_LANDSCAPE && turned);
}

DWORD FinisherOption(const PDEV* pdev)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (pdev->devOpts == nullptr || !pdev->devOpts->Get(static_cast<INT>(SettingId::OptionFinisher), &value, &size))
        return 0;
    return value;
}

bool IsCustomPaperCode(INT code)
{
    return code == DMPAPER_USER || code == kPaperKeyUserSheet || code == kPaperKeyUserEnvelope || code >= 356;
}

// ESC&l#S of dmDuplex: 1 simplex 0, 2 long edge 1, 3 short edge 2.
INT DuplexCode(const PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    INT duplex = dm->dmDuplex;
    if (Setting(pdev, SettingId::LayoutKind) == 2 || Setting(pdev, SettingId::ManualDuplex) != 0)
        duplex = DMDUP_SIMPLEX;
    INT code = duplex == DMDUP_VERTICAL ? 1 : duplex == DMDUP_HORIZONTAL ? 2 : 0;
    const WORD typeFlag = GetPaperTypeFlag(pdev->papers, dm->dmPaperSize);
    const bool turned = (dm->dmOrientation == DMORIENT_PORTRAIT && dm->dmPaperLength < dm->dmPaperWidth) ||
                        (dm->dmOrientation == DMORIENT_LANDSCAPE && dm->dmPaperLength > dm->dmPaperWidth);
    // Turned means that length and width contradict the orientation, so long and short edge trade
    // places and 3 - code swaps 1 and 2. Portrait custom paper 1000 long and 2000 wide with
    // DMDUP_VERTICAL sends 2. Simplex must stay out of this, as 3 - 0 would give 3.
    if (code != 0 && turned && IsCustomPaperCode(PclPaperKey(dm->dmPaperSize, typeFlag)))
        code = 3 - code;
    return code;
}

// With final FALSE the escape stays open for a further parameter of the same prefix, so the call
// that completes it has to follow directly.
void WriteEscapeNumber(PDEV* pdev, const char* prefix, char letter, INT value, BOOL final)
{
    char text[16];
    FormatText(text, sizeof(text), "%d", value);
    WritePclEscape(pdev, prefix, letter, text, final);
}

}  // namespace

void WritePjlNumber(PDEV* pdev, const char* prefix, INT value)
{
    char text[16];
    FormatText(text, sizeof(text), "%d", value);
    WritePjlLine(pdev, prefix, "\n", text);
}

DWORD PayloadTextLength(const PDEV* pdev, EscapeSlot slot)
{
    const EscapeBuffer& payload = EscapeOf(pdev, slot);
    if (payload.data == nullptr)
        return 0;
    DWORD length = 0;
    // The size is tested before the byte is read, so a payload without a NUL ends at its size and
    // nothing past it is touched.
    while (length < payload.size && payload.data[length] != 0)
        ++length;
    return length;
}

// At 600 dpi, modeFlags 1 with 2 levels gives X600Y1200LEVEL2, and with 4 levels the next row's
// X600Y1200; modeFlags 0 with 4 levels passes over the flag rows to X600Y600LEVEL4. If several
// flag bits are set, the row listed first wins.
const char* ResolutionLineValue(UINT dpi, UINT modeFlags, UINT greyLevels)
{
    for (const ResolutionRow& row : kResolutionRows) {
        if (row.dpi == dpi && (row.flag == 0 || (modeFlags & row.flag) != 0) &&
            (row.levels == 0 || row.levels == greyLevels))
            return row.value;
    }
    return nullptr;
}

// Puts the copies into QTY or into COPIES and leaves the other at 1, so that the two do not
// multiply. Five collated copies give QTY=5 and COPIES=1, five uncollated ones of an ordinary job
// QTY=1 and COPIES=5.
void WriteCopiesLines(PDEV* pdev)
{
    const INT copies = CopyCount(pdev);
    // Continuous paper with nothing to repeat gets neither line, so the values the printer already
    // holds stand.
    if (ContinuousPaper(pdev) && copies <= 1 && Setting(pdev, SettingId::ContinuousCopies) <= 1)
        return;
    const INT jobType = Setting(pdev, SettingId::JobType);
    INT quantity = 1;
    INT printerCopies = 1;
    // Five copies ask for QTY=4 here; a single copy keeps 1, because the subtraction would give 0.
    if (jobType == 1)
        quantity = copies == 1 ? 1 : copies - 1;   // the proof copy is printed first and held
    else if (jobType == 2 && Setting(pdev, SettingId::SecureMode) < 2)
        quantity = 1;
    else if (Setting(pdev, SettingId::CollateCopies) == 1 && copies > 1)
        quantity = copies;
    else
        printerCopies = copies;
    WritePjlNumber(pdev, "@PJL SET QTY=", quantity);
    WritePjlNumber(pdev, "@PJL SET COPIES=", printerCopies);
}

void WriteResolutionLine(PDEV* pdev)
{
    const char* value = ResolutionLineValue(static_cast<WORD>(pdev->devmode->dmYResolution), pdev->modeFlags,
                                            pdev->greyLevels);
    if (value != nullptr)
        Line(pdev, "@PJL SET QELRESOLUTION=", value);
}

void WriteMarginAndProcessLines(PDEV* pdev)
{
    Line(pdev, ContinuousPaper(pdev) ? "@PJL SET LPARM:PCL QELPRINTMARGIN=INCH1D8\n"
                                     : "@PJL SET LPARM:PCL QELPRINTMARGIN=INCH1D6\n");
    switch (Setting(pdev, SettingId::ColorProcessMode)) {
    case 1: Line(pdev, "@PJL SET QELCOLORPROCESSMODE=TYPE1\n"); break;
    case 2: Line(pdev, "@PJL SET QELCOLORPROCESSMODE=TYPE2\n"); break;
    default: break;
    }
}

void WriteWhitePageSkipLine(PDEV* pdev)
{
    // Both keys have to be present although just one is read, so whether the line appears does not
    // depend on the job's duplex choice.
    if (!Carries(pdev, SettingId::WhitePageSkipSimplex) || !Carries(pdev, SettingId::WhitePageSkipDuplex))
        return;
    const SettingId id = pdev->devmode->dmDuplex == DMDUP_SIMPLEX ? SettingId::WhitePageSkipSimplex
                                                                   : SettingId::WhitePageSkipDuplex;
    Line(pdev, Setting(pdev, id) != 0 ? "@PJL SET LPARM:PCL QELWHITEPAGESKIP=ON\n"
                                      : "@PJL SET LPARM:PCL QELWHITEPAGESKIP=OFF\n");
}

void WriteTonerSaveLines(PDEV* pdev)
{
    if (!Carries(pdev, SettingId::TonerSave))
        return;
    const INT level = Setting(pdev, SettingId::TonerSave);
    const INT variant = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::EngineVariant);
    // Variants 0 to 8 take the mode and value lines further down. A negative variant or one above
    // 8 takes the single ECONOMODE line, where levels other than 2 and 3 come out as OFF.
    if (variant != 0 && (variant < 1 || variant > 8)) {
        Line(pdev, "@PJL SET ECONOMODE=", level == 2 ? "LIGHT\n" : level == 3 ? "ON\n" : "OFF\n");
    } else {
        // Both tables are indexed by the level and must stay equally long, since the range test
        // looks at kModes alone. Level 2 gives mode ON and value 35, level 0 gives OFF and 0, and
        // a level outside 0 to 3 writes neither line.
        static const char* const kModes[] = {"OFF\n", "ON\n", "ON\n", "ON\n"};
        static const char* const kValues[] = {"0\n", "15\n", "35\n", "50\n"};
        if (level >= 0 && level < static_cast<INT>(std::size(kModes))) {
            Line(pdev, "@PJL SET QELTONERSAVEMODE=", kModes[level]);
            Line(pdev, "@PJL SET QELTONERSAVEVALUE=", kValues[level]);
        }
        if (level != 0) {
            Line(pdev, "@PJL SET QELTONERSAVEBLACKPRESERVATION=",
                 Setting(pdev, SettingId::TonerSaveBlackKeep) != 0 ? "ON\n" : "OFF\n");
        }
    }
    if (Carries(pdev, SettingId::TonerSaveMode)) {
        // Gray mode forces OFF whatever TonerSaveMode says. This step follows both branches above,
        // so it does not depend on the engine variant.
        const bool on = Setting(pdev, SettingId::ColorMode) != static_cast<INT>(ColorMode::Gray) &&
                        Setting(pdev, SettingId::TonerSaveMode) != 0;
        Line(pdev, "@PJL SET QELTONERSAVEMODE=", on ? "ON\n" : "OFF\n");
    }
}

// Stapling and punching each add their turn and feed bits to the result by OR. Both need OutputBin
// 18: with another bin the OFF lines go out and the result is 0, even if FinishingFlags asks for
// finishing. The caller has to keep the result, as WriteOutputLines does in headerWord.
DWORD WriteFinisherSettings(PDEV* pdev)
{
    const DWORD flags = static_cast<DWORD>(Setting(pdev, SettingId::FinishingFlags));
    const INT staple = static_cast<INT>(flags) & kStapleMask;
    const DWORD punch = flags >> 16;
    const bool finisherBin = Setting(pdev, SettingId::OutputBin) == kFinisherBin;
    const bool portrait = PortraitSheet(pdev);
    DWORD rotation = 0;

    if (staple != 0 && finisherBin) {
        Line(pdev, "@PJL SET QELSTAPLER=ON\n");
        for (const StapleRow& row : kStapleRows) {
            if (row.code != staple)
                continue;
            Line(pdev, "@PJL SET QELSTAPLERPOSITION=", row.position);
            Line(pdev, row.saddleStitch ? "@PJL SET QELSADDLESTITCH=ON\n" : "@PJL SET QELSADDLESTITCH=OFF\n");
            // Staple code 16 adds kFinisherFeed2 on a portrait sheet and kFinisherTurn180 on a
            // landscape one. The sheet decides, not the page: a portrait page printed 2-up takes
            // landscapeBits.
            rotation |= portrait ? row.portraitBits : row.landscapeBits;
        }
    } else {
        Line(pdev, "@PJL SET QELSTAPLER=OFF\n");
        Line(pdev, "@PJL SET QELSADDLESTITCH=OFF\n");
    }

    if (punch != 0 && finisherBin) {
        Line(pdev, "@PJL SET QELPUNCH=ON\n");
        if ((FinisherOption(pdev) & 0xFF) == kPunchModel)
            Line(pdev, "@PJL SET QELPUNCHHOLES=", (flags & kPunchThreeHoles) != 0 ? "3\n" : "2\n");
        // The same bit means different things by sheet. On a portrait sheet 0x400000 sets turn and
        // feed, a rotation of 3, and 0x200000 sets feed alone; on a landscape sheet 0x200000 sets
        // the turn alone and 0x100000 the feed.
        if ((flags & (portrait ? kPunchTurnPortrait : kPunchTurnLandscape)) != 0)
            rotation |= kFinisherTurn180;
        if ((flags & (portrait ? kPunchFeedPortrait : kPunchFeedLandscape)) != 0)
            rotation |= kFinisherFeed2;
    } else {
        Line(pdev, "@PJL SET QELPUNCH=OFF\n");
    }
    return rotation;
}

void WriteOutputLines(PDEV* pdev)
{
    // Bins 17 and 18 share one OUTBIN name and differ only in the inverter line, so the two lines
    // belong together. A bin without a case sends no OUTBIN line.
    switch (Setting(pdev, SettingId::OutputBin)) {
    case 0: Line(pdev, "@PJL SET OUTBIN=UPPER\n"); break;
    case 1: Line(pdev, "@PJL SET OUTBIN=LOWER\n"); break;
    case 17:
        Line(pdev, "@PJL SET OUTBIN=OPTIONALOUTBIN1\n");
        Line(pdev, "@PJL SET QELPAPERINVERTER=OFF\n");
        break;
    case 18:
        Line(pdev, "@PJL SET OUTBIN=OPTIONALOUTBIN1\n");
        Line(pdev, "@PJL SET QELPAPERINVERTER=ON\n");
        break;
    default: break;
    }
    pdev->headerWord = WriteFinisherSettings(pdev);   // the FinisherRotation of the page set-up
    Line(pdev, Setting(pdev, SettingId::AutoTraySwitch) != 0 ? "@PJL SET QELAUTOTRAYSWITCH=ON\n"
                                                             : "@PJL SET QELAUTOTRAYSWITCH=OFF\n");
}

void WriteDensityLine(PDEV* pdev)
{
    switch (Setting(pdev, SettingId::CmyFullDensity)) {
    case 17: Line(pdev, "@PJL SET QELCMY100PERCENTDENSITY=ENABLE\n"); break;
    case 18: Line(pdev, "@PJL SET QELCMY100PERCENTDENSITY=DISABLE\n"); break;
    default: break;
    }
}

void WriteCompressionAndManualDuplexLines(PDEV* pdev)
{
    const INT level = Setting(pdev, SettingId::FlateLevel);
    if (Setting(pdev, SettingId::FlateCompression) == 1 && level != 0)
        WritePjlNumber(pdev, "@PJL COMMENT COMPRESSION:FLATE LEVEL:", level);
    // The pageCounter test keeps these two lines to a header written while no page has been
    // counted, and a ManualDuplexPages of 1 or less leaves them out.
    if (Setting(pdev, SettingId::ManualDuplex) != 0 && Setting(pdev, SettingId::ManualDuplexPages) > 1 &&
        pdev->pageCounter == 0) {
        Line(pdev, "@PJL SET QELMANUALDUPLEX=ON\n");
        Line(pdev, "@PJL SET QELNOTIFYPAPERSIDE=OFF\n");
    }
}

// Ends the PJL part: after ENTER LANGUAGE the printer reads PCL, so the PJL lines of the header
// must be written before this call. The reset leads the escapes, because it would undo settings
// sent ahead of it.
void WriteLanguageAndJobSetup(PDEV* pdev)
{
    const INT colorMode = Setting(pdev, SettingId::ColorMode);
    Line(pdev, "@PJL ENTER LANGUAGE=PCL\n");
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);
    // Sent for gray as well as mono, while the palettes below are left out for mono alone; a gray
    // job gets both.
    if (colorMode != static_cast<INT>(ColorMode::Color))
        WritePclEscape(pdev, "\x1b&b", 'm', "1", TRUE);
    WritePclEscape(pdev, "\x1b*r", 'f', "0", TRUE);
    ResetGraphicsState(pdev);
    WriteHpgl2Init(pdev);
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, "\x1b*v", 's', "1", TRUE);   // index 1 as the foreground
    if (colorMode != static_cast<INT>(ColorMode::Mono))
        SetupColorPalettes(pdev);
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0 &&
        Setting(pdev, SettingId::ColorAdjustOn) != 0)
        WritePclEscape(pdev, "\x1b*t", 'i', "1.000", TRUE);
    WriteEscapeNumber(pdev, "\x1b&u", 'd', pdev->dpi, TRUE);
    WriteEscapeNumber(pdev, "\x1b*t", 'r', pdev->dpi, TRUE);
    const INT jobType = Setting(pdev, SettingId::JobType);
    // A type 1 job of 5 copies already has QTY=4, and a PCL copy count of 5 on top would multiply
    // it. Collated copies keep the escape out for the same reason.
    const bool printerCopies = jobType == 0 || (jobType == 2 && Setting(pdev, SettingId::SecureMode) == 2);
    if (printerCopies && Setting(pdev, SettingId::CollateCopies) != 1)
        WriteEscapeNumber(pdev, "\x1b&l", 'x', CopyCount(pdev), FALSE);   // joined by the duplex value
    WriteEscapeNumber(pdev, "\x1b&l", 's', DuplexCode(pdev), TRUE);
}

// Sends neither PJL nor a reset: the printer must already be reset and reading PCL. Unlike
// WriteLanguageAndJobSetup it also clears what the PDEV remembers of fonts and text state, since
// the pages written before the reset have filled those caches.
void WritePclJobSetup(PDEV* pdev)
{
    const INT colorMode = Setting(pdev, SettingId::ColorMode);
    if (colorMode != static_cast<INT>(ColorMode::Color))
        WritePclEscape(pdev, "\x1b&b", 'm', "1", TRUE);
    WritePclEscape(pdev, "\x1b*r", 'f', "0", TRUE);
    // The reset emptied the printer's fonts, macros' effects and colour state.
    ResetTextCaches(pdev);
    // Bits left over from the earlier pass would speak for soft fonts that the reset has removed.
    // The mask is optional, hence the null test.
    if (pdev->softFontMask != nullptr)
        *pdev->softFontMask = 0;
    FreeDownloadedFontList(pdev);
    ResetGraphicsState(pdev);
    WriteHpgl2Init(pdev);
    SetHpgl2Mode(pdev, FALSE);
    // Index 1 as the foreground: after the reset its cached colour is unknown as well, so
    // the cached writer would leave it out.
    WritePclEscape(pdev, "\x1b*v", 's', "1", TRUE);
    if (colorMode != static_cast<INT>(ColorMode::Mono))
        SetupColorPalettes(pdev);
    const INT dpi = pdev->devmode->dmYResolution;
    WriteEscapeNumber(pdev, "\x1b&u", 'd', dpi, TRUE);
    WriteEscapeNumber(pdev, dpi == 1200 ? "\x1b/t" : "\x1b*t", 'r', dpi, TRUE);
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0 &&
        Setting(pdev, SettingId::ColorAdjustOn) != 0)
        WritePclEscape(pdev, "\x1b*t", 'i', "1.000", TRUE);
    WriteEscapeNumber(pdev, "\x1b&u", 'd', dpi, TRUE);
    const INT jobType = Setting(pdev, SettingId::JobType);
    // The same condition as in WriteLanguageAndJobSetup; change both together, or a later pass
    // asks for a different number of copies than the first.
    const bool printerCopies = jobType == 0 || (jobType == 2 && Setting(pdev, SettingId::SecureMode) == 2);
    if (printerCopies && Setting(pdev, SettingId::CollateCopies) != 1)
        WriteEscapeNumber(pdev, "\x1b&l", 'x', CopyCount(pdev), FALSE);   // joined by the duplex value
    WriteEscapeNumber(pdev, "\x1b&l", 's', DuplexCode(pdev), TRUE);
}

// The steps use pdev->devmode without testing it and rely on the check here. They report nothing
// back: after a failed write the remaining steps are still called, and the failure shows only in
// the job flag read at the end.
BOOL WriteJobHeaderPrintLines(PDEV* pdev)
{
    if (pdev == nullptr || pdev->devmode == nullptr)
        return FALSE;
    WriteCopiesLines(pdev);
    WriteResolutionLine(pdev);
    WriteMarginAndProcessLines(pdev);
    WriteWhitePageSkipLine(pdev);
    WriteTonerSaveLines(pdev);
    WriteOutputLines(pdev);
    WriteColorLines(pdev);
    WriteDensityLine(pdev);
    WriteValidationCodeBlocks(pdev);
    WriteCompressionAndManualDuplexLines(pdev);
    WriteLanguageAndJobSetup(pdev);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}
