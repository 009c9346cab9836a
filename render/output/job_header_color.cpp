// The colour lines of the job header: an outside print controller's comments, or the
// printer's own colour route with its black generation, true black and colour-appearance data.
// Two branches write TrueBlack (188) back as 2; the true-black lines read it afterwards.
#include <windows.h>

#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/commands.h"
#include "render/output/job_header_print.h"
#include "render/output/pjl_text.h"
#include "render/output/spool_writer.h"

namespace {

constexpr INT kColorOn = static_cast<INT>(ColorMode::Color);
constexpr INT kGray = static_cast<INT>(ColorMode::Gray);
// Eight hex digits hold a 32-bit UINT of any value, leading zeros included.
constexpr UINT kLengthFieldDigits = 8;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

void Line(PDEV* pdev, const char* text)
{
    WritePjlLine(pdev, text, nullptr, nullptr);
}

void Line(PDEV* pdev, const char* prefix, const char* value)
{
    WritePjlLine(pdev, prefix, nullptr, value);
}

// --- controller variant
struct ControllerText {
    SettingId id;
    const char* prefix;   // up to the opening quote
};
// Row order is the order of the lines in the stream.
constexpr ControllerText kControllerTexts[] = {
    {SettingId::ControllerCustom1, "@PJL COMMENT EFIPJL SET CUSTOM1=\""},
    {SettingId::ControllerCustom2, "@PJL COMMENT EFIPJL SET CUSTOM2=\""},
    {SettingId::DeptPassword, "@PJL COMMENT EFIPJL SET DEPTPASSWORD=\""},
    {SettingId::ControllerCustom3, "@PJL COMMENT EFIPJL SET CUSTOM3=\""},
};

// A string setting in the ANSI code page, at most its stored capacity, as one quoted value.
// The department password is among them: the only copy made here is wiped at once.
void WriteControllerText(PDEV* pdev, const ControllerText& text)
{
    if (pdev->holder == nullptr || pdev->holder->accessor == nullptr)
        return;
    UINT capacity = 0;
    const WCHAR* value = pdev->holder->accessor->GetString(static_cast<INT>(text.id), &capacity);
    // A reported capacity of 0 gives no bound, so the value limit takes its place. The count below
    // needs one, because a text may fill its capacity without a terminator.
    if (capacity == 0)
        capacity = kPjlValueMaxBytes;
    int chars = 0;
    while (static_cast<UINT>(chars) < capacity && value[chars] != 0)
        ++chars;
    // An empty setting sends no line rather than an empty quoted value.
    if (chars == 0)
        return;
    char ansi[kPjlValueMaxBytes + 1];
    // A text whose ANSI form exceeds the buffer makes the conversion return 0, so it is left out
    // whole instead of being cut.
    int bytes = WideCharToMultiByte(CP_ACP, 0, value, chars, ansi, static_cast<int>(kPjlValueMaxBytes), nullptr,
                                    nullptr);
    if (bytes > 0)
        WritePjlValue(pdev, text.prefix, ansi, static_cast<size_t>(bytes), "\"\n");
    // Stands outside the test above, since a failed conversion can leave part of the text in the
    // buffer.
    WipeSecret(ansi, sizeof(ansi));
}

void WriteControllerPayload(PDEV* pdev, EscapeSlot slot, const char* prefix)
{
    const EscapeBuffer& payload = EscapeOf(pdev, slot);
    if (payload.data == nullptr || payload.size == 0)
        return;
    // The stored size is used, with no search for a terminator here, and a longer payload is cut
    // at the value limit.
    WritePjlValue(pdev, prefix, reinterpret_cast<const char*>(payload.data),
                  payload.size < kPjlValueMaxBytes ? payload.size : kPjlValueMaxBytes, "\"\n");
}

void WriteControllerLines(PDEV* pdev)
{
    Line(pdev, Setting(pdev, SettingId::ColorMode) == kGray ? "@PJL SET RENDERMODE=GRAYSCALE\n"
                                                            : "@PJL SET RENDERMODE=COLOR\n");
    // Both settings must be exactly 1; otherwise no toner line is sent at all, not an OFF.
    if (Setting(pdev, SettingId::ColorAdjustOn) == 1 && Setting(pdev, SettingId::ColorRouteMode) == 1) {
        Line(pdev, "@PJL COMMENT EFIPJL SET TONERREDUCTION=",
             Setting(pdev, SettingId::TonerReduction) == 2 ? "GENERICON\n" : "GENERICOFF\n");
    }
    for (const ControllerText& text : kControllerTexts)
        WriteControllerText(pdev, text);
    WriteControllerPayload(pdev, EscapeSlot::ControllerUserTag, "@PJL COMMENT EFIPJL SET EFIUATAG=\"");
    WriteControllerPayload(pdev, EscapeSlot::ControllerForm, "@PJL COMMENT EFIPJL SET EFFOR=\"");
}

// --- colour variant
struct BlackGeneration {
    // Decides for the whole choice: with NULL here WriteAsicRoute stops before the text line and
    // the write-back.
    const char* mode;       // QELBKGENERATEMODE value; NULL: no line
    const char* textMode;   // QELTEXTBKGENERATEMODE value; NULL: none
    bool trueBlackTwo;      // TrueBlack is written back as 2
};
constexpr BlackGeneration kNoBlackGeneration = {nullptr, nullptr, false};

// Codes 0..3 without the text-black printer information.
constexpr const char* kPlainGeneration[] = {"IMAGE1GRAPHIC1\n", "IMAGE1GRAPHIC2\n", "IMAGE2GRAPHIC1\n",
                                            "IMAGE2GRAPHIC2\n"};

BlackGeneration TextBlackMode1(const PDEV* pdev)
{
    // Shared by TrueBlack 1 and preset 1. A non-zero GraphicTrueBlack keeps GRAPHIC1 and moves the
    // text to MODE2; 0 gives GRAPHIC2 with AUTO.
    return Setting(pdev, SettingId::GraphicTrueBlack) != 0 ? BlackGeneration{"IMAGE1GRAPHIC1\n", "MODE2\n", false}
                                                           : BlackGeneration{"IMAGE1GRAPHIC2\n", "AUTO\n", false};
}

BlackGeneration ChooseBlackGeneration(const PDEV* pdev)
{
    // Non-zero is enough here, while the appearance data needs both settings at 1. When adjusted,
    // the job's settings choose the mode; otherwise the preset in the printer information does.
    const bool adjusted =
        Setting(pdev, SettingId::ColorAdjustOn) != 0 && Setting(pdev, SettingId::ColorRouteMode) != 0;
    const bool textBlack = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::TextBlackGeneration) != 0;
    if (adjusted) {
        if (!textBlack) {
            const INT code = Setting(pdev, SettingId::BlackGeneration);
            // The range test guards the table index; a code outside 0 to 3 sends no mode line.
            return code >= 0 && code < 4 ? BlackGeneration{kPlainGeneration[code], nullptr, false}
                                         : kNoBlackGeneration;
        }
        switch (Setting(pdev, SettingId::TrueBlack)) {
        case 0: return {"IMAGE1GRAPHIC1\n", "AUTO\n", false};
        case 1: return TextBlackMode1(pdev);
        case 2: return {"IMAGE2GRAPHIC2\n", "AUTO\n", false};
        default: return kNoBlackGeneration;
        }
    }
    const INT preset = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::BlackGenerationDefault);
    if (textBlack) {
        // The preset is numbered differently from TrueBlack: IMAGE2GRAPHIC2 is preset 3 here but
        // TrueBlack 2 above, which is why this case asks for the write-back.
        switch (preset) {
        case 0: return {"IMAGE1GRAPHIC1\n", "AUTO\n", false};
        case 1: return TextBlackMode1(pdev);
        case 3: return {"IMAGE2GRAPHIC2\n", "AUTO\n", true};
        default: return kNoBlackGeneration;
        }
    }
    if (preset < 0 || preset > 3)
        return kNoBlackGeneration;
    // Preset 3 is IMAGE2GRAPHIC2 in the table, so it asks for the same write-back as in the switch
    // above.
    return {kPlainGeneration[preset], nullptr, preset == 3};
}

