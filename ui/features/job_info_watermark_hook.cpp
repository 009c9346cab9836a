// JobInfoWatermarkDocHook: the job-information watermark plug-in's part of a job. The job is
// marked with JOBINFOWMK=, handed paused to the helper program through a parameter file, the
// protection text is fetched at the first page and drawn at every page end.
#include <winddiui.h>

#include <cstring>
#include <string>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/watermark_params.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "common/services/system_wrappers.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/job_info_watermark.h"
#include "ui/features/quality_modes.h"

// Follows a print job through its document events and connects it with a plug-in DLL and a helper
// process. A document slot is registered at CREATEDCPRE; STARTDOC may put a replacement document
// name there, and the first page swaps it for the plug-in's protection block, which EndPage reads
// and draws. STARTDOCPOST marks the job and may start the helper, passing the settings in a file
// of fixed offsets. The plug-in is loaded afresh for each use, so what outlives a call is kept in
// memory allocated here.
DWORD g_helperAnswerMilliseconds = 10000;

namespace {

constexpr DWORD kDevmodePublicBytes = 220;

// Gives 0 when the record, its holder or the accessor is missing, so callers may pass a null
// record. A nonzero result therefore proves that record and holder exist, which FirstPage relies
// on.
INT Get(DocumentRecord* record, SettingId id)
{
    if (record == nullptr || record->holder == nullptr || record->holder->accessor == nullptr)
        return 0;
    return record->holder->accessor->GetInt(id);
}

bool BeginsWith(const WCHAR* text, const WCHAR* prefix, size_t count)
{
    return text != nullptr && _wcsnicmp(text, prefix, count) == 0;
}

// The plug-in, loaded when the capability INI names one that is there.
ModuleOwner LoadPlugin(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    WCHAR path[MAX_PATH] = {};
    if (printerInfo == nullptr ||
        DriverFileTable(printer, printerInfo).GetJobInfoWmkPath(u"JobInfoWMK", path, MAX_PATH) == 0 ||
        !FileExists(path))
        return ModuleOwner();
    return ModuleOwner(LoadModule(path));
}

// The same for a printer known by its handle only.
ModuleOwner LoadPrinterPlugin(HANDLE printer)
{
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    ModuleOwner plugin = LoadPlugin(printer, info);
    if (info != nullptr)
        MemFree(info);
    return plugin;
}

// A text of the block is kept only when it lies in the block and ends there: the plug-in is
// unloaded after the call, so nothing outside the buffer stays valid.
bool InsideBlock(const BYTE* block, DWORD size, const WCHAR* text)
{
    if (text == nullptr)
        return true;
    const auto* at = reinterpret_cast<const BYTE*>(text);
    // The text must start after the fixed structure, and at an even distance from the block's
    // start so that the scan below meets whole characters.
    if (at < block + sizeof(ProtectionInfo) || at >= block + size ||
        (at - block) % static_cast<std::ptrdiff_t>(sizeof(WCHAR)) != 0)
        return false;
    // Reads no further than the last whole character: a text starting four bytes before the end
    // must have its terminator in one of two places.
    for (const BYTE* p = at; p + sizeof(WCHAR) <= block + size; p += sizeof(WCHAR))
        if (p[0] == 0 && p[1] == 0)
            return true;
    return false;
}

// Two calls of a fill procedure: the size, then the block in zero-filled memory of that size.
template <typename Fill>
ProtectionInfo* FetchBlock(Fill fill)
{
    // needed starts at 0, so a procedure that leaves it untouched leads to null here and not to an
    // allocation of chance size.
    DWORD needed = 0;
    fill(nullptr, 0, &needed);
    if (needed < kProtectionInfoMinBytes)
        return nullptr;
    // The second call may write needed again, so the text checks use the size that was really
    // allocated.
    const DWORD size = needed;
    auto* block = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, size));
    if (block == nullptr)
        return nullptr;
    auto* info = reinterpret_cast<ProtectionInfo*>(block);
    if (fill(block, size, &needed) == 0 || !InsideBlock(block, size, info->text) ||
        !InsideBlock(block, size, info->face)) {
        MemFree(block);
        return nullptr;
    }
    // The block and the texts inside it are one allocation, which the caller owns and releases as
    // a whole.
    return info;
}

