// Input contexts per window. Every window starts with the thread's default context;
// ImmAssociateContext changes which one a window has.
#include <imm.h>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <map>
#include <mutex>

namespace {

int g_defaultContextTag;
const HIMC kDefaultContext = reinterpret_cast<HIMC>(&g_defaultContextTag);

std::mutex g_contextLock;
std::map<HWND, HIMC> g_contexts;  // guarded by g_contextLock; windows not here have the default

void ResetContexts()
{
    std::lock_guard lock(g_contextLock);
    g_contexts.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetContexts);

HIMC ContextOf(HWND hWnd)
{
    const auto it = g_contexts.find(hWnd);
    return it != g_contexts.end() ? it->second : kDefaultContext;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) HIMC InputContextOf(HWND hwnd)
{
    std::lock_guard lock(g_contextLock);
    return ContextOf(hwnd);
}

}  // namespace host

// NULL for a window that is not there (last-error ERROR_INVALID_WINDOW_HANDLE).
WINHOSTAPI HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC)
{
    HOST_FAULT_SITE("ImmAssociateContext");
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(g_contextLock);
    const HIMC previous = ContextOf(hWnd);
    g_contexts[hWnd] = hIMC;
    return previous;
}

WINHOSTAPI HIMC WINAPI ImmGetContext(HWND hWnd)
{
    HOST_FAULT_SITE("ImmGetContext");
    if (!IsWindow(hWnd)) {
        return nullptr;
    }
    std::lock_guard lock(g_contextLock);
    return ContextOf(hWnd);
}

WINHOSTAPI BOOL WINAPI ImmReleaseContext(HWND, HIMC hIMC)
{
    HOST_FAULT_SITE("ImmReleaseContext");
    return hIMC != nullptr ? TRUE : FALSE;
}
