// The mouse without a screen: hit-testing down the window tree, the capture, leave tracking,
// and the headless user's moves and clicks at a client point.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"
#include "host/user32/classes.h"
#include "host/user32/window_table.h"

#include <mutex>
#include <set>

namespace {

using host::internal::Window;

// Turns simulated mouse actions at a client point into the window messages a real mouse would
// cause. The UserMouse calls go through Act, which finds the target with HitTest, lets MoveOver
// tell the window left behind, and then has SendMouse deliver the message. The capture functions
// and TrackMouseEvent change the same MouseState that these steps read. Messages go out only after
// its lock is released, because a window procedure may call back into these functions and the
// mutex is not recursive.
struct MouseState {
    std::mutex lock;
    HWND capture = nullptr;       // guarded by lock
    HWND over = nullptr;          // the window the mouse is over
    // Holds at most one window: entries are added only for the window in over, and MoveOver erases
    // that entry when over changes.
    std::set<HWND> leaveTracked;  // windows that asked TME_LEAVE
};

MouseState& Mouse()
{
    // Allocated once and not deleted, so calls made during static destruction still find it.
    static MouseState* state = new MouseState;
    return *state;
}

void ResetMouse()
{
    MouseState& mouse = Mouse();
    std::lock_guard lock(mouse.lock);
    mouse.capture = nullptr;
    mouse.over = nullptr;
    mouse.leaveTracked.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetMouse);

bool Contains(const RECT& r, POINT pt)
{
    // Half-open: the left and top edges belong to the rectangle, the right and bottom do not. {0,
    // 0, 10, 10} holds (9, 9) but not (10, 10), so adjoining windows never share a point, and an
    // empty rectangle holds none.
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

bool IsGroupBox(const Window& window)
{
    // The button kind is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    return host::internal::EqualNoCase(window.className, u"Button") && (window.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The first child (top of the order) holding the point that passes the flags; the parent itself
// when none does and the point is in its client area; NULL outside.
HWND ChildAt(HWND parent, POINT pt, UINT flags, bool skipGroupBoxes)
{
    Window window;
    RECT client{};
    // The point is in the parent's client coordinates. Failing here first means the part of a
    // child that sticks out of the parent's client area cannot be hit.
    if (!host::internal::CopyWindowRecord(parent, &window) || !GetClientRect(parent, &client) || !Contains(client, pt))
        return nullptr;
    for (HWND child : window.children) {
        Window record;
        // The child's rect is tested with the same point, so it has to be relative to the parent's
        // client area. A child that has gone since the parent's record was copied is passed over.
        if (!host::internal::CopyWindowRecord(child, &record) || !Contains(record.rect, pt))
            continue;
        if ((flags & CWP_SKIPINVISIBLE) != 0 && (record.style & WS_VISIBLE) == 0)
            continue;
        if ((flags & CWP_SKIPDISABLED) != 0 && (record.style & WS_DISABLED) != 0)
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) != 0 && (record.exStyle & WS_EX_TRANSPARENT) != 0)
            continue;
        // A group box is a sibling of the controls it surrounds, so it could otherwise take the
        // hits meant for them.
        if (skipGroupBoxes && IsGroupBox(record))
            continue;
        return child;
    }
    return parent;
}

// A window the user can reach: live, visible and enabled with its parents.
bool Reachable(HWND hwnd)
{
    if (!IsWindowVisible(hwnd))
        return false;
    // IsWindowEnabled answers for one window only, so each parent is asked in turn.
    for (HWND at = hwnd; at != nullptr; at = GetParent(at)) {
        if (!IsWindowEnabled(at))
            return false;
        // The climb ends at the first window that is not a child. For an owned popup GetParent
        // gives the owner, and a dialog must stay reachable while its owner is disabled.
        if ((GetWindowLongW(at, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return true;
}

struct Hit {
    HWND target = nullptr;
    POINT at{};  // in the target's client coordinates
};

// Where a point of `window`'s client area lands: the capture, else the deepest reachable child.
bool HitTest(HWND window, int x, int y, Hit* hit)
{
    RECT client{};
    // Checked before the capture, so a point outside this window gives false even while another
    // window holds the capture.
    if (!Reachable(window) || !GetClientRect(window, &client) || !Contains(client, POINT{x, y}))
        return false;
    HWND capture = GetCapture();
    if (capture != nullptr) {
        POINT pt{x, y};
        // The converted point may be negative or past the capture window's edges, as in a drag
        // that has left it.
        MapWindowPoints(window, capture, &pt, 1);
        *hit = Hit{capture, pt};
        return true;
    }
    POINT pt{x, y};
    HWND at = window;
    for (;;) {
        // Each pass goes one level down and converts the point. With a borderless child at (10,
        // 20), the point (15, 25) becomes (5, 5) for the next pass. ChildAt returning the window
        // itself means no child took the point, which ends the descent.
        HWND child = ChildAt(at, pt, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT, true);
        if (child == nullptr || child == at)
            break;
        MapWindowPoints(at, child, &pt, 1);
        at = child;
    }
    *hit = Hit{at, pt};
    return true;
}

LPARAM PointParam(POINT pt)
{
    // Keeps the low 16 bits of each coordinate: -3 travels as 0xFFFD, which a receiver reads back
    // as -3 with GET_X_LPARAM.
    return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

// The mouse comes over `hwnd`: a window left behind that asked for it hears WM_MOUSELEAVE.
void MoveOver(HWND hwnd)
{
    HWND left = nullptr;
    {
        MouseState& mouse = Mouse();
        std::lock_guard lock(mouse.lock);
        // Erasing the entry makes the request good for one message; the window must call
        // TrackMouseEvent again to hear of the next leave.
        if (mouse.over != hwnd && mouse.leaveTracked.erase(mouse.over) != 0)
            left = mouse.over;
        mouse.over = hwnd;
    }
    if (left != nullptr && IsWindow(left))
        SendMessageW(left, WM_MOUSELEAVE, 0, 0);
}

void SendMouse(const Hit& hit, UINT message, WPARAM keys)
{
    // With a capture set, no WM_SETCURSOR is sent.
    if (GetCapture() == nullptr)
        SendMessageW(hit.target, WM_SETCURSOR, reinterpret_cast<WPARAM>(hit.target), MAKELPARAM(HTCLIENT, message));
    // Asked again because the handler of WM_SETCURSOR or WM_MOUSELEAVE may have destroyed the
    // target.
    if (IsWindow(hit.target))
        SendMessageW(hit.target, message, keys, PointParam(hit.at));
}

bool Act(HWND window, int x, int y, UINT message, WPARAM keys)
{
    Hit hit;
    if (!HitTest(window, x, y, &hit))
        return false;
    // Must come before the message: a window that calls TrackMouseEvent while handling
    // WM_MOUSEMOVE has to be in over already, or it would be told at once that the mouse left.
    MoveOver(hit.target);
    SendMouse(hit, message, keys);
    return true;
}

bool WantsDoubleClicks(HWND hwnd)
{
    Window window;
    host::internal::WindowClass wc;
    return host::internal::CopyWindowRecord(hwnd, &window) &&
           host::internal::FindWindowClass(window.className.c_str(), &wc) && (wc.style & CS_DBLCLKS) != 0;
}

}  // namespace

WINHOSTAPI HWND WINAPI SetCapture(HWND hWnd)
{
    HOST_FAULT_SITE("SetCapture");
    if (!IsWindow(hWnd))
        return nullptr;
    HWND previous = nullptr;
    {
        MouseState& mouse = Mouse();
        std::lock_guard lock(mouse.lock);
        previous = mouse.capture;
        // Swapped before the old holder is told, so GetCapture in its WM_CAPTURECHANGED handler
        // already gives the new window.
        mouse.capture = hWnd;
    }
    if (previous != nullptr && previous != hWnd && IsWindow(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

WINHOSTAPI BOOL WINAPI ReleaseCapture(void)
{
    HOST_FAULT_SITE("ReleaseCapture");
    HWND previous = nullptr;
    {
        MouseState& mouse = Mouse();
        std::lock_guard lock(mouse.lock);
        previous = mouse.capture;
        mouse.capture = nullptr;
    }
    if (previous != nullptr && IsWindow(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// A captured window that is gone holds the capture no longer.
WINHOSTAPI HWND WINAPI GetCapture(void)
{
    HOST_FAULT_SITE("GetCapture");
    MouseState& mouse = Mouse();
    std::lock_guard lock(mouse.lock);
    if (mouse.capture != nullptr && !host::internal::IsLiveWindow(mouse.capture))
        mouse.capture = nullptr;
    return mouse.capture;
}

// TME_LEAVE: one WM_MOUSELEAVE when the mouse leaves the window (at once when it is not over it).
WINHOSTAPI BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack)
{
    HOST_FAULT_SITE("TrackMouseEvent");
    if (lpEventTrack == nullptr || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT) ||
        !IsWindow(lpEventTrack->hwndTrack)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((lpEventTrack->dwFlags & TME_LEAVE) == 0)
        return TRUE;
    HWND hwnd = lpEventTrack->hwndTrack;
    bool leaveNow = false;
    {
        MouseState& mouse = Mouse();
        std::lock_guard lock(mouse.lock);
        // Cancelling is tested first because such a call carries TME_CANCEL and TME_LEAVE
        // together.
        if ((lpEventTrack->dwFlags & TME_CANCEL) != 0)
            mouse.leaveTracked.erase(hwnd);
        else if (mouse.over == hwnd)
            mouse.leaveTracked.insert(hwnd);
        else
            leaveNow = true;
    }
    // Posted, not sent, so the caller gets its result before the window hears the message.
    if (leaveNow)
        PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

WINHOSTAPI HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags)
{
    HOST_FAULT_SITE("ChildWindowFromPointEx");
    return ChildAt(hwnd, pt, flags, false);
}

WINHOSTAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    HOST_FAULT_SITE("ChildWindowFromPoint");
    return ChildAt(hWndParent, Point, CWP_ALL, false);
}

// No pointer to show: the cursor is only remembered.
WINHOSTAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    HOST_FAULT_SITE("SetCursor");
    static std::mutex lock;
    static HCURSOR current = nullptr;
    std::lock_guard guard(lock);
    HCURSOR previous = current;
    current = hCursor;
    return previous;
}

WINHOSTAPI BOOL WINAPI PtInRect(const RECT* lprc, POINT pt)
{
    HOST_FAULT_SITE("PtInRect");
    return lprc != nullptr && Contains(*lprc, pt) ? TRUE : FALSE;
}

namespace host {

__attribute__((visibility("default"))) bool UserMouseMove(HWND window, int x, int y, WPARAM keys)
{
    return Act(window, x, y, WM_MOUSEMOVE, keys);
}

__attribute__((visibility("default"))) bool UserMouseDown(HWND window, int x, int y, WPARAM keys)
{
    // The wParam of a button-down message includes the button itself; UserMouseUp leaves it out
    // because the button is up by then.
    return Act(window, x, y, WM_LBUTTONDOWN, keys | MK_LBUTTON);
}

__attribute__((visibility("default"))) bool UserMouseUp(HWND window, int x, int y, WPARAM keys)
{
    return Act(window, x, y, WM_LBUTTONUP, keys);
}

__attribute__((visibility("default"))) bool UserClickAt(HWND window, int x, int y, WPARAM keys)
{
    // Each step hit-tests afresh, so a window that takes the capture on the press also gets the
    // release. The first step that misses ends the sequence with false.
    return UserMouseMove(window, x, y, keys) && UserMouseDown(window, x, y, keys) && UserMouseUp(window, x, y, keys);
}

__attribute__((visibility("default"))) bool UserDoubleClickAt(HWND window, int x, int y, WPARAM keys)
{
    if (!UserClickAt(window, x, y, keys))
        return false;
    Hit hit;
    // Looked up again because the first click may have moved, hidden or destroyed windows.
    if (!HitTest(window, x, y, &hit))
        return false;
    const bool doubled = WantsDoubleClicks(hit.target);
    // A class without CS_DBLCLKS gets a second plain press. The whole sequence is move, down, up,
    // then double click or down, then up.
    return Act(window, x, y, doubled ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys | MK_LBUTTON) &&
           UserMouseUp(window, x, y, keys);
}

__attribute__((visibility("default"))) void UserMouseAway()
{
    MoveOver(nullptr);
}

}  // namespace host
