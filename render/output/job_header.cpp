// The PJL job header of the vector path, first half: stream start and job identity,
// job information, continuous paper, identification comments, paper, tray and media
// lines; the print lines follow. Every outside text goes through the PJL value writer.
#include "render/output/job_header.h"

#include <cstring>
#include <initializer_list>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/commands.h"
#include "render/output/job_header_print.h"
#include "render/output/job_info_lines.h"
#include "render/output/pjl_tables.h"
#include "render/output/pjl_text.h"
#include "render/output/spool_writer.h"

namespace {

constexpr const char* kJobNamePrefix = "@PJL JOB NAME = \"";
constexpr const char* kQuoteEnd = "\"\n";
// Fixed text: it does not follow the compile time and changes only when edited here.
constexpr const char* kBuildDate = "2012/07/06 (Fri) 17:49:01";
// Counted in bytes, not characters; it caps the document name and the stored job's name alike.
constexpr DWORD kDocumentNameMaxBytes = 512;
// A device name of 260 WCHARs in the ANSI code page, at most 3 bytes each.
constexpr DWORD kDeviceNameBytes = kPdevNameChars * 3 + 1;
// Enough for the OS line: 20 fixed characters, three numbers of at most 11 and a service pack text
// of at most 127 come to 180.
constexpr DWORD kLineBytes = 320;
constexpr INT kPinMaxDigits = 9;   // more would overflow the number "%4d" prints

constexpr INT kTrayBitEffectiveSource = 32768;
constexpr INT kNoAdjustMode = 1;
// Subtracted from the start setting unless the mode is kNoAdjustMode: 2000 is sent as 807 in the
// other modes.
constexpr INT kStartPositionOffset = 1193;
constexpr DWORD kEnvelopeFeedSource = 528;

// What the header lines are decided by, read once.
struct HeaderFacts {
    PDEV* pdev;
    // May be NULL: paper size, width and length are then 0, and code that reads through dm tests
    // it first.
    const DEVMODEW* dm;
    INT paperSize;
    WORD paperType;
    bool continuous;
    const PclPaperRow* row;
    bool cover;
    MediaChoice media;       // the sheet's effective source and media
    // Filled just when cover is set and a devmode exists; otherwise all zero.
    MediaChoice mainMedia;   // the main source's, on a cover sheet
    LONG width;              // cross-feed side, 0.1 mm
    LONG length;             // feed side, 0.1 mm
    INT connectedPages;      // continuous paper: pages joined on one length
};

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool IsOneOf(INT value, std::initializer_list<INT> values)
{
    for (INT v : values) {
        if (v == value)
            return true;
    }
    return false;
}

void Line(PDEV* pdev, const char* prefix, const char* value, const char* suffix = nullptr)
{
    // WritePjlLine takes the suffix before the value, while this wrapper takes them in the order
    // they appear on the line.
    WritePjlLine(pdev, prefix, suffix, value);
}

void NumberLine(PDEV* pdev, const char* prefix, LONGLONG value)
{
    char text[32];
    // The 64-bit value is narrowed to int to match "%d", so a caller's result must fit 32 bits to
    // be sent unchanged.
    FormatText(text, sizeof(text), "%d", static_cast<int>(value));
    WritePjlLine(pdev, prefix, "\n", text);
}

// A line whose name carries the tray number: format holds one "%d".
void TrayLine(PDEV* pdev, const char* format, INT tray, const char* value)
{
    char prefix[96];
    FormatText(prefix, sizeof(prefix), format, tray);
    // No suffix goes along, so the value must bring its own line end, as the strings in
    // kPaperKindRows do.
    WritePjlLine(pdev, prefix, nullptr, value);
}

// FormatOneDecimal's range is 0 to 99999.
void InchLine(PDEV* pdev, const char* prefix, LONGLONG tenths)
{
    char text[16];
    FormatOneDecimal(text, static_cast<int>(tenths < 0 ? 0 : tenths > 99999 ? 99999 : tenths));
    WritePjlLine(pdev, prefix, "\n", text);
}

// A text payload: its bytes up to the terminator, at most maxBytes; text NULL when absent.
struct PayloadValue {
    const char* text;
    DWORD length;
};

PayloadValue ReadPayloadValue(const PDEV* pdev, EscapeSlot slot, DWORD maxBytes)
{
    // The result points into the escape buffer and is not a copy, so it must be used before that
    // payload changes. The scan stops at the smaller of the payload size and maxBytes because the
    // payload need not hold a terminator: 600 bytes without one give a document name of 512.
    const EscapeBuffer& payload = EscapeOf(pdev, slot);
    // Absent and empty both have length 0; WriteStreamStart tells them apart by the NULL text.
    PayloadValue value = {reinterpret_cast<const char*>(payload.data), 0};
    if (payload.data != nullptr)
        value.length = static_cast<DWORD>(strnlen(value.text, payload.size < maxBytes ? payload.size : maxBytes));
    return value;
}

void WriteValueLine(PDEV* pdev, const char* prefix, const PayloadValue& value, const char* suffix)
{
    WritePjlValue(pdev, prefix, value.text, value.length, suffix);
}

// The raw bytes of a command payload, unchanged.
void WritePayloadBytes(PDEV* pdev, EscapeSlot slot)
{
    const EscapeBuffer& payload = EscapeOf(pdev, slot);
    if (payload.data == nullptr || payload.size == 0)
        return;
    // The accepted count is not examined; WriteJobHeader judges the outcome by the WriteFailed
    // flag at the end.
    DWORD accepted = 0;
    WriteSpool(pdev, payload.data, payload.size, &accepted);
}

void DeviceName(const PDEV* pdev, char* out, DWORD outSize)
{
    out[0] = '\0';
    int chars = 0;
    // The name may fill all kPdevNameChars without a terminator, hence the bounded count.
    while (chars < static_cast<int>(kPdevNameChars) && pdev->printerName[chars] != 0)
        ++chars;
    // With an explicit character count the conversion adds no terminator, so one byte of out is
    // held back for it. An empty name skips the call, which rejects a length of 0.
    int written = chars > 0 ? WideCharToMultiByte(CP_ACP, 0, pdev->printerName, chars, out,
                                                  static_cast<int>(outSize - 1), nullptr, nullptr)
                            : 0;
    // A failed conversion returns 0 and so leaves an empty name instead of partial bytes.
    out[written > 0 ? written : 0] = '\0';
}

// The stored-job PIN (a digit string) as the number the printer is sent.
INT JobPinNumber(const PDEV* pdev)
{
    // Without stored settings the PIN is 0, which "%4d" prints as three spaces and a 0.
    if (pdev->holder == nullptr || pdev->holder->accessor == nullptr)
        return 0;
    const WCHAR* pin = pdev->holder->accessor->GetString(static_cast<INT>(SettingId::JobPin));
    INT number = 0;
    // Reading ends at the first non-digit or after nine digits: "12a4" gives 12 and "0042" gives
    // 42, which "%4d" pads with spaces. The largest result, 999999999, fits an INT.
    for (INT i = 0; i < kPinMaxDigits && pin[i] >= u'0' && pin[i] <= u'9'; ++i)
        number = number * 10 + (pin[i] - u'0');
    return number;
}

bool JobStorageAvailable(const PDEV* pdev)
{
    // Starts at 0 so that a missing option store, or one that leaves the value alone, counts as no
    // option; built-in storage can still make the answer true.
    INT option = 0;
    DWORD size = sizeof(option);
    if (pdev->devOpts != nullptr)
        pdev->devOpts->Get(static_cast<INT>(SettingId::OptionStorage), &option, &size);
    return option != 0 || GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::JobStorageStandard) != 0;
}

