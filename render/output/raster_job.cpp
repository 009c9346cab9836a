// The raster job's framing: the short PJL header and the PCL job set-up at the job's
// first band, the page start and end, the colour band's raster graphic and the job end.
#include <cstdio>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/adaptive_rows.h"
#include "render/output/commands.h"
#include "render/output/imposition.h"
#include "render/output/pcl_writers.h"
#include "render/output/pjl_tables.h"
#include "render/output/pjl_text.h"
#include "render/output/raster_output.h"
#include "render/output/spool_writer.h"

namespace {

constexpr DWORD kJobNameMaxBytes = 512;
constexpr INT kPinMaxDigits = 9;
constexpr SHORT kManualFeedSource = 4;
constexpr WORD kTurnedFeedPaperType = 0x2;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool Colour(const PDEV* pdev)
{
    return Setting(pdev, SettingId::ColorMode) != 0;
}

BOOL Written(PDEV* pdev)
{
    return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
}

void Escape(PDEV* pdev, const char* prefix, char letter, LONG value, BOOL final)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
    WritePclEscape(pdev, prefix, letter, text, final);
}

void Line(PDEV* pdev, const char* prefix, const char* value)
{
    WritePjlLine(pdev, prefix, "\n", value);
}

// The PIN setting is a digit string; it goes out as the number.
INT JobPin(const PDEV* pdev)
{
    if (pdev->holder == nullptr || pdev->holder->accessor == nullptr)
        return 0;
    const WCHAR* pin = pdev->holder->accessor->GetString(static_cast<INT>(SettingId::JobPin));
    INT number = 0;
    for (INT i = 0; pin != nullptr && i < kPinMaxDigits && pin[i] >= u'0' && pin[i] <= u'9'; ++i)
        number = number * 10 + (pin[i] - u'0');
    return number;
}

const char* MediaWord(INT weight, UINT tray)
{
    switch (weight) {
    case 1: return "LIGHT";
    case 3: return "MEDIUM";
    case 4: return "MEDIUMHEAVY";
    case 5: return "HEAVY";
    case 6: return tray <= 4 ? "TRANSPARENCY" : "MEDIUMLIGHT";
    default: return "MEDIUMLIGHT";
    }
}

// The page resolution: dmYResolution when the DEVMODE carries a print quality, else 600.
LONG PageResolution(const DEVMODEW* dm)
{
    if (dm == nullptr || (dm->dmFields & DM_PRINTQUALITY) == 0)
        return 600;
    return dm->dmYResolution == 300 || dm->dmYResolution == 600 ? dm->dmYResolution : 1200;
}

LONG PclSource(const PDEV* pdev, const DEVMODEW* dm)
{
    const INT paper = dm->dmPaperSize;
    if (pdev->widePaperFeed != 0 && (paper == 71 || paper == 72 || paper == 274))
        return 4;
    if ((dm->dmFields & DM_DEFAULTSOURCE) == 0)
        return 1;
    switch (dm->dmDefaultSource) {
    case 4: return 2;
    case 7: return 7;
    case 257: return 4;
    case 258: return 6;
    case 259: return 5;
    case 260: return 9;
    default: return 1;
    }
}

// Monochrome pages are sent upright and turned by the driver (a paper fed turned, bit 1 of
// its type flag, walks the band mirrored); colour pages are turned by the printer.
LONG PclOrientation(const PDEV* pdev, const DEVMODEW* dm)
{
    if (!Colour(pdev))
        return 0;
    const bool turnedFeed = (pdev->geometry.page.paperTypeFlag & kTurnedFeedPaperType) != 0;
    LONG o = turnedFeed ? 2 : 0;
    if (pdev->geometry.landscape)
        o = !turnedFeed && pdev->rotate90 != 0 ? 1 : 3;
    if (pdev->widePaperFeed != 0) {
        if (dm->dmPaperSize == 274)
            o = (o + 3) % 4;
        else if (dm->dmPaperSize == 71 || dm->dmPaperSize == 72)
            o = (o + 2) % 4;
    }
    return o;
}

// Papers sized from the DEVMODE inside a larger record: half the area they give up lies left
// of them, in device pixels.
LONG CustomPaperOffset(const PDEV* pdev, LONG dpi)
{
    const INT paper = pdev->devmode->dmPaperSize;
    if (paper != 256 && paper != 263 && paper != 264)
        return 0;
    return static_cast<LONG>(static_cast<LONGLONG>(dpi) * pdev->geometry.customAreaDifference.x / 300 / 2);
}

}  // namespace