void FolderOfThisLibrary(WCHAR* out)
{
    out[0] = 0;
    GetModuleFileNameW(g_driverModule, out, MAX_PATH);
    out[MAX_PATH - 1] = 0;
    int cut = lstrlenW(out);
    while (cut > 0 && out[cut - 1] != u'\\')
        --cut;
    out[cut] = 0;
}

// The file named in the driver's file table wins; otherwise fileName is taken, beside this library
// when a full path is asked for. TRUE says only that out was usable, not that the file exists, so
// StartDocPost tests for the files itself.
BOOL HelperPath(HANDLE printer, FileKind kind, const WCHAR* fileName, WCHAR* out, UINT outChars, BOOL fullPath)
{
    if (out == nullptr || outChars == 0)
        return FALSE;
    WCHAR path[MAX_PATH] = {};
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    const WCHAR* listed =
        info != nullptr ? DriverFileTable(printer, info).FindFile(static_cast<UINT>(kind)) : nullptr;
    if (listed != nullptr) {
        lstrcpynW(path, listed, MAX_PATH);
    } else if (fullPath) {
        FolderOfThisLibrary(path);
        const int used = lstrlenW(path);
        lstrcpynW(path + used, fileName, MAX_PATH - used);
    } else {
        lstrcpynW(path, fileName, MAX_PATH);
    }
    if (info != nullptr)
        MemFree(info);
    const WCHAR* result = path;
    if (!fullPath)
        for (const WCHAR* p = path; *p != 0; ++p)
            if (*p == u'\\')
                result = p + 1;
    lstrcpynW(out, result, static_cast<int>(outChars));
    return TRUE;
}

void PutDword(BYTE* file, DWORD offset, DWORD value)
{
    std::memcpy(file + offset, &value, sizeof(value));
}

void PutWord(BYTE* file, DWORD offset, WORD value)
{
    std::memcpy(file + offset, &value, sizeof(value));
}

