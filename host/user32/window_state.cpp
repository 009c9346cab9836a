// Focus, enable and show state, the window's text and its place: rectangles are
// pixels in the parent's client area (a popup's on the screen); a window has no
// frame here, so its client area is its whole rectangle.
#include "host/base/fault_site.h"
#include "host/user32/window_table.h"

#include <algorithm>

namespace {

using host::internal::Window;

// The window's client origin on the screen.
POINT ScreenOrigin(HWND hwnd)
{
    POINT origin{0, 0};
    Window window;
    while (hwnd != nullptr && host::internal::CopyWindowRecord(hwnd, &window)) {
        origin.x += window.rect.left;
        origin.y += window.rect.top;
        if ((window.style & WS_CHILD) == 0) {
            break;
        }
        hwnd = window.parent;
    }
    return origin;
}

bool SetStyleBit(HWND hwnd, DWORD bit, bool on, bool* wasOn)
{
    return host::internal::ChangeWindowRecord(hwnd, [&](Window& window) {
        *wasOn = (window.style & bit) != 0;
        window.style = on ? (window.style | bit) : (window.style & ~bit);
    });
}

// Moves and sizes the window; WM_MOVE and WM_SIZE when they changed.
BOOL Place(HWND hWnd, const RECT* moveTo, const SIZE* sizeTo)
{
    RECT before{};
    RECT after{};
    if (!host::internal::ChangeWindowRecord(hWnd, [&](Window& window) {
            before = window.rect;
            if (moveTo != nullptr) {
                const LONG w = window.rect.right - window.rect.left;
                const LONG h = window.rect.bottom - window.rect.top;
                window.rect = RECT{moveTo->left, moveTo->top, moveTo->left + w, moveTo->top + h};
            }
            if (sizeTo != nullptr) {
                window.rect.right = window.rect.left + std::max<LONG>(0, sizeTo->cx);
                window.rect.bottom = window.rect.top + std::max<LONG>(0, sizeTo->cy);
            }
            after = window.rect;
        })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (after.left != before.left || after.top != before.top) {
        SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    }
    if (after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top) {
        SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(after.right - after.left, after.bottom - after.top));
    }
    return TRUE;
}

}  // namespace

