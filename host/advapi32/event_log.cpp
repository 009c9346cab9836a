// The event log: source handles, ReportEventW and the entries tests read back.
// Each entry may also be appended as one tab-separated UTF-8 line to $ZBN36_EVENTLOG.
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps an event log in process memory so that tests can see what was reported.
// RegisterEventSourceW trades a source name for a handle, ReportEventW turns that handle back into
// the name and records an entry, and the functions in namespace host read or clear the entries or
// make registration fail. g_logLock guards the source table, the entries and the refusal flag. An
// entry carries its own copy of the source name, so it outlives the handle.
constexpr ULONG_PTR kSourceTag = 0x45000000;  // 'E': keeps event-source handles apart from other families

struct Source {
    std::u16string name;
};

std::mutex g_logLock;
host::internal::HandleTable<HANDLE, Source, kSourceTag> g_sources;  // a closed handle stays wrong
std::vector<host::EventLogEntry> g_entries;
// Read only by RegisterEventSourceW, so handles given out earlier can still report while it is
// set.
bool g_refused = false;

// Leaves g_sources alone: a reset does not close the handles that are still registered.
void ResetEventLog()
{
    std::lock_guard lock(g_logLock);
    g_entries.clear();
    g_refused = false;
}
// Exists for its initializer, which registers the reset while static objects are being set up.
const bool g_resetRegistered = host::internal::RegisterReset(&ResetEventLog);

// Tabs and line breaks inside a field would break the one-line-per-entry form.
std::string LineField(const std::u16string& text)
{
    std::u16string flat = text;
    for (char16_t& c : flat) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    // WideCharToMultiByte treats a length of zero as an error, so empty text returns first.
    if (flat.empty()) {
        return {};
    }
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminator is counted.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, flat.c_str(), static_cast<int>(flat.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, flat.c_str(), static_cast<int>(flat.size()), utf8.data(), bytes, nullptr,
                            nullptr);
    }
    return utf8;
}

// source, type, category, event id, then the strings.
void AppendToFile(const host::EventLogEntry& entry)
{
    // Looked up for every entry, so a change of the variable takes effect with the next report.
    const char* path = std::getenv("ZBN36_EVENTLOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::string line = LineField(entry.source) + "\t" + std::to_string(entry.type) + "\t" +
                       std::to_string(entry.category) + "\t" + std::to_string(entry.eventId);
    for (const auto& text : entry.strings) {
        line += "\t" + LineField(text);
    }
    line += "\n";
    // Closing the file after each line means the line is written out before the report returns. If
    // the file cannot be opened, the entry is still kept in memory.
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) std::vector<EventLogEntry> EventLogEntries()
{
    // The result is a copy taken under the lock; later reports do not change it.
    std::lock_guard lock(g_logLock);
    return g_entries;
}

__attribute__((visibility("default"))) void ClearEventLog()
{
    // Unlike ResetEventLog, this keeps the refusal setting.
    std::lock_guard lock(g_logLock);
    g_entries.clear();
}

__attribute__((visibility("default"))) void RefuseEventSource(bool refused)
{
    std::lock_guard lock(g_logLock);
    g_refused = refused;
}

}  // namespace host

WINHOSTAPI HANDLE WINAPI RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName)
{
    HOST_FAULT_SITE("RegisterEventSourceW");
    if (lpSourceName == nullptr || *lpSourceName == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (host::internal::FailureDue("RegisterEventSourceW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_logLock);
    if (g_refused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE handle = g_sources.Add(Source{lpSourceName});
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return handle;
}

WINHOSTAPI BOOL WINAPI ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid,
                                    WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData)
{
    HOST_FAULT_SITE("ReportEventW");
    host::EventLogEntry entry{};
    {
        // The name is copied while the lock is held, because another thread could remove the
        // source as soon as it is released.
        std::lock_guard lock(g_logLock);
        const Source* source = g_sources.Find(hEventLog);
        if (source == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        entry.source = source->name;
    }
    // Raw data is only checked against its size; neither it nor the user SID goes into the entry.
    if ((wNumStrings != 0 && lpStrings == nullptr) || (dwDataSize != 0 && lpRawData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (WORD i = 0; i < wNumStrings; ++i) {
        // One null string refuses the whole report; nothing has been recorded at this point.
        if (lpStrings[i] == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        entry.strings.emplace_back(lpStrings[i]);
    }
    if (host::internal::FailureDue("ReportEventW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    entry.type = wType;
    entry.category = wCategory;
    entry.eventId = dwEventID;
    std::lock_guard lock(g_logLock);  // held while appending, so the file's order is the entries' order
    AppendToFile(entry);
    // Must follow AppendToFile, since the move empties the entry.
    g_entries.push_back(std::move(entry));
    return TRUE;
}

WINHOSTAPI BOOL WINAPI DeregisterEventSource(HANDLE hEventLog)
{
    HOST_FAULT_SITE("DeregisterEventSource");
    std::lock_guard lock(g_logLock);
    // Remove gives no value for an unknown or already closed handle, so a second close fails.
    if (!g_sources.Remove(hEventLog).has_value()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
