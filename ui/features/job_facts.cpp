// The job facts hook: what the printer logs of a job, handed to the rendering library
// once per job before its first page.
#include "ui/features/job_facts.h"

#include <winddiui.h>
#include <winsock.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "common/services/system_wrappers.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/account_code.h"
#include "ui/features/embedded_job_record.h"
#include "ui/features/job_accounting_dialog.h"
#include "ui/features/job_fact_network.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/secure_print.h"
#include "ui/features/job_info_values.h"

// At a job's first page JobAccountingDocHook gathers the facts and passes them one by one to the
// driver through SendFact. A false from any step stops the sequence and becomes
// DOCUMENTEVENT_FAILURE. One JobFactTexts on the hook's stack links the steps: the host address
// can fall back on the encoded port name, and the embedded data need the reception time and
// adapter address, so those must be filled first. The embedded data also read the job-information
// command from its document slot, where it must already have been stored.
static_assert(std::is_same_v<decltype(&JobAccountingDocHook), DocumentEventHook>);

namespace {

constexpr int kValCodeFiles = 4;
constexpr int kPortChars = 31;
constexpr int kAddressChars = 31;
constexpr const char* kNoAdapter = "000000000000";

// documentName can be filled to its last byte without a NUL, so it is valid only together with
// documentLength. The zero defaults make a fact that was not found go out as an empty one.
struct JobFactTexts {
    char documentName[kDocumentNameEscapeMaxBytes] = {};
    INT documentLength = 0;
    ULONGLONG receptionSeconds = 0;
    char port[kPortNameBytes] = {};
    INT portLength = 0;
    char mac[kMacAddressChars] = {};
};

// Each fact goes only to a driver that reports it; an empty one goes without a buffer. False
// when the driver reported the fact and then refused it.
bool SendFact(HDC hdc, PrivateEscape escape, const void* data, INT size)
{
    DWORD code = static_cast<DWORD>(escape);
    // The query takes the escape's number as its input data, hence the address of code.
    const int supported = ExtEscape(hdc, QUERYESCSUPPORT, sizeof(code), reinterpret_cast<LPCSTR>(&code), 0, nullptr);
    // A driver that does not know the escape is no error; the job simply goes on without that
    // fact.
    if (supported == 0)
        return true;
    if (supported < 0)
        return false;
    const int result =
        ExtEscape(hdc, static_cast<int>(code), size, size > 0 ? static_cast<LPCSTR>(data) : nullptr, 0, nullptr);
    // The driver's answer to an empty fact is ignored; one with data must be answered with a
    // positive value.
    return size == 0 || result > 0;
}

// The validation-code files of the system folder; false when a file there could not be read
// or handed over.
bool SendValidationCodeFiles(HDC hdc)
{
    WCHAR folder[MAX_PATH] = {};
    if (GetSystemDirectoryW(folder, MAX_PATH) == 0)
        return true;
    for (int n = 0; n < kValCodeFiles; ++n) {
        WCHAR path[MAX_PATH] = {};
        WCHAR name[16] = u"ZXVCODE0.DAT";
        // Index 7 is the digit of the name, giving ZXVCODE0.DAT to ZXVCODE3.DAT.
        name[7] = static_cast<WCHAR>(u'0' + n);
        if (FAILED(StringCchPrintfW(path, MAX_PATH, u"%s\\%s", folder, name)))
            continue;
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // A file that cannot be opened, for whatever reason, is passed over. Once it is open, a
        // failure to allocate, read or send fails the whole step.
        if (file == INVALID_HANDLE_VALUE)
            continue;
        DWORD size = GetFileSize(file, nullptr);
        if (size == INVALID_FILE_SIZE)
            size = 0;
        // A file of any size would be held whole in memory and written into the job header.
        if (size > kValCodeFileMaxBytes)
            size = kValCodeFileMaxBytes;
        // The extra byte keeps the request above zero for an empty file.
        BYTE* bytes = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, size + 1));
        if (bytes == nullptr) {
            CloseHandle(file);
            return false;
        }
        DWORD read = 0;
        // An empty file skips the read and leaves read at 0, so it goes out as a fact without a
        // buffer.
        const bool wasRead = size == 0 || ReadFile(file, bytes, size, &read, nullptr);
        CloseHandle(file);
        const bool sent =
            wasRead && SendFact(hdc, static_cast<PrivateEscape>(static_cast<DWORD>(PrivateEscape::ValCodeCustom0) + 2 * n),
                                bytes, static_cast<INT>(read));
        // Freed before the result is looked at, so that the early return does not leak the bytes.
        MemFree(bytes);
        if (!sent)
            return false;
    }
    return true;
}