void WriteAsicRoute(PDEV* pdev)
{
    // The route line goes out even when no generation mode is chosen.
    Line(pdev, "@PJL SET QELCOLORROUTE=ASIC\n");
    const BlackGeneration choice = ChooseBlackGeneration(pdev);
    if (choice.mode == nullptr)
        return;
    Line(pdev, "@PJL SET QELBKGENERATEMODE=", choice.mode);
    if (choice.textMode != nullptr)
        Line(pdev, "@PJL SET QELTEXTBKGENERATEMODE=", choice.textMode);
    if (choice.trueBlackTwo)
        SetPdevSetting(pdev, SettingId::TrueBlack, 2);
}

void WriteTrueBlackLines(PDEV* pdev)
{
    const INT page = Setting(pdev, SettingId::ColorModeUi);
    // Two ways to ON: page 1 with TonerReduction 0 and TrueBlack 2, or page 2 with
    // BlackGenerationCustom 2. On page 1, TrueBlack 2 with TonerReduction 1 gives OFF.
    const bool on = (Setting(pdev, SettingId::TonerReduction) == 0 && page == 1 &&
                     Setting(pdev, SettingId::TrueBlack) == 2) ||
                    (page == 2 && Setting(pdev, SettingId::BlackGenerationCustom) == 2);
    const bool perKind = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::TextBlackGeneration) != 0 &&
                         Setting(pdev, SettingId::ColorMode) == kColorOn;
    Line(pdev, on ? "@PJL SET LPARM:PCL QELTRUEBLACK=ON\n" : "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n");
    if (!perKind)
        return;
    // Graphics follow the general switch, but GraphicTrueBlack 0 turns them ON by itself; OFF
    // needs the general switch off and a non-zero setting. Text is ON in both cases.
    const bool graphic = on || Setting(pdev, SettingId::GraphicTrueBlack) == 0;
    Line(pdev, "@PJL SET LPARM:PCL QELGRAPHICTRUEBLACK=", graphic ? "ON\n" : "OFF\n");
    Line(pdev, "@PJL SET LPARM:PCL QELTEXTTRUEBLACK=ON\n");
}

