// The job facts hook: the spooler's document name of the job as ANSI text of at most
// 80 bytes, without its NUL, before the first page.
#include "ui/features/job_facts.h"

#include <winddiui.h>

#include <cstring>
#include <type_traits>

#include "common/database/hook_registry.h"
#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "ui/entry/document_record.h"

static_assert(std::is_same_v<decltype(&JobAccountingDocHook), DocumentEventHook>);

namespace {

// JOB_INFO_1W of the job in MemAlloc memory; NULL with *failed when the job is known but
// could not be read.
JOB_INFO_1W* ReadJobInfo1(HANDLE printer, DWORD jobId, bool* failed)
{
    *failed = jobId != kNoJobId;
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    auto* info = static_cast<JOB_INFO_1W*>(MemAlloc(GMEM_ZEROINIT, needed));
    if (info != nullptr && !GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
        MemFree(info);
        return nullptr;
    }
    *failed = info == nullptr;
    return info;
}

// The cleaned ANSI document name of the job into name (kDocumentNameEscapeMaxBytes); its length,
// or -1 when the job is known but could not be read.
INT DocumentNameOfJob(HANDLE printer, DWORD jobId, char* name)
{
    bool failed = false;
    JOB_INFO_1W* info = ReadJobInfo1(printer, jobId, &failed);
    if (info == nullptr)
        return failed ? -1 : 0;
    INT length = 0;
    if (info->pDocument != nullptr) {
        char converted[kDocumentNameEscapeMaxBytes * 2 + 4] = {};
        const int bytes = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, info->pDocument, -1, converted,
                                              sizeof(converted) - 1, nullptr, nullptr);
        // A name longer than the buffer keeps its first bytes, as a longer conversion would.
        length = bytes > 0 ? bytes - 1 : static_cast<INT>(strnlen(converted, sizeof(converted)));
        if (length > static_cast<INT>(kDocumentNameEscapeMaxBytes))
            length = kDocumentNameEscapeMaxBytes;
        MemCopy(name, kDocumentNameEscapeMaxBytes, converted, static_cast<SIZE_T>(length));
        length = SanitizeAnsiText(name, length);
    }
    MemFree(info);
    return length;
}

}  // namespace

INT SanitizeAnsiText(char* text, INT length)
{
    if (text == nullptr || length <= 0)
        return 0;
    INT i = 0;
    while (i < length) {
        const auto byte = static_cast<BYTE>(text[i]);
        if (byte == 0)
            break;
        if (byte == '"')
            text[i] = ' ';
        else if (byte != '\t' && (byte < 0x20 || byte == 0x7F))
            break;
        ++i;
    }
    if (i < length)
        text[i] = 0;
    return i;
}

INT JobAccountingDocHook(HANDLE printer, PRINTER_INFO_2W*, HDC hdc, INT event, DocumentHookState* state, ULONG,
                         PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_STARTPAGE)
        return 1;
    const DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (record != nullptr && record->jobPages != 0)
        return 1;
    // A job whose known facts cannot be handed over fails its first page rather than print
    // without them; a driver that takes no document name gets none.
    DWORD documentName = static_cast<DWORD>(PrivateEscape::DocumentName);
    const int supported = ExtEscape(hdc, QUERYESCSUPPORT, sizeof(documentName),
                                    reinterpret_cast<LPCSTR>(&documentName), 0, nullptr);
    if (supported == 0)
        return 1;
    char name[kDocumentNameEscapeMaxBytes] = {};
    const INT length =
        supported > 0 ? DocumentNameOfJob(printer, record != nullptr ? record->jobId : kNoJobId, name) : -1;
    if (length < 0 || ExtEscape(hdc, static_cast<int>(documentName), length, name, 0, nullptr) <= 0)
        return DOCUMENTEVENT_FAILURE;
    return 1;
}
