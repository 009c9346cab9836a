// The drawing log of windows' DCs, kept per window until a reset.
#include "host/gdi/drawing_log.h"

#include "host/base/reset_registry.h"

#include <map>
#include <mutex>

namespace {

struct DrawingLogs {
    std::mutex lock;
    std::map<HDC, std::pair<HWND, bool>> windowOf;          // guarded by lock
    std::map<HWND, std::vector<host::DrawingRecord>> logs;  // guarded by lock
};

DrawingLogs& Logs()
{
    static DrawingLogs* logs = new DrawingLogs;
    return *logs;
}

void ResetLogs()
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    all.windowOf.clear();
    all.logs.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetLogs);

}  // namespace

namespace host::internal {

void SetDcWindow(HDC hdc, HWND window, bool offscreen)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    if (window == nullptr)
        all.windowOf.erase(hdc);
    else
        all.windowOf[hdc] = {window, offscreen};
}

HWND DcWindow(HDC hdc, bool* offscreen)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    auto it = all.windowOf.find(hdc);
    if (it == all.windowOf.end())
        return nullptr;
    if (offscreen != nullptr)
        *offscreen = it->second.second;
    return it->second.first;
}

void StartWindowLog(HWND window)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    all.logs[window].clear();
}

void LogDrawing(HDC hdc, DrawingRecord record)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    auto it = all.windowOf.find(hdc);
    if (it == all.windowOf.end())
        return;
    record.offscreen = it->second.second;
    all.logs[it->second.first].push_back(std::move(record));
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) std::vector<DrawingRecord> WindowDrawingLog(HWND window)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    auto it = all.logs.find(window);
    return it != all.logs.end() ? it->second : std::vector<DrawingRecord>{};
}

__attribute__((visibility("default"))) void ClearWindowDrawingLog(HWND window)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    if (window == nullptr)
        all.logs.clear();
    else
        all.logs.erase(window);
}

}  // namespace host