// JOB_INFO_1W of the job in MemAlloc memory, or NULL (with *failed when the job is known
// but could not be read).
JOB_INFO_1W* ReadJobInfo1(HANDLE printer, DWORD jobId, bool* failed)
{
    *failed = jobId != kNoJobId;
    DWORD needed = 0;
    // Called without a buffer only to learn the size; its own result says nothing useful.
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    // No size means no job information. For a known job *failed is still true from the start, for
    // kNoJobId it is false.
    if (needed == 0)
        return nullptr;
    auto* info = static_cast<JOB_INFO_1W*>(MemAlloc(GMEM_ZEROINIT, needed));
    // On failure *failed keeps the value set at the start, since the line that clears it is not
    // reached.
    if (info != nullptr && !GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
        MemFree(info);
        return nullptr;
    }
    *failed = info == nullptr;
    return info;
}

// Whole seconds from 2000-01-01 00:00 UTC; 0 for a time before it or out of range.
ULONGLONG SecondsSince2000(const SYSTEMTIME& submitted)
{
    SYSTEMTIME epoch{};
    epoch.wYear = 2000;
    epoch.wMonth = 1;
    epoch.wDay = 1;
    FILETIME start{};
    FILETIME at{};
    if (!SystemTimeToFileTime(&epoch, &start) || !SystemTimeToFileTime(&submitted, &at))
        return 0;
    // FILETIME counts 100-nanosecond units in two halves, which are joined to 64 bits before
    // subtracting.
    const ULONGLONG from = (static_cast<ULONGLONG>(start.dwHighDateTime) << 32) | start.dwLowDateTime;
    const ULONGLONG to = (static_cast<ULONGLONG>(at.dwHighDateTime) << 32) | at.dwLowDateTime;
    // The comparison keeps an earlier time from wrapping to a huge unsigned number. One day after
    // the epoch is 864000000000 units, divided by 10000000 to give 86400 seconds.
    return to > from ? (to - from) / 10000000ULL : 0;
}

// False when the job is known but its information could not be read.
bool ReadJobFacts(HANDLE printer, DWORD jobId, JobFactTexts* facts)
{
    bool failed = false;
    JOB_INFO_1W* info = ReadJobInfo1(printer, jobId, &failed);
    // Without a job the facts keep their empty defaults and the hook carries on; only a known job
    // that could not be read stops it.
    if (info == nullptr)
        return !failed;
    if (info->pDocument != nullptr) {
        char converted[kDocumentNameEscapeMaxBytes * 2 + 4] = {};
        // The last byte of the zeroed buffer is withheld, so that strnlen finds an end even when
        // the conversion fails for lack of room.
        const int bytes = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, info->pDocument, -1, converted,
                                              sizeof(converted) - 1, nullptr, nullptr);
        // A name longer than the buffer keeps its first bytes, as a longer conversion would.
        INT length = bytes > 0 ? bytes - 1 : static_cast<INT>(strnlen(converted, sizeof(converted)));
        if (length > static_cast<INT>(kDocumentNameEscapeMaxBytes))
            length = kDocumentNameEscapeMaxBytes;
        std::memcpy(facts->documentName, converted, static_cast<size_t>(length));
        // Runs after the cut to the maximum length, which may split a double-byte character; the
        // lead byte left at the end is then dropped.
        facts->documentLength = SanitizeAnsiText(facts->documentName, length);
    }
    facts->receptionSeconds = SecondsSince2000(info->Submitted);
    // pDocument points into this same block, so the name has to be converted before it is freed.
    MemFree(info);
    return true;
}

void EncodeCleanPort(const PRINTER_INFO_2W* printerInfo, JobFactTexts* facts)
{
    WCHAR port[kPortChars + 1] = {};
    // Works on a copy of at most 31 characters, because the cleaning that follows writes into the
    // text and must not alter the caller's printer information.
    if (printerInfo != nullptr && printerInfo->pPortName != nullptr)
        lstrcpynW(port, printerInfo->pPortName, kPortChars + 1);
    SanitizeWideText(port);
    facts->portLength = EncodePortName(port, facts->port);
}