// WM_KILLFOCUS to the window losing it, then WM_SETFOCUS to hWnd; the window that
// had it. NULL takes the focus away. Not a window: NULL with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI HWND WINAPI SetFocus(HWND hWnd)
{
    HOST_FAULT_SITE("SetFocus");
    if (hWnd != nullptr && !host::internal::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const HWND previous = host::internal::FocusWindow();
    if (previous == hWnd) {
        return previous;
    }
    if (previous != nullptr) {
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    }
    host::internal::SetFocusWindow(hWnd);
    if (hWnd != nullptr) {
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

WINHOSTAPI HWND WINAPI GetFocus(void)
{
    HOST_FAULT_SITE("GetFocus");
    return host::internal::FocusWindow();
}

// The top-level window of the focus window (this host has one thread's windows), or NULL.
WINHOSTAPI HWND WINAPI GetActiveWindow(void)
{
    HOST_FAULT_SITE("GetActiveWindow");
    HWND window = host::internal::FocusWindow();
    while (window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
        window = GetParent(window);
    }
    return window;
}

// Sets or clears WS_DISABLED (WM_ENABLE when it changed; a disabled window loses
// the focus). Nonzero when the window was disabled before.
WINHOSTAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    HOST_FAULT_SITE("EnableWindow");
    bool wasDisabled = false;
    if (!SetStyleBit(hWnd, WS_DISABLED, bEnable == FALSE, &wasDisabled)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (wasDisabled == (bEnable != FALSE)) {
        SendMessageW(hWnd, WM_ENABLE, bEnable != FALSE, 0);
    }
    if (bEnable == FALSE && GetFocus() != nullptr && host::internal::IsWithin(GetFocus(), hWnd)) {
        SetFocus(nullptr);
    }
    return wasDisabled ? TRUE : FALSE;
}

WINHOSTAPI BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    HOST_FAULT_SITE("IsWindowEnabled");
    Window window;
    return host::internal::CopyWindowRecord(hWnd, &window) && (window.style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// SW_HIDE clears WS_VISIBLE, the other commands set it; nonzero when it was visible.
WINHOSTAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    HOST_FAULT_SITE("ShowWindow");
    bool wasVisible = false;
    if (!SetStyleBit(hWnd, WS_VISIBLE, nCmdShow != SW_HIDE, &wasVisible)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (nCmdShow == SW_HIDE && GetFocus() != nullptr && host::internal::IsWithin(GetFocus(), hWnd)) {
        SetFocus(nullptr);
    }
    return wasVisible ? TRUE : FALSE;
}

// TRUE when the window and each of its parents have WS_VISIBLE.
WINHOSTAPI BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    HOST_FAULT_SITE("IsWindowVisible");
    Window window;
    while (host::internal::CopyWindowRecord(hWnd, &window)) {
        if ((window.style & WS_VISIBLE) == 0) {
            return FALSE;
        }
        if ((window.style & WS_CHILD) == 0) {
            return TRUE;
        }
        hWnd = window.parent;
    }
    return FALSE;
}

WINHOSTAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    HOST_FAULT_SITE("SetWindowTextW");
    if (!host::internal::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString != nullptr ? lpString : u"")) != FALSE;
}

WINHOSTAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    HOST_FAULT_SITE("GetWindowTextW");
    if (!host::internal::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

WINHOSTAPI int WINAPI GetWindowTextLengthW(HWND hWnd)
{
    HOST_FAULT_SITE("GetWindowTextLengthW");
    if (!host::internal::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

WINHOSTAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL)
{
    HOST_FAULT_SITE("MoveWindow");
    const RECT to{X, Y, 0, 0};
    const SIZE size{nWidth, nHeight};
    return Place(hWnd, &to, &size);
}

// SWP_NOMOVE, SWP_NOSIZE, SWP_SHOWWINDOW and SWP_HIDEWINDOW; the z-order is not kept.
WINHOSTAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags)
{
    HOST_FAULT_SITE("SetWindowPos");
    const RECT to{X, Y, 0, 0};
    const SIZE size{cx, cy};
    if (!Place(hWnd, (uFlags & SWP_NOMOVE) != 0 ? nullptr : &to, (uFlags & SWP_NOSIZE) != 0 ? nullptr : &size)) {
        return FALSE;
    }
    if ((uFlags & SWP_SHOWWINDOW) != 0) {
        ShowWindow(hWnd, SW_SHOWNA);
    } else if ((uFlags & SWP_HIDEWINDOW) != 0) {
        ShowWindow(hWnd, SW_HIDE);
    }
    return TRUE;
}

// The window's rectangle on the screen.
WINHOSTAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    HOST_FAULT_SITE("GetWindowRect");
    Window window;
    if (lpRect == nullptr || !host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(lpRect == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const POINT origin = ScreenOrigin(hWnd);
    *lpRect = RECT{origin.x, origin.y, origin.x + window.rect.right - window.rect.left,
                   origin.y + window.rect.bottom - window.rect.top};
    return TRUE;
}

// (0, 0) to the window's size.
WINHOSTAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    HOST_FAULT_SITE("GetClientRect");
    Window window;
    if (lpRect == nullptr || !host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(lpRect == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = RECT{0, 0, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top};
    return TRUE;
}

// Moves points from hWndFrom's client area to hWndTo's (NULL: the screen);
// MAKELONG of the horizontal and vertical offsets added.
WINHOSTAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    HOST_FAULT_SITE("MapWindowPoints");
    if ((hWndFrom != nullptr && !host::internal::IsLiveWindow(hWndFrom)) ||
        (hWndTo != nullptr && !host::internal::IsLiveWindow(hWndTo))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const POINT from = hWndFrom != nullptr ? ScreenOrigin(hWndFrom) : POINT{0, 0};
    const POINT to = hWndTo != nullptr ? ScreenOrigin(hWndTo) : POINT{0, 0};
    const LONG dx = from.x - to.x;
    const LONG dy = from.y - to.y;
    for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

WINHOSTAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    HOST_FAULT_SITE("ClientToScreen");
    if (lpPoint == nullptr || !host::internal::IsLiveWindow(hWnd)) {
        return FALSE;
    }
    MapWindowPoints(hWnd, nullptr, lpPoint, 1);
    return TRUE;
}

WINHOSTAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    HOST_FAULT_SITE("ScreenToClient");
    if (lpPoint == nullptr || !host::internal::IsLiveWindow(hWnd)) {
        return FALSE;
    }
    MapWindowPoints(nullptr, hWnd, lpPoint, 1);
    return TRUE;
}
