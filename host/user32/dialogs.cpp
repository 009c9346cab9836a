// Modal dialogs without a screen: DialogBoxIndirectParamW builds the windows from
// the template, runs the test's script in place of the user, and records the run.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/base/resource_lookup.h"
#include "host/kernel32/modules.h"
#include <windows.h>
#include "host/testing.h"
#include "host/user32/dialog_template.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Pixels per 4 horizontal and 8 vertical template units: the 6-by-13 of an
// 8-point dialog font at 96 dpi, in proportion for other sizes; the system font's
// 8-by-16 for a template without a font.
void BaseUnits(const host::internal::DialogTemplate& parsed, int* baseX, int* baseY)
{
    if (!parsed.hasFont || parsed.pointSize == 0) {
        *baseX = 8;
        *baseY = 16;
        return;
    }
    *baseX = (parsed.pointSize * 3 + 2) / 4;
    *baseY = (parsed.pointSize * 16 + 5) / 10;
}

LONG Scale(LONG units, int base, int per)
{
    return static_cast<LONG>(std::lround(static_cast<double>(units) * base / per));
}

RECT Pixels(short x, short y, short cx, short cy, int baseX, int baseY)
{
    const LONG left = Scale(x, baseX, 4);
    const LONG top = Scale(y, baseY, 8);
    return RECT{left, top, left + Scale(cx, baseX, 4), top + Scale(cy, baseY, 8)};
}

HFONT DialogFont(const host::internal::DialogTemplate& parsed)
{
    if (!parsed.hasFont) {
        return nullptr;
    }
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(std::lround(parsed.pointSize * 96.0 / 72.0));
    font.lfWeight = parsed.weight != 0 ? parsed.weight : FW_NORMAL;
    font.lfItalic = parsed.italic;
    font.lfCharSet = parsed.charset;
    const size_t n = std::min<size_t>(parsed.typeface.size(), LF_FACESIZE - 1);
    std::copy_n(parsed.typeface.data(), n, font.lfFaceName);
    return CreateFontIndirectW(&font);
}

