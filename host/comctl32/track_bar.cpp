// "msctls_trackbar32": a slider over [min, max] (0 to 100 at first; page 20, line
// 1). The messages move it silently; the user's action moves it and sends
// WM_HSCROLL (TBS_VERT: WM_VSCROLL) to the parent with the TB_* code, then
// TB_ENDTRACK (a dragged thumb: TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK).
#include "host/comctl32/common_controls.h"
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::TrackBarState;

// Keeps a slider's range, position and step sizes per window and reports user moves to the parent.
// TBM_ messages change the state directly and end in Clamp where range or position is concerned,
// while kUserScrollMessage goes through Move, which clamps and then calls Tell. Clamp raises max
// to min before limiting pos, because std::clamp needs ordered bounds.
void Clamp(TrackBarState& state)
{
    state.max = std::max(state.min, state.max);
    state.pos = std::clamp(state.pos, state.min, state.max);
}

// The position travels in the high word for the two thumb codes and is 0 for the others, whose
// receiver asks with TBM_GETPOS. The high word holds just 16 bits of it.
void Tell(HWND hwnd, WORD code, int pos)
{
    const UINT message = (GetWindowLongW(hwnd, GWL_STYLE) & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
    const bool withPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    SendMessageW(GetParent(hwnd), message, MAKEWPARAM(code, withPos ? pos : 0), reinterpret_cast<LPARAM>(hwnd));
}

// Steps may overshoot, as Clamp follows: from 90 in 0 to 100, a page of 20 gives 110 and then 100.
// An unknown code neither moves nor notifies.
LRESULT Move(HWND hwnd, TrackBarState& state, WPARAM code, int position)
{
    switch (code) {
    case TB_LINEUP: state.pos -= state.line; break;
    case TB_LINEDOWN: state.pos += state.line; break;
    case TB_PAGEUP: state.pos -= state.page; break;
    case TB_PAGEDOWN: state.pos += state.page; break;
    case TB_TOP: state.pos = state.min; break;
    case TB_BOTTOM: state.pos = state.max; break;
    case TB_THUMBTRACK:
    case TB_THUMBPOSITION: state.pos = position; break;
    default: return FALSE;
    }
    Clamp(state);
    // Copied because the parent may move the slider while handling the first message; both thumb
    // messages should carry the same position.
    const int pos = state.pos;
    if (code == TB_THUMBTRACK) {
        Tell(hwnd, TB_THUMBTRACK, pos);
        Tell(hwnd, TB_THUMBPOSITION, pos);
    } else {
        Tell(hwnd, static_cast<WORD>(code), pos);
    }
    Tell(hwnd, TB_ENDTRACK, pos);
    return TRUE;
}

LRESULT CALLBACK TrackBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<TrackBarState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<TrackBarState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case TBM_GETPOS:
        return state->pos;
    case TBM_SETPOS:
        state->pos = static_cast<int>(lParam);
        Clamp(*state);
        return 0;
    case TBM_SETRANGE:
        // Both words are unsigned here, so this message covers 0 to 65535; the separate minimum
        // and maximum messages take a full int.
        state->min = LOWORD(lParam);
        state->max = HIWORD(lParam);
        Clamp(*state);
        return 0;
    case TBM_SETRANGEMIN:
        state->min = static_cast<int>(lParam);
        state->max = std::max(state->min, state->max);
        Clamp(*state);
        return 0;
    case TBM_SETRANGEMAX:
        state->max = static_cast<int>(lParam);
        // Min has to give way before Clamp, which would otherwise lift max again: in 50 to 100,
        // setting max to 30 yields 30 to 30 instead of 50 to 50.
        state->min = std::min(state->min, state->max);
        Clamp(*state);
        return 0;
    case TBM_GETRANGEMIN:
        return state->min;
    case TBM_GETRANGEMAX:
        return state->max;
    case TBM_SETPAGESIZE: {
        const int previous = state->page;
        state->page = static_cast<int>(lParam);
        return previous;
    }
    case TBM_GETPAGESIZE:
        return state->page;
    case TBM_SETLINESIZE: {
        const int previous = state->line;
        state->line = static_cast<int>(lParam);
        return previous;
    }
    case TBM_GETLINESIZE:
        return state->line;
    case TBM_SETTICFREQ:
        // A frequency of 0 or less is stored as 1.
        state->ticFrequency = std::max(1, static_cast<int>(wParam));
        return 0;
    case TBM_SETTIC:
        return TRUE;
    case TBM_CLEARTICS:
        return 0;
    case TBM_SETBUDDY: {
        // A nonzero wParam picks the left buddy. The slot is a reference, so the old handle must
        // be saved before it is overwritten.
        HWND& slot = wParam != FALSE ? state->leftBuddy : state->rightBuddy;
        const HWND previous = slot;
        slot = reinterpret_cast<HWND>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TBM_GETBUDDY:
        return reinterpret_cast<LRESULT>(wParam != FALSE ? state->leftBuddy : state->rightBuddy);
    case host::internal::kUserScrollMessage:
        return Move(hwnd, *state, wParam, static_cast<int>(lParam));
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(TRACKBAR_CLASSW, 0, &TrackBarProc, 0);

}  // namespace
