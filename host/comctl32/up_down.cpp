// "msctls_updown32": a position in a range (which may run backwards: the up arrow
// moves toward the range's upper end, whichever is larger), optionally shown in a
// buddy window's text (UDS_SETBUDDYINT). An arrow press sends UDN_DELTAPOS (a
// nonzero answer refuses it), moves (UDS_WRAP wraps at the ends, else it stops
// there), then WM_VSCROLL (UDS_HORZ: WM_HSCROLL) with SB_THUMBPOSITION and SB_ENDSCROLL.
#include "host/comctl32/common_controls.h"
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>

namespace {

using host::internal::UpDownState;

// Keeps a number in a range for each window and mirrors it in a buddy window's text. Arrow presses
// arrive in Press, which reads the buddy, asks the parent, and stores the result through SetPos,
// which clamps and rewrites the text. The position queries also read the buddy first, so a number
// typed there becomes the position. Low and High order the two bounds wherever a comparison is
// needed, since lower may exceed upper.
DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}

int Low(const UpDownState& s)
{
    return std::min(s.lower, s.upper);
}

int High(const UpDownState& s)
{
    return std::max(s.lower, s.upper);
}

// Base 16 shows the low 16 bits with at least four digits: 255 is 0x00FF and -1 is 0xFFFF. Any
// other base is written as decimal.
std::u16string PositionText(int pos, int base, bool thousands)
{
    std::string digits;
    if (base == 16) {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "0x%04X", static_cast<unsigned>(pos) & 0xFFFFu);
        digits = buffer;
    } else {
        // Widened before negating, because the smallest int has no positive counterpart in int.
        digits = std::to_string(pos < 0 ? -static_cast<long long>(pos) : pos);
        if (thousands) {
            // Goes from the right so earlier insertions do not shift later ones: 1234567 becomes
            // 1234,567 and then 1,234,567.
            for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
                digits.insert(static_cast<size_t>(at), 1, ',');
            }
        }
        // The sign goes on after the grouping; otherwise -123 would count as four characters and
        // become -,123.
        if (pos < 0) {
            digits.insert(digits.begin(), '-');
        }
    }
    return std::u16string(digits.begin(), digits.end());
}

void ShowInBuddy(HWND hwnd, const UpDownState& state)
{
    if ((StyleOf(hwnd) & UDS_SETBUDDYINT) != 0 && state.buddy != nullptr && IsWindow(state.buddy)) {
        const std::u16string text = PositionText(state.pos, state.base, (StyleOf(hwnd) & UDS_NOTHOUSANDS) == 0);
        SetWindowTextW(state.buddy, text.c_str());
    }
}