// The helper's parameter file of the job; false when the library's name does not fit its field.
bool FillParameterFile(HANDLE printer, DocumentRecord* record, DWORD jobId, BYTE* file)
{
    // Fields that the chosen layout does not write must read as zero, so the buffer is cleared
    // first.
    std::memset(file, 0, kZxpreParameterBytes);
    // A devmode shorter than 220 bytes is copied only to its own dmSize, and a longer one is cut
    // there because the layout fields start at offset 220.
    if (record != nullptr && record->devmode != nullptr)
        std::memcpy(file, record->devmode,
                    record->devmode->dmSize < kDevmodePublicBytes ? record->devmode->dmSize : kDevmodePublicBytes);
    // The layout kind picks which offsets are filled. A kind other than 0, 1 or 2 leaves them
    // zero, while the common fields further down are written for each kind.
    const INT layout = Get(record, SettingId::LayoutKind);
    if (layout == 0) {
        const INT columns = Get(record, SettingId::NupColumns);
        const INT rows = Get(record, SettingId::NupRows);
        PutDword(file, 220, 0);
        PutDword(file, 224, static_cast<DWORD>(columns * rows));
        PutDword(file, 228, static_cast<DWORD>(columns));
        PutDword(file, 232, static_cast<DWORD>(rows));
        // Two columns by two rows give 4 and so the Ui binding values; one by one gives 1 and the
        // plain binding values.
        const bool nup = columns * rows > 1;
        PutWord(file, 420, static_cast<WORD>(Get(record, nup ? SettingId::BindingPositionUi : SettingId::BindingPosition)));
        PutWord(file, 422, static_cast<WORD>(Get(record, nup ? SettingId::BindingMarginUi : SettingId::BindingMargin)));
    } else if (layout == 1) {
        PutDword(file, 220, 1);
        PutDword(file, 224, 1);
        PutDword(file, 228, 1);
        PutDword(file, 232, 1);
        // The three switches are packed as bits: double and reduced size without reversal give
        // 0x21.
        DWORD booklet = 0;
        booklet |= Get(record, SettingId::BookletDouble) != 0 ? 0x20 : 0;
        booklet |= Get(record, SettingId::BookletReversed) != 0 ? 0x02 : 0;
        booklet |= Get(record, SettingId::BookletReducedSize) != 0 ? 0x01 : 0;
        PutDword(file, 256, booklet);
        PutWord(file, 420, static_cast<WORD>(Get(record, SettingId::BindingPositionBookletUi)));
        PutWord(file, 422, static_cast<WORD>(Get(record, SettingId::BindingMarginBookletUi)));
    } else if (layout == 2) {
        PutDword(file, 220, 2);
        PutDword(file, 228, 1);
        PutDword(file, 232, 1);
        PutDword(file, 288, static_cast<DWORD>(Get(record, SettingId::PosterTiles)));
        PutDword(file, 292, static_cast<DWORD>(Get(record, SettingId::PosterColumns)));
        PutDword(file, 296, static_cast<DWORD>(Get(record, SettingId::PosterRows)));
        PutDword(file, 300, Get(record, SettingId::PosterOverlap) != 0 ? 0x08 : 0);
        PutDword(file, 308, static_cast<DWORD>(Get(record, SettingId::PosterOverlapWidth)));
    }
    PutDword(file, 236,
             static_cast<DWORD>(Get(record, SettingId::NupOrderPortrait) | Get(record, SettingId::NupOrderLandscape)));
    // Narrowed to 16 bits and then sign-extended, so a stored 0xFFFF is written as 0xFFFFFFFF.
    PutDword(file, 240, static_cast<DWORD>(static_cast<INT>(static_cast<SHORT>(Get(record, SettingId::NupBorder)))));
    PutDword(file, 268, static_cast<DWORD>(Get(record, SettingId::OutputPaperSize)));
    PutDword(file, 272, static_cast<DWORD>(Get(record, SettingId::OutputPaperOn)));
    PutWord(file, 276, static_cast<WORD>(Get(record, SettingId::OutputPaperWidth)));
    PutWord(file, 278, static_cast<WORD>(Get(record, SettingId::OutputPaperLength)));
    PutDword(file, kZxpreJobIdOffset, jobId);
    WCHAR library[MAX_PATH] = {};
    GetZxpreLibraryPath(printer, library, MAX_PATH, FALSE);
    const int length = lstrlenW(library);
    // The length must stay below the field's size so that a zero from the clearing above ends the
    // name, which is copied without its terminator.
    if (length >= static_cast<int>(kZxpreLibraryNameChars))
        return false;
    std::memcpy(file + kZxpreLibraryNameOffset, library, static_cast<size_t>(length) * sizeof(WCHAR));
    return true;
}

void ControlJob(HANDLE printer, DWORD jobId, DWORD command)
{
    SetJobW(printer, jobId, 0, nullptr, command);
}

// A job that cannot be read, such as one that has already left the queue, counts as not paused, so
// StartHelper then neither resumes it nor deletes the file.
bool JobStillPaused(HANDLE printer, DWORD jobId)
{
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_1W))
        return false;
    auto* job = static_cast<JOB_INFO_1W*>(MemAlloc(GMEM_ZEROINIT, needed));
    if (job == nullptr)
        return false;
    const bool paused = GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(job), needed, &needed) &&
                        (job->Status & JOB_STATUS_PAUSED) != 0;
    MemFree(job);
    return paused;
}

// The parameter file for the helper, in a new temporary file; its name, or empty when none
// could be made and written whole.
std::u16string WriteParameterFile(const BYTE* bytes)
{
    WCHAR folder[MAX_PATH] = {};
    WCHAR name[MAX_PATH] = {};
    // With 0 as its number GetTempFileNameW creates the file to reserve the name, so it exists
    // before CreateFileW opens it and has to be deleted when writing fails.
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, u"pre", 0, name) == 0)
        return {};
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool whole = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes, kZxpreParameterBytes, &written, nullptr) &&
                       written == kZxpreParameterBytes;
    // The handle was opened without sharing, so it must be closed before the file can be deleted
    // or the helper can open it.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!whole) {
        DeleteFileW(name);
        return {};
    }
    return name;
}

