// HtmlHelpW of "hhctrl.ocx", a module of the system folder: each call is recorded,
// no window opens (NULL is returned, as when no help window is made).
#include <htmlhelp.h>
#include <windows.h>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <mutex>

namespace {

std::mutex g_helpLock;
std::vector<host::HtmlHelpCall> g_calls;  // guarded by g_helpLock

void ResetCalls()
{
    std::lock_guard lock(g_helpLock);
    g_calls.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetCalls);

}  // namespace

namespace host {

__attribute__((visibility("default"))) std::vector<HtmlHelpCall> HtmlHelpCalls()
{
    std::lock_guard lock(g_helpLock);
    return g_calls;
}

}  // namespace host

WINHOSTAPI HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData)
{
    HOST_FAULT_SITE("HtmlHelpW");
    std::lock_guard lock(g_helpLock);
    g_calls.push_back(host::HtmlHelpCall{hwndCaller, pszFile != nullptr ? pszFile : u"", uCommand, dwData});
    return nullptr;
}
