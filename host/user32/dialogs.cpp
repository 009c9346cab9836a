// Modal dialogs without a screen: DialogBoxIndirectParamW builds the windows from
// the template, runs the test's script in place of the user, and records the run.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/base/resource_lookup.h"
#include "host/kernel32/modules.h"
#include "host/testing.h"
#include "host/user32/dialog_template.h"
#include "host/user32/window_table.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace {

using host::internal::Window;

struct QueuedScript {
    host::DialogScript script;
    INT_PTR defaultResult = IDCANCEL;
};

std::mutex g_dialogLock;
std::deque<QueuedScript> g_scripts;  // one per dialog, in the order dialogs open
std::vector<host::DialogRun> g_runs;

void ResetDialogs()
{
    std::lock_guard lock(g_dialogLock);
    g_scripts.clear();
    g_runs.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetDialogs);

QueuedScript TakeScript()
{
    std::lock_guard lock(g_dialogLock);
    if (g_scripts.empty()) {
        return QueuedScript{};  // nobody answers: the user closes the dialog
    }
    QueuedScript next = std::move(g_scripts.front());
    g_scripts.pop_front();
    return next;
}

// The bytes a template may span: the size of its resource when it is the data of
// a loaded module's resource, else unbounded (the caller built it).
size_t TemplateLimit(const void* tmpl, WORD* templateId)
{
    WORD type = 0;
    *templateId = 0;
    if (!host::internal::ResourceOfData(tmpl, &type, templateId)) {
        return SIZE_MAX;
    }
    for (const auto& image : host::internal::LoadedResourceImages()) {
        for (const auto& entry : image->entries) {
            if (image->bytes.data() + entry.offset == tmpl) {
                return entry.size;
            }
        }
    }
    return SIZE_MAX;
}

// Destroys the dialog's windows however the run ends.
struct DialogWindows {
    HWND dialog = nullptr;
    ~DialogWindows() { host::internal::DestroyWindowRecord(dialog); }
};

HWND CreateDialogWindows(const host::internal::DialogTemplate& parsed, HWND owner, DLGPROC proc,
                         std::vector<int>* controlIds, HWND* firstControl)
{
    Window dialog;
    dialog.parent = owner;
    dialog.className = parsed.className;
    dialog.text = parsed.title;
    dialog.style = parsed.style;
    dialog.isDialog = true;
    dialog.dialogProc = proc;
    HWND hDlg = host::internal::CreateWindowRecord(std::move(dialog));
    if (hDlg == nullptr) {
        return nullptr;
    }
    *firstControl = nullptr;
    for (const auto& item : parsed.items) {
        Window control;
        control.parent = hDlg;
        control.id = static_cast<int>(item.id);
        control.className = item.className;
        control.text = item.title;
        control.style = item.style;
        HWND hControl = host::internal::CreateWindowRecord(std::move(control));
        if (hControl == nullptr) {
            host::internal::DestroyWindowRecord(hDlg);
            return nullptr;
        }
        if (*firstControl == nullptr) {
            *firstControl = hControl;
        }
        controlIds->push_back(static_cast<int>(item.id));
    }
    return hDlg;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void ScriptNextDialog(DialogScript script, INT_PTR defaultResult)
{
    std::lock_guard lock(g_dialogLock);
    g_scripts.push_back(QueuedScript{std::move(script), defaultResult});
}

__attribute__((visibility("default"))) std::vector<DialogRun> DialogRuns()
{
    std::lock_guard lock(g_dialogLock);
    return g_runs;
}

__attribute__((visibility("default"))) void ClearDialogRuns()
{
    std::lock_guard lock(g_dialogLock);
    g_runs.clear();
}

}  // namespace host

// Runs a modal dialog: WM_INITDIALOG (wParam = first control, lParam = dwInitParam),
// then the next queued script (none: the dialog ends with IDCANCEL), then WM_DESTROY.
// Returns the EndDialog result, else the script's default. A template it cannot
// read: -1 with ERROR_INVALID_PARAMETER; a wrong owner: -1 with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                                  HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    HOST_FAULT_SITE("DialogBoxIndirectParamW");
    if (hDialogTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hWndParent != nullptr && !host::internal::IsLiveWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    if (host::internal::FailureDue("DialogBoxIndirectParamW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    host::DialogRun run{};
    const size_t limit = TemplateLimit(hDialogTemplate, &run.templateId);
    host::internal::DialogTemplate parsed;
    if (!host::internal::ParseDialogTemplate(hDialogTemplate, limit, &parsed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND firstControl = nullptr;
    DialogWindows windows;
    windows.dialog = CreateDialogWindows(parsed, hWndParent, lpDialogFunc, &run.controlIds, &firstControl);
    if (windows.dialog == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    const QueuedScript user = TakeScript();
    if (lpDialogFunc != nullptr) {
        lpDialogFunc(windows.dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), dwInitParam);
    }
    Window state;
    // A dialog ended during WM_INITDIALOG is never shown, so its script does not run.
    if (host::internal::CopyWindowRecord(windows.dialog, &state) && !state.ended && user.script) {
        user.script(windows.dialog);
        host::internal::CopyWindowRecord(windows.dialog, &state);
    }
    run.result = state.ended ? state.result : user.defaultResult;
    if (lpDialogFunc != nullptr) {
        lpDialogFunc(windows.dialog, WM_DESTROY, 0, 0);
    }
    {
        std::lock_guard lock(g_dialogLock);
        g_runs.push_back(run);
    }
    return run.result;
}

// Marks a dialog to end with nResult once the current message returns. Not a
// dialog: FALSE with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    HOST_FAULT_SITE("EndDialog");
    bool isDialog = false;
    host::internal::ChangeWindowRecord(hDlg, [&](Window& window) {
        if (window.isDialog) {
            window.ended = true;
            window.result = nResult;
            isDialog = true;
        }
    });
    if (!isDialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}
