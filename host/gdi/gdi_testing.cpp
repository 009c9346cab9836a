// The GDI engine's test view: the DDI call log and the count of live engine objects.
// The log is capped so a long loop of DCs cannot grow it without bound.
#include "host/base/reset_registry.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/gdi_objects.h"
#include "host/testing.h"

#include <mutex>

namespace {

constexpr size_t kMaxLoggedCalls = 100000;

std::mutex g_logLock;
std::vector<std::string> g_ddiCalls;

void ResetDdiLog()
{
    std::lock_guard lock(g_logLock);
    g_ddiCalls.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetDdiLog);

}  // namespace

namespace host::internal {

void LogDdiCall(const std::string& name)
{
    std::lock_guard lock(g_logLock);
    if (g_ddiCalls.size() < kMaxLoggedCalls)
        g_ddiCalls.push_back(name);
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) std::vector<std::string> DdiCalls()
{
    std::lock_guard lock(g_logLock);
    return g_ddiCalls;
}

__attribute__((visibility("default"))) void ClearDdiCalls()
{
    ResetDdiLog();
}

__attribute__((visibility("default"))) size_t LiveGdiObjects()
{
    return internal::LivePrinterDcCount() + internal::LiveDeviceCount() + internal::LiveSurfaceCount() +
           internal::LivePaletteCount() + internal::LiveDriverLibraryCount() + internal::LivePathCount() +
           internal::LiveDriverClipCount() + internal::LiveApplicationObjectCount() + internal::LiveTestObjectCount();
}

__attribute__((visibility("default"))) size_t ReleaseUnusedDriverLibraries()
{
    return internal::ReleaseUnusedDriverLibraries(nullptr);
}

}  // namespace host