bool SendHostAddress(HDC hdc, const PRINTER_INFO_2W* printerInfo, const JobFactTexts& facts)
{
    const WCHAR* name = printerInfo != nullptr ? printerInfo->pPortName : nullptr;
    char address[kLocalAddressBytes] = {};
    INT length = 0;
    // Nonzero means the name is not a COM, LPT or USB port; only then is the host's own address
    // looked up.
    if (IsLocalPortName(&name) != 0) {
        WSADATA data{};
        // GetLocalIpAddress ends the Winsock session itself, so it may run only after a successful
        // WSAStartup and no WSACleanup belongs here.
        if (WSAStartup(MAKEWORD(1, 1), &data) == 0 && GetLocalIpAddress(address, &data)) {
            address[kAddressChars] = 0;
            length = static_cast<INT>(std::strlen(address));
        }
    }
    // Local ports and failed lookups both arrive here, and the escaped port name takes the place
    // of the address.
    if (length == 0)
        return SendFact(hdc, PrivateEscape::HostAddress, facts.port, facts.portLength);
    return SendFact(hdc, PrivateEscape::HostAddress, address, length);
}

bool SendMacAddress(HDC hdc, JobFactTexts* facts)
{
    WCHAR text[kMacAddressChars] = {};
    if (GetMacAddressText(text, kMacAddressChars)) {
        text[kAddressChars] = 0;
        SanitizeWideText(text);
        // The zeroed buffer keeps its last byte, so the length taken below always finds an end.
        WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, -1, facts->mac, sizeof(facts->mac) - 1, nullptr, nullptr);
    } else {
        // Stored in facts as well as sent, so the embedded record gets the same placeholder.
        std::snprintf(facts->mac, sizeof(facts->mac), "%s", kNoAdapter);
    }
    return SendFact(hdc, PrivateEscape::MacAddress, facts->mac, static_cast<INT>(strnlen(facts->mac, sizeof(facts->mac))));
}

// false when the user cancelled the prompt and the document is aborted, or the account was refused.
bool SendAccount(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentHookState* state)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (record == nullptr || record->holder == nullptr || record->holder->accessor == nullptr)
        return true;
    DevmodeAccessor* accessor = record->holder->accessor;
    const INT mode = accessor->GetInt(SettingId::AccountMode);
    // An account id of 0, or a mode other than 1 and 2, means no prompt and no account facts, and
    // the job goes on.
    if (accessor->GetInt(SettingId::AccountId) == 0 || (mode != 1 && mode != 2))
        return true;
    UINT accountId = 0;
    char code[kAccountCodeBytes] = {};
    const INT_PTR result = RunAccountingDialog(printer, printerInfo, hdc, state, &accountId, code, sizeof(code));
    // The dialog's header gives 2 when no dialog can run, which is also the value of IDCANCEL, so
    // such a job is aborted like a cancelled one.
    if (result == IDCANCEL) {
        AbortDoc(hdc);
        return false;
    }
    if (result != IDOK)
        return true;
    WCHAR number[16] = {};
    IntToText(static_cast<INT>(accountId), number);
    char text[16] = {};
    const int bytes = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, number, -1, text, sizeof(text), nullptr, nullptr);
    // The converted count includes the NUL, which is not sent: account 42 goes out as two bytes.
    if (!SendFact(hdc, PrivateEscape::AccountId, text, bytes > 0 ? bytes - 1 : 0))
        return false;
    // Only mode 2 asks for a code. It is sent at the fixed width kAccountFieldChars, whatever the
    // length of the code itself.
    return mode != 2 || SendFact(hdc, PrivateEscape::AccountUserData, code, kAccountFieldChars);
}

