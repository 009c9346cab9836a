// The "ScrollBar" class and the SB_CTL scroll calls on it. A scroll bar control
// starts with an empty range (0, 0). It never moves itself: the user's action goes
// to the parent as WM_HSCROLL (SBS_HORZ) or WM_VSCROLL (SBS_VERT) with the bar as
// lParam, and the parent sets the new position.
#include "host/base/fault_site.h"
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::ScrollState;

// The largest position: the range's end less the page's size (less one).
int MaxPos(const ScrollState& state)
{
    // A range of 0 to 100 with a page of 10 ends at 100 - 9 = 91, where the page shows 91 to 100.
    // Page sizes 0 and 1 both leave the full range.
    const int page = state.page > 0 ? static_cast<int>(state.page) - 1 : 0;
    // Never below min, which std::clamp in Clamp relies on: its lower bound must not exceed the
    // upper.
    return std::max(state.min, state.max - page);
}

int Clamp(const ScrollState& state, int pos)
{
    return std::clamp(pos, state.min, MaxPos(state));
}

void Apply(ScrollState& state, const SCROLLINFO& info)
{
    // The order matters: the page is limited by the new range, and the position by both.
    if ((info.fMask & SIF_RANGE) != 0) {
        state.min = info.nMin;
        // A reversed range shrinks to the single position nMin.
        state.max = std::max(info.nMin, info.nMax);
    }
    if ((info.fMask & SIF_PAGE) != 0) {
        // A page can be no larger than the number of positions, so 0 to 100 allows 101.
        state.page = std::min<UINT>(info.nPage, static_cast<UINT>(state.max - state.min + 1));
    }
    if ((info.fMask & SIF_POS) != 0) {
        state.pos = info.nPos;
    }
    // Runs even without SIF_POS, since a new range or page can strand the old position: at 95 in 0
    // to 100, setting a page of 10 moves it to 91.
    state.pos = Clamp(state, state.pos);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<ScrollState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<ScrollState>(hwnd);
    // Messages that arrive before WM_NCCREATE has attached the state get default handling.
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case SBM_SETPOS: {
        const int previous = state->pos;
        // The cast back to int restores negative positions that SetScrollPos widened to WPARAM.
        state->pos = Clamp(*state, static_cast<int>(wParam));
        return previous;
    }
    case SBM_GETPOS:
        return state->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        // The answer is the position before the new range was applied, which may have moved it.
        const int previous = state->pos;
        state->min = static_cast<int>(wParam);
        state->max = std::max(state->min, static_cast<int>(lParam));
        state->pos = Clamp(*state, state->pos);
        return previous;
    }
    case SBM_GETRANGE:
        if (wParam != 0) {
            *reinterpret_cast<int*>(wParam) = state->min;
        }
        if (lParam != 0) {
            *reinterpret_cast<int*>(lParam) = state->max;
        }
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (info != nullptr) {
            Apply(*state, *info);
        }
        // The position after clamping, which can differ from the nPos asked for; a null lParam
        // changes nothing and just reads it.
        return state->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (info == nullptr || (info->fMask & SIF_ALL) == 0) {
            return FALSE;
        }
        // Fields the mask does not ask for keep the caller's values.
        info->nMin = (info->fMask & SIF_RANGE) != 0 ? state->min : info->nMin;
        info->nMax = (info->fMask & SIF_RANGE) != 0 ? state->max : info->nMax;
        info->nPage = (info->fMask & SIF_PAGE) != 0 ? state->page : info->nPage;
        info->nPos = (info->fMask & SIF_POS) != 0 ? state->pos : info->nPos;
        info->nTrackPos = (info->fMask & SIF_TRACKPOS) != 0 ? state->trackPos : info->nTrackPos;
        return TRUE;
    }
    case host::internal::kUserScrollMessage: {
        // SBS_HORZ is zero and cannot be tested as a bit, so a bar without SBS_VERT counts as
        // horizontal.
        const UINT message = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
        // Kept at full width because the message below has only 16 bits for it: 70000 arrives
        // there as 4464, and the parent can read the whole value with SIF_TRACKPOS.
        state->trackPos = static_cast<int>(lParam);
        // Only the two thumb codes carry a position; line, page and end codes send 0.
        const WORD pos = wParam == SB_THUMBPOSITION || wParam == SB_THUMBTRACK ? static_cast<WORD>(lParam) : 0;
        SendMessageW(GetParent(hwnd), message, MAKEWPARAM(wParam, pos), reinterpret_cast<LPARAM>(hwnd));
        return TRUE;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(u"ScrollBar", 0x0084, &ScrollBarProc, 0);

bool IsControlBar(HWND hwnd, int nBar)
{
    return nBar == SB_CTL && IsWindow(hwnd);
}

}  // namespace

// Only SB_CTL (the control's own bar) is served: a window's standard bars are not
// kept, so those calls answer 0.
WINHOSTAPI int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    HOST_FAULT_SITE("SetScrollInfo");
    if (!IsControlBar(hwnd, nBar) || lpsi == nullptr) {
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(lpsi)));
}

WINHOSTAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    HOST_FAULT_SITE("GetScrollInfo");
    if (!IsControlBar(hwnd, nBar) || lpsi == nullptr) {
        return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

WINHOSTAPI int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    HOST_FAULT_SITE("SetScrollPos");
    // A 0 can be a true previous position as well as the answer for a window or bar that is not
    // served.
    return IsControlBar(hWnd, nBar) ? static_cast<int>(SendMessageW(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw)) : 0;
}

WINHOSTAPI int WINAPI GetScrollPos(HWND hWnd, int nBar)
{
    HOST_FAULT_SITE("GetScrollPos");
    return IsControlBar(hWnd, nBar) ? static_cast<int>(SendMessageW(hWnd, SBM_GETPOS, 0, 0)) : 0;
}

WINHOSTAPI BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL)
{
    HOST_FAULT_SITE("SetScrollRange");
    if (!IsControlBar(hWnd, nBar)) {
        return FALSE;
    }
    // The message answers with the old position, which is dropped; the call reports only that the
    // bar was served.
    SendMessageW(hWnd, SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
    return TRUE;
}
