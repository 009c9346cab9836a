// The "Button" class: push buttons, check boxes (two and three states), radio
// buttons and group boxes. A click (WM_LBUTTONUP after WM_LBUTTONDOWN, or BM_CLICK)
// changes an automatic button's state, then BN_CLICKED goes to the parent.
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::ButtonState;
using host::internal::Window;

// Implements the button window procedure over a ButtonState kept for each window, which holds the
// check value, the pressed flag and the image. WM_NCCREATE attaches that state, and until then
// messages go to DefWindowProcW. The kind of button is read from the style bits at each use, so a
// change by BM_SETSTYLE counts from the next message. A press sets the flag, and a release that
// finds it set goes through Click, which updates the check and tells the parent.
DWORD TypeOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

// For the other kinds BM_GETCHECK answers BST_UNCHECKED and BM_SETCHECK changes nothing.
bool HasCheck(DWORD type)
{
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

// The siblings of a button's group: from the nearest WS_GROUP at or before it to
// the next WS_GROUP.
std::vector<HWND> GroupOf(HWND button)
{
    Window parent;
    if (!host::internal::CopyWindowRecord(GetParent(button), &parent)) {
        return {button};
    }
    const auto& all = parent.children;
    const auto at = std::find(all.begin(), all.end(), button);
    if (at == all.end()) {
        return {button};
    }
    auto first = at;
    // The walk back includes the WS_GROUP window it stops at, or ends at the first child. With
    // children A (WS_GROUP), B, C and D (WS_GROUP), the group of C is A, B, C.
    while (first != all.begin() && (GetWindowLongW(*first, GWL_STYLE) & WS_GROUP) == 0) {
        --first;
    }
    // Starts after the button, because a button that has WS_GROUP itself would otherwise end its
    // own group at once.
    auto last = at + 1;
    while (last != all.end() && (GetWindowLongW(*last, GWL_STYLE) & WS_GROUP) == 0) {
        ++last;
    }
    return std::vector<HWND>(first, last);
}

void Click(HWND hwnd, ButtonState& state)
{
    switch (TypeOf(hwnd)) {
    case BS_GROUPBOX:
        return;
    case BS_AUTOCHECKBOX:
        state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        state.check = (state.check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        for (HWND sibling : GroupOf(hwnd)) {
            // Other kinds of control in the group keep their state. BM_SETCHECK sends no
            // BN_CLICKED, so the parent hears only from the button that was clicked.
            if (sibling != hwnd && TypeOf(sibling) == BS_AUTORADIOBUTTON) {
                SendMessageW(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        state.check = BST_CHECKED;
        break;
    default:
        // Push buttons and the kinds that are not automatic only notify; their check changes when
        // someone sends BM_SETCHECK.
        break;
    }
    // Comes after the state change, so a parent that sends BM_GETCHECK from its handler reads the
    // new value.
    host::internal::NotifyCommand(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<ButtonState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<ButtonState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case BM_GETCHECK:
        return HasCheck(TypeOf(hwnd)) ? state->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        const DWORD type = TypeOf(hwnd);
        if (HasCheck(type)) {
            const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
            // A button with two states given BST_INDETERMINATE (2) stores BST_CHECKED (1); one
            // with three states keeps 2.
            state->check = wParam == BST_INDETERMINATE && !threeState ? BST_CHECKED : static_cast<UINT>(wParam) & 3;
        }
        return 0;
    }
    case BM_GETSTATE:
        // The parts use separate bits, so a checked, pressed and focused button gives 1 | 4 | 8 =
        // 13.
        return state->check | (state->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        state->pushed = wParam != FALSE;
        return 0;
    case BM_SETSTYLE: {
        const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        // Only the low 16 bits, which hold the button's own style, are replaced. The high half
        // keeps WS_GROUP and the other window styles that GroupOf relies on.
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFL) | (static_cast<LONG>(wParam) & 0xFFFF)));
        return 0;
    }
    case BM_CLICK:
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
        // A pressed button takes the focus, so the control that had it (an edit) loses it first.
        if (IsWindowEnabled(hwnd)) {
            if (GetFocus() != hwnd) {
                SetFocus(hwnd);
            }
            state->pushed = true;
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->pushed) {
            // Cleared before Click, so the parent's handler sees a released button and a second
            // WM_LBUTTONUP does not click again.
            state->pushed = false;
            Click(hwnd, *state);
        }
        return 0;
    case BM_SETIMAGE: {
        HANDLE previous = state->image;
        state->image = reinterpret_cast<HANDLE>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(state->image);
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(u"Button", 0x0080, &ButtonProc, 0);

}  // namespace
