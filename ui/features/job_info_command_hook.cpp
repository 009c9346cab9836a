// At a job's first page the job-information plug-in writes the job-information command
// (and, with the user-authentication plug-in installed, the access-control command); both
// go to the rendering library with private escapes, and the DC keeps the first 512 bytes
// of the job-information command for the job facts.
#include <winddiui.h>

#include <cstring>

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "common/services/system_wrappers.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/job_info_plugin.h"

namespace {

constexpr UINT kUserAuthBytes = 328;          // u32 flag, texts at 4 (257 bytes) and 261 (67 bytes)
constexpr UINT kUserAuthText1 = 4;
constexpr UINT kUserAuthText2 = 261;
constexpr UINT kPrinterNameBytes = 513;       // at most 512 bytes and the NUL
constexpr UINT kIniPathBytes = 261;           // at most 260 bytes and the NUL
constexpr UINT kApplicationBytes = 65;        // at most 64 bytes and the NUL
constexpr UINT kSectionChars = 128;
constexpr UINT kFileChars = 261;

// What the hook hands the plug-in, gathered before it is loaded.
struct JobFacts {
    char printerName[kPrinterNameBytes];
    char iniPath[kIniPathBytes];
    char application[kApplicationBytes];
    DWORD jobId;
    DWORD outputMode;
    // A copy with a NUL behind its last text, so that the second text ends inside it.
    BYTE userAuth[kUserAuthBytes + 1];
};

struct CommandTexts {
    BYTE* jobInfo = nullptr;
    DWORD jobInfoLength = 0;
    BYTE* access = nullptr;
    DWORD accessLength = 0;

    ~CommandTexts()
    {
        if (jobInfo != nullptr)
            MemFree(jobInfo);
        if (access != nullptr)
            MemFree(access);
    }
};

void CopyUserAuthData(DevmodeHolder* holder, BYTE* out)
{
    if (holder == nullptr || holder->accessor == nullptr)
        return;
    UINT size = 0;
    const BYTE* data = holder->accessor->GetBinary(static_cast<INT>(SettingId::UserAuthData), &size);
    if (data != nullptr)
        std::memcpy(out, data, size < kUserAuthBytes ? size : kUserAuthBytes);
}

DWORD UserAuthFlag(const BYTE* userAuth)
{
    DWORD flag = 0;
    std::memcpy(&flag, userAuth, sizeof(flag));
    return flag;
}

void Send(HDC hdc, PrivateEscape escape, const BYTE* data, DWORD length)
{
    if (IsEscapeSupported(hdc, static_cast<int>(escape)))
        ExtEscape(hdc, static_cast<int>(escape), static_cast<int>(length), reinterpret_cast<LPCSTR>(data), 0, nullptr);
}

// Slot 3 gets {length cut to 512; the first bytes} of the job-information command.
void KeepCommand(DocumentHookState* state, BYTE* slotBuffer, const BYTE* text, DWORD length)
{
    if (slotBuffer == nullptr)
        return;
    const DWORD kept = length < kJobInfoSlotTextBytes ? length : kJobInfoSlotTextBytes;
    std::memcpy(slotBuffer, &kept, sizeof(kept));
    std::memcpy(slotBuffer + sizeof(kept), text, kept);
    if (ULONG_PTR old = GetDocumentSlot(state, DocumentSlotId::JobInfoCommand))
        FreeSlotValue(old);
    SetDocumentSlot(state, DocumentSlotId::JobInfoCommand, reinterpret_cast<ULONG_PTR>(slotBuffer));
}

// A fill call's lengths are taken only within the room it was given.
bool WithinRoom(DWORD length, DWORD room)
{
    return length <= room;
}

// The plug-in's job-information and access-control commands in one call.
bool FetchBothCommands(HMODULE plugin, JobFacts& facts, bool accessWanted, CommandTexts* texts)
{
    auto fetch = reinterpret_cast<GetJobInfoAccessCtrlCmdProc>(GetProcAddress(plugin, "GetJobInfoAccessCtrlCmd"));
    if (fetch == nullptr)
        return false;
    AccessControlParams params{};
    params.printerName = facts.printerName;
    params.capabilityIni = facts.iniPath;
    params.jobId = facts.jobId;
    params.outputMode = facts.outputMode;
    params.applicationName = facts.application;
    params.authenticationFlag = accessWanted && UserAuthFlag(facts.userAuth) != 0 ? 1 : 0;
    params.userText1 = facts.userAuth + kUserAuthText1;
    params.userText2 = facts.userAuth + kUserAuthText2;
    DWORD length1 = 0;
    DWORD length2 = 0;
    DWORD result = fetch(4, &params, nullptr, &length1, nullptr, &length2);
    if (result == 1 && length1 != 0 && length2 != 0) {
        texts->jobInfo = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, length1));
        texts->access = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, length2));
        if (texts->jobInfo == nullptr || texts->access == nullptr)
            return false;
        const DWORD room1 = length1;
        const DWORD room2 = length2;
        result = fetch(4, &params, texts->jobInfo, &length1, texts->access, &length2);
        if (!WithinRoom(length1, room1) || !WithinRoom(length2, room2))
            return false;
        texts->jobInfoLength = length1;
        texts->accessLength = length2;
    }
    return result == 0 && texts->jobInfo != nullptr;
}

