// Printer escapes: QUERYESCSUPPORT, SETCOPYCOUNT, PASSTHROUGH and the private family the
// UI library's job services send. Every buffer is outside input: a row checks pvIn/cjIn and
// pvOut/cjOut before it reads or writes, and rows marked releasedFirst drop the old payload
// even when the new one is refused.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/watermark_params.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/private_escape.h"
#include "render/device/render_settings.h"
#include "render/graphics/graphics_state.h"
#include "render/output/spool_writer.h"

namespace {

constexpr DWORD Code(PrivateEscape code) { return static_cast<DWORD>(code); }

// Sorted, for the binary search of IsHandledEscape.
constexpr DWORD kHandledEscapes[] = {
    QUERYESCSUPPORT, SETCOPYCOUNT, PASSTHROUGH, 0x11001, 0x11011, 0x11012, 0x11052, 0x11053, 0x11056,
    0x11100, 0x11202, 0x20000, 0x20001, 0x21000, 0x21001, 0x21002, 0x21003, 0x22001, 0x22002,
    0x22003, 0x30000, 0x30001, 0x30002, 0x30004, 0x30006, 0x30008, 0x3000C, 0x3000E, 0x30010,
    0x30012, 0x30014, 0x30016, 0x30018, 0x3001A, 0x3001C, 0x3001E, 0x30020, 0x30022, 0x30024,
    0x30026, 0x30028, 0x3002A, 0x3002C, 0x3002E, 0x30030, 0x30032, 0x30034, 0x30036, 0x30037,
    0x30038, 0x30039,
};
static_assert(std::size(kHandledEscapes) == 51 && std::is_sorted(std::begin(kHandledEscapes), std::end(kHandledEscapes)),
              "handled escapes");

// The crypto plug-in path is kept as text of at most 259 characters and its NUL.
constexpr ULONG kPluginPathBytes = (kPdevNameChars - 1) * sizeof(WCHAR);
// No real payload comes near this; it keeps the size arithmetic inside a DWORD.
constexpr ULONG kMaxPayloadBytes = 0x7FFFFFFF;
constexpr ULONG kDevmodeFixedBytes = offsetof(DEVMODEW, dmFields);

// One escape call's buffers; nothing is read or written before a Holds test.
struct EscapeCall {
    ULONG cjIn;
    const BYTE* in;
    ULONG cjOut;
    BYTE* out;

