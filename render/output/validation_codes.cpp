// Validation-code resources of the job header. Each resource's data are produced by one
// function run twice, counting then writing, so that SIZE is always the bytes that follow.
// Payloads are read only within their stored sizes; the embedded job data go out straight from theirs.
#include "render/output/validation_codes.h"

#include <cstring>

#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/pjl_text.h"
#include "render/output/spool_writer.h"

namespace {

constexpr DWORD kLineBytes = 256;            // one formatted line, terminator included
constexpr DWORD kTitleMaxBytes = 256;        // a longer document name gives an empty title
constexpr DWORD kAccountBytes = 20;          // user id and password of job accounting
constexpr WORD kUnitTenthMillimetre = 1;
constexpr WORD kUnitHundredthInch = 2;
constexpr INT kAccountModeWithUserCode = 2;
constexpr BYTE kTrustMark[4] = {0x04, 0x00, 0x00, 0x00};
constexpr size_t kAreaFieldCount = 4;        // lengths per area line

// Counts the bytes of a resource's data, or writes them.
struct DataSink {
    PDEV* pdev;
    bool write;
    DWORD count;

    void Put(const void* data, DWORD length)
    {
        count += length;
        if (write && length > 0) {
            DWORD accepted = 0;
            WriteSpool(pdev, static_cast<const BYTE*>(data), length, &accepted);
        }
    }
    void PutText(const char* text) { Put(text, static_cast<DWORD>(strlen(text))); }
    void PutNumber(int value)
    {
        char text[16];
        FormatText(text, sizeof(text), "%d,", value);
        PutText(text);
    }
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes of the payload's text before its first NUL (or its end).
DWORD TextLength(const EscapeBuffer& payload)
{
    if (payload.data == nullptr)
        return 0;
    const void* nul = memchr(payload.data, 0, payload.size);
    return nul != nullptr ? static_cast<DWORD>(static_cast<const BYTE*>(nul) - payload.data) : payload.size;
}

// The payload's text, cut to outSize - 1 bytes and terminated.
void CopyText(const EscapeBuffer& payload, char* out, DWORD outSize)
{
    DWORD length = TextLength(payload);
    if (length > outSize - 1)
        length = outSize - 1;
    if (length > 0)
        memcpy(out, payload.data, length);
    out[length] = '\0';
}

void WriteLine(PDEV* pdev, const char* text)
{
    WritePjlLine(pdev, text, nullptr, nullptr);
}

void WriteLightLine(PDEV* pdev)
{
    WritePjlLine(pdev, "@PJL SET QELVALLIGHT=", nullptr, GetPdevSetting(pdev, SettingId::ValLight) != 0 ? "ON\n" : "OFF\n");
}

// The resource write: the line naming it with its byte count, the data, UEL.
template <typename Producer>
void WriteResource(PDEV* pdev, const char* location, Producer produce)
{
    DataSink counter{pdev, false, 0};
    produce(counter);
    char line[kLineBytes];
    FormatText(line, sizeof(line), "@PJL QELRESOURCEWRITE LOCATION=\"%s\" SIZE=%d\n", location,
               static_cast<int>(counter.count));
    WriteLine(pdev, line);
    DataSink writer{pdev, true, 0};
    produce(writer);
    WriteLine(pdev, kUel);
}

// --- VALCODETRUST

struct AreaLine {
    WORD first;
    WORD second;
    WORD lengths[kAreaFieldCount];
};

// Reads one area line at *at; the fields are read as far as digits go, a comma after each is skipped.
void ReadAreaLine(const char* text, size_t size, size_t* at, AreaLine* line)
{
    auto field = [&](WORD* value, WORD unit, bool convert) {
        UINT digits = 0;
        if (convert) {
            UINT textLength = 0;
            digits = ParseAreaLength(text + *at, size - *at, value, unit, &textLength);
        } else {
            digits = ParseDecimal(text + *at, size - *at, value);
        }
        *at += digits;
        if (*at < size && text[*at] == ',')
            ++*at;
    };
    WORD unit = 0;
    field(&line->first, 0, false);
    field(&line->second, 0, false);
    field(&unit, 0, false);
    for (WORD& length : line->lengths)
        field(&length, unit, true);
    if (*at < size && text[*at] == '\r')
        ++*at;
    if (*at < size && text[*at] == '\n')
        ++*at;
}

// Calls onLine for each area line: up to a NUL or the payload's end, at most one line per byte.
template <typename OnLine>
DWORD ForEachAreaLine(const EscapeBuffer& payload, OnLine onLine)
{
    const auto* text = reinterpret_cast<const char*>(payload.data);
    size_t at = 0;
    DWORD lines = 0;
    while (text != nullptr && at < payload.size && text[at] != '\0' && lines < payload.size) {
        AreaLine line{};
        ReadAreaLine(text, payload.size, &at, &line);
        onLine(line);
        ++lines;
    }
    return lines;
}

// Paper in 0.1 mm to 600-dpi dots, truncated toward zero.
int PaperDots(SHORT tenthsOfMillimetre)
{
    return tenthsOfMillimetre * 600 / 254;
}

void ProduceCustomLines(PDEV* pdev, DataSink& sink, DWORD* length)
{
    struct Custom {
        EscapeSlot slot;
        const char* format;
        bool gated;       // written only while `gate` is on
        SettingId gate;
    };
    static constexpr Custom kCustoms[] = {
        {EscapeSlot::ValCodeCustom0, "Custom0=%s\r\n", false, SettingId::ValCodeCustom1On},
        {EscapeSlot::ValCodeCustom1, "Custom1=%s\r\n", true, SettingId::ValCodeCustom1On},
        {EscapeSlot::ValCodeCustom2, "Custom2=%s\r\n", true, SettingId::ValCodeCustom2On},
        {EscapeSlot::ValCodeCustom3, "Custom3=%s\r\n", true, SettingId::ValCodeCustom3On},
    };
    *length = 0;
    for (const Custom& custom : kCustoms) {
        const EscapeBuffer& payload = EscapeOf(pdev, custom.slot);
        if (payload.data == nullptr || (custom.gated && GetPdevSetting(pdev, custom.gate) == 0))
            continue;
        char text[kLineBytes];
        CopyText(payload, text, sizeof(text));
        char line[kLineBytes];
        const int written = FormatText(line, sizeof(line), custom.format, text);
        sink.Put(line, static_cast<DWORD>(written));
        *length += static_cast<DWORD>(written);
    }
}

void ProduceTrustData(PDEV* pdev, DataSink& sink)
{
    const EscapeBuffer& areas = EscapeOf(pdev, EscapeSlot::ValCodeTrustList);
    const bool withAreas = areas.data != nullptr && areas.size > 0 && GetPdevSetting(pdev, SettingId::ValCodeAreasOn) != 0;
    sink.PutNumber(4);
    sink.PutNumber(2);
    sink.PutNumber(pdev->devmode != nullptr ? PaperDots(pdev->devmode->dmPaperWidth) : 0);
    sink.PutNumber(pdev->devmode != nullptr ? PaperDots(pdev->devmode->dmPaperLength) : 0);
    EscapeBuffer none{nullptr, 0};
    const EscapeBuffer& list = withAreas ? areas : none;
    sink.PutNumber(static_cast<int>(ForEachAreaLine(list, [](const AreaLine&) {})));
    ForEachAreaLine(list, [&](const AreaLine& line) {
        sink.PutNumber(line.first);
        sink.PutNumber(line.second);
        for (WORD length : line.lengths)
            sink.PutNumber(length);
    });
    DataSink customCounter{pdev, false, 0};
    DWORD customBytes = 0;
    ProduceCustomLines(pdev, customCounter, &customBytes);
    sink.PutNumber(static_cast<int>(sizeof(kTrustMark) + customBytes + 1));
    sink.Put(kTrustMark, sizeof(kTrustMark));
    ProduceCustomLines(pdev, sink, &customBytes);
    const BYTE end = 0;
    sink.Put(&end, 1);
}

// --- VALCODEPROTEC

// The document name without the first application prefix it starts with; empty when the
// name is longer than the title may be. Returns the title's bytes in out (terminated).
void ReadTitle(const EscapeBuffer& name, char* out, DWORD outSize)
{
    static constexpr const char* kPrefixes[] = {"Microsoft PowerPoint - ", "Microsoft Excel - ", "Microsoft Word - ",
                                                "Microsoft "};
    out[0] = '\0';
    if (name.data == nullptr || name.size > kTitleMaxBytes)
        return;
    char stored[kTitleMaxBytes + 1];
    memcpy(stored, name.data, name.size);
    stored[name.size] = '\0';
    const char* title = stored;
    for (const char* prefix : kPrefixes) {
        const size_t length = strlen(prefix);
        if (name.size > length && strncmp(stored, prefix, length) == 0) {
            title += length;
            break;
        }
    }
    FormatText(out, outSize, "%s", title);
}

// --- noValCodePass

// The 20 bytes of a source, when it holds them all and none is NUL (an unset code).
bool TakeAccountBytes(const BYTE* data, UINT size, char* out)
{
    if (data == nullptr || size < kAccountBytes || memchr(data, 0, kAccountBytes) != nullptr)
        return false;
    memcpy(out, data, kAccountBytes);
    return true;
}

}  // namespace

UINT ParseDecimal(const char* text, size_t length, WORD* out)
{
    WORD value = 0;
    UINT digits = 0;
    while (text != nullptr && digits < length && IsDigit(text[digits])) {
        value = static_cast<WORD>(value * 10 + (text[digits] - '0'));
        ++digits;
    }
    *out = value;
    return digits;
}

UINT ParseAreaLength(const char* text, size_t length, WORD* out, WORD unit, UINT* textLength)
{
    WORD value = 0;
    const UINT digits = ParseDecimal(text, length, &value);
    DWORD dots = value;
    if (unit == kUnitTenthMillimetre)
        dots = (dots * 6000 + 1270) / 2540;
    else if (unit == kUnitHundredthInch)
        dots = (dots * 6000 + 500) / 1000;
    *out = static_cast<WORD>(dots);
    char decimal[8];
    *textLength = static_cast<UINT>(FormatText(decimal, sizeof(decimal), "%u", static_cast<UINT>(*out)));
    return digits;
}

void WriteValCodeTrust(PDEV* pdev)
{
    WriteResource(pdev, "VALCODETRUST", [pdev](DataSink& sink) { ProduceTrustData(pdev, sink); });
}

void WriteValCodeFillData(PDEV* pdev)
{
    WriteLightLine(pdev);
    const EscapeBuffer& data = EscapeOf(pdev, EscapeSlot::EmbeddedJobData);
    if (data.data == nullptr || data.size == 0)
        return;
    // Written straight from the payload with its own size, however long it is.
    WriteResource(pdev, "VALCODEFILLDATA", [&data](DataSink& sink) { sink.Put(data.data, data.size); });
}

void WriteValCodeProtec(PDEV* pdev)
{
    const EscapeBuffer& name = EscapeOf(pdev, EscapeSlot::DocumentName);
    char title[kLineBytes];
    ReadTitle(name, title, sizeof(title));
    WriteLightLine(pdev);
    const EscapeBuffer& reception = EscapeOf(pdev, EscapeSlot::ReceptionTime);
    WriteResource(pdev, "VALCODEPROTEC", [&](DataSink& sink) {
        if (reception.data != nullptr) {
            sink.Put(reception.data, TextLength(reception));
            sink.PutText(",");
        }
        const DWORD titleLength = static_cast<DWORD>(strlen(title));
        sink.PutNumber(static_cast<int>(titleLength));
        sink.Put(title, titleLength);
    });
}

// The protocol carries the account bytes raw inside the quoted value; a '"' or a control
// byte among them would end the value or the line, so each becomes a space.
void WriteNoValCodePass(PDEV* pdev)
{
    char account[kAccountBytes + 1] = {};
    bool found = false;
    if (GetPdevSetting(pdev, SettingId::AccountMode) == kAccountModeWithUserCode) {
        const EscapeBuffer& payload = EscapeOf(pdev, EscapeSlot::AccountUserData);
        found = TakeAccountBytes(payload.data, payload.size, account);
    }
    if (!found && pdev->holder != nullptr && pdev->holder->accessor != nullptr) {
        UINT size = 0;
        const BYTE* stored = pdev->holder->accessor->GetBinary(static_cast<INT>(SettingId::AccountUserData), &size);
        found = TakeAccountBytes(stored, size, account);
    }
    WritePjlValue(pdev, "@PJL QELAUXJOBINFO DATA=\"noValCodePass=", account, found ? kAccountBytes : 0, "\"\n");
    WipeSecret(account, sizeof(account));
}
