// The end of a vector job: printer reset, language exit and PJL job end. A secure
// job stops after the display message; its closing lines come with the end of
// the encrypted stream. The restart header re-opens the printer language for a
// document restarted by a PDEV reset that changed the print quality.
#include "render/output/job_trailer.h"

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/job_header_print.h"
#include "render/output/pcl_writers.h"
#include "render/output/pjl_tables.h"

namespace {

constexpr DWORD kManualSource = 4;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

void Line(PDEV* pdev, const char* text)
{
    WritePjlLine(pdev, text, nullptr, nullptr);
}

void TextLine(PDEV* pdev, const char* prefix, const char* value)
{
    WritePjlLine(pdev, prefix, "\n", value);
}

void EscapeNumber(PDEV* pdev, const char* prefix, char letter, INT value, BOOL final)
{
    char text[16];
    FormatText(text, sizeof(text), "%d", value);
    WritePclEscape(pdev, prefix, letter, text, final);
}

// The product of two settings as the 32-bit word it is written in.
INT Product(INT a, INT b)
{
    return static_cast<INT>(static_cast<UINT>(a) * static_cast<UINT>(b));
}

// Columns x rows for a custom poster. A count of 0 has no tiles to divide the pages
// among: it counts as one.
INT PosterTileCount(const PDEV* pdev)
{
    INT tiles = Setting(pdev, SettingId::PosterTiles);
    if (tiles == -1)
        tiles = Product(Setting(pdev, SettingId::PosterColumns), Setting(pdev, SettingId::PosterRows));
    return tiles == 0 ? 1 : tiles;
}

struct Quantity {
    INT qty;
    INT copies;
};

Quantity SummaryQuantity(const PDEV* pdev)
{
    const INT c = static_cast<INT>(pdev->copies);
    if (Setting(pdev, SettingId::JobType) == 2 && Setting(pdev, SettingId::SecureMode) < 2)
        return {1, 1};
    if (Setting(pdev, SettingId::CollateCopies) == 1 && c > 1)
        return {c, 1};
    return {1, c};
}

struct LayoutLines {
    const char* layout;
    const char* duplex;
    INT multipage;
    INT spread;
};

// LayoutKind beyond booklet and poster writes the plain layout.
LayoutLines SummaryLayout(const PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    switch (Setting(pdev, SettingId::LayoutKind)) {
    case 0: {
        const bool duplex = dm != nullptr && (dm->dmDuplex == DMDUP_VERTICAL || dm->dmDuplex == DMDUP_HORIZONTAL);
        const INT cells = Product(Setting(pdev, SettingId::NupColumns), Setting(pdev, SettingId::NupRows));
        return {"NORMAL", duplex ? "DUPLEX" : "SIMPLEX", cells, 1};
    }
    case 1: return {"BOOKLET", "DUPLEX", Setting(pdev, SettingId::BookletDouble) != 0 ? 2 : 1, 1};
    case 2: return {"POSTER", "SIMPLEX", 1, PosterTileCount(pdev)};
    default: return {"NORMAL", "SIMPLEX", 1, 1};
    }
}

bool IsCustomPaperSize(INT paperSize)
{
    return paperSize == DMPAPER_USER || paperSize == kPaperKeyUserSheet || paperSize == kPaperKeyUserEnvelope ||
           paperSize >= 356;
}

// ESC&l#S of dmDuplex: long edge 1, short edge 2, else 0; a poster or manual duplex
// prints simplex, and a turned custom sheet exchanges the edges.
INT RestartDuplexCode(const PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    INT duplex = dm->dmDuplex;
    if (Setting(pdev, SettingId::LayoutKind) == 2 || Setting(pdev, SettingId::ManualDuplex) != 0)
        duplex = DMDUP_SIMPLEX;
    INT code = duplex == DMDUP_VERTICAL ? 1 : duplex == DMDUP_HORIZONTAL ? 2 : 0;
    const bool turned = (dm->dmOrientation == DMORIENT_PORTRAIT && dm->dmPaperLength < dm->dmPaperWidth) ||
                        (dm->dmOrientation == DMORIENT_LANDSCAPE && dm->dmPaperLength > dm->dmPaperWidth);
    if (code != 0 && turned && IsCustomPaperSize(dm->dmPaperSize))
        code = 3 - code;
    return code;
}

// Papers a wide-feed printer takes from the manual feed.
bool WideFeedManualPaper(const PDEV* pdev)
{
    const short size = pdev->devmode->dmPaperSize;
    return pdev->widePaperFeed != 0 && (size == 71 || size == 72 || size == 274);
}

}  // namespace