// The plug-in's job-information command alone; with an application name the kind-2 record.
bool FetchJobInfoCommand(HMODULE plugin, JobFacts& facts, CommandTexts* texts)
{
    auto fetch = reinterpret_cast<GetJobInfoCmdProc>(GetProcAddress(plugin, "GetJobInfoCmd"));
    if (fetch == nullptr)
        return false;
    JobInfoCmdParams0 plain{facts.printerName, facts.iniPath, facts.jobId, facts.outputMode, 0, 0};
    JobInfoCmdParams2 named{facts.printerName, facts.iniPath, facts.jobId, facts.outputMode, facts.application, 0, 0};
    const DWORD kind = facts.application[0] != 0 ? 2 : 0;
    void* params = kind == 2 ? static_cast<void*>(&named) : static_cast<void*>(&plain);
    DWORD length = 0;
    if (fetch(kind, params, nullptr, &length) != 1 || length == 0)
        return false;
    texts->jobInfo = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, kind == 2 ? length + 1 : length));
    if (texts->jobInfo == nullptr)
        return false;
    const DWORD room = length;
    if (fetch(kind, params, texts->jobInfo, &length) != 0 || !WithinRoom(length, room))
        return false;
    texts->jobInfoLength = length;
    return true;
}

void GatherFacts(PRINTER_INFO_2W* printerInfo, DocumentHookState* state, HANDLE printer, JobFacts* facts)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    CopyUserAuthData(record != nullptr ? record->holder : nullptr, facts->userAuth);
    facts->jobId = record != nullptr ? record->jobId : kNoJobId;
    facts->outputMode = GetOutputModeCode(record != nullptr ? record->holder : nullptr);
    ToAnsiText(printerInfo != nullptr ? printerInfo->pPrinterName : nullptr, facts->printerName, kPrinterNameBytes);
    WCHAR ini[MAX_PATH] = {};
    if (printerInfo != nullptr) {
        const WCHAR* found =
            DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::CapabilityIni));
        if (found != nullptr)
            lstrcpynW(ini, found, MAX_PATH);
    }
    ToAnsiText(ini, facts->iniPath, kIniPathBytes);
    ToAnsiText(reinterpret_cast<const WCHAR*>(GetDocumentSlot(state, DocumentSlotId::ApplicationName)),
               facts->application, kApplicationBytes);
}

// A job whose command could not be had keeps none, not the one an earlier job of the DC sent.
void ForgetCommand(DocumentHookState* state)
{
    if (ULONG_PTR old = GetDocumentSlot(state, DocumentSlotId::JobInfoCommand)) {
        SetDocumentSlot(state, DocumentSlotId::JobInfoCommand, 0);
        FreeSlotValue(old);
    }
}

void SendJobCommands(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentHookState* state)
{
    JobFacts facts{};
    GatherFacts(printerInfo, state, printer, &facts);
    BYTE* slotBuffer = nullptr;
    if (AddDocumentSlot(state, DocumentSlotId::JobInfoCommand, FreeSlotValue) != kSlotNotAdded)
        slotBuffer = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, kJobInfoSlotBytes));

    WCHAR userAuthPath[MAX_PATH] = {};
    const bool userAuthInstalled =
        BuildPluginPath(printer, printerInfo, u"UA_DLL", kSectionChars, kFileChars, userAuthPath) &&
        FileExists(userAuthPath);
    DevmodeHolder* holder = state != nullptr && state->record != nullptr ? state->record->holder : nullptr;
    const INT secureMode =
        holder != nullptr && holder->accessor != nullptr ? holder->accessor->GetInt(SettingId::SecureMode) : 0;
    const bool accessWanted = userAuthInstalled && secureMode == 0;
    WCHAR pluginPath[MAX_PATH] = {};
    BuildPluginPath(printer, printerInfo, u"JobInfoDll", kSectionChars, kFileChars, pluginPath);

    // A test account skips the plug-in that may prompt; the access-control command (and
    // with it the job-information command) goes whoever prints.
    HMODULE plugin = nullptr;
    if (userAuthInstalled || GetTestAccountKind(printer, printerInfo) == 0)
        plugin = pluginPath[0] != 0 ? LoadModule(pluginPath) : nullptr;
    CommandTexts texts;
    const bool fetched = plugin != nullptr && (userAuthInstalled ? FetchBothCommands(plugin, facts, accessWanted, &texts)
                                                                 : FetchJobInfoCommand(plugin, facts, &texts));
    if (fetched) {
        if (accessWanted && texts.access != nullptr)
            Send(hdc, PrivateEscape::AccessControlCommand, texts.access, texts.accessLength);
        Send(hdc, PrivateEscape::JobInfoCommand, texts.jobInfo, texts.jobInfoLength);
        KeepCommand(state, slotBuffer, texts.jobInfo, texts.jobInfoLength);
        slotBuffer = nullptr;
    } else {
        ForgetCommand(state);
    }
    if (plugin != nullptr)
        FreeModule(plugin);
    if (slotBuffer != nullptr)
        MemFree(slotBuffer);
}

}  // namespace

INT JobInfoCommandDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                          ULONG, PVOID, ULONG, PVOID)
{
    const DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (event == DOCUMENTEVENT_STARTPAGE && (record == nullptr || record->jobPages == 0))
        SendJobCommands(printer, printerInfo, hdc, state);
    return 1;
}