// The buddy's text as a decimal number (thousands separators allowed); false
// when it is none or lies outside the range.
bool ReadBuddy(HWND hwnd, const UpDownState& state, int* value)
{
    // Without a usable buddy the stored position is the answer, and it counts as success.
    if ((StyleOf(hwnd) & UDS_SETBUDDYINT) == 0 || state.buddy == nullptr || !IsWindow(state.buddy)) {
        *value = state.pos;
        return true;
    }
    WCHAR text[64] = {};
    GetWindowTextW(state.buddy, text, 64);
    long long number = 0;
    bool negative = false;
    bool digits = false;
    for (const WCHAR* at = text; *at != u'\0'; ++at) {
        // A minus sign counts in first place alone; elsewhere it makes the text invalid.
        if (*at == u'-' && at == text) {
            negative = true;
        } else if (*at >= u'0' && *at <= u'9') {
            // The cap stops a long run of digits from overflowing. It lies far above any int, so a
            // capped number still fails the range test below.
            number = std::min<long long>(number * 10 + (*at - u'0'), 1LL << 40);
            digits = true;
        } else if (*at != u',') {
            return false;
        }
    }
    number = negative ? -number : number;
    // Text with no digits, such as an empty one or a lone minus, is refused. On failure *value is
    // left untouched, which callers use to keep their own default.
    if (!digits || number < Low(state) || number > High(state)) {
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// UDS_ALIGNRIGHT / UDS_ALIGNLEFT: the control sits inside the buddy's edge, the buddy narrows.
void AlignToBuddy(HWND hwnd, HWND buddy)
{
    const DWORD style = StyleOf(hwnd);
    if ((style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) == 0 || buddy == nullptr) {
        return;
    }
    host::internal::Window self;
    host::internal::Window other;
    if (!host::internal::CopyWindowRecord(hwnd, &self) || !host::internal::CopyWindowRecord(buddy, &other)) {
        return;
    }
    const LONG width = std::max<LONG>(1, self.rect.right - self.rect.left);
    // Both rectangles are copies taken before either window moves. With the buddy at 0 to 100 and
    // a control 16 wide, right alignment puts the control at 84 to 100 and leaves the buddy 0 to
    // 84.
    const RECT b = other.rect;
    if ((style & UDS_ALIGNRIGHT) != 0) {
        MoveWindow(hwnd, b.right - width, b.top, width, b.bottom - b.top, FALSE);
        MoveWindow(buddy, b.left, b.top, std::max<LONG>(0, b.right - b.left - width), b.bottom - b.top, FALSE);
    } else {
        MoveWindow(hwnd, b.left, b.top, width, b.bottom - b.top, FALSE);
        MoveWindow(buddy, b.left + width, b.top, std::max<LONG>(0, b.right - b.left - width), b.bottom - b.top, FALSE);
    }
}

// Returns the position before the change, as the UDM_SETPOS messages need. The buddy is rewritten
// even if the number is the same, which restores text the user had spoiled.
LRESULT SetPos(HWND hwnd, UpDownState& state, int pos)
{
    const int previous = state.pos;
    state.pos = std::clamp(pos, Low(state), High(state));
    ShowInBuddy(hwnd, state);
    return previous;
}

// SB_LINEUP is the up arrow, SB_LINEDOWN the down arrow.
LRESULT Press(HWND hwnd, UpDownState& state, WPARAM code)
{
    if (code != SB_LINEUP && code != SB_LINEDOWN) {
        return FALSE;
    }
    int current = state.pos;
    // The result may be ignored: if the buddy's text is invalid, current still holds the stored
    // position.
    ReadBuddy(hwnd, state, &current);
    // With lower 0 and upper 100 the up arrow adds 1; with lower 100 and upper 0 it subtracts 1.
    const int toward = state.upper >= state.lower ? 1 : -1;
    NMUPDOWN delta{};
    delta.iPos = current;
    delta.iDelta = code == SB_LINEUP ? toward : -toward;
    if (host::internal::NotifyParent(hwnd, &delta.hdr, UDN_DELTAPOS) != 0) {
        return TRUE;
    }
    // iDelta is read after the notification, so a parent that altered it in the structure has set
    // the step.
    int next = current + delta.iDelta;
    if (next < Low(state) || next > High(state)) {
        if ((StyleOf(hwnd) & UDS_WRAP) == 0) {
            next = std::clamp(next, Low(state), High(state));
        } else {
            // Wrapping lands on the opposite end however far the step overshot: in 0 to 10, going
            // up from 10 gives 0.
            next = next < Low(state) ? High(state) : Low(state);
        }
    }
    // Stored and shown before the scroll messages, so a parent that queries the control in its
    // handler sees the new position.
    SetPos(hwnd, state, next);
    const UINT message = (StyleOf(hwnd) & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
    SendMessageW(GetParent(hwnd), message, MAKEWPARAM(SB_THUMBPOSITION, state.pos), reinterpret_cast<LPARAM>(hwnd));
    SendMessageW(GetParent(hwnd), message, MAKEWPARAM(SB_ENDSCROLL, state.pos), reinterpret_cast<LPARAM>(hwnd));
    return TRUE;
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<UpDownState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<UpDownState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_CREATE:
        if ((StyleOf(hwnd) & UDS_AUTOBUDDY) != 0) {
            // The automatic buddy is the window just before this one in Z order. If there is none,
            // AlignToBuddy returns at once.
            state->buddy = GetWindow(hwnd, GW_HWNDPREV);
            AlignToBuddy(hwnd, state->buddy);
        }
        return 0;
    case UDM_SETRANGE:
        // The upper bound is in the low word. The casts to short keep negative bounds: 0xFFFB is
        // -5, not 65531.
        state->upper = static_cast<short>(LOWORD(lParam));
        state->lower = static_cast<short>(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<short>(state->upper), static_cast<short>(state->lower));
    case UDM_SETRANGE32:
        state->lower = static_cast<int>(wParam);
        state->upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam != 0) {
            *reinterpret_cast<int*>(wParam) = state->lower;
        }
        if (lParam != 0) {
            *reinterpret_cast<int*>(lParam) = state->upper;
        }
        return 0;
    case UDM_SETPOS:
        return SetPos(hwnd, *state, static_cast<short>(LOWORD(lParam)));
    case UDM_SETPOS32:
        return SetPos(hwnd, *state, static_cast<int>(lParam));
    case UDM_GETPOS: {
        int value = state->pos;
        const bool ok = ReadBuddy(hwnd, *state, &value);
        if (ok) {
            state->pos = value;
        }
        // The high word is the error flag: 0 if the buddy's text was usable, 1 if the old position
        // is returned instead.
        return MAKELONG(static_cast<short>(state->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        int value = state->pos;
        const bool ok = ReadBuddy(hwnd, *state, &value);
        if (ok) {
            state->pos = value;
        }
        if (lParam != 0) {
            *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
        }
        return state->pos;
    }
    case UDM_SETBUDDY: {
        const HWND previous = state->buddy;
        state->buddy = reinterpret_cast<HWND>(wParam);
        AlignToBuddy(hwnd, state->buddy);
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(state->buddy);
    case UDM_SETBASE: {
        // Other bases are refused with 0, which cannot be mistaken for an earlier base accepted
        // here.
        if (wParam != 10 && wParam != 16) {
            return 0;
        }
        const int previous = state->base;
        state->base = static_cast<int>(wParam);
        return previous;
    }
    case UDM_GETBASE:
        return state->base;
    case UDM_SETACCEL:
        return TRUE;
    case host::internal::kUserScrollMessage:
        return Press(hwnd, *state, wParam);
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(UPDOWN_CLASSW, 0, &UpDownProc, 0);

}  // namespace