    bool HasInput() const { return in != nullptr && cjIn > 0; }
    bool InputHolds(ULONG bytes) const { return HasInput() && cjIn >= bytes; }
    bool OutputHolds(ULONG bytes) const { return out != nullptr && cjOut >= bytes; }
    DWORD InputDword() const
    {
        DWORD value;
        std::memcpy(&value, in, sizeof(value));
        return value;
    }
    void OutputDword(DWORD value) const { std::memcpy(out, &value, sizeof(value)); }
};

// --- buffered payloads

enum class PayloadKind {
    Data,        // the exact bytes
    Text,        // the bytes and two zero bytes; size cjIn + 2
    SpareByte,   // one zero byte more allocated; size cjIn
    PluginPath,  // text cut to 259 characters
    AnsiText,    // the WCHAR text converted to the ANSI code page
};

struct PayloadRow {
    PrivateEscape code;
    EscapeSlot slot;
    PayloadKind kind;
    bool releasedFirst;   // the old payload goes even when the call is refused
};

constexpr PayloadRow kPayloadRows[] = {
    {PrivateEscape::StoreWideText, EscapeSlot::StoreWideText, PayloadKind::Text, false},
    {PrivateEscape::StoreDataA, EscapeSlot::StoreDataA, PayloadKind::Data, false},
    {PrivateEscape::StoreDataB, EscapeSlot::StoreDataB, PayloadKind::Data, false},
    {PrivateEscape::ControllerUserTag, EscapeSlot::ControllerUserTag, PayloadKind::Data, false},
    {PrivateEscape::ControllerForm, EscapeSlot::ControllerForm, PayloadKind::Data, false},
    {PrivateEscape::StoreDataC, EscapeSlot::StoreDataC, PayloadKind::Data, true},
    {PrivateEscape::ApplicationName, EscapeSlot::ApplicationName, PayloadKind::AnsiText, false},
    {PrivateEscape::CryptoPluginPath, EscapeSlot::CryptoPluginPath, PayloadKind::PluginPath, true},
    {PrivateEscape::SecureJobName, EscapeSlot::SecureJobName, PayloadKind::Text, false},
    {PrivateEscape::SpareBufferA, EscapeSlot::SpareBufferA, PayloadKind::SpareByte, true},
    {PrivateEscape::AccessControlCommand, EscapeSlot::AccessControlCommand, PayloadKind::Data, true},
    {PrivateEscape::JobInfoCommand, EscapeSlot::JobInfoCommand, PayloadKind::Data, true},
    {PrivateEscape::SpareBufferB, EscapeSlot::SpareBufferB, PayloadKind::Text, true},
    {PrivateEscape::DocumentName, EscapeSlot::DocumentName, PayloadKind::Text, false},
    {PrivateEscape::PortName, EscapeSlot::PortName, PayloadKind::Text, true},
    {PrivateEscape::ValCodeTrustList, EscapeSlot::ValCodeTrustList, PayloadKind::Data, false},
    {PrivateEscape::ValCodeCustom0, EscapeSlot::ValCodeCustom0, PayloadKind::Text, false},
    {PrivateEscape::ValCodeCustom1, EscapeSlot::ValCodeCustom1, PayloadKind::Text, false},
    {PrivateEscape::ValCodeCustom2, EscapeSlot::ValCodeCustom2, PayloadKind::Text, false},
    {PrivateEscape::ValCodeCustom3, EscapeSlot::ValCodeCustom3, PayloadKind::Text, false},
    {PrivateEscape::ReceptionTime, EscapeSlot::ReceptionTime, PayloadKind::Text, true},
    {PrivateEscape::HostAddress, EscapeSlot::HostAddress, PayloadKind::Text, true},
    {PrivateEscape::MacAddress, EscapeSlot::MacAddress, PayloadKind::Text, true},
    {PrivateEscape::AccountId, EscapeSlot::AccountId, PayloadKind::Text, false},
    {PrivateEscape::AccountUserData, EscapeSlot::AccountUserData, PayloadKind::Text, false},
    {PrivateEscape::EmbeddedJobData, EscapeSlot::EmbeddedJobData, PayloadKind::Data, false},
};
static_assert(std::size(kPayloadRows) == kEscapeSlotCount, "one row per payload slot");

void Release(EscapeBuffer& buffer)
{
    if (buffer.data != nullptr)
        MemFree(buffer.data);
    buffer.data = nullptr;
    buffer.size = 0;
}

// A zero-filled block of `room` bytes starting with `copied` bytes of the source; the
// buffer records `size`. On a failed allocation it stays empty (NULL, 0).
BOOL Fill(EscapeBuffer& buffer, const BYTE* source, ULONG copied, ULONG room, ULONG size)
{
    auto* data = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, room));
    if (data == nullptr)
        return FALSE;
    std::memcpy(data, source, copied);
    buffer.data = data;
    buffer.size = size;
    return TRUE;
}

// A text whose length is odd still ends in a whole zero WCHAR: one more zero byte is
// allocated, the recorded size stays bytes + 2.
BOOL FillText(EscapeBuffer& buffer, const BYTE* source, ULONG bytes)
{
    return Fill(buffer, source, bytes, bytes + 2 + (bytes & 1), bytes + 2);
}

