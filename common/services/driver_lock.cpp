// The driver lock prefers InitializeCriticalSectionEx without debug info and
// falls back to the plain initialiser where the export is missing.
#include "common/services/driver_lock.h"

#include "common/services/system_wrappers.h"
#include "common/services/trace.h"

CRITICAL_SECTION g_driverLock;

void InitDriverLock()
{
    // kernel32 is never unloaded, so the module is not freed again.
    HMODULE kernel = LoadModule(u"kernel32.dll");
    auto initEx = kernel != nullptr
        ? reinterpret_cast<PFN_InitializeCriticalSectionEx>(GetProcAddress(kernel, "InitializeCriticalSectionEx"))
        : nullptr;
    if (initEx != nullptr && initEx(&g_driverLock, 0, CRITICAL_SECTION_NO_DEBUG_INFO))
        return;
    if (initEx != nullptr)
        TRACE_FAILURE("InitializeCriticalSectionEx failed");
    InitializeCriticalSection(&g_driverLock);
}

void DeleteDriverLock()
{
    DeleteCriticalSection(&g_driverLock);
}

void EnterDriverLock()
{
    EnterCriticalSection(&g_driverLock);
}

void LeaveDriverLock()
{
    LeaveCriticalSection(&g_driverLock);
}
