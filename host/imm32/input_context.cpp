// Input contexts: every window starts with the one default context of the process;
// a window the driver detaches keeps what it was given until it is associated again.
#include <imm.h>
#include <windows.h>

#include <map>
#include <mutex>

namespace {

struct DefaultContext {
    int unused;
} g_defaultContext;

std::mutex g_lock;
std::map<HWND, HIMC> g_associated;   // windows whose context was set

HIMC DefaultHimc()
{
    return reinterpret_cast<HIMC>(&g_defaultContext);
}

}  // namespace

WINHOSTAPI HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC)
{
    if (hWnd == nullptr || !IsWindow(hWnd))
        return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_associated.find(hWnd);
    const HIMC previous = found != g_associated.end() ? found->second : DefaultHimc();
    g_associated[hWnd] = hIMC;
    return previous;
}

WINHOSTAPI HIMC WINAPI ImmGetContext(HWND hWnd)
{
    if (hWnd == nullptr || !IsWindow(hWnd))
        return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_associated.find(hWnd);
    return found != g_associated.end() ? found->second : DefaultHimc();
}

WINHOSTAPI BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC)
{
    return hWnd != nullptr && IsWindow(hWnd);
}