// The WCHAR text up to its zero (at most cjIn / 2 characters) in the ANSI code page. The
// block has room for cjIn + 2 bytes, or for the converted text and two zeros when that
// is longer (a multi-byte code page), and always ends in zeros.
BOOL FillAnsiText(EscapeBuffer& buffer, const BYTE* source, ULONG cjIn)
{
    const ULONG limit = cjIn / sizeof(WCHAR);
    ULONG chars = 0;
    for (WCHAR unit = 0; chars < limit; ++chars) {
        std::memcpy(&unit, source + chars * sizeof(WCHAR), sizeof(unit));
        if (unit == 0)
            break;
    }
    if (chars == 0)
        return Fill(buffer, source, 0, cjIn + 2, cjIn + 2);
    // An aligned copy for the conversion; the caller's buffer may be at any address.
    MemOwner<WCHAR> wide = MemAllocOwned<WCHAR>(GMEM_ZEROINIT, chars * sizeof(WCHAR));
    if (!wide)
        return FALSE;
    std::memcpy(wide.Get(), source, chars * sizeof(WCHAR));
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, wide.Get(), static_cast<int>(chars), nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || static_cast<ULONG>(needed) > kMaxPayloadBytes)
        return FALSE;
    const ULONG room = std::max(cjIn, static_cast<ULONG>(needed)) + 2;
    MemOwner<BYTE> data = MemAllocOwned<BYTE>(GMEM_ZEROINIT, room);
    if (!data || WideCharToMultiByte(CP_ACP, 0, wide.Get(), static_cast<int>(chars),
                                     reinterpret_cast<LPSTR>(data.Get()), needed, nullptr, nullptr) != needed)
        return FALSE;
    buffer.data = data.Release();
    buffer.size = room;
    return TRUE;
}

ULONG StorePayload(PDEV* pdev, const PayloadRow& row, const EscapeCall& call)
{
    EscapeBuffer& buffer = EscapeOf(pdev, row.slot);
    if (row.releasedFirst)
        Release(buffer);
    if (!call.HasInput() || call.cjIn > kMaxPayloadBytes)
        return 0;
    Release(buffer);
    BOOL stored = FALSE;
    switch (row.kind) {
    case PayloadKind::Data: stored = Fill(buffer, call.in, call.cjIn, call.cjIn, call.cjIn); break;
    case PayloadKind::Text: stored = FillText(buffer, call.in, call.cjIn); break;
    case PayloadKind::SpareByte: stored = Fill(buffer, call.in, call.cjIn, call.cjIn + 1, call.cjIn); break;
    case PayloadKind::PluginPath: stored = FillText(buffer, call.in, std::min(call.cjIn, kPluginPathBytes)); break;
    case PayloadKind::AnsiText: stored = FillAnsiText(buffer, call.in, call.cjIn); break;
    }
    return stored ? TRUE : 0;
}

const PayloadRow* FindPayloadRow(DWORD code)
{
    for (const PayloadRow& row : kPayloadRows)
        if (Code(row.code) == code)
            return &row;
    return nullptr;
}

// --- values, flags and records

ULONG SetCopyCount(PDEV* pdev, const EscapeCall& call)
{
    if (!call.InputHolds(sizeof(DWORD)))
        return 0;
    const DWORD copies = std::min<DWORD>(call.InputDword(), 99);
    pdev->copies = copies == 0 ? 1 : copies;
    if (call.OutputHolds(sizeof(DWORD)))
        call.OutputDword(pdev->copies);
    return TRUE;
}

// The u16 count, then that many bytes for the printer; a failed write is a failed escape.
// Bytes sent before the first page wait for the job header (WritePassThrough).
ULONG PassThrough(PDEV* pdev, const EscapeCall& call)
{
    if (!call.InputHolds(sizeof(WORD)))
        return 0;
    WORD count;
    std::memcpy(&count, call.in, sizeof(count));
    if (call.cjIn < static_cast<ULONG>(count) + sizeof(WORD))
        return 0;
    return WritePassThrough(pdev, call.in + sizeof(WORD), count) ? TRUE : 0;
}

// The number travels in cjIn itself; one that does not fit the u16 field is refused.
ULONG SetUserPaperNumber(PDEV* pdev, const EscapeCall& call)
{
    if (call.cjIn > 0xFFFF)
        return 0;
    pdev->userPaperNumber = static_cast<WORD>(call.cjIn);
    return TRUE;
}

ULONG AcceptOnly(PDEV*, const EscapeCall&) { return TRUE; }

ULONG GetJobId(PDEV* pdev, const EscapeCall& call)
{
    if (!call.OutputHolds(sizeof(DWORD)))
        return 0;
    call.OutputDword(pdev->jobId);
    return TRUE;
}

ULONG QueryHeaderSent(PDEV* pdev, const EscapeCall&) { return HasJobFlag(pdev, JobFlag::HeaderSent) ? TRUE : 0; }

