// SendMessageW calls the window's procedure at once; PostMessageW queues, and a
// modal loop (or PeekMessageW/DispatchMessageW) delivers. DefWindowProcW keeps the
// window's text and passes help and context-menu requests up to the parent.
#include "host/user32/messages.h"

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/user32/paint_surfaces.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace host::internal {
namespace {

std::mutex g_queueLock;
std::deque<MSG> g_posted;  // guarded by g_queueLock; one queue: the UI runs on one thread

void ResetQueue()
{
    std::lock_guard lock(g_queueLock);
    g_posted.clear();
}
const bool g_resetRegistered = RegisterReset(&ResetQueue);

bool TakePosted(HWND filter, UINT first, UINT last, bool remove, MSG* msg)
{
    std::lock_guard lock(g_queueLock);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
        const bool windowMatches = filter == nullptr || it->hwnd == filter;
        const bool rangeMatches = (first == 0 && last == 0) || (it->message >= first && it->message <= last);
        if (windowMatches && rangeMatches) {
            *msg = *it;
            if (remove) {
                g_posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

LRESULT AnswerText(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (Msg == WM_SETTEXT) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
        ChangeWindowRecord(hWnd, [&](Window& window) { window.text = std::move(value); });
        return TRUE;
    }
    const std::u16string text = WindowText(hWnd);
    if (Msg == WM_GETTEXTLENGTH) {
        return static_cast<LRESULT>(text.size());
    }
    auto* buffer = reinterpret_cast<LPWSTR>(lParam);
    if (buffer == nullptr || wParam == 0) {
        return 0;
    }
    const size_t copied = std::min<size_t>(text.size(), wParam - 1);
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = u'\0';
    return static_cast<LRESULT>(copied);
}

}  // namespace

void NotifyCommand(HWND control, WORD code)
{
    Window window;
    if (CopyWindowRecord(control, &window) && window.parent != nullptr) {
        SendMessageW(window.parent, WM_COMMAND, MAKEWPARAM(window.id, code), reinterpret_cast<LPARAM>(control));
    }
}

LRESULT NotifyParent(HWND control, NMHDR* header, UINT code)
{
    Window window;
    if (!CopyWindowRecord(control, &window) || window.parent == nullptr) {
        return 0;
    }
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(window.id);
    header->code = code;
    return SendMessageW(window.parent, WM_NOTIFY, static_cast<WPARAM>(window.id), reinterpret_cast<LPARAM>(header));
}

bool DispatchPostedMessage()
{
    MSG msg;
    if (!TakePosted(nullptr, 0, 0, true, &msg)) {
        return false;
    }
    DispatchMessageW(&msg);
    return true;
}

void DropPostedMessages(HWND hwnd)
{
    std::lock_guard lock(g_queueLock);
    std::erase_if(g_posted, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
}

std::u16string WindowText(HWND hwnd)
{
    Window window;
    return CopyWindowRecord(hwnd, &window) ? window.text : std::u16string();
}

}  // namespace host::internal

using host::internal::Window;

// The window procedure's answer. HWND_BROADCAST: sent to each top-level window (TRUE).
// Not a window: 0 with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("SendMessageW");
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : host::internal::TopLevelWindows()) {
            if (top != GetDesktopWindow() && host::internal::IsLiveWindow(top)) {
                SendMessageW(top, Msg, wParam, lParam);
            }
        }
        return TRUE;
    }
    Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window.proc == nullptr) {
        return DefWindowProcW(hWnd, Msg, wParam, lParam);
    }
    return window.proc(hWnd, Msg, wParam, lParam);
}

// Queues the message for the next modal loop or PeekMessageW. NULL: the
// thread's queue; HWND_BROADCAST: each top-level window. Not a window: FALSE with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("PostMessageW");
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : host::internal::TopLevelWindows()) {
            if (top != GetDesktopWindow()) {
                PostMessageW(top, Msg, wParam, lParam);
            }
        }
        return TRUE;
    }
    if (hWnd != nullptr && !host::internal::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(host::internal::g_queueLock);
    host::internal::g_posted.push_back(MSG{hWnd, Msg, wParam, lParam, 0, POINT{0, 0}, 0});
    return TRUE;
}

// The oldest posted message for hWnd (NULL: any) in the range (0, 0: any). Never waits.
WINHOSTAPI BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    HOST_FAULT_SITE("PeekMessageW");
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return host::internal::TakePosted(hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, lpMsg) ? TRUE
                                                                                                                : FALSE;
}

// Calls the message's window procedure; 0 for a window that is gone (or none).
WINHOSTAPI LRESULT WINAPI DispatchMessageW(const MSG* lpMsg)
{
    HOST_FAULT_SITE("DispatchMessageW");
    if (lpMsg == nullptr || lpMsg->hwnd == nullptr || !host::internal::IsLiveWindow(lpMsg->hwnd)) {
        return 0;
    }
    return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// A message for hDlg or one of its controls is dispatched (TRUE); others are not (FALSE).
WINHOSTAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
    HOST_FAULT_SITE("IsDialogMessageW");
    if (lpMsg == nullptr || hDlg == nullptr || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))) {
        return FALSE;
    }
    DispatchMessageW(lpMsg);
    return TRUE;
}

// Calls the procedure a subclass kept (GWLP_WNDPROC's earlier value). NULL: 0.
WINHOSTAPI LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("CallWindowProcW");
    if (lpPrevWndFunc == nullptr) {
        return 0;
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// The default answers: the text messages on the window's record, WM_NCCREATE
// (TRUE), WM_CLOSE (destroys the window), WM_HELP and WM_CONTEXTMENU (passed to
// a child's parent), WM_ERASEBKGND (the class background), WM_PAINT (paints
// nothing), WM_CTLCOLOR* (the system colour brushes); everything else 0.
WINHOSTAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("DefWindowProcW");
    switch (Msg) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return host::internal::AnswerText(hWnd, Msg, wParam, lParam);
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName)) {
            host::internal::AnswerText(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(create->lpszName));
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_HELP:
    case WM_CONTEXTMENU: {
        Window window;
        if (host::internal::CopyWindowRecord(hWnd, &window) && (window.style & WS_CHILD) != 0 && window.parent != nullptr) {
            return SendMessageW(window.parent, Msg, Msg == WM_CONTEXTMENU ? wParam : wParam, lParam);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        host::internal::EraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hWnd, &ps) != nullptr) {
            EndPaint(hWnd, &ps);
        }
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    case WM_GETFONT: {
        Window window;
        return host::internal::CopyWindowRecord(hWnd, &window) ? reinterpret_cast<LRESULT>(window.font) : 0;
    }
    case WM_SETFONT:
        host::internal::ChangeWindowRecord(hWnd, [&](Window& window) { window.font = reinterpret_cast<HFONT>(wParam); });
        return 0;
    default:
        return 0;
    }
}