// Appends to the clear header, cut at its size.
struct ClearHeaderText {
    // The byte beyond kClearHeaderBytes is for the terminator, which used does not count. The
    // struct must start zeroed, since the first append begins at used.
    char text[kClearHeaderBytes + 1];
    DWORD used;

    void Add(const char* prefix, const char* value, size_t length, const char* suffix)
    {
        used = static_cast<DWORD>(AppendPjlValue(text, sizeof(text), used, prefix, value, length, suffix));
    }
    void Add(const char* prefix, const char* value, const char* suffix) { Add(prefix, value, strlen(value), suffix); }
};

void FillClearHeader(PDEV* pdev, const PayloadValue& jobName)
{
    // The text is put together on the stack and reaches the PDEV at the end; nothing is spooled
    // here. The UEL comes first because it is what switches the printer to PJL.
    ClearHeaderText header = {};
    header.Add(kUel, nullptr, 0, nullptr);
    header.Add(kJobNamePrefix, jobName.text, jobName.length, kQuoteEnd);
    // SecureMode 2 puts the device name and version in the clear part too; WriteIdentification
    // writes them later in any case.
    if (Setting(pdev, SettingId::SecureMode) == 2) {
        char deviceName[kDeviceNameBytes];
        DeviceName(pdev, deviceName, sizeof(deviceName));
        header.Add("@PJL COMMENT Device Name  : ", deviceName, "\n");
        char productName[kVersionTextBytes];
        char version[kVersionTextBytes];
        if (!GetModuleVersionStrings(productName, sizeof(productName), version, sizeof(version)))
            SetJobFlag(pdev, JobFlag::WriteFailed);   // the header would name no version
        header.Add("@PJL COMMENT Version      : ", version, "\n");
    }
    const EscapeBuffer& command = EscapeOf(pdev, EscapeSlot::JobInfoCommand);
    // The room passed counts the terminator: with used at 1000 it is kClearHeaderBytes - 999.
    if (command.data != nullptr && header.used < kClearHeaderBytes)
        CopyJobInfoLines(reinterpret_cast<const char*>(command.data), command.size, header.text + header.used,
                         kClearHeaderBytes + 1 - header.used);
    // The copied length is measured afterwards from the text. If nothing was copied, the byte at
    // used is still the terminator and this adds 0.
    header.used += static_cast<DWORD>(strlen(header.text + header.used));
    // The PDEV's buffer is given up once sent, so a later document of the DC needs a new one.
    // Without it the job would go out unnamed and not kept: it fails instead.
    SecureJobState& secure = pdev->secureJob;
    if (secure.clearHeader == nullptr)
        secure.clearHeader = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, kClearHeaderBytes));
    if (secure.clearHeader == nullptr) {
        // Clears a length left from an earlier document, so that it cannot describe a buffer that
        // is not there.
        secure.clearHeaderLength = 0;
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return;
    }
    // The local text kept its last byte for the terminator, so at most kClearHeaderBytes are
    // copied. The terminator stays behind; readers need clearHeaderLength.
    std::memcpy(secure.clearHeader, header.text, header.used);
    secure.clearHeaderLength = header.used;
}