// The paused job goes to the helper; whenever it does not take the job (not started, ended
// or silent past the wait with the job still paused), the job is resumed and the file removed.
void StartHelper(HANDLE printer, DocumentRecord* record, DWORD jobId, const WCHAR* program)
{
    // The pause comes before the file is built so that the spooler does not go on to print the job
    // in the meantime. Each early return below must therefore resume it.
    ControlJob(printer, jobId, JOB_CONTROL_PAUSE);
    BYTE bytes[kZxpreParameterBytes];
    const std::u16string file = FillParameterFile(printer, record, jobId, bytes) ? WriteParameterFile(bytes) : u"";
    if (file.empty()) {
        ControlJob(printer, jobId, JOB_CONTROL_RESUME);
        return;
    }
    // Both names are quoted for paths with spaces. CreateProcessW may write into its command line,
    // so it gets the string's own writable buffer.
    std::u16string commandLine = u"\"" + std::u16string(program) + u"\" \"" + file + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        DeleteFileW(file.c_str());
        ControlJob(printer, jobId, JOB_CONTROL_RESUME);
        return;
    }
    // Waits for the helper to end, ten seconds by default. What decides is the job's state and not
    // the wait's result: a helper still running with the job no longer paused counts as having
    // taken it, and the file is left to it.
    WaitForSingleObject(process.hProcess, g_helperAnswerMilliseconds);
    if (JobStillPaused(printer, jobId)) {
        ControlJob(printer, jobId, JOB_CONTROL_RESUME);
        DeleteFileW(file.c_str());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// "JOBINFOWMK=1;" or "=0;" after the job's parameters, as the plug-in says of the job.
void MarkJob(HANDLE printer, PRINTER_INFO_2W* printerInfo, DocumentRecord* record, DWORD jobId)
{
    // record and its jobInfo must not be null; StartDocPost checks both before it calls.
    ModuleOwner plugin = LoadPlugin(printer, printerInfo);
    auto query = plugin ? reinterpret_cast<JobInfoWmkGetProtecInfoProc>(
                              GetProcAddress(plugin.Get(), "JobInfoWMK_GetProtecInfoW"))
                        : nullptr;
    if (query == nullptr)
        return;
    JOB_INFO_2W* job = record->jobInfo;
    std::u16string parameters = job->pParameters != nullptr ? job->pParameters : u"";
    // A call without a buffer serves as a yes-or-no question: nonzero gives 1. Parameters "A=1;"
    // then become "A=1;JOBINFOWMK=1;".
    parameters += query(printer, jobId, 1, nullptr, 0, nullptr) != 0 ? u"JOBINFOWMK=1;" : u"JOBINFOWMK=0;";
    LPWSTR old = job->pParameters;
    const DWORD oldPosition = job->Position;
    // The record's own job structure is lent to SetJobW with a pointer into a local string, so the
    // old pointer must be back before that string goes out of scope.
    job->pParameters = parameters.data();
    // This value tells the spooler to leave the job's place in the queue alone.
    job->Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(job), 0);
    job->pParameters = old;
    job->Position = oldPosition;
}

void StartDocPost(HANDLE printer, PRINTER_INFO_2W* printerInfo, DocumentHookState* state, ULONG cbIn, PVOID pvIn)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (pvIn == nullptr || cbIn < sizeof(DWORD))
        return;
    DWORD jobId = 0;
    std::memcpy(&jobId, pvIn, sizeof(jobId));
    const bool candidate = record != nullptr && record->jobInfo != nullptr &&
                           !BeginsWith(record->jobInfo->pDatatype, u"RAW", 3);
    // Marking comes before the helper is started, because StartHelper pauses the job and may hand
    // it over for good.
    if (candidate)
        MarkJob(printer, printerInfo, record, jobId);
    WCHAR program[MAX_PATH] = {};
    WCHAR library[MAX_PATH] = {};
    GetZxpreProgramPath(printer, program, MAX_PATH);
    GetZxpreLibraryPath(printer, library, MAX_PATH, TRUE);
    // Whoever the user is, a job the helper should protect goes to it.
    if (FileExists(program) && FileExists(library) && candidate && Get(record, SettingId::HelperProgram) != 0)
        StartHelper(printer, record, jobId, program);
}