BOOL CALLBACK FirstTabStop(HWND hwnd, LPARAM lParam)
{
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0 && GetParent(hwnd) != nullptr) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The dialog and its controls from the template, then WM_INITDIALOG (wParam: the
// first control that takes the focus, else the first control). NULL when a control's
// class is unknown or a window cannot be made.
HWND CreateDialogWindows(const host::internal::DialogTemplate& parsed, HINSTANCE instance, HWND parent, DLGPROC proc,
                         LPARAM init, std::vector<int>* controlIds)
{
    int baseX = 8;
    int baseY = 16;
    BaseUnits(parsed, &baseX, &baseY);
    const bool child = (parsed.style & WS_CHILD) != 0;
    const RECT place = Pixels(parsed.x, parsed.y, parsed.cx, parsed.cy, baseX, baseY);
    const DWORD style = parsed.style & ~WS_VISIBLE;
    HWND hDlg = CreateWindowExW(parsed.exStyle, parsed.className.c_str(), parsed.title.c_str(), style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, parent, nullptr, instance, nullptr);
    if (hDlg == nullptr) {
        return nullptr;
    }
    const HFONT font = DialogFont(parsed);
    host::internal::ChangeWindowRecord(hDlg, [&](Window& window) {
        window.isDialog = true;
        window.baseX = baseX;
        window.baseY = baseY;
        window.font = font;
        if (window.extra.size() < DLGWINDOWEXTRA) {
            window.extra.resize(DLGWINDOWEXTRA, 0);
        }
        const auto procValue = reinterpret_cast<LONG_PTR>(proc);
        std::memcpy(window.extra.data() + DWLP_DLGPROC, &procValue, sizeof(procValue));
    });
    HWND firstControl = nullptr;
    for (const auto& item : parsed.items) {
        const RECT at = Pixels(item.x, item.y, item.cx, item.cy, baseX, baseY);
        LPCWSTR title = item.titleOrdinal != 0 ? MAKEINTRESOURCEW(item.titleOrdinal) : item.title.c_str();
        HWND hControl = CreateWindowExW(item.exStyle, item.className.c_str(), title, item.style | WS_CHILD, at.left, at.top,
                                        at.right - at.left, at.bottom - at.top, hDlg,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
        if (hControl == nullptr) {
            DestroyWindow(hDlg);
            return nullptr;
        }
        if (font != nullptr) {
            SendMessageW(hControl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        if (firstControl == nullptr) {
            firstControl = hControl;
        }
        controlIds->push_back(static_cast<int>(item.id));
    }
    HWND focus = nullptr;
    EnumChildWindows(hDlg, FirstTabStop, reinterpret_cast<LPARAM>(&focus));
    const HWND initial = focus != nullptr ? focus : firstControl;
    const LRESULT setFocus = SendMessageW(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(initial), init);
    if (setFocus != FALSE && focus != nullptr && IsWindow(focus)) {
        SetFocus(focus);
    }
    if (IsWindow(hDlg) && (parsed.style & WS_VISIBLE) != 0) {
        ShowWindow(hDlg, SW_SHOWNORMAL);
    }
    (void)child;
    return IsWindow(hDlg) ? hDlg : nullptr;
}

bool Ended(HWND hDlg)
{
    Window state;
    return !host::internal::CopyWindowRecord(hDlg, &state) || state.ended;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void ScriptNextDialog(DialogScript script, INT_PTR defaultResult)
{
    std::lock_guard lock(g_dialogLock);
    g_scripts.push_back(QueuedScript{std::move(script), defaultResult});
}

__attribute__((visibility("default"))) void ClearDialogScripts()
{
    std::lock_guard lock(g_dialogLock);
    g_scripts.clear();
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

// Runs a modal dialog: the owner is disabled, WM_INITDIALOG, then the loop:
// posted messages first, then (once) the next queued script in place of the user;
// when nothing is left to do and the dialog has not ended, the script's default
// (IDCANCEL without a script). Then WM_DESTROY and the owner is enabled again. A
// template it cannot read: -1 with ERROR_INVALID_PARAMETER; a wrong owner: -1 with
// ERROR_INVALID_WINDOW_HANDLE.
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
    parsed.style &= ~static_cast<DWORD>(WS_CHILD);  // a modal dialog is a popup of its owner
    const bool ownerWasEnabled = hWndParent != nullptr && EnableWindow(hWndParent, FALSE) == FALSE;
    const QueuedScript user = TakeScript();
    HWND hDlg = CreateDialogWindows(parsed, hInstance, hWndParent, lpDialogFunc, dwInitParam, &run.controlIds);
    if (hDlg == nullptr) {
        if (ownerWasEnabled) {
            EnableWindow(hWndParent, TRUE);
        }
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    // A dialog ended during WM_INITDIALOG is never shown, so its script does not run.
    bool scripted = false;
    while (!Ended(hDlg)) {
        if (host::internal::DispatchPostedMessage()) {
            continue;
        }
        if (scripted || !user.script) {
            break;
        }
        scripted = true;
        ShowWindow(hDlg, SW_SHOWNORMAL);
        user.script(hDlg);
    }
    Window state;
    const bool live = host::internal::CopyWindowRecord(hDlg, &state);
    run.result = live && state.ended ? state.result : user.defaultResult;
    if (ownerWasEnabled) {
        EnableWindow(hWndParent, TRUE);
    }
    DestroyWindow(hDlg);
    {
        std::lock_guard lock(g_dialogLock);
        g_runs.push_back(run);
    }
    return run.result;
}

// A modeless dialog (or, with WS_CHILD, a page inside hWndParent) after its
// WM_INITDIALOG; NULL when the template cannot be read or a control's class is unknown.
WINHOSTAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    HOST_FAULT_SITE("CreateDialogIndirectParamW");
    if (lpTemplate == nullptr || (hWndParent != nullptr && !host::internal::IsLiveWindow(hWndParent))) {
        SetLastError(lpTemplate == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    WORD templateId = 0;
    const size_t limit = TemplateLimit(lpTemplate, &templateId);
    host::internal::DialogTemplate parsed;
    if (!host::internal::ParseDialogTemplate(lpTemplate, limit, &parsed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<int> ids;
    HWND hDlg = CreateDialogWindows(parsed, hInstance, hWndParent, lpDialogFunc, dwInitParam, &ids);
    if (hDlg == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return hDlg;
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

// Pixels of the dialog's template units (its base units; 8 by 16 without a font).
WINHOSTAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    HOST_FAULT_SITE("MapDialogRect");
    Window dialog;
    if (lpRect == nullptr || !host::internal::CopyWindowRecord(hDlg, &dialog) || !dialog.isDialog) {
        SetLastError(lpRect == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    lpRect->left = Scale(lpRect->left, dialog.baseX, 4);
    lpRect->right = Scale(lpRect->right, dialog.baseX, 4);
    lpRect->top = Scale(lpRect->top, dialog.baseY, 8);
    lpRect->bottom = Scale(lpRect->bottom, dialog.baseY, 8);
    return TRUE;
}

// The system font's base units: 8 wide, 16 high.
WINHOSTAPI LONG WINAPI GetDialogBaseUnits(void)
{
    HOST_FAULT_SITE("GetDialogBaseUnits");
    return MAKELONG(8, 16);
}