// The PIN travels in clear as the printer's protocol needs; the formatted copy is wiped.
void WritePinLine(PDEV* pdev, const char* prefix, const char* format, INT pin, const char* keep,
                  const char* suffix)
{
    char text[64];
    // A format without "%s" has no use for keep: the continuous-paper call passes "%4d" and an
    // empty keep, and PERMANENT follows in a separate write.
    FormatText(text, sizeof(text), format, pin, keep);
    WritePjlLine(pdev, prefix, suffix, text);
    WipeSecret(text, sizeof(text));
}

void WriteStoredJobName(PDEV* pdev)
{
    // Jobs that get a password line take their name from the SecureJobName payload, not from the
    // document name handed to WriteJobIdentity.
    WriteValueLine(pdev, kJobNamePrefix, ReadPayloadValue(pdev, EscapeSlot::SecureJobName, kDocumentNameMaxBytes),
                   kQuoteEnd);
}

// Step 2 outside secure jobs: access control, UEL and the job-type lines.
void WriteJobIdentity(HeaderFacts& f, const PayloadValue& jobName)
{
    PDEV* pdev = f.pdev;
    // The access-control bytes go ahead of the UEL; the @PJL lines have to follow it.
    WritePayloadBytes(pdev, EscapeSlot::AccessControlCommand);
    Line(pdev, kUel, nullptr);
    const INT jobType = Setting(pdev, SettingId::JobType);
    const INT keepJob = Setting(pdev, SettingId::KeepJob);
    // Continuous paper gets a password line for each job type: type 2 is QELSECURE, the others, 0
    // included, are QELPROOF.
    if (f.continuous) {
        WritePinLine(pdev, jobType == 2 ? "@PJL QELSECURE PASSWORD=" : "@PJL QELPROOF PASSWORD=", "%4d",
                     JobPinNumber(pdev), "", nullptr);
        // Continues the password line, which was left without a line end. A kept job is ON
        // whatever its type; otherwise type 0 is OFF and the others are ONCE.
        Line(pdev, " PERMANENT=", keepJob != 0 ? "ON\n" : jobType == 0 ? "OFF\n" : "ONCE\n");
        WriteStoredJobName(pdev);
        return;
    }
    // Type 1 with PIN 1234 and KeepJob 0 sends "@PJL QELPROOF PASSWORD=1234 PERMANENT=ONCE".
    if (jobType == 1 || jobType == 2) {
        WritePinLine(pdev, jobType == 1 ? "@PJL QELPROOF PASSWORD=" : "@PJL QELSECURE PASSWORD=",
                     "%4d PERMANENT=%s", JobPinNumber(pdev), keepJob == 0 ? "ONCE" : "ON", "\n");
        WriteStoredJobName(pdev);
        return;
    }
    if (JobStorageAvailable(pdev) && Setting(pdev, SettingId::SpoolAll) != 0)
        Line(pdev, "@PJL QELSPOOL MODE=", "ALL", "\n");
    WriteValueLine(pdev, kJobNamePrefix, jobName, kQuoteEnd);
}