bool SendEmbeddedData(HANDLE printer, PRINTER_INFO_2W*, HDC hdc, DocumentHookState* state,
                      const JobFactTexts& facts)
{
    WCHAR path[MAX_PATH] = {};
    // A missing plug-in path, module or export leaves the embedded data out without failing the
    // job.
    if (!GetCryptoPluginPath(printer, hdc, path, MAX_PATH, TRUE))
        return true;
    HMODULE plugin = LoadModule(path);
    if (plugin == nullptr)
        return true;
    bool sent = true;
    auto encrypt = reinterpret_cast<EncryptEmbededDataProc>(GetProcAddress(plugin, "EncryptEmbededData"));
    // The slot holds a DWORD length followed by the command's text, as KeepCommand writes it; an
    // empty slot reads as null.
    const auto* slot = reinterpret_cast<const BYTE*>(GetDocumentSlot(state, DocumentSlotId::JobInfoCommand));
    DWORD length = 0;
    if (slot != nullptr)
        std::memcpy(&length, slot, sizeof(length));
    // Bounds the reads below to the text area of the slot, whatever length is stored there.
    if (length > kJobInfoSlotTextBytes)
        length = kJobInfoSlotTextBytes;
    if (encrypt != nullptr && length != 0) {
        const char* text = reinterpret_cast<const char*>(slot + sizeof(DWORD));
        EmbeddedJobRecord record{};
        BuildEmbeddedJobRecord(text, length, facts.mac, facts.receptionSeconds, &record);
        char line[kJobInfoValueBytes] = {};
        char time[kReceptionTimeBytes] = {};
        UINT count = 0;
        // If the command has no ReceptionTime value, time stays all zeros and is still passed at
        // its full fixed length.
        if (GetJobInfoValue(text, length, "ReceptionTime", line, sizeof(line)))
            GetReceptionTimeField(line, time, sizeof(time), &count);
        BYTE block1[kEmbeddedBlock1Bytes] = {};
        BYTE block2[kEmbeddedBlock2Bytes] = {};
        // The lengths go in as the sizes of the blocks, and the values encrypt leaves in them are
        // used to build the payload.
        DWORD length1 = sizeof(block1);
        DWORD length2 = sizeof(block2);
        if (encrypt(0, reinterpret_cast<const BYTE*>(&record), kEmbeddedRecordBytes, time, kReceptionTimeTextChars,
                    block1, &length1, block2, &length2) != 0) {
            BYTE payload[kEmbeddedPayloadBytes];
            BuildEmbeddedPayload(block1, length1, block2, length2, payload);
            sent = SendFact(hdc, PrivateEscape::EmbeddedJobData, payload, sizeof(payload));
        } else {
            // When encryption fails the driver gets the fact empty. The result is dropped and sent
            // stays true, so the job still prints.
            SendFact(hdc, PrivateEscape::EmbeddedJobData, nullptr, 0);
        }
    }
    // encrypt points into the plug-in, so it is unloaded only after the last call.
    FreeModule(plugin);
    return sent;
}

}  // namespace

INT JobAccountingDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                         ULONG, PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_STARTPAGE)
        return 1;
    const DocumentRecord* record = state != nullptr ? state->record : nullptr;
    // Later pages do nothing, which is what makes the facts go once per job. Without a record the
    // page count is unknown and each STARTPAGE is handled as a first one.
    if (record != nullptr && record->jobPages != 0)
        return 1;
    // A fact that could not be had or handed over fails the job's first page rather than
    // print the job with a header it did not ask for.
    if (!SendValidationCodeFiles(hdc))
        return DOCUMENTEVENT_FAILURE;
    JobFactTexts facts;
    if (!ReadJobFacts(printer, record != nullptr ? record->jobId : kNoJobId, &facts) ||
        !SendFact(hdc, PrivateEscape::DocumentName, facts.documentName, facts.documentLength))
        return DOCUMENTEVENT_FAILURE;
    // Must come before the PortName fact and before SendHostAddress, which may send the same text.
    EncodeCleanPort(printerInfo, &facts);
    WCHAR seconds[24] = {};
    Int64ToText(static_cast<LONGLONG>(facts.receptionSeconds), seconds);
    char secondsText[24] = {};
    const int bytes =
        WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, seconds, -1, secondsText, sizeof(secondsText), nullptr, nullptr);
    // The chain stops at the first refusal. SendMacAddress fills facts.mac even when the driver
    // does not support that escape, and SendEmbeddedData relies on it afterwards.
    if (!SendFact(hdc, PrivateEscape::PortName, facts.port, facts.portLength) ||
        !SendFact(hdc, PrivateEscape::ReceptionTime, secondsText, bytes > 0 ? bytes - 1 : 0) ||
        !SendHostAddress(hdc, printerInfo, facts) || !SendMacAddress(hdc, &facts))
        return DOCUMENTEVENT_FAILURE;
    // An aborted job must not go on to its first page as if it had been accepted.
    if (!SendAccount(printer, printerInfo, hdc, state) || !SendEmbeddedData(printer, printerInfo, hdc, state, facts))
        return DOCUMENTEVENT_FAILURE;
    return 1;
}
