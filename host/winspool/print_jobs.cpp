// The spooler's jobs: StartDocPrinterW ... EndDocPrinter, WritePrinter, GetJobW, SetJobW.
// A job belongs to the sandbox and the printer handle it was started on; at most one is open per handle.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/winspool/info_packer.h"
#include "host/winspool/print_jobs.h"
#include "host/winspool/printer_table.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace host::internal {
namespace {

// The bytes of a job in fixed blocks, each reserved whole when it is started: a write is
// one copy, and nothing already taken is ever moved again however long the job grows.
class ByteBlocks {
public:
    void Append(const BYTE* data, size_t length)
    {
        while (length > 0) {
            if (blocks_.empty() || blocks_.back().size() == kBlockBytes) {
                blocks_.emplace_back();
                blocks_.back().reserve(kBlockBytes);
            }
            std::vector<BYTE>& last = blocks_.back();
            const size_t taken = std::min(length, kBlockBytes - last.size());
            last.insert(last.end(), data, data + taken);
            data += taken;
            length -= taken;
        }
    }

    std::vector<BYTE> Joined() const
    {
        std::vector<BYTE> bytes;
        bytes.reserve(blocks_.size() * kBlockBytes);
        for (const std::vector<BYTE>& block : blocks_)
            bytes.insert(bytes.end(), block.begin(), block.end());
        return bytes;
    }

private:
    static constexpr size_t kBlockBytes = size_t{64} << 10;   // below malloc's mmap threshold: reused, not mapped
    std::vector<std::vector<BYTE>> blocks_;
};

struct JobRecord {
    std::string sandboxRoot;
    HANDLE handle = nullptr;   // the handle it was started on
    PrintJob job{};             // its bytes are kept in `bytes` and joined when the job is read
    ByteBlocks bytes;
    std::u16string datatype;
    std::u16string machineName;
    std::u16string userName;
    std::u16string driverName;
    std::u16string parameters;
    bool hasParameters = false;   // pParameters is NULL until SetJobW level 2 gives a text
    DWORD priority = DEF_PRIORITY;
    SYSTEMTIME submitted{};
    bool cancelled = false;    // JOB_CONTROL_CANCEL or DELETE
    bool paused = false;