BOOL WriteJobTrailer(PDEV* pdev)
{
    // The two switches take each other back unless an input window is to be reset.
    SetHpgl2Mode(pdev, TRUE);
    SetClipWindow(pdev, nullptr);
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);
    Line(pdev, kUel);
    Line(pdev, "@PJL RDYMSG DISPLAY = \"\"\n");
    if (Setting(pdev, SettingId::SecureMode) != 0)
        return !HasJobFlag(pdev, JobFlag::WriteFailed);
    WritePrePrintInfo(pdev);
    WritePjlLine(pdev, "@PJL EOJ NAME = \"End ", "\"\n", nullptr);
    if (EscapeOf(pdev, EscapeSlot::AccessControlCommand).data != nullptr)
        Line(pdev, "@PJL EOJ\r\n");
    Line(pdev, kUel);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL WriteRestartHeader(PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    if (dm == nullptr)
        return FALSE;
    const MediaChoice media = SheetMediaChoice(pdev);
    if (!HasJobFlag(pdev, JobFlag::ResolutionChanged))
        return TRUE;
    pdev->flow.backSide = FALSE;
    Line(pdev, kUel);
    const char* resolution =
        ResolutionLineValue(static_cast<WORD>(dm->dmYResolution), pdev->modeFlags, pdev->greyLevels);
    if (resolution != nullptr)
        WritePjlLine(pdev, "@PJL SET QELRESOLUTION=", nullptr, resolution);
    Line(pdev, "@PJL ENTER LANGUAGE=PCL\n");
    const INT colorMode = Setting(pdev, SettingId::ColorMode);
    if (colorMode != static_cast<INT>(ColorMode::Color))
        WritePclEscape(pdev, "\x1b&b", 'm', "1", TRUE);
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);
    WritePclEscape(pdev, "\x1b*r", 'f', "0", TRUE);
    WriteHpgl2Init(pdev);
    SetHpgl2Mode(pdev, FALSE);
    if (colorMode != static_cast<INT>(ColorMode::Mono))
        SetupColorPalettes(pdev);
    const DWORD source = WideFeedManualPaper(pdev) ? kManualSource : media.pclSource;
    pdev->output.sourceSent = static_cast<LONG>(source);
    EscapeNumber(pdev, "\x1b&l", 'h', static_cast<INT>(source), TRUE);
    EscapeNumber(pdev, "\x1b&u", 'd', dm->dmYResolution, TRUE);
    EscapeNumber(pdev, "\x1b*t", 'r', dm->dmYResolution, TRUE);
    const INT jobType = Setting(pdev, SettingId::JobType);
    const bool printerCopies = jobType == 0 || (jobType == 2 && Setting(pdev, SettingId::SecureMode) == 2);
    if (printerCopies && Setting(pdev, SettingId::CollateCopies) != 1)
        EscapeNumber(pdev, "\x1b&l", 'x', static_cast<INT>(pdev->copies), FALSE);   // joined by the duplex value
    EscapeNumber(pdev, "\x1b&l", 's', RestartDuplexCode(pdev), TRUE);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

void WritePrePrintInfo(PDEV* pdev)
{
    const Quantity quantity = SummaryQuantity(pdev);
    WritePjlNumber(pdev, "@PJL COMMENT PREPRINTINFO : QTY=", quantity.qty);
    WritePjlNumber(pdev, "@PJL COMMENT PREPRINTINFO : COPIES=", quantity.copies);
    const bool grey = pdev->devmode != nullptr && pdev->devmode->dmColor == DMCOLOR_MONOCHROME;
    TextLine(pdev, "@PJL COMMENT PREPRINTINFO : RENDERMODE=", grey ? "GRAYSCALE" : "COLOR");
    WritePjlNumber(pdev, "@PJL COMMENT PREPRINTINFO : PAPERSIZE=", pdev->paperId);
    const INT layoutKind = Setting(pdev, SettingId::LayoutKind);
    DWORD pages = pdev->flow.logicalPageCount;
    if (layoutKind == 2)
        pages /= static_cast<DWORD>(PosterTileCount(pdev));
    WritePjlNumber(pdev, "@PJL COMMENT PREPRINTINFO : PRINTPAGES=", static_cast<INT>(pages));
    const LayoutLines layout = SummaryLayout(pdev);
    TextLine(pdev, "@PJL COMMENT PREPRINTINFO : PRINTLAYOUT=", layout.layout);
    TextLine(pdev, "@PJL COMMENT PREPRINTINFO : DUPLEX=", layout.duplex);
    WritePjlNumber(pdev, "@PJL COMMENT PREPRINTINFO : MULTIPAGE=", layout.multipage);
    WritePjlNumber(pdev, "@PJL COMMENT PREPRINTINFO : SPREADPAGE=", layout.spread);
    const bool office = Setting(pdev, SettingId::ColorMode) != static_cast<INT>(ColorMode::Gray) &&
                        Setting(pdev, SettingId::ColorAdjustOn) == 0 && Setting(pdev, SettingId::OfficeMode) != 0;
    TextLine(pdev, "@PJL COMMENT PREPRINTINFO : OFFICEMODE=", office ? "ON" : "OFF");
    TextLine(pdev, "@PJL COMMENT PREPRINTINFO : TONERSAVEMODE=", Setting(pdev, SettingId::TonerSave) != 0 ? "ON" : "OFF");
}
