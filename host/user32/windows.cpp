// The window table and the window calls on it. Messages to a dialog go to its
// dialog procedure; a control has no procedure, its record answers the text messages.
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <mutex>

namespace host::internal {
namespace {

constexpr ULONG_PTR kWindowTag = 0x57000000;  // 'W': keeps HWNDs apart from other handle families

std::mutex g_windowLock;
HandleTable<HWND, Window, kWindowTag> g_windows;  // a destroyed HWND stays wrong

Window* Find(HWND hwnd)
{
    return g_windows.Find(hwnd);
}

}  // namespace

HWND CreateWindowRecord(Window window)
{
    std::lock_guard lock(g_windowLock);
    const bool isControl = !window.isDialog;
    const HWND parent = window.parent;
    const HWND hwnd = g_windows.Add(std::move(window));
    if (hwnd == nullptr) {
        return nullptr;
    }
    if (Window* owner = Find(parent); isControl && owner != nullptr) {
        owner->children.push_back(hwnd);
    }
    return hwnd;
}

void DestroyWindowRecord(HWND hwnd)
{
    std::lock_guard lock(g_windowLock);
    const Window* window = Find(hwnd);
    if (window == nullptr) {
        return;
    }
    if (Window* parent = Find(window->parent); parent != nullptr && !window->isDialog) {
        std::erase(parent->children, hwnd);
    }
    for (HWND child : window->children) {
        g_windows.Remove(child);
    }
    g_windows.Remove(hwnd);
}

bool IsLiveWindow(HWND hwnd)
{
    std::lock_guard lock(g_windowLock);
    return Find(hwnd) != nullptr;
}

bool CopyWindowRecord(HWND hwnd, Window* window)
{
    std::lock_guard lock(g_windowLock);
    const Window* found = Find(hwnd);
    if (found == nullptr) {
        return false;
    }
    *window = *found;
    return true;
}

bool ChangeWindowRecordImpl(HWND hwnd, void (*apply)(Window&, void*), void* context)
{
    std::lock_guard lock(g_windowLock);
    Window* found = Find(hwnd);
    if (found == nullptr) {
        return false;
    }
    apply(*found, context);
    return true;
}

std::vector<HWND> TopLevelWindows()
{
    std::lock_guard lock(g_windowLock);
    std::vector<HWND> dialogs;
    g_windows.ForEach([&](HWND hwnd, const Window& window) {
        if (window.isDialog) {
            dialogs.push_back(hwnd);
        }
    });
    return dialogs;
}

}  // namespace host::internal

namespace {

using host::internal::Window;

// What DefDlgProc and a control's own procedure would answer for the window text.
LRESULT AnswerTextMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (Msg == WM_SETTEXT) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
        host::internal::ChangeWindowRecord(hWnd, [&](Window& window) { window.text = std::move(value); });
        return TRUE;
    }
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        return 0;
    }
    if (Msg == WM_GETTEXTLENGTH) {
        return static_cast<LRESULT>(window.text.size());
    }
    if (Msg == WM_GETTEXT) {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || wParam == 0) {
            return 0;
        }
        const size_t copied = std::min<size_t>(window.text.size(), wParam - 1);
        std::copy_n(window.text.data(), copied, buffer);
        buffer[copied] = u'\0';
        return static_cast<LRESULT>(copied);
    }
    return 0;
}

bool IsTextMessage(UINT Msg)
{
    return Msg == WM_SETTEXT || Msg == WM_GETTEXT || Msg == WM_GETTEXTLENGTH;
}

}  // namespace

// A dialog: its dialog procedure's return value, then (when that is FALSE) the
// text messages answered from the record. A control: the text messages, else 0.
// Not a window: 0 with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("SendMessageW");
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window.isDialog && window.dialogProc != nullptr) {
        // The procedure's value itself: the host keeps no DWLP_MSGRESULT.
        const INT_PTR handled = window.dialogProc(hWnd, Msg, wParam, lParam);
        if (handled != FALSE || !IsTextMessage(Msg)) {
            return handled;
        }
    }
    return IsTextMessage(Msg) ? AnswerTextMessage(hWnd, Msg, wParam, lParam) : 0;
}

// Calls lpEnumFunc for each control of hWndParent in creation order (for NULL:
// each dialog) until it returns FALSE. Not a window: FALSE with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    HOST_FAULT_SITE("EnumChildWindows");
    if (lpEnumFunc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> children;
    if (hWndParent == nullptr) {
        children = host::internal::TopLevelWindows();
    } else {
        Window parent;
        if (!host::internal::CopyWindowRecord(hWndParent, &parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        children = std::move(parent.children);
    }
    for (HWND child : children) {
        // A callback may destroy windows; those it removed are not visited.
        if (host::internal::IsLiveWindow(child) && !lpEnumFunc(child, lParam)) {
            break;
        }
    }
    return TRUE;
}

// The first control of hDlg with that id. None: NULL with
// ERROR_CONTROL_ID_NOT_FOUND; hDlg not a window: NULL with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    HOST_FAULT_SITE("GetDlgItem");
    Window dialog;
    if (!host::internal::CopyWindowRecord(hDlg, &dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND child : dialog.children) {
        Window control;
        if (host::internal::CopyWindowRecord(child, &control) && control.id == nIDDlgItem) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// A control's id; 0 for a dialog. Not a window: 0 with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI int WINAPI GetDlgCtrlID(HWND hWnd)
{
    HOST_FAULT_SITE("GetDlgCtrlID");
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return window.isDialog ? 0 : window.id;
}

// A control's dialog, or a dialog's owner (NULL when it has none, last-error
// untouched). Not a window: NULL with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI HWND WINAPI GetParent(HWND hWnd)
{
    HOST_FAULT_SITE("GetParent");
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return window.parent;
}

// TRUE while hWnd names a live window; never sets last-error.
WINHOSTAPI BOOL WINAPI IsWindow(HWND hWnd)
{
    HOST_FAULT_SITE("IsWindow");
    return host::internal::IsLiveWindow(hWnd) ? TRUE : FALSE;
}