ULONG BeginStamp(PDEV* pdev, const EscapeCall&)
{
    SetJobFlag(pdev, JobFlag::Stamp);
    return TRUE;
}
ULONG EndStamp(PDEV* pdev, const EscapeCall&)
{
    ClearJobFlag(pdev, JobFlag::Stamp);
    return TRUE;
}
ULONG BeginStampShape(PDEV* pdev, const EscapeCall&)
{
    SetJobFlag(pdev, JobFlag::StampShape);
    return TRUE;
}
ULONG EndStampShape(PDEV* pdev, const EscapeCall&)
{
    ClearJobFlag(pdev, JobFlag::StampShape);
    return TRUE;
}

// The caller's DEVMODE copied to aligned memory when cjIn covers its fixed fields and
// dmSize + dmDriverExtra; empty when it does not (or the copy failed).
MemOwner<DEVMODEW> CopyCallerDevmode(const EscapeCall& call)
{
    if (!call.InputHolds(kDevmodeFixedBytes))
        return MemOwner<DEVMODEW>();
    WORD size;
    WORD extra;
    std::memcpy(&size, call.in + offsetof(DEVMODEW, dmSize), sizeof(size));
    std::memcpy(&extra, call.in + offsetof(DEVMODEW, dmDriverExtra), sizeof(extra));
    const ULONG claimed = static_cast<ULONG>(size) + extra;
    if (call.cjIn < claimed)
        return MemOwner<DEVMODEW>();
    const ULONG bytes = std::max(claimed, kDevmodeFixedBytes);
    MemOwner<DEVMODEW> copy = MemAllocOwned<DEVMODEW>(GMEM_ZEROINIT, bytes);
    if (copy)
        std::memcpy(copy.Get(), call.in, bytes);
    return copy;
}

// Settings of a DEVMODE the caller passes (none: the printer's), merged over the printer's
// DEVMODE in a holder of its own. A DEVMODE whose sizes run past cjIn is refused.
ULONG QueryLayoutInfo(PDEV* pdev, const EscapeCall& call)
{
    if (!call.OutputHolds(kLayoutInfoReplyBytes))
        return 0;
    const MemOwner<DEVMODEW> devmode = call.HasInput() ? CopyCallerDevmode(call) : MemOwner<DEVMODEW>();
    if (call.HasInput() && !devmode)
        return 0;
    ULONG result = TRUE;
    if (call.cjOut == kLayoutInfoReplyBytes) {
        DevmodeHolder holder;
        holder.Init(pdev->printer, pdev->printerInfo2, devmode.Get(), DevmodeSource::PrinterDevmode);
        if (holder.accessor == nullptr) {
            result = 0;
        } else {
            constexpr SettingId kReplyIds[] = {
                SettingId::LayoutKind,          SettingId::ManualDuplex,    SettingId::CollateLinked,
                SettingId::CollateCopies,       SettingId::BookletSubsetSheets, SettingId::BookletDouble,
                SettingId::BookletReversed,     SettingId::PosterTiles,     SettingId::PosterColumns,
                SettingId::PosterRows,
            };
            constexpr UINT kReplyIndex[] = {1, 2, 5, 6, 7, 9, 10, 11, 12, 13};
            static_assert(std::size(kReplyIds) == std::size(kReplyIndex));
            DWORD reply[kLayoutInfoReplyBytes / sizeof(DWORD)];
            std::memcpy(reply, call.out, sizeof(reply));   // DWORD 0 stays as the caller gave it
            std::fill(std::begin(reply) + 1, std::end(reply), 0);
            for (size_t i = 0; i < std::size(kReplyIds); ++i)
                reply[kReplyIndex[i]] = static_cast<DWORD>(holder.accessor->GetInt(kReplyIds[i]));
            reply[14] = 1;
            std::memcpy(call.out, reply, sizeof(reply));
        }
    }
    return result;
}

ULONG SetStampPages(PDEV* pdev, const EscapeCall& call)
{
    if (!call.InputHolds(sizeof(DWORD)))
        return 0;
    pdev->stampPages = call.InputDword();
    return TRUE;
}