void WriteStreamStart(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    const PayloadValue jobName = ReadPayloadValue(pdev, EscapeSlot::DocumentName, kDocumentNameMaxBytes);
    // The clear part of a secure job must open the stream even without a document name.
    if (Setting(pdev, SettingId::SecureMode) != 0) {
        // The UEL and the name go to the PDEV's clear header, not to the spool, so this path
        // writes no UEL of its own.
        FillClearHeader(pdev, jobName);
        return;
    }
    // Without a document name the access-control, password and spool lines are left out too; the
    // UEL still has to open the stream.
    if (jobName.text == nullptr) {
        Line(pdev, kUel, nullptr);
        return;
    }
    WriteJobIdentity(f, jobName);
}

void WriteJobInformation(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    WritePayloadBytes(pdev, EscapeSlot::JobInfoCommand);
    const PayloadValue mac = ReadPayloadValue(pdev, EscapeSlot::MacAddress, kPjlValueMaxBytes);
    const bool validationCode = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ValidationCode) != 0;
    // All three must hold: the printer information asks for it, the locale is Japanese and the
    // payload was given. The prefix opens the quote that the suffix closes.
    if (validationCode && IsJapaneseLocale() && mac.text != nullptr)
        WriteValueLine(pdev, "@PJL QELAUXJOBINFO DATA=\"NetAddress=", mac, "\"\r\n");
    Line(pdev, "@PJL RDYMSG DISPLAY = \"", "", kQuoteEnd);
}

INT ConnectedPages(LONG feedLength)
{
    // Limits are in 0.1 mm and exclusive: 507 joins 20 pages, 508 joins 5, and 2540 leaves a
    // single one. A length of 0, as without a devmode, gives 20.
    if (feedLength < 508)
        return 20;
    if (feedLength < 1270)
        return 5;
    if (feedLength < 2540)
        return 2;
    return 1;
}

void WriteContinuousPaper(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    const INT print = Setting(pdev, SettingId::SuperLongPrint);
    // Values outside the named ones fall to the last choice, here OFF and for the mode below
    // NORMAL.
    Line(pdev, "@PJL SET QELSUPERLONGPRINT=", print == 0 ? "DISKONTHEFLY\n" : print == 1 ? "RIP\n" : "OFF\n");
    const INT mode = Setting(pdev, SettingId::SuperLongMode);
    Line(pdev, "@PJL SET QELSUPERLONGMODE=", mode == 1 ? "NOADJUST\n" : mode == 2 ? "ADJUSTABLE\n" : "NORMAL\n");
    const LONGLONG start = Setting(pdev, SettingId::SuperLongStart);
    NumberLine(pdev, "@PJL SET QELSUPERLONGPRINTSTARTPOSITION=",
               mode == kNoAdjustMode ? start : start - kStartPositionOffset);
    NumberLine(pdev, "@PJL SET QELSUPERLONGCUTPOSITION=", Setting(pdev, SettingId::SuperLongCut));
    NumberLine(pdev, "@PJL SET QELPAGEENDWHITEMARGIN=", Setting(pdev, SettingId::PageEndMargin));
    NumberLine(pdev, "@PJL SET QELSUPERLONGNUMCONNECTEDPAGE=", f.connectedPages);
    const INT everyN = Setting(pdev, SettingId::PageCutEvery);
    // An interval of one page counts as cutting, so everyN 1 turns this ON even when PageCut is
    // not 1; the interval itself is sent either way.
    Line(pdev, "@PJL SET QELPAGECUT=", Setting(pdev, SettingId::PageCut) == 1 || everyN == 1 ? "ON\n" : "OFF\n");
    NumberLine(pdev, "@PJL SET QELPAGECUTEVERYNPAGES=", everyN);
}