void WriteColorVariantLines(PDEV* pdev)
{
    if (Setting(pdev, SettingId::ColorMode) == kGray) {
        Line(pdev, "@PJL SET RENDERMODE=GRAYSCALE\n");
    } else {
        Line(pdev, "@PJL SET RENDERMODE=COLOR\n");
        // Three or more grey levels select the fine screen even when FineScreen is 0.
        const bool fine = Setting(pdev, SettingId::FineScreen) != 0 || pdev->greyLevels >= 3;
        Line(pdev, "@PJL SET LPARM:PCL QELCOLORSCREEN=", fine ? "FINESCREEN\n" : "NORMAL\n");
        const INT route = Setting(pdev, SettingId::ColorRoute);
        // Route mode 2 splits by ColorRoute: 0 and 1 send the profile lines, 2 sends fixed lines
        // without a QELCOLORROUTE line, and other values fall to the ASIC route together with the
        // other modes.
        if (Setting(pdev, SettingId::ColorRouteMode) == 2 && (route == 0 || route == 1)) {
            Line(pdev, "@PJL SET QELCOLORROUTE=CUSTOM\n");
            WriteColorProfileSettings(pdev);
        } else if (Setting(pdev, SettingId::ColorRouteMode) == 2 && route == 2) {
            Line(pdev, "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n");
            if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::TextBlackGeneration) != 0)
                Line(pdev, "@PJL SET QELTEXTBKGENERATEMODE=AUTO\n");
            Line(pdev, "@PJL SET QELCOLOROPERATIONTYPE=QUALITY\n");
            Line(pdev, "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n");
        } else {
            WriteAsicRoute(pdev);
        }
    }
    // Moved above the colour branches, this would read TrueBlack as it was before they changed it.
    // Gray jobs get these lines as well.
    WriteTrueBlackLines(pdev);
    Line(pdev, "@PJL SET LPARM:PCL QELPENWIDTHADJUST=",
         Setting(pdev, SettingId::PenWidthAdjust) != 0 ? "ON\n" : "OFF\n");
}

void WriteColorAppearance(PDEV* pdev)
{
    if (Setting(pdev, SettingId::ColorAdjustOn) != 1 || Setting(pdev, SettingId::ColorRouteMode) != 1)
        return;
    BYTE nt[kColorDataRecordBytes];
    BYTE nv[kColorDataRecordBytes];
    UINT ntLength = 0;
    UINT nvLength = 0;
    // Without the data it was set up for the printer would match the colours otherwise.
    if (!LoadColorData(pdev->printer, pdev->holder, nt, sizeof(nt), &ntLength, nv, sizeof(nv), &nvLength)) {
        // Neither block is sent after a failed load, and the flag makes WriteJobHeader return
        // FALSE.
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return;
    }
    WriteColorAppearanceBlock(pdev, "COLORAPPEARANCENT", nt, ntLength);
    WriteColorAppearanceBlock(pdev, "COLORAPPEARANCENV", nv, nvLength);
}

}  // namespace