// The application's document name becomes "WMオフ/" and the name when the feature is off.
void StartDoc(HANDLE printer, PRINTER_INFO_2W* printerInfo, DocumentHookState* state, PVOID pvIn)
{
    ModuleOwner plugin = LoadPlugin(printer, printerInfo);
    if (!plugin)
        return;
    auto isOn = reinterpret_cast<JobInfoWmkIsOnProc>(GetProcAddress(plugin.Get(), "JobInfoWMK_IsJobInfoWMK_ONW"));
    if (isOn == nullptr || isOn(printerInfo->pPrinterName) != 0)
        return;
    if (ULONG_PTR old = GetDocumentSlot(state, DocumentSlotId::JobInfoWatermark)) {
        SetDocumentSlot(state, DocumentSlotId::JobInfoWatermark, 0);
        FreeSlotValue(old);
    }
    // The event passes a pointer to the caller's DOCINFOW pointer, so setting lpszDocName below
    // changes the caller's structure.
    DOCINFOW* doc = pvIn != nullptr ? *static_cast<DOCINFOW**>(pvIn) : nullptr;
    if (doc == nullptr || doc->lpszDocName == nullptr || doc->lpszDocName[0] == 0)
        return;
    static constexpr WCHAR kPrefix[] = u"WMオフ/";
    const size_t length = static_cast<size_t>(lstrlenW(doc->lpszDocName));
    // Room for the 5-character prefix, the name and a terminator, capped at MAX_PATH: a name of 10
    // gets 42 characters, while one of 300 gets 260 and is cut to its first 254.
    const size_t chars = length + 32 < MAX_PATH ? length + 32 : MAX_PATH;
    auto* name = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, chars * sizeof(WCHAR)));
    if (name == nullptr)
        return;
    lstrcpynW(name, kPrefix, static_cast<int>(chars));
    const int used = lstrlenW(name);
    lstrcpynW(name + used, doc->lpszDocName, static_cast<int>(chars) - used);
    // The slot takes over the name, which must outlive this function because the caller's
    // structure will point to it. If the slot refuses it, the application's own name stays in
    // place.
    if (!SetDocumentSlot(state, DocumentSlotId::JobInfoWatermark, reinterpret_cast<ULONG_PTR>(name))) {
        MemFree(name);
        return;
    }
    doc->lpszDocName = name;
}

// The job's JOB_INFO_1W with what the spooler left out filled in; *filled tells.
struct JobInfo1 {
    // Points either to empty or to a block from MemAlloc, and the destructor frees only the
    // latter. Its strings may point into machine and user, so the struct must not be copied, and
    // must live as long as job is in use.
    JOB_INFO_1W* job = nullptr;
    JOB_INFO_1W empty{};
    WCHAR machine[17] = {};
    WCHAR user[257] = {};
    // Set when at least one field was replaced; FirstPage then hands the plug-in the job data
    // instead of the job id.
    bool filled = false;
    ~JobInfo1()
    {
        if (job != &empty && job != nullptr)
            MemFree(job);
    }
};

void ReadJobInfo1(HANDLE printer, PRINTER_INFO_2W* printerInfo, DocumentRecord* record, DWORD jobId, JobInfo1* out)
{
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    out->job = &out->empty;
    if (needed >= sizeof(JOB_INFO_1W))
        if (auto* read = static_cast<JOB_INFO_1W*>(MemAlloc(GMEM_ZEROINIT, needed))) {
            out->job = read;
            // A failed read may leave fields half filled, so the structure is cleared and each one
            // then counts as missing.
            if (!GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(read), needed, &needed))
                std::memset(read, 0, sizeof(JOB_INFO_1W));
        }
    JOB_INFO_1W* job = out->job;
    static WCHAR kNothing[] = u"";
    if (job->pPrinterName == nullptr && printerInfo != nullptr) {
        job->pPrinterName = printerInfo->pPrinterName;
        out->filled = true;
    }
    if (job->pMachineName == nullptr) {
        DWORD size = 16;
        GetComputerNameW(out->machine, &size);
        job->pMachineName = out->machine;
        out->filled = true;
    }
    if (job->pUserName == nullptr) {
        DWORD size = 257;
        GetUserNameW(out->user, &size);
        out->user[256] = 0;
        job->pUserName = out->user;
        out->filled = true;
    }
    if (job->pDocument == nullptr) {
        job->pDocument = record != nullptr && record->jobInfo != nullptr && record->jobInfo->pDocument != nullptr
                             ? record->jobInfo->pDocument
                             : kNothing;
        out->filled = true;
    }
    const SYSTEMTIME none{};
    // An all-zero time counts as not given. GetSystemTime yields UTC, which is what
    // FormatJobInfoText converts from.
    if (std::memcmp(&job->Submitted, &none, sizeof(none)) == 0) {
        GetSystemTime(&job->Submitted);
        out->filled = true;
    }
}