void WriteIdentification(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    char line[kLineBytes];
    OSVERSIONINFOA os = {};
    // GetVersionExA fails unless the size is set first. From Windows 8.1 on it reports the version
    // the program's manifest declares support for, not necessarily the running one.
    os.dwOSVersionInfoSize = sizeof(os);
    // A failed call gives no usable values; zeroing them makes the line read 0.0 Build 0.
    if (!GetVersionExA(&os))
        os = {};
    os.szCSDVersion[sizeof(os.szCSDVersion) - 1] = '\0';
    FormatText(line, sizeof(line), "Windows NT %d.%d Build %d %s", static_cast<int>(os.dwMajorVersion),
               static_cast<int>(os.dwMinorVersion), static_cast<int>(os.dwBuildNumber), os.szCSDVersion);
    WritePjlValue(pdev, "@PJL COMMENT OS Version   : ", line, strlen(line), "\n");
    char productName[kVersionTextBytes];
    char version[kVersionTextBytes];
    // One call fills both texts, though their lines are written apart. On failure the lines still
    // go out, and the flag makes WriteJobHeader return FALSE.
    if (!GetModuleVersionStrings(productName, sizeof(productName), version, sizeof(version)))
        SetJobFlag(pdev, JobFlag::WriteFailed);   // the header would name no product
    WritePjlValue(pdev, "@PJL COMMENT Product Name : ", productName, strlen(productName), "\n");
    char deviceName[kDeviceNameBytes];
    DeviceName(pdev, deviceName, sizeof(deviceName));
    WritePjlValue(pdev, "@PJL COMMENT Device Name  : ", deviceName, strlen(deviceName), "\n");
    WritePjlValue(pdev, "@PJL COMMENT Version      : ", version, strlen(version), "\n");
    Line(pdev, "@PJL COMMENT Build Date   : ", kBuildDate, "\n");
}

bool IsCustomCode(INT code)
{
    return IsOneOf(code, {256, 263, 264, 275, 276, 277, 279}) || code >= 356;
}

bool IsInchCode(INT code)
{
    // Each of these is also in IsCustomCode's list, so the test matters inside the custom branch,
    // where the remaining codes use millimetres.
    return IsOneOf(code, {275, 276, 277, 279});
}

bool IsManualSource(DWORD source)
{
    // 4 is DMBIN_MANUAL; 257 and 258 lie above DMBIN_USER, the range Windows leaves to drivers.
    return source == 4 || source == 257 || source == 258;
}

void WritePaperSizeCheck(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    const DWORD source = f.media.source;
    // Wide paper feed writes this one line and ignores the source: the listed sizes turn the check
    // off whatever the setting says.
    if (pdev->widePaperFeed != 0) {
        const bool off = IsOneOf(f.paperSize, {71, 72, 73, 74, 91, 271, 274}) ||
                         Setting(pdev, SettingId::PaperSizeCheck) == 0;
        Line(pdev, "@PJL SET QELPAPERSIZECHECK=", off ? "DISABLE\n" : "ENABLE\n");
        return;
    }
    INT check = Setting(pdev, SettingId::PaperSizeCheck);
    // For a manual source the general setting is replaced: a non-zero MediaType turns the check
    // off, and with MediaType 0 the manual setting decides.
    if (IsManualSource(source))
        check = Setting(pdev, SettingId::MediaType) != 0 ? 0 : Setting(pdev, SettingId::PaperSizeCheckManual);
    const bool controllerVariant = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0;
    if (check != 0) {
        Line(pdev, "@PJL SET QELPAPERSIZECHECK=ENABLE\n", nullptr);
        if (!controllerVariant) {
            // Custom code 256 fed from 257 enables the general check but disables this one; fed
            // from 260 it has both enabled.
            const bool customManual = IsCustomCode(f.row->code) && (source == 257 || source == 4);
            Line(pdev, "@PJL SET QELCUPAPERSIZECHECK=", customManual ? "DISABLE\n" : "ENABLE\n");
        }
        return;
    }
    Line(pdev, "@PJL SET QELPAPERSIZECHECK=DISABLE\n", nullptr);
    if (!controllerVariant)
        Line(pdev, "@PJL SET QELCUPAPERSIZECHECK=DISABLE\n", nullptr);
}

struct PaperKindRow {
    INT code;
    const char* format;   // "%d": the tray
    const char* value;
};
// Codes are unique, so the row order has no effect. Several codes share a switch and differ in the
// value: 11 and 43 both set the A5A6 one.
constexpr PaperKindRow kPaperKindRows[] = {
    {5, "@PJL SET QELLEGAL14INTRAY%d=", "LEGAL14\n"},
    {11, "@PJL SET QELA5A6INTRAY%d=", "A5A6\n"},
    {70, "@PJL SET QELA5A6INTRAY%d=", "A5A6\n"},
    {43, "@PJL SET QELA5A6INTRAY%d=", "POSTCARD\n"},
    {82, "@PJL SET QELA5A6INTRAY%d=", "POSTCARD\n"},
    {266, "@PJL SET QELA3NOBIINTRAY%d=", "A3NOBI\n"},
    {267, "@PJL SET QELA3NOBIINTRAY%d=", "A3WIDE\n"},
    {268, "@PJL SET QELLEGAL14INTRAY%d=", "LEGAL135\n"},
    {269, "@PJL SET QELA3NOBIINTRAY%d=", "TABLOIDEXTRA\n"},
};