    bool Open() const { return !job.ended && !job.aborted; }
};

std::mutex g_jobLock;
std::vector<JobRecord> g_jobs;                  // in the order started, every sandbox
std::map<std::string, DWORD> g_lastJobId;       // per sandbox root; never reset, so ids stay unique
std::atomic<bool> g_allCancelled{false};
SYSTEMTIME g_submittedForTest{};                // all zero: the clock's time

void ResetPrintJobs()
{
    g_allCancelled.store(false);
    std::lock_guard lock(g_jobLock);
    g_jobs.clear();
    g_submittedForTest = SYSTEMTIME{};
}

[[maybe_unused]] const bool g_resetRegistered = RegisterReset(&ResetPrintJobs);

// The datatypes the local print processor takes (compared ignoring case).
constexpr LPCWSTR kDatatypes[] = {u"RAW", u"RAW [FF appended]", u"RAW [FF auto]", u"TEXT",
                                  u"NT EMF 1.003", u"NT EMF 1.006", u"NT EMF 1.007", u"NT EMF 1.008"};

bool KnownDatatype(LPCWSTR datatype)
{
    for (LPCWSTR known : kDatatypes) {
        if (lstrcmpiW(known, datatype) == 0) {
            return true;
        }
    }
    return false;
}

bool Cancelled(const JobRecord& record)
{
    return record.cancelled || g_allCancelled.load();
}

// The open job of a handle, under g_jobLock; nullptr when none.
JobRecord* OpenJobOf(HANDLE handle)
{
    for (JobRecord& record : g_jobs) {
        if (record.handle == handle && record.Open()) {
            return &record;
        }
    }
    return nullptr;
}

// A job of the current sandbox on that printer, under g_jobLock; nullptr when none.
JobRecord* JobOfPrinter(const std::string& root, const std::u16string& printerName, DWORD jobId)
{
    for (JobRecord& record : g_jobs) {
        if (record.sandboxRoot == root && record.job.id == jobId &&
            lstrcmpiW(record.job.printerName.c_str(), printerName.c_str()) == 0) {
            return &record;
        }
    }
    return nullptr;
}

// The printer of a handle; false (ERROR_INVALID_HANDLE set) for a wrong or server handle.
bool PrinterOfHandle(HANDLE handle, PrinterHandle* entry)
{
    if (!LookupPrinterHandle(handle, entry) || entry->printer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

SYSTEMTIME UtcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(utc.tm_year + 1900);
    time.wMonth = static_cast<WORD>(utc.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    time.wDay = static_cast<WORD>(utc.tm_mday);
    time.wHour = static_cast<WORD>(utc.tm_hour);
    time.wMinute = static_cast<WORD>(utc.tm_min);
    time.wSecond = static_cast<WORD>(utc.tm_sec);
    time.wMilliseconds = static_cast<WORD>(millis);
    return time;
}

// The submitter as the job records it. The look-ups must not change the caller's last-error.
void NamesOfSubmitter(std::u16string* machine, std::u16string* user)
{
    const DWORD saved = GetLastError();
    WCHAR name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    *machine = GetComputerNameW(name, &size) ? u"\\\\" + std::u16string(name) : std::u16string();
    size = UNLEN + 1;
    *user = GetUserNameW(name, &size) ? std::u16string(name) : std::u16string();
    SetLastError(saved);
}

// The page, write and close calls share their checks: a job open on the handle, not cancelled
// unless `evenCancelled`. `change` runs on the job under the lock and gives the result
// (FALSE with last-error set).
template <typename Change>
BOOL ChangeOpenJob(HANDLE hPrinter, bool evenCancelled, Change change)
{
    if (!IsPrinterHandle(hPrinter)) {   // as PrinterOfHandle, without a copy of the entry per write
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(g_jobLock);
    JobRecord* record = OpenJobOf(hPrinter);
    if (record == nullptr) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    if (!evenCancelled && Cancelled(*record)) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return FALSE;
    }
    return change(*record);
}

// What GetJobW level 1 describes of a job, copied out of the lock.
struct JobView {
    JobRecord record;
    DWORD status;
    DWORD position;
};

void FillJobInfo1(const JobView& view, JOB_INFO_1W* info, InfoPacker& pack)
{
    const JobRecord& record = view.record;
    info->JobId = record.job.id;
    info->pPrinterName = pack.String(record.job.printerName);
    info->pMachineName = pack.String(record.machineName);
    info->pUserName = pack.String(record.userName);
    info->pDocument = pack.String(record.job.documentName);
    info->pDatatype = pack.String(record.datatype);
    info->pStatus = nullptr;
    info->Status = view.status;
    info->Priority = record.priority;
    info->Position = view.position;
    info->TotalPages = record.job.pages;
    info->PagesPrinted = record.job.ended ? record.job.pages : 0;
    info->Submitted = record.submitted;
}

void FillJobInfo2(const JobView& view, JOB_INFO_2W* info, InfoPacker& pack)
{
    const JobRecord& record = view.record;
    info->JobId = record.job.id;
    info->pPrinterName = pack.String(record.job.printerName);
    info->pMachineName = pack.String(record.machineName);
    info->pUserName = pack.String(record.userName);
    info->pDocument = pack.String(record.job.documentName);
    info->pNotifyName = pack.String(record.userName);
    info->pDatatype = pack.String(record.datatype);
    info->pPrintProcessor = pack.String(u"winprint");
    info->pParameters = record.hasParameters ? pack.String(record.parameters) : nullptr;
    info->pDriverName = pack.String(record.driverName);
    info->Status = view.status;
    info->Priority = record.priority;
    info->Position = view.position;
    info->TotalPages = record.job.pages;
    info->Size = static_cast<DWORD>(record.job.bytes.size());
    info->Submitted = record.submitted;
    info->PagesPrinted = record.job.ended ? record.job.pages : 0;
}

// The position a job has in its printer's queue (1-based), under g_jobLock.
DWORD PositionOf(const std::string& root, const JobRecord& record)
{
    DWORD position = 0;
    for (const JobRecord& other : g_jobs) {
        if (other.sandboxRoot == root &&
            lstrcmpiW(other.job.printerName.c_str(), record.job.printerName.c_str()) == 0) {
            ++position;
            if (&other == &record)
                break;
        }
    }
    return position;
}

// SetJobW level 2: the fields a job's owner may change. ERROR_SUCCESS or the error.
DWORD ChangeJobInfo2(JobRecord& record, DWORD position, const JOB_INFO_2W& info)
{
    if (info.Position != JOB_POSITION_UNSPECIFIED && info.Position != position)
        return ERROR_INVALID_PARAMETER;
    if (info.pDatatype != nullptr && !KnownDatatype(info.pDatatype))
        return ERROR_INVALID_DATATYPE;
    if (info.Priority != NO_PRIORITY && (info.Priority < MIN_PRIORITY || info.Priority > MAX_PRIORITY))
        return ERROR_INVALID_PARAMETER;
    if (info.pDocument != nullptr)
        record.job.documentName = info.pDocument;
    if (info.pDatatype != nullptr)
        record.datatype = info.pDatatype;
    if (info.pParameters != nullptr) {
        record.parameters = info.pParameters;
        record.hasParameters = true;
    }
    if (info.Priority != NO_PRIORITY)
        record.priority = info.Priority;
    return ERROR_SUCCESS;
}

DWORD StatusOf(const JobRecord& record)
{
    DWORD status = 0;
    if (record.Open()) {
        status |= JOB_STATUS_SPOOLING;
    }
    if (record.job.ended) {
        status |= JOB_STATUS_PRINTED;
    }
    if (record.job.aborted) {
        status |= JOB_STATUS_DELETED;
    }
    if (Cancelled(record)) {
        status |= JOB_STATUS_DELETING;
    }
    if (record.paused) {
        status |= JOB_STATUS_PAUSED;
    }
    return status;
}

BOOL SetJobInfo2(HANDLE, const PrinterHandle& entry, DWORD jobId, LPBYTE pJob, DWORD command)
{
    // A level-2 change may come with a command; the only one asked of this spooler is none.
    if (pJob == nullptr || command != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    JOB_INFO_2W info;
    std::memcpy(&info, pJob, sizeof(info));
    const std::string root = host::SandboxRoot();
    std::lock_guard lock(g_jobLock);
    JobRecord* record = JobOfPrinter(root, entry.printer->setup.name, jobId);
    const DWORD error =
        record == nullptr ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : ChangeJobInfo2(*record, PositionOf(root, *record), info);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool PrintJobCancelled(DWORD jobId)
{
    if (g_allCancelled.load()) {
        return true;
    }
    const std::string root = SandboxRoot();
    std::lock_guard lock(g_jobLock);
    for (const JobRecord& record : g_jobs) {
        if (record.sandboxRoot == root && record.job.id == jobId) {
            return record.cancelled;
        }
    }
    return false;
}

}  // namespace host::internal

WINHOSTAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo)
{
    HOST_FAULT_SITE("StartDocPrinterW");
    using namespace host::internal;
    PrinterHandle entry;
    if (!PrinterOfHandle(hPrinter, &entry)) {
        return 0;
    }
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (pDocInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    if (info->pDatatype != nullptr && !KnownDatatype(info->pDatatype)) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    if (FailureDue("StartDocPrinterW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    JobRecord record;
    record.sandboxRoot = host::SandboxRoot();
    record.handle = hPrinter;
    record.job.printerName = entry.printer->setup.name;
    record.job.documentName = info->pDocName != nullptr ? info->pDocName : u"";
    record.job.outputFile = info->pOutputFile != nullptr ? info->pOutputFile : u"";
    record.datatype = info->pDatatype != nullptr ? info->pDatatype : u"RAW";
    record.driverName = entry.printer->setup.driverName;
    NamesOfSubmitter(&record.machineName, &record.userName);
    {
        std::lock_guard lock(g_jobLock);
        record.submitted = g_submittedForTest.wYear != 0 ? g_submittedForTest : UtcNow();
    }

    std::lock_guard lock(g_jobLock);
    if (OpenJobOf(hPrinter) != nullptr) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    record.job.id = ++g_lastJobId[record.sandboxRoot];
    g_jobs.push_back(std::move(record));
    return g_jobs.back().job.id;
}

WINHOSTAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter)
{
    HOST_FAULT_SITE("StartPagePrinter");
    return host::internal::ChangeOpenJob(hPrinter, false, [](auto&) { return TRUE; });
}

WINHOSTAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter)
{
    HOST_FAULT_SITE("EndPagePrinter");
    return host::internal::ChangeOpenJob(hPrinter, false, [](auto& record) {
        ++record.job.pages;
        return TRUE;
    });
}

WINHOSTAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten)
{
    HOST_FAULT_SITE("WritePrinter");
    using namespace host::internal;
    if (pcWritten == nullptr || (pBuf == nullptr && cbBuf != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcWritten = 0;
    return ChangeOpenJob(hPrinter, false, [&](auto& record) {
        // Counted only for writes that reach an open job, so "the nth write" is the nth the job sees.
        if (FailureDue("WritePrinter")) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        const auto* bytes = static_cast<const BYTE*>(pBuf);
        record.bytes.Append(bytes, cbBuf);
        record.job.writes.push_back(cbBuf);
        *pcWritten = cbBuf;
        return TRUE;
    });
}

WINHOSTAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter)
{
    HOST_FAULT_SITE("EndDocPrinter");
    return host::internal::ChangeOpenJob(hPrinter, true, [](auto& record) {
        record.job.ended = true;
        return TRUE;
    });
}

WINHOSTAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter)
{
    HOST_FAULT_SITE("AbortPrinter");
    return host::internal::ChangeOpenJob(hPrinter, true, [](auto& record) {
        record.job.aborted = true;
        return TRUE;
    });
}

WINHOSTAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                               LPDWORD pcbNeeded)
{
    HOST_FAULT_SITE("GetJobW");
    using namespace host::internal;
    if (pcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PrinterHandle entry;
    if (!PrinterOfHandle(hPrinter, &entry)) {
        return FALSE;
    }
    if (Level != 1 && Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const std::string root = host::SandboxRoot();
    JobView view{};
    {
        std::lock_guard lock(g_jobLock);
        const JobRecord* record = JobOfPrinter(root, entry.printer->setup.name, JobId);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        view.record = *record;
        view.status = StatusOf(*record);
        view.position = PositionOf(root, *record);
    }
    if (Level == 2)
        return PackInfo<JOB_INFO_2W>(view, pJob, cbBuf, pcbNeeded, FillJobInfo2);
    return PackInfo<JOB_INFO_1W>(view, pJob, cbBuf, pcbNeeded, FillJobInfo1);
}

WINHOSTAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    HOST_FAULT_SITE("SetJobW");
    using namespace host::internal;
    PrinterHandle entry;
    if (!PrinterOfHandle(hPrinter, &entry)) {
        return FALSE;
    }
    if (Level == 2) {
        return SetJobInfo2(hPrinter, entry, JobId, pJob, Command);
    }
    if (Level != 0) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (Command != JOB_CONTROL_PAUSE && Command != JOB_CONTROL_RESUME && Command != JOB_CONTROL_CANCEL &&
        Command != JOB_CONTROL_DELETE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string root = host::SandboxRoot();
    std::lock_guard lock(g_jobLock);
    JobRecord* record = JobOfPrinter(root, entry.printer->setup.name, JobId);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (Command) {
    case JOB_CONTROL_PAUSE:
        record->paused = true;
        break;
    case JOB_CONTROL_RESUME:
        record->paused = false;
        break;
    default:   // cancel and delete both take the job away; it goes once its handle closes it
        record->cancelled = true;
        break;
    }
    return TRUE;
}

namespace host {

__attribute__((visibility("default"))) std::vector<PrintJob> PrintJobs()
{
    const std::string root = SandboxRoot();
    std::lock_guard lock(internal::g_jobLock);
    std::vector<PrintJob> jobs;
    for (const internal::JobRecord& record : internal::g_jobs) {
        if (record.sandboxRoot == root) {
            jobs.push_back(record.job);
            jobs.back().bytes = record.bytes.Joined();
        }
    }
    return jobs;
}

// Open jobs go too: their handles then have no job open.
__attribute__((visibility("default"))) void ClearPrintJobs()
{
    const std::string root = SandboxRoot();
    std::lock_guard lock(internal::g_jobLock);
    std::erase_if(internal::g_jobs, [&](const internal::JobRecord& record) { return record.sandboxRoot == root; });
}

__attribute__((visibility("default"))) void CancelPrintJobs(bool cancelled)
{
    internal::g_allCancelled.store(cancelled);
}

__attribute__((visibility("default"))) void SetJobSubmittedTimeForTest(const SYSTEMTIME& time)
{
    std::lock_guard lock(internal::g_jobLock);
    internal::g_submittedForTest = time;
}

}  // namespace host