UINT WatermarkTextChars(DocumentRecord* record)
{
    FunctionData* definition = record != nullptr && record->definitions != nullptr
                                   ? record->definitions->Find(SettingId::WatermarkText)
                                   : nullptr;
    return definition != nullptr ? definition->dataSize : 0;
}

void FirstPage(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentHookState* state)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    // 1 stands in when the device does not answer. A reported 0 holds back the protection block,
    // but only for EMF jobs looked up by job id.
    DWORD mode = 1;
    if (!QueryEscapeDword(hdc, static_cast<int>(PrivateEscape::GetJobInfoWatermarkText), &mode))
        mode = 1;
    const DWORD jobId = record != nullptr ? record->jobId : kNoJobId;
    JobInfo1 job;
    ReadJobInfo1(printer, printerInfo, record, jobId, &job);
    const bool emf = record != nullptr && record->jobInfo != nullptr && BeginsWith(record->jobInfo->pDatatype, u"NT EMF", 6);
    ProtectionInfo* info = job.filled ? GetProtectionInfo2(printer, job.job) : GetProtectionInfo(printer, jobId, emf, mode);
    // A document name stored by StartDoc may still be here and has to be freed before the block
    // takes its place.
    if (ULONG_PTR old = GetDocumentSlot(state, DocumentSlotId::JobInfoWatermark)) {
        SetDocumentSlot(state, DocumentSlotId::JobInfoWatermark, 0);
        FreeSlotValue(old);
    }
    // From here the slot owns the block; if it cannot be stored it is freed at once and the job
    // goes on as if there were none.
    if (info != nullptr && !SetDocumentSlot(state, DocumentSlotId::JobInfoWatermark, reinterpret_cast<ULONG_PTR>(info))) {
        MemFree(info);
        info = nullptr;
    }
    const DWORD hasText = info != nullptr && info->text != nullptr && info->text[0] != 0 ? 1 : 0;
    if (IsEscapeSupported(hdc, static_cast<int>(PrivateEscape::SetJobInfoWatermarkText)))
        ExtEscape(hdc, static_cast<int>(PrivateEscape::SetJobInfoWatermarkText), sizeof(hasText),
                  reinterpret_cast<LPCSTR>(&hasText), 0, nullptr);

    // Past this test record and its holder are known to exist, because Get answers 0 without them.
    // Only the low four item bits count, the ones FormatJobInfoText knows.
    if (Get(record, SettingId::WatermarkOn) == 0 || (Get(record, SettingId::JobInfoItems) & 0xF) == 0)
        return;
    // The two texts exclude each other: a protection text switches the ordinary watermark off, and
    // without one the watermark's text is replaced by the job's data.
    if (info != nullptr && info->text != nullptr) {
        record->holder->SetInt(SettingId::WatermarkOn, 0);
    } else {
        const UINT chars = WatermarkTextChars(record);
        if (chars == 0)
            return;
        // chars includes the terminator that FormatJobInfoText writes, so a size of 32 leaves 31
        // visible characters.
        std::u16string text(chars, u'\0');
        FormatJobInfoText(job.job, static_cast<WORD>(Get(record, SettingId::JobInfoItems)), text.data(), chars);
        record->holder->SetString(SettingId::WatermarkText, text.c_str());
    }
    // The stamp draws what the rendering library holds for the job: it gets the changed record.
    WatermarkParams params{};
    if (IsEscapeSupported(hdc, static_cast<int>(PrivateEscape::SetWatermarkParams)) &&
        BuildWatermarkParams(record->holder, &params))
        ExtEscape(hdc, static_cast<int>(PrivateEscape::SetWatermarkParams), sizeof(params),
                  reinterpret_cast<LPCSTR>(&params), 0, nullptr);
}