void WritePaperKind(HeaderFacts& f)
{
    // Uses the devmode's own source, not the effective one in f.media. Code 5 in tray 2 gives
    // "@PJL SET QELLEGAL14INTRAY2=LEGAL14"; a code without a row gives no switch.
    const INT tray = f.dm != nullptr ? TrayOfSource(static_cast<WORD>(f.dm->dmDefaultSource)) : 0;
    // The paper-kind switches exist for the cassettes only.
    if (IsOneOf(tray, {2, 3, 5, 6, 7})) {
        for (const PaperKindRow& row : kPaperKindRows) {
            if (row.code == f.row->code) {
                TrayLine(f.pdev, row.format, tray, row.value);
                break;
            }
        }
    }
    Line(f.pdev, "@PJL SET MANUALFEED=OFF\n", nullptr);
}

void WriteMillimetres(PDEV* pdev, LONGLONG x, LONGLONG y)
{
    // From 0.1 mm to whole millimetres, rounded up: 2101 gives 211, 2100 gives 210.
    NumberLine(pdev, "@PJL SET QELXDIMENSIONMILLIMETER=", (x + 9) / 10);
    NumberLine(pdev, "@PJL SET QELYDIMENSIONMILLIMETER=", (y + 9) / 10);
}

void WriteDimensions(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    // 64-bit, since the products below can overflow 32 bits on long paper: times 3000 does so from
    // 715828 on.
    LONGLONG w = f.width;
    LONGLONG l = f.length;
    if (IsCustomCode(f.row->code)) {
        const bool wide = pdev->geometry.longEdge != 0;
        const INT swapSetting = Setting(pdev, SettingId::CustomFeedSwap);
        // The sides are exchanged when exactly one of CustomFeedSwap and longEdge is set, and just
        // on wide paper feed.
        if (pdev->widePaperFeed != 0 && ((swapSetting != 0 && !wide) || (swapSetting == 0 && wide))) {
            const LONGLONG t = w;
            w = l;
            l = t;
        }
        if (IsInchCode(f.row->code)) {
            Line(pdev, "@PJL SET QELUNITOFMEASURE=", "INCH\n");
            // First to hundredths of an inch, then to tenths, rounding each time: 2159 gives 850,
            // then 85, which is 8.5 inches.
            InchLine(pdev, "@PJL SET QELXDIMENSIONINCH=", ((w * 1000 + 1270) / 2540 + 5) / 10);
            InchLine(pdev, "@PJL SET QELYDIMENSIONINCH=", ((l * 1000 + 1270) / 2540 + 5) / 10);
        } else {
            Line(pdev, "@PJL SET QELUNITOFMEASURE=", "MILLIMETER\n");
            WriteMillimetres(pdev, w, l);
        }
        return;
    }
    if (!f.continuous) {
        const bool acrossFed = pdev->widePaperFeed != 0 && IsOneOf(f.paperSize, {73, 74, 91, 259, 271, 274});
        WriteMillimetres(pdev, w, acrossFed ? w : l);
        return;
    }
    const LONGLONG pages = f.connectedPages;
    const LONGLONG margin = Setting(pdev, SettingId::PageEndMargin);
    const LONGLONG divisor = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ContinuousGapDivisor);
    Line(pdev, "@PJL SET QELUNITOFMEASURE=", "INCH\n");
    // Straight to tenths of an inch, with half of 2540 added for rounding: 2159 gives 85.
    InchLine(pdev, "@PJL SET QELXDIMENSIONINCH=", (w * 100 + 1270) / 2540);
    // Without the divisor the gap between the joined pages is unknown: no Y length in inches.
    if (divisor > 0) {
        // Amounts to margin * 254 / divisor, rounded, in 0.1 mm: margin 300 with divisor 600 gives
        // 127.
        const LONGLONG gap = (margin * 508 + divisor) * 5 / (divisor * 10);
        // Pages and gaps are each rounded up to whole millimetres before they are added: two pages
        // of 2000 with a gap of 127 make 400 + 13 = 413, sent as 16.3 inches.
        const LONGLONG yMillimetres = (pages * l + 9) / 10 + ((pages - 1) * gap + 9) / 10;
        InchLine(pdev, "@PJL SET QELYDIMENSIONINCH=", (yMillimetres * 1000 + 1270) / 2540);
    }
    // At 300 dots per inch: 2159 becomes 2550.
    NumberLine(pdev, "@PJL SET QELXDIMENSIONDPI=", (w * 3000 + 1270) / 2540);
    // Based on the ContinuousLength setting, not on f.length: 17000 with one page gives 5100 dots.
    // Each join between pages adds half the margin, rounded down.
    const LONGLONG yDots =
        static_cast<LONGLONG>(Setting(pdev, SettingId::ContinuousLength)) * 3 * pages / 10 + (pages - 1) * (margin / 2);
    NumberLine(pdev, "@PJL SET QELYDIMENSIONDPI=", yDots);
}

