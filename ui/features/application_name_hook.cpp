// The printing application's name for a job: announced by the application's own escape
// or supplied by the job-information plug-in at STARTDOCPOST, kept in the DC's slot and,
// for EMF jobs, written in front of the job's parameters as "APPNAME=<name>;".
#include <strsafe.h>
#include <winddiui.h>

#include <iterator>

#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "common/services/system_wrappers.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/job_info_plugin.h"
#include "ui/features/job_parameters.h"

namespace {

// ApplicationNameDocHook is driven by the document events of one DC. CREATEDCPOST makes the slot
// that the later events write into, and STARTDOC and ENDDOC empty it so that one document's name
// does not reach the next. An ESCAPE copies the application's own text, while STARTDOCPOST asks
// the plug-in and lets the job's datatype decide between slot and job parameters. Every path ends
// in a return of 1, so a failure here does not show in the result.
constexpr UINT kApplicationBufferBytes = 120;   // GetPrintingApplication's two 60-byte fields
constexpr UINT kApplicationFieldBytes = 60;
constexpr UINT kParameterChars = 1024;
constexpr WCHAR kInternetMonitor[] = u"Internet Port";

WCHAR* ApplicationSlot(DocumentHookState* state)
{
    return reinterpret_cast<WCHAR*>(GetDocumentSlot(state, DocumentSlotId::ApplicationName));
}

// At most kApplicationNameChars characters of text (or of its first chars) and the NUL.
void StoreName(WCHAR* slot, const WCHAR* text, UINT chars)
{
    UINT n = 0;
    // The length test comes before the read, so text without a NUL is not read past chars. The
    // slot needs room for kApplicationNameChars characters and the terminator.
    while (n < chars && n < kApplicationNameChars && text[n] != 0) {
        slot[n] = text[n];
        ++n;
    }
    slot[n] = 0;
}

bool BeginsWith(const WCHAR* text, const WCHAR* prefix)
{
    // Compares without regard to case and only over the prefix, so a datatype such as "NT EMF
    // 1.008" matches "NT EMF".
    const int length = lstrlenW(prefix);
    return text != nullptr && lstrlenW(text) >= length && _wcsnicmp(text, prefix, static_cast<size_t>(length)) == 0;
}

bool SameText(const WCHAR* a, const WCHAR* b)
{
    // Two null texts do not count as equal, so a printer without a port name matches no port.
    return a != nullptr && b != nullptr && lstrcmpW(a, b) == 0;
}

// The printer's port is one the internet port monitor serves.
bool OnInternetPort(const PRINTER_INFO_2W* printerInfo, bool* failed)
{
    *failed = false;
    DWORD needed = 0;
    DWORD count = 0;
    // This call only learns the size. If it stays 0, no list is allocated and the lookup counts as
    // failed.
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
    auto* ports = needed != 0 ? static_cast<PORT_INFO_2W*>(MemAlloc(GMEM_ZEROINIT, needed)) : nullptr;
    // Can fail when the list has grown since the first call. The caller must tell this from a
    // plain "not an internet port", hence the separate flag.
    if (ports == nullptr || !EnumPortsW(nullptr, 2, reinterpret_cast<LPBYTE>(ports), needed, &needed, &count)) {
        if (ports != nullptr)
            MemFree(ports);
        *failed = true;
        return false;
    }
    bool internet = false;
    for (DWORD i = 0; i < count && !internet; ++i) {
        // Port name and monitor name have to match in the same record.
        internet = printerInfo != nullptr && SameText(ports[i].pPortName, printerInfo->pPortName) &&
                   SameText(ports[i].pMonitorName, kInternetMonitor);
    }
    // The record strings lie inside this block, so all comparing has to be finished before it is
    // freed.
    MemFree(ports);
    return internet;
}

// The name of GetPrintingApplication's buffer: the first field, else the second.
void NameFromFields(const char* buffer, WCHAR* name, int nameChars)
{
    const char* field = buffer[0] != 0 ? buffer : buffer[kApplicationFieldBytes] != 0 ? buffer + kApplicationFieldBytes
                                                                                        : nullptr;
    name[0] = 0;
    if (field == nullptr)
        return;
    int length = 0;
    // The field may fill all 60 bytes without a NUL, so the scan is bounded by the field size.
    while (length < static_cast<int>(kApplicationFieldBytes) && field[length] != 0)
        ++length;
    // With an explicit length MultiByteToWideChar writes no terminator. One place is held back for
    // it, and a failed conversion gives 0 and thus an empty name.
    const int chars = MultiByteToWideChar(CP_ACP, 0, field, length, name, nameChars - 1);
    name[chars > 0 ? chars : 0] = 0;
}

// "APPNAME=<escaped name>;" in front of the job's parameters, written back to the job.
void WriteApplicationParameter(HANDLE printer, DWORD jobId, JOB_INFO_2W* job, const WCHAR* name)
{
    WCHAR escaped[kApplicationBufferBytes * 2 + 1];
    EscapeParameterValue(name, escaped, static_cast<UINT>(std::size(escaped)));
    auto* text = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, kParameterChars * sizeof(WCHAR)));
    if (text == nullptr)
        return;
    const WCHAR* pieces[] = {u"APPNAME=", escaped, u";", job->pParameters};
    // The order puts the name first and keeps the job's earlier parameters behind it.
    for (const WCHAR* piece : pieces)
        AppendParameterPiece(text, kParameterChars, piece);
    // The job points at text only for the SetJobW call: once text is freed, pParameters must not
    // be read again.
    job->pParameters = text;
    // Tells the spooler to leave the job's place in the queue as it is.
    job->Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(job), 0);
    MemFree(text);
}