void EndPage(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentHookState* state)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (record == nullptr)
        return;
    // The cast holds because the first page has already removed any document name from the slot;
    // reading it earlier would treat that name as a structure.
    const auto* info = reinterpret_cast<const ProtectionInfo*>(GetDocumentSlot(state, DocumentSlotId::JobInfoWatermark));
    if (info == nullptr || info->text == nullptr || info->text[0] == 0)
        return;
    PrinterInfoView* infos = record->printerInfos;
    INT driverScaling = 0;
    // Scaling by the driver changes the resolution used for drawing: 600 dpi at 50 percent is
    // drawn as for 300, which halves the font size and spacing. Unless both printer and job ask
    // for it, 100 is used.
    const INT percent = FindPrinterInfoInt(infos, PrinterInfoId::DriverScaling, &driverScaling) && driverScaling != 0 &&
                                Get(record, SettingId::ScaleByDriver) != 0
                            ? Get(record, SettingId::ScalePercent)
                            : 100;
    const SHORT qualityDpi = GetQualityModeDpi(printer, printerInfo, Get(record, SettingId::PrintMode));
    DrawTextWatermark(hdc, info, static_cast<int>(static_cast<LONGLONG>(qualityDpi) * percent / 100),
                      GetPrinterInfoInt(infos, PrinterInfoId::StampMarginX),
                      GetPrinterInfoInt(infos, PrinterInfoId::StampMarginY));
}

}  // namespace

// The owner is a local, so the module stays loaded through both calls of FetchBlock. The result
// belongs to the caller; null covers an EMF job with mode 0, a missing plug-in or procedure, and a
// failed fetch.
ProtectionInfo* GetProtectionInfo(HANDLE printer, DWORD jobId, BOOL isEmfJob, DWORD mode)
{
    if (isEmfJob && mode == 0)
        return nullptr;
    ModuleOwner plugin = LoadPrinterPlugin(printer);
    auto fetch = plugin ? reinterpret_cast<JobInfoWmkGetProtecInfoProc>(
                              GetProcAddress(plugin.Get(), "JobInfoWMK_GetProtecInfoW"))
                        : nullptr;
    if (fetch == nullptr)
        return nullptr;
    const DWORD asked = isEmfJob ? 2 : 0;
    return FetchBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return fetch(printer, jobId, asked, buffer, size, needed);
    });
}

// Needs no job id: the plug-in gets the structure and the printer name taken from it, so the
// strings in job must stay valid until this returns.
ProtectionInfo* GetProtectionInfo2(HANDLE printer, const JOB_INFO_1W* job)
{
    if (job == nullptr)
        return nullptr;
    ModuleOwner plugin = LoadPrinterPlugin(printer);
    auto fetch = plugin ? reinterpret_cast<JobInfoWmkGetProtecInfo2Proc>(
                              GetProcAddress(plugin.Get(), "JobInfoWMK_GetProtecInfo2W"))
                        : nullptr;
    if (fetch == nullptr)
        return nullptr;
    return FetchBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return fetch(job, job->pPrinterName, 0, buffer, size, needed);
    });
}

BOOL GetZxpreProgramPath(HANDLE printer, WCHAR* out, UINT outChars)
{
    return HelperPath(printer, FileKind::JobInfoProgram, u"ZXPRE.EXE", out, outChars, TRUE);
}

BOOL GetZxpreLibraryPath(HANDLE printer, WCHAR* out, UINT outChars, BOOL fullPath)
{
    return HelperPath(printer, FileKind::JobInfoLibrary, u"ZXPRE.DLL", out, outChars, fullPath);
}

INT JobInfoWatermarkDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event,
                            DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG, PVOID)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        // Registers the slot together with the function that frees its value; StartDoc and
        // FirstPage later store their allocations in it.
        AddDocumentSlot(state, DocumentSlotId::JobInfoWatermark, FreeSlotValue);
        break;
    case DOCUMENTEVENT_STARTDOC:
        StartDoc(printer, printerInfo, state, pvIn);
        break;
    case DOCUMENTEVENT_STARTDOCPOST:
        StartDocPost(printer, printerInfo, state, cbIn, pvIn);
        break;
    case DOCUMENTEVENT_STARTPAGE:
        // The block is fetched while no page of the job has been counted. A null record also gets
        // through, and FirstPage copes with it.
        if (record == nullptr || record->jobPages == 0)
            FirstPage(printer, printerInfo, hdc, state);
        break;
    case DOCUMENTEVENT_ENDPAGE:
        EndPage(printer, printerInfo, hdc, state);
        break;
    default:
        break;
    }
    return 1;
}