void WriteImageShift(HeaderFacts& f)
{
    if (GetPrinterInfoInt(f.pdev->printerInfoView, PrinterInfoId::ModelVariant) == 0 ||
        (f.paperType & kPaperTypeImageShift) == 0)
        return;
    const struct {
        INT paper;
        const char* shift;
    } shifts[] = {{72, "-17.00\n"}, {73, "-13.00\n"}, {74, "-9.00\n"}, {274, "-14.00\n"}, {286, "-10.00\n"}};
    // Looked up by dmPaperSize, unlike the paper-kind rows, which go by the PCL row's code; a size
    // not listed sends no line.
    for (const auto& row : shifts) {
        if (row.paper == f.paperSize) {
            Line(f.pdev, "@PJL SET QELXIMAGESHIFT=", row.shift);
            return;
        }
    }
}

struct TraySizeRow {
    INT tray;
    INT bit;              // of PrinterInfoId::TrayBits
    DWORD sources[2];     // the tray's sources; 0: none
};
// Row order is the order of the lines. Tray 4 names no source, so it gets a size through its bit
// alone.
constexpr TraySizeRow kTraySizeRows[] = {
    {2, 1, {1, 0}}, {3, 2, {259, 0}}, {5, 4, {260, 0}}, {6, 8, {261, 0}},
    {7, 16, {262, 0}}, {1, 32, {257, 4}}, {4, 64, {0, 0}},
};

void WriteTraySizes(HeaderFacts& f)
{
    PDEV* pdev = f.pdev;
    if (pdev->widePaperFeed != 0 && IsOneOf(f.paperSize, {71, 72, 73, 74, 91, 259, 263, 271, 274}))
        Line(pdev, "@PJL SET INTRAY1SIZE=", "CUSTOM\n");
    // dmDefaultSource is meaningful just when dmFields has DM_DEFAULTSOURCE, so the flag is tested
    // first.
    if (f.continuous && f.dm != nullptr && (f.dm->dmFields & DM_DEFAULTSOURCE) != 0 &&
        (f.dm->dmDefaultSource == 4 || f.dm->dmDefaultSource == 257))
        Line(pdev, "@PJL SET INTRAY1SIZE=", "CONTINUOUSFORM\n");
    const bool effectiveListed = PrinterInfoContainsValue(pdev->printerInfoView, kTrayBitEffectiveSource);
    for (const TraySizeRow& row : kTraySizeRows) {
        // The zero tests keep a source of 0 from matching an empty slot. With 32768 listed, source
        // 259 writes INTRAY3SIZE even if bit 2 is missing.
        const bool fedHere = row.sources[0] != 0 && (f.media.source == row.sources[0] ||
                                                     (row.sources[1] != 0 && f.media.source == row.sources[1]));
        if (PrinterInfoContainsValue(pdev->printerInfoView, row.bit) || (effectiveListed && fedHere))
            TrayLine(pdev, "@PJL SET INTRAY%dSIZE=", row.tray, f.row->pjlName);
    }
}

void WriteTrayMediaSettings(HeaderFacts& f, DWORD source, const char* media, const char* weight)
{
    PDEV* pdev = f.pdev;
    const bool wideEnvelope = pdev->widePaperFeed != 0 && IsOneOf(f.paperSize, {71, 72, 274});
    // A result of 0 is taken as no tray, and the lines that carry a tray number are then skipped.
    const INT tray = TrayOfSource(source);
    if (!wideEnvelope && weight != nullptr && tray != 0)
        TrayLine(pdev, "@PJL SET QELMEDIAINTRAY%d=", tray, weight);
    if (source == kEnvelopeFeedSource) {
        Line(pdev, "@PJL SET QELMEDIATYPEINTRAY1=", "ENVELOPE\n");
        Line(pdev, "@PJL SET QELPAPERFEED=", "FRONTTRAY\n");
    }
    // Comes after the envelope lines, so USERTYPE2 is the last type set for tray 1. These sizes
    // get neither the weight nor the glossy line.
    if (wideEnvelope) {
        Line(pdev, "@PJL SET QELMEDIATYPEINTRAY1=", "USERTYPE2\n");
        return;
    }
    // Compares the first six characters, so a longer name that starts this way passes and is sent
    // in full.
    if (media != nullptr && std::strncmp(media, "GLOSSY", 6) == 0 && tray != 0)
        TrayLine(pdev, "@PJL SET QELENHANCEDMEDIATYPEINTRAY%d=", tray, media);
}