BOOL RasterJobMaySend(const PDEV* pdev)
{
    // An encrypting secure mode on a path that cannot encrypt: the PIN and the pages would
    // go out readable, so the job is not sent at all.
    return Setting(pdev, SettingId::SecureMode) == 0 || pdev->secureJob.streamOn != 0;
}

BOOL WriteRasterJobHeader(PDEV* pdev)
{
    if (!RasterJobMaySend(pdev)) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    const DEVMODEW* dm = pdev->devmode;
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    const INT jobType = Setting(pdev, SettingId::JobType);
    if (jobType == 1 || jobType == 2) {
        char pin[32];
        FormatText(pin, sizeof(pin), "%4d", JobPin(pdev));
        Line(pdev, jobType == 1 ? "@PJL QELPROOF PASSWORD=" : "@PJL QELSECURE PASSWORD=", pin);
        WipeSecret(pin, sizeof(pin));
    }
    const EscapeBuffer& name = EscapeOf(pdev, EscapeSlot::SecureJobName);
    const DWORD nameBytes = name.size < kJobNameMaxBytes ? name.size : kJobNameMaxBytes;
    WritePjlValue(pdev, "@PJL JOB NAME = \"", reinterpret_cast<const char*>(name.data), nameBytes, "\"\n");
    Line(pdev, "@PJL SET QELPAPERSIZECHECK=ENABLE", nullptr);
    Line(pdev, "@PJL SET MANUALFEED=", dm != nullptr && dm->dmDefaultSource == kManualFeedSource ? "ON" : "OFF");
    const INT density = Setting(pdev, SettingId::PrintDensity);
    const char digit[2] = {static_cast<char>(density >= 0 && density <= 4 ? '1' + density : '3'), 0};
    Line(pdev, "@PJL SET DENSITY=", digit);
    const INT weight = Setting(pdev, SettingId::MediaWeight);
    for (UINT tray = 1; tray <= 5; ++tray) {
        char prefix[48];
        FormatText(prefix, sizeof(prefix), "@PJL SET QELMEDIAINTRAY%d=", static_cast<int>(tray));
        Line(pdev, prefix, MediaWord(weight, tray));
    }
    Line(pdev, "@PJL SET QELAUTOTRAYSWITCH=", Setting(pdev, SettingId::AutoTraySwitch) != 0 ? "ON" : "OFF");
    const LONG dpi = PageResolution(dm);
    Line(pdev, "@PJL SET RESOLUTION=", dpi == 300 ? "300" : dpi == 600 ? "600" : (pdev->modeFlags & 1) ? "V1200" : "1200");
    char copies[16];
    FormatText(copies, sizeof(copies), "%u", pdev->copies);
    Line(pdev, "@PJL SET COPIES=", copies);
    if (Colour(pdev))
        Line(pdev, "@PJL SET LPARM:PCL QELTRUEBLACK=", Setting(pdev, SettingId::TrueBlack) != 0 ? "ON" : "OFF");
    Line(pdev, "@PJL ENTER LANGUAGE=PCL", nullptr);
    return Written(pdev);
}

BOOL WriteRasterJobSetup(PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    if (dm == nullptr || !WriteRasterJobHeader(pdev))
        return FALSE;
    WritePclEscape(pdev, "\x1b", 'e', nullptr, TRUE);
    WritePclEscape(pdev, "\x1b*r", 'f', "0", TRUE);
    Escape(pdev, "\x1b&l", 'x', (dm->dmFields & DM_COPIES) != 0 ? (dm->dmCopies & 0xFFF) : 1, TRUE);
    const LONG o = PclOrientation(pdev, dm);
    Escape(pdev, "\x1b&l", 'o', o, TRUE);
    Escape(pdev, "\x1b&l", 'h', PclSource(pdev, dm), TRUE);
    const PclPaperRow& paper = PclPaperRowFor(dm->dmPaperSize, 0);
    Escape(pdev, "\x1b&l", 'a', paper.pageSize, FALSE);
    // The table's text length counts lines at 6 per inch, and the one-line top margin is where
    // PCL's row 0 lies: at 4 per inch the page sat 1/12 inch below the vector page's.
    Escape(pdev, "\x1b&l", 'd', 6, FALSE);
    Escape(pdev, "\x1b&l", 'e', 1, FALSE);
    Escape(pdev, "\x1b&l", 'f', paper.textLines, TRUE);
    if (pdev->widePaperFeed != 0 && dm->dmPaperSize == 274 && (o == 1 || o == 2))
        Escape(pdev, "\x1b&l", 'z', -226, TRUE);
    Escape(pdev, "\x1b&l", 's', dm->dmDuplex == 2 ? 1 : dm->dmDuplex == 3 ? 2 : 0, TRUE);
    if (Colour(pdev)) {
        Escape(pdev, "\x1b*r", 'u', -3, TRUE);
        static const BYTE kConfiguration[] = {6, 4, 0};
        WritePclEscape(pdev, "\x1b*o", 'w', "3", TRUE);
        WritePclData(pdev, kConfiguration, sizeof(kConfiguration));
        WritePclEscape(pdev, "\x1b*t", 'j', "3", TRUE);
        AssignColorIndex(pdev, 0xFFFFFF, 0, FALSE);
        AssignColorIndex(pdev, 0x000000, 1, FALSE);
        // A simple palette keeps its colours, so index 1 stays cyan; the foreground tints
        // colour raster, and only black (index 7 of CMY) leaves the planes' own colours.
        WritePclEscape(pdev, "\x1b*v", 's', "7", TRUE);
    }
    return Written(pdev);
}