ULONG GetStampPages(PDEV* pdev, const EscapeCall& call)
{
    if (!call.OutputHolds(sizeof(DWORD)))
        return 0;
    call.OutputDword(pdev->stampPages);
    return TRUE;
}

ULONG SetDocumentValue(PDEV* pdev, const EscapeCall& call)
{
    if (call.in == nullptr || call.cjIn != sizeof(DWORD))
        return 0;
    pdev->documentValue = call.InputDword();
    return TRUE;
}

// EncryptedPassword (the bytes) and EncryptedPasswordLength (their count) change together or not at all.
ULONG SetEncryptedPassword(PDEV* pdev, const EscapeCall& call)
{
    if (!call.HasInput() || pdev->holder == nullptr || pdev->holder->accessor == nullptr)
        return 0;
    DevmodeAccessor* accessor = pdev->holder->accessor;
    constexpr SettingId lengthId = SettingId::EncryptedPasswordLength;
    const INT previousLength = accessor->GetInt(lengthId);
    if (accessor->SetInt(lengthId, static_cast<INT>(std::min<ULONG>(call.cjIn, 0x7FFFFFFF))) == 0)
        return 0;
    if (accessor->Set(static_cast<INT>(SettingId::EncryptedPassword), call.in, call.cjIn, SettingType::Binary) == 0) {
        accessor->SetInt(lengthId, previousLength);
        return 0;
    }
    return TRUE;
}

// Whole 68-byte entries only; each face is cut to its 31 characters and NUL.
ULONG SetFontSubstitutionTable(PDEV* pdev, const EscapeCall& call)
{
    if (!call.HasInput())
        return 0;
    if (pdev->substitutions != nullptr)
        MemFree(pdev->substitutions);
    pdev->substitutions = nullptr;
    pdev->substitutionCount = 0;
    const ULONG count = call.cjIn / sizeof(FontSubstitutionEntry);
    if (count == 0)
        return TRUE;
    auto* table = static_cast<FontSubstitutionEntry*>(MemAlloc(GMEM_ZEROINIT, count * sizeof(FontSubstitutionEntry)));
    if (table == nullptr)
        return 0;
    std::memcpy(table, call.in, count * sizeof(FontSubstitutionEntry));
    for (ULONG i = 0; i < count; ++i)
        table[i].face[std::size(table[i].face) - 1] = 0;
    pdev->substitutions = table;
    pdev->substitutionCount = count;
    return TRUE;
}

ULONG AddOverlayRecord(PDEV* pdev, const EscapeCall& call)
{
    if (!call.InputHolds(sizeof(OverlayRecord)) || pdev->overlayCount >= kMaxOverlays)
        return 0;
    std::memcpy(&pdev->overlays[pdev->overlayCount], call.in, sizeof(OverlayRecord));
    ++pdev->overlayCount;
    return TRUE;
}

ULONG SetJobInfoWatermark(PDEV* pdev, const EscapeCall& call)
{
    if (!call.InputHolds(sizeof(DWORD)))
        return 0;
    pdev->jobInfoWatermark = call.InputDword();
    return TRUE;
}

ULONG GetJobInfoWatermark(PDEV* pdev, const EscapeCall& call)
{
    if (!call.OutputHolds(sizeof(DWORD)))
        return 0;
    call.OutputDword(pdev->jobInfoWatermark);
    return TRUE;
}

ULONG SetWatermarkParams(PDEV* pdev, const EscapeCall& call)
{
    if (!call.InputHolds(kWatermarkParamsSize))
        return 0;
    WatermarkParams params;
    std::memcpy(&params, call.in, sizeof(params));
    return StoreWatermarkParams(pdev->holder, &params) ? TRUE : 0;
}

// The bytes the builder leaves alone come back as the caller gave them.
ULONG GetWatermarkParams(PDEV* pdev, const EscapeCall& call)
{
    if (!call.OutputHolds(kWatermarkParamsSize))
        return 0;
    WatermarkParams params;
    std::memcpy(&params, call.out, sizeof(params));
    if (!BuildWatermarkParams(pdev->holder, &params))
        return 0;
    std::memcpy(call.out, &params, sizeof(params));
    return TRUE;
}