// A setting outside its name table drops its line, except the CMYK one, which turns into a profile
// number. TrueBlack may be changed on the way, so this has to run before the true-black lines.
BOOL WriteColorProfileSettings(PDEV* pdev)
{
    WritePjlNumber(pdev, "@PJL SET QELRGBPROFILENUM=", Setting(pdev, SettingId::RgbProfileNumber));
    static const char* const kSimulations[] = {"OFF\n", "SWOP\n", "EUROSCALE\n", "JAPAN\n"};
    const INT cmyk = Setting(pdev, SettingId::CmykSimulation);
    if (cmyk >= 0 && cmyk < static_cast<INT>(std::size(kSimulations))) {
        Line(pdev, "@PJL SET QELCMYKPROFILENUM=0\n");
        Line(pdev, "@PJL SET QELINKSIMULATIONMODE=", kSimulations[cmyk]);
    } else {
        // Values past the four named simulations count profiles from 1: 4 sends 1 and 5 sends 2.
        WritePjlNumber(pdev, "@PJL SET QELCMYKPROFILENUM=", cmyk - 3);
    }
    Line(pdev, "@PJL SET QELRGBTOCMYKSIMULATIONMODE=",
         Setting(pdev, SettingId::ColorRoute) == 1 ? "ENABLE\n" : "DISABLE\n");
    const INT profile = Setting(pdev, SettingId::PrintProfileNumber);
    WritePjlNumber(pdev, "@PJL SET QELPRINTPROFILENUM=", profile);
    static const char* const kIntents[] = {"PERCEPTUAL\n", "SATURATION\n", "RELATIVECOLORIMETRIC\n",
                                           "ABSOLUTECOLORIMETRIC\n"};
    const INT intent = Setting(pdev, SettingId::RenderingIntent);
    // The intent goes with a print profile above 0; with profile 0 the line is left out.
    if (profile > 0 && intent >= 0 && intent < static_cast<INT>(std::size(kIntents)))
        Line(pdev, "@PJL SET QELRENDERINGINTENT=", kIntents[intent]);
    static const char* const kOperations[] = {"FAST\n", "NORMAL2\n", "QUALITY\n"};
    const INT operation = Setting(pdev, SettingId::ColorOperation);
    if (operation >= 0 && operation < static_cast<INT>(std::size(kOperations)))
        Line(pdev, "@PJL SET QELCOLOROPERATIONTYPE=", kOperations[operation]);
    if (Setting(pdev, SettingId::BlackGenerationCustom) == 2) {
        Line(pdev, "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n");
        SetPdevSetting(pdev, SettingId::TrueBlack, 2);
    } else {
        Line(pdev, "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n");
    }
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::TextBlackGeneration) != 0)
        Line(pdev, "@PJL SET QELTEXTBKGENERATEMODE=AUTO\n");
    Line(pdev, "@PJL SET QELBKPRESERVATIONMODE=",
         Setting(pdev, SettingId::BlackPreservation) != 0 ? "ENABLE\n" : "DISABLE\n");
    // TRUE whatever became of the writes; WriteJobHeader reads the outcome from the WriteFailed
    // flag.
    return TRUE;
}

BOOL WriteColorAppearanceBlock(PDEV* pdev, const char* location, const BYTE* record, UINT n)
{
    // The record is n data bytes followed by one check byte, so the caller's buffer must hold n +
    // 1. The length is tested before record[n] is read, and a record that does not match its check
    // byte sends nothing.
    if (record == nullptr || n < 1 || n > kColorDataMaxBytes - 2 || record[n] != ColorDataCheckByte(record, n))
        return FALSE;
    // The printer reads exactly the declared count before it looks for the UEL.
    char count[kLengthFieldDigits + 2];
    static const char kHex[] = "0123456789ABCDEF";
    // Highest digit first: for i 0 the shift is 28 and for i 7 it is 0, so 300 becomes 0000012C.
    for (UINT i = 0; i < kLengthFieldDigits; ++i)
        count[i] = kHex[(n >> (4 * (kLengthFieldDigits - 1 - i))) & 0xF];
    // The line end closes the count; the data follows directly, so nothing may be written between
    // them.
    count[kLengthFieldDigits] = '\n';
    count[kLengthFieldDigits + 1] = 0;
    WritePjlLine(pdev, "@PJL QELWRITE LOCATE:", nullptr, location);
    WritePjlLine(pdev, " DATA=H", nullptr, count);
    DWORD accepted = 0;
    // Sent as raw bytes with an explicit length, because the record may hold zeros that would end
    // a text. The check byte is not part of n and stays behind.
    WriteSpool(pdev, record, n, &accepted);
    // Ends the data and returns the printer to PJL for the lines that follow.
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

void WriteColorLines(PDEV* pdev)
{
    // With the controller variant the printer's own route, black generation and appearance data
    // are all left out; the two sets of lines exclude each other.
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0) {
        WriteControllerLines(pdev);
        return;
    }
    WriteColorVariantLines(pdev);
    WriteColorAppearance(pdev);
}
