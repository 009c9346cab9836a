// ChooseColorW and ChooseFontW: the next queued script plays the user; without
// one the user cancels. A record of the wrong size fails with CDERR_STRUCTSIZE.
#include <commdlg.h>

#include "host/base/fault_site.h"
#include "host/comdlg32/dialog_error.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <deque>
#include <mutex>

namespace {

std::mutex g_chooseLock;
std::deque<host::ChooseColorScript> g_colorScripts;  // guarded by g_chooseLock
std::deque<host::ChooseFontScript> g_fontScripts;    // guarded by g_chooseLock
DWORD g_lastError = 0;                               // CommDlgExtendedError

void ResetChoosers()
{
    std::lock_guard lock(g_chooseLock);
    g_colorScripts.clear();
    g_fontScripts.clear();
    g_lastError = 0;
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetChoosers);

template <typename Script>
Script TakeNext(std::deque<Script>& scripts)
{
    std::lock_guard lock(g_chooseLock);
    if (scripts.empty()) {
        return nullptr;
    }
    Script next = std::move(scripts.front());
    scripts.pop_front();
    return next;
}

void SetError(DWORD error)
{
    std::lock_guard lock(g_chooseLock);
    g_lastError = error;
}

}  // namespace

void host::internal::SetCommDlgError(DWORD error)
{
    SetError(error);
}

namespace host {

__attribute__((visibility("default"))) void ScriptNextChooseColor(ChooseColorScript script)
{
    std::lock_guard lock(g_chooseLock);
    g_colorScripts.push_back(std::move(script));
}

__attribute__((visibility("default"))) void ScriptNextChooseFont(ChooseFontScript script)
{
    std::lock_guard lock(g_chooseLock);
    g_fontScripts.push_back(std::move(script));
}

}  // namespace host

// The script sees the caller's record (CC_RGBINIT's colour in rgbResult, else
// black) and changes it as the user's choice; TRUE for OK.
WINHOSTAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc)
{
    HOST_FAULT_SITE("ChooseColorW");
    if (lpcc == nullptr || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
        SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    SetError(0);
    if ((lpcc->Flags & CC_RGBINIT) == 0) {
        lpcc->rgbResult = 0;
    }
    const host::ChooseColorScript script = TakeNext(g_colorScripts);
    return script && script(*lpcc) ? TRUE : FALSE;
}

// The script sees the caller's record (its LOGFONTW when CF_INITTOLOGFONTSTRUCT)
// and changes it as the user's choice; on OK iPointSize follows the LOGFONTW's
// height at 96 dpi when the script left it 0.
WINHOSTAPI BOOL WINAPI ChooseFontW(LPCHOOSEFONTW lpcf)
{
    HOST_FAULT_SITE("ChooseFontW");
    if (lpcf == nullptr || lpcf->lStructSize != sizeof(CHOOSEFONTW)) {
        SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (lpcf->lpLogFont == nullptr) {
        SetError(CDERR_INITIALIZATION);
        return FALSE;
    }
    SetError(0);
    const host::ChooseFontScript script = TakeNext(g_fontScripts);
    if (!script || !script(*lpcf)) {
        return FALSE;
    }
    if (lpcf->iPointSize == 0) {
        const LONG height = lpcf->lpLogFont->lfHeight < 0 ? -lpcf->lpLogFont->lfHeight : lpcf->lpLogFont->lfHeight;
        lpcf->iPointSize = static_cast<INT>((height * 72 * 10 + 48) / 96);
    }
    return TRUE;
}

WINHOSTAPI DWORD WINAPI CommDlgExtendedError(void)
{
    HOST_FAULT_SITE("CommDlgExtendedError");
    std::lock_guard lock(g_chooseLock);
    return g_lastError;
}