BOOL WriteRasterPageStart(PDEV* pdev)
{
    const DEVMODEW* dm = pdev->devmode;
    if (dm == nullptr)
        return FALSE;
    const LONG dpi = PageResolution(dm);
    Escape(pdev, "\x1b&u", 'd', dpi, TRUE);
    Escape(pdev, "\x1b*t", 'r', dpi, TRUE);
    if (dm->dmDuplex != DMDUP_SIMPLEX) {
        const bool first = pdev->flow.sheetCount <= 1;
        Escape(pdev, "\x1b&a", 'g', first ? ((Setting(pdev, SettingId::DuplexFirstSide) & 1) ? 2 : 1) : 0, TRUE);
    }
    if (!Colour(pdev)) {
        ComputePageOrigin(*pdev, pdev->flow.sheetCount);
        Escape(pdev, "\x1b*p", 'x', pdev->flow.pageOrigin.x + CustomPaperOffset(pdev, dpi), FALSE);
        Escape(pdev, "\x1b*p", 'y', pdev->flow.pageOrigin.y, TRUE);
        WritePclEscape(pdev, "\x1b*r", 'a', "1", TRUE);
    }
    return Written(pdev);
}

BOOL WriteColorRasterStart(PDEV* pdev)
{
    const PdevSurfaces& s = pdev->surfaces;
    ComputePageOrigin(*pdev, pdev->flow.sheetCount);
    // The band's own place on the page, which a mirrored walk reaches from the far end.
    POINTL at = pdev->flow.pageOrigin;
    (pdev->geometry.landscape ? at.x : at.y) += pdev->geometry.landscape ? s.bandOrigin.x : s.bandOrigin.y;
    if (pdev->devmode != nullptr)
        at.x += CustomPaperOffset(pdev, PageResolution(pdev->devmode));
    Escape(pdev, "\x1b*p", 'x', at.x, FALSE);
    Escape(pdev, "\x1b*p", 'y', at.y, TRUE);
    Escape(pdev, "\x1b*r", 't', s.bandHeight, FALSE);
    Escape(pdev, "\x1b*r", 's', s.bandWidth, FALSE);
    WritePclEscape(pdev, "\x1b*r", 'a', "1", TRUE);
    // The band's blocks that fill the staging buffer go out without a method of their own.
    WritePclEscape(pdev, "\x1b*b", 'm', "5", TRUE);
    return Written(pdev);
}

BOOL WriteRasterPageEnd(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    if (!HasJobFlag(pdev, JobFlag::DocStarted))
        return Written(pdev);   // a band walk outside a document sends nothing
    if (!Colour(pdev)) {
        // The page's last empty or duplicate rows and what is staged go out before the end.
        FlushPendingBandRecords(pdev);
        if (pdev->staging.fill != 0)
            FlushRasterBlock(pdev);
    }
    WritePclEscape(pdev, "\x1b*r", 'c', "0", TRUE);
    WritePclEscape(pdev, "\x1b*v", 'o', "0", TRUE);
    static const BYTE kFormFeed = 0x0C;
    WritePclData(pdev, &kFormFeed, 1);
    return Written(pdev);
}

BOOL WriteRasterJobTrailer(PDEV* pdev)
{
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    WritePjlLine(pdev, "@PJL EOJ NAME = \"End \"", "\n", nullptr);
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    return Written(pdev);
}

BOOL WriteRasterJobEnd(PDEV* pdev)
{
    WritePclEscape(pdev, "\x1b", 'e', nullptr, TRUE);
    return WriteRasterJobTrailer(pdev);
}
