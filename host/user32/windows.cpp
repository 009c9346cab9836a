// The window tree: creation through the class's procedure, destruction with its
// messages, and the walks and lookups over parents and children.
#include "host/base/fault_site.h"
#include "host/user32/classes.h"
#include "host/user32/messages.h"
#include "host/user32/paint_surfaces.h"
#include "host/user32/window_table.h"

#include <algorithm>

namespace {

using host::internal::Window;

constexpr DWORD kErrorChildWithoutParent = 1406;  // ERROR_TLW_WITH_WSCHILD

int OrZero(int value)
{
    return value == CW_USEDEFAULT ? 0 : value;
}

void SendDestroy(HWND hwnd)
{
    host::internal::ChangeWindowRecord(hwnd, [](Window& window) { window.destroying = true; });
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    Window window;
    if (host::internal::CopyWindowRecord(hwnd, &window)) {
        for (HWND child : window.children) {
            SendDestroy(child);
        }
    }
}

void SendNcDestroy(HWND hwnd)
{
    Window window;
    if (!host::internal::CopyWindowRecord(hwnd, &window)) {
        return;
    }
    for (HWND child : window.children) {
        SendNcDestroy(child);
    }
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    host::internal::DropPostedMessages(hwnd);
    host::internal::ReleaseSurfaceOf(hwnd);
    host::internal::RemoveWindowRecord(hwnd);
}

// Depth first: each child, then its own children, before the next sibling.
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    Window window;
    if (!host::internal::CopyWindowRecord(parent, &window)) {
        return true;
    }
    for (HWND child : window.children) {
        // A callback may destroy windows; those it removed are not visited.
        if (!host::internal::IsLiveWindow(child)) {
            continue;
        }
        if (!proc(child, lParam) || !EnumDescendants(child, proc, lParam)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A window of a registered class: WM_NCCREATE (FALSE refuses it) then WM_CREATE
// (-1 refuses it), both with the CREATESTRUCTW. A WS_CHILD window's hMenu is its id.
// A window destroyed during its own creation gives NULL.
WINHOSTAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                       int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                       LPVOID lpParam)
{
    HOST_FAULT_SITE("CreateWindowExW");
    host::internal::WindowClass wc;
    if (!host::internal::FindWindowClass(lpClassName, &wc)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (hWndParent != nullptr && !host::internal::IsLiveWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((dwStyle & WS_CHILD) != 0 && hWndParent == nullptr) {
        SetLastError(kErrorChildWithoutParent);
        return nullptr;
    }
    Window record;
    record.parent = hWndParent;
    record.id = (dwStyle & WS_CHILD) != 0 ? static_cast<int>(reinterpret_cast<INT_PTR>(hMenu)) : 0;
    record.className = wc.name;
    record.style = dwStyle;
    record.exStyle = dwExStyle;
    record.instance = hInstance;
    record.proc = wc.proc;
    record.extra.assign(static_cast<size_t>(wc.cbWndExtra), 0);
    record.rect = RECT{OrZero(X), OrZero(Y), OrZero(X) + std::max(0, OrZero(nWidth)), OrZero(Y) + std::max(0, OrZero(nHeight))};
    if (IS_INTRESOURCE(lpWindowName) && lpWindowName != nullptr) {
        record.imageId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpWindowName));
    }
    const HWND hwnd = host::internal::CreateWindowRecord(std::move(record));
    if (hwnd == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CREATESTRUCTW create{lpParam,
                         hInstance,
                         hMenu,
                         hWndParent,
                         OrZero(nHeight),
                         OrZero(nWidth),
                         OrZero(Y),
                         OrZero(X),
                         static_cast<LONG>(dwStyle),
                         lpWindowName,
                         IS_INTRESOURCE(lpClassName) ? nullptr : lpClassName,
                         dwExStyle};
    if (SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == FALSE) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (host::internal::IsLiveWindow(hwnd) && SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!host::internal::IsLiveWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return hwnd;
}

// Destroys the windows it owns, then WM_DESTROY to it and down its children,
// then WM_NCDESTROY up from the children; the focus inside it is lost. Not a
// window: FALSE with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI BOOL WINAPI DestroyWindow(HWND hWnd)
{
    HOST_FAULT_SITE("DestroyWindow");
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window.destroying) {
        return TRUE;  // a message of its destruction asked again
    }
    for (HWND owned : host::internal::OwnedWindows(hWnd)) {
        DestroyWindow(owned);
    }
    if (HWND focus = host::internal::FocusWindow(); focus != nullptr && host::internal::IsWithin(focus, hWnd)) {
        host::internal::SetFocusWindow(nullptr);
    }
    SendDestroy(hWnd);
    SendNcDestroy(hWnd);
    return TRUE;
}

// The desktop: the parent of top-level windows; a window of its own with no procedure.
WINHOSTAPI HWND WINAPI GetDesktopWindow(void)
{
    HOST_FAULT_SITE("GetDesktopWindow");
    static const HWND desktop = [] {
        Window record;
        record.className = u"#32769";
        record.rect = RECT{0, 0, 1920, 1080};
        record.style = WS_VISIBLE;
        return host::internal::CreateWindowRecord(std::move(record));
    }();
    return desktop;
}

// GW_CHILD, GW_HWNDNEXT, GW_HWNDPREV among a parent's children; GW_OWNER for a popup.
WINHOSTAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd)
{
    HOST_FAULT_SITE("GetWindow");
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (uCmd == GW_CHILD) {
        return window.children.empty() ? nullptr : window.children.front();
    }
    if (uCmd == GW_OWNER) {
        return (window.style & WS_CHILD) == 0 ? window.parent : nullptr;
    }
    Window parent;
    if ((window.style & WS_CHILD) == 0 || !host::internal::CopyWindowRecord(window.parent, &parent)) {
        return nullptr;
    }
    const auto at = std::find(parent.children.begin(), parent.children.end(), hWnd);
    if (uCmd == GW_HWNDNEXT) {
        return at != parent.children.end() && at + 1 != parent.children.end() ? *(at + 1) : nullptr;
    }
    if (uCmd == GW_HWNDPREV) {
        return at != parent.children.end() && at != parent.children.begin() ? *(at - 1) : nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// TRUE when hWnd is a descendant of hWndParent (through WS_CHILD parents).
WINHOSTAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    HOST_FAULT_SITE("IsChild");
    return hWnd != hWndParent && hWndParent != nullptr && host::internal::IsWithin(hWnd, hWndParent) ? TRUE : FALSE;
}

// Calls lpEnumFunc for each descendant of hWndParent, depth first in creation
// order (for NULL: each top-level window) until it returns FALSE. Not a window:
// FALSE with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    HOST_FAULT_SITE("EnumChildWindows");
    if (lpEnumFunc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWndParent == nullptr) {
        for (HWND top : host::internal::TopLevelWindows()) {
            if (top != GetDesktopWindow() && host::internal::IsLiveWindow(top) && !lpEnumFunc(top, lParam)) {
                break;
            }
        }
        return TRUE;
    }
    if (!host::internal::IsLiveWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    EnumDescendants(hWndParent, lpEnumFunc, lParam);
    return TRUE;
}

// The first child of hDlg with that id. None: NULL with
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

// A child's id; 0 for a top-level window. Not a window: 0 with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI int WINAPI GetDlgCtrlID(HWND hWnd)
{
    HOST_FAULT_SITE("GetDlgCtrlID");
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (window.style & WS_CHILD) != 0 ? window.id : 0;
}

// A child's parent, or a popup's owner (NULL when it has none, last-error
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