void WriteSourceMap(HeaderFacts& f)
{
    const INT map = GetPrinterInfoInt(f.pdev->printerInfoView, PrinterInfoId::MediaSourceMap);
    // 0 sends all eight lines, 1 the five marked for the short map; another value sends none.
    if (map != 0 && map != 1)
        return;
    const struct {
        const char* line;
        bool inShortMap;
    } lines[] = {
        {"@PJL SET MEDIASRCMANUAL=2\n", false},  {"@PJL SET MEDIASRCINTRAY1=4\n", true},
        {"@PJL SET MEDIASRCINTRAY2=1\n", false}, {"@PJL SET MEDIASRCINTRAY3=5\n", true},
        {"@PJL SET MEDIASRCINTRAY4=6\n", false}, {"@PJL SET MEDIASRCINTRAY5=20\n", true},
        {"@PJL SET MEDIASRCINTRAY6=21\n", true}, {"@PJL SET MEDIASRCINTRAY7=22\n", true},
    };
    for (const auto& row : lines) {
        if (map == 0 || row.inShortMap)
            Line(f.pdev, row.line, nullptr);
    }
}

HeaderFacts ReadFacts(PDEV* pdev)
{
    HeaderFacts f = {};
    f.pdev = pdev;
    f.dm = pdev->devmode;
    f.paperSize = f.dm != nullptr ? f.dm->dmPaperSize : 0;
    // The order counts: the type flags come from the size, and the row needs both.
    f.paperType = GetPaperTypeFlag(pdev->papers, f.paperSize);
    f.continuous = (f.paperType & kPaperTypeContinuous) != 0;
    f.row = &PclPaperRowFor(f.paperSize, f.paperType);
    f.cover = IsCoverPage(pdev) != FALSE;
    f.media = SheetMediaChoice(pdev);
    // On a cover sheet f.media describes the cover, so the main source is mapped separately from
    // the devmode and the media settings.
    if (f.cover && f.dm != nullptr)
        f.mainMedia = MapMedia(static_cast<WORD>(f.dm->dmDefaultSource),
                               static_cast<DWORD>(Setting(pdev, SettingId::MediaWeight)),
                               static_cast<DWORD>(Setting(pdev, SettingId::MediaType)), pdev);
    if (f.dm != nullptr) {
        // Landscape exchanges the devmode's sides: 2100 by 2970 gives width 2970 and length 2100.
        const bool landscape = f.dm->dmOrientation == DMORIENT_LANDSCAPE;
        f.width = landscape ? f.dm->dmPaperLength : f.dm->dmPaperWidth;
        f.length = landscape ? f.dm->dmPaperWidth : f.dm->dmPaperLength;
    }
    // Must follow the exchange above, as the feed length decides the count.
    f.connectedPages = ConnectedPages(f.length);
    return f;
}

}  // namespace

// The steps return nothing and report trouble through the WriteFailed flag, so a failure does not
// stop the later ones. The stream start has to stay first, since the other lines count on its UEL.
BOOL WriteJobHeader(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    HeaderFacts f = ReadFacts(pdev);
    WriteStreamStart(f);
    WriteJobInformation(f);
    if (f.continuous)
        WriteContinuousPaper(f);
    WriteIdentification(f);
    WritePaperSizeCheck(f);
    WritePaperKind(f);
    WriteDimensions(f);
    WriteImageShift(f);
    WriteTraySizes(f);
    // The main tray is described first, so where both choices name the same tray the cover's lines
    // come last.
    if (f.cover)
        WriteTrayMediaSettings(f, f.mainMedia.source, f.mainMedia.pjlMedia, f.mainMedia.pjlWeight);
    WriteTrayMediaSettings(f, f.media.source, f.media.pjlMedia, f.media.pjlWeight);
    WriteSourceMap(f);
    // Runs before the flag is read, so that a failure flagged in the print lines counts too.
    const BOOL printLines = WriteJobHeaderPrintLines(pdev);
    return printLines && !HasJobFlag(pdev, JobFlag::WriteFailed);
}