void TakeApplicationName(HANDLE printer, PRINTER_INFO_2W* printerInfo, DocumentHookState* state)
{
    const DWORD jobId = state != nullptr && state->record != nullptr ? state->record->jobId : kNoJobId;
    JOB_INFO_2W* job = ReadJobInfo2(printer, jobId);
    if (job == nullptr)
        return;
    WCHAR path[MAX_PATH] = {};
    HMODULE plugin = nullptr;
    // A module is loaded only when a path is configured and the file exists; otherwise the name
    // counts as not available.
    if (GetJobInfoPluginPath(printer, path, MAX_PATH) && FileExists(path))
        plugin = LoadModule(path);
    auto getApplication = plugin != nullptr ? reinterpret_cast<GetPrintingApplicationProc>(
                                                  GetProcAddress(plugin, "GetPrintingApplication"))
                                            : nullptr;
    char buffer[kApplicationBufferBytes] = {};
    DWORD size = kApplicationBufferBytes;
    bool internet = false;
    // The plug-in reports success with 0. The null test must come first, since it guards the call.
    bool failed = getApplication == nullptr || getApplication(0, buffer, &size) != 0;
    // The port is looked up only after the plug-in has answered, and a failed lookup discards the
    // name as well.
    if (!failed)
        internet = OnInternetPort(printerInfo, &failed);
    // The answer is in a local buffer, so the module can be released before the name is used.
    if (plugin != nullptr)
        FreeModule(plugin);
    if (failed) {
        MemFree(job);
        return;
    }
    WCHAR name[kApplicationBufferBytes] = {};
    NameFromFields(buffer, name, static_cast<int>(std::size(name)));
    WCHAR* slot = ApplicationSlot(state);
    // A job without a datatype keeps the name only when it goes to an internet port.
    if (job->pDatatype == nullptr) {
        if (internet && slot != nullptr)
            StoreName(slot, name, kApplicationNameChars);
    } else if (name[0] != 0 && BeginsWith(job->pDatatype, u"NT EMF")) {
        // An EMF job with an empty name is left unchanged, since it fails this branch's test and
        // is not RAW either.
        WriteApplicationParameter(printer, jobId, job, name);
    } else if (BeginsWith(job->pDatatype, u"RAW") && slot != nullptr) {
        StoreName(slot, name, kApplicationNameChars);
    }
    MemFree(job);
}

// The application's own escape: its WCHAR text, read only within the input it gave.
void TakeEscapedName(DocumentHookState* state, ULONG cbIn, PVOID pvIn)
{
    // The structure is read only once the input is known to be large enough to hold it.
    if (pvIn == nullptr || cbIn < sizeof(DOCEVENT_ESCAPE))
        return;
    const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(pvIn);
    WCHAR* slot = ApplicationSlot(state);
    if (escape->iEscape != static_cast<int>(PrivateEscape::ApplicationName) || escape->cjInput <= 0 ||
        escape->pvInData == nullptr || slot == nullptr)
        return;
    // The byte count is turned into whole characters: 7 bytes give 3, and the odd one is dropped.
    StoreName(slot, static_cast<const WCHAR*>(escape->pvInData), static_cast<UINT>(escape->cjInput) / sizeof(WCHAR));
}

}  // namespace

INT ApplicationNameDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC, INT event, DocumentHookState* state,
                           ULONG cbIn, PVOID pvIn, ULONG, PVOID)
{
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPOST:
        // Memory is attached only when the slot is newly added, so a repeated event does not
        // replace a name buffer already there.
        if (state != nullptr && state->record != nullptr &&
            AddDocumentSlot(state, DocumentSlotId::ApplicationName, FreeSlotValue) == kSlotAdded) {
            SetDocumentSlot(state, DocumentSlotId::ApplicationName,
                            reinterpret_cast<ULONG_PTR>(MemAlloc(GMEM_ZEROINIT, kApplicationNameSlotBytes)));
        }
        break;
    case DOCUMENTEVENT_STARTDOC:
    case DOCUMENTEVENT_ENDDOC:
        // Only the first character is cleared: the buffer stays in place for the DC's next
        // document.
        if (WCHAR* slot = ApplicationSlot(state))
            slot[0] = 0;
        break;
    case DOCUMENTEVENT_ESCAPE:
        TakeEscapedName(state, cbIn, pvIn);
        break;
    case DOCUMENTEVENT_STARTDOCPOST:
        TakeApplicationName(printer, printerInfo, state);
        break;
    default:
        break;
    }
    return 1;
}