struct HandlerRow {
    DWORD code;
    ULONG (*handler)(PDEV* pdev, const EscapeCall& call);
};

// PrivateEscape::ApplicationJobName has no row: it is answered as supported and then refused.
constexpr HandlerRow kHandlerRows[] = {
    {SETCOPYCOUNT, SetCopyCount},
    {PASSTHROUGH, PassThrough},
    {Code(PrivateEscape::UserPaperNumber), SetUserPaperNumber},
    {Code(PrivateEscape::AcceptedOnlyC), AcceptOnly},
    {Code(PrivateEscape::GetJobId), GetJobId},
    {Code(PrivateEscape::QueryHeaderSent), QueryHeaderSent},
    {Code(PrivateEscape::BeginStamp), BeginStamp},
    {Code(PrivateEscape::EndStamp), EndStamp},
    {Code(PrivateEscape::BeginStampShape), BeginStampShape},
    {Code(PrivateEscape::EndStampShape), EndStampShape},
    {Code(PrivateEscape::AcceptedOnlyA), AcceptOnly},
    {Code(PrivateEscape::AcceptedOnlyB), AcceptOnly},
    {Code(PrivateEscape::QueryLayoutInfo), QueryLayoutInfo},
    {Code(PrivateEscape::SetStampPages), SetStampPages},
    {Code(PrivateEscape::GetStampPages), GetStampPages},
    {Code(PrivateEscape::SetDocumentValue), SetDocumentValue},
    {Code(PrivateEscape::EncryptedPassword), SetEncryptedPassword},
    {Code(PrivateEscape::FontSubstitutionTable), SetFontSubstitutionTable},
    {Code(PrivateEscape::OverlayRecord), AddOverlayRecord},
    {Code(PrivateEscape::SetJobInfoWatermarkText), SetJobInfoWatermark},
    {Code(PrivateEscape::GetJobInfoWatermarkText), GetJobInfoWatermark},
    {Code(PrivateEscape::SetWatermarkParams), SetWatermarkParams},
    {Code(PrivateEscape::GetWatermarkParams), GetWatermarkParams},
};
// Every handled code but QUERYESCSUPPORT and ApplicationJobName has exactly one row.
static_assert(std::size(kHandlerRows) + std::size(kPayloadRows) + 2 == std::size(kHandledEscapes), "escape rows");

}  // namespace

BOOL IsHandledEscape(DWORD code)
{
    return std::binary_search(std::begin(kHandledEscapes), std::end(kHandledEscapes), code) ? TRUE : FALSE;
}

BOOL OverlaySelectsPage(const OverlayRecord& record, UINT page)
{
    if (page == 0 || page > kMaxOverlayPage)
        return FALSE;
    switch (record.pageSelection) {
    case 0: return TRUE;
    case 1: return page == 1 ? TRUE : FALSE;
    case 2: return page % 2 == 1 ? TRUE : FALSE;
    case 3: return page % 2 == 0 ? TRUE : FALSE;
    case 4: return (record.pages[page >> 4] >> (page & 15)) & 1 ? TRUE : FALSE;
    default: return FALSE;
    }
}

ULONG DoEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    const EscapeCall call = {cjIn, static_cast<const BYTE*>(pvIn), cjOut, static_cast<BYTE*>(pvOut)};
    if (iEsc == QUERYESCSUPPORT)
        return call.in != nullptr && cjIn == sizeof(DWORD) && IsHandledEscape(call.InputDword()) ? TRUE : 0;
    if (!IsHandledEscape(iEsc))
        return 0;
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return 0;
    if (const PayloadRow* row = FindPayloadRow(iEsc))
        return StorePayload(pdev, *row, call);
    for (const HandlerRow& row : kHandlerRows)
        if (row.code == iEsc)
            return row.handler(pdev, call);
    return 0;
}

// Drawing escapes: only the support query for QUERYESCSUPPORT itself is answered.
ULONG DoDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn)
{
    if (iEsc != QUERYESCSUPPORT || pvIn == nullptr || cjIn < sizeof(WORD))
        return 0;
    WORD code;
    std::memcpy(&code, pvIn, sizeof(code));
    return code == QUERYESCSUPPORT ? 1 : 0;
}
