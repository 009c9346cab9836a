// Scroll bar: the position is the value within [Lower, Upper], paged by TickSize.
#include "ui/controls/entry_common.h"
#include "ui/controls/type_handlers.h"

namespace {

// With SIF_POS alone, the range and page set at InitControl are left untouched.
void SetPosition(HWND bar, INT position)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// The position a scroll code asks for; false for the codes a scroll bar setting ignores.
bool NewPosition(const SCROLLINFO& info, WPARAM wParam, INT* position)
{
    // Made signed before the subtraction: with the unsigned nPage, a page up from near the start
    // would wrap to a huge number instead of going negative.
    const auto page = static_cast<INT>(info.nPage);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: *position = info.nPos - 1; return true;
    case SB_LINEDOWN: *position = info.nPos + 1; return true;
    case SB_PAGEUP: *position = info.nPos - page; return true;
    case SB_PAGEDOWN: *position = info.nPos + page; return true;
    // The message carries only 16 bits of position; the SHORT cast keeps negative ones, so 0xFFFB
    // reads as -5.
    case SB_THUMBTRACK: *position = static_cast<SHORT>(HIWORD(wParam)); return true;
    case SB_ENDSCROLL: *position = info.nPos; return true;
    default: return false;
    }
}

}  // namespace

// InitControl sets range and page, RefreshControl sets the position from the stored value, and a
// scroll message stores a new one. Messages it does not handle return 0.
LRESULT CALLBACK CmnScrollBarProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool scroll = message == WM_HSCROLL || message == WM_VSCROLL;
    if (!scroll && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    const FunctionData* definition = call.definition;
    if (message == SheetMsg::InitControl) {
        const INT page = TickSizeOf(call.record);
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = definition->lower;
        // A scroll bar's thumb stops at nMax - nPage + 1, so the range is extended by page - 1 to
        // make upper reachable. With upper 100 and page 10, nMax is 109 and the last position is
        // 100.
        info.nMax = definition->upper + page - 1;
        info.nPage = static_cast<UINT>(page);
        SetScrollInfo(call.control, SB_CTL, &info, TRUE);
        return 1;
    }
    if (scroll) {
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
        GetScrollInfo(call.control, SB_CTL, &info);
        INT position = 0;
        if (!NewPosition(info, wParam, &position))
            return 0;
        // Line and page steps can overshoot: 95 plus a page of 10 gives 105, which becomes 100
        // when upper is 100.
        position = ClampValue(position, definition->lower, definition->upper);
        // The thumb is moved only after the value was accepted; on a result of 0 the position is
        // left as it was.
        if (CheckAndStore(call, static_cast<DWORD>(position)) != 0)
            SetPosition(call.control, position);
        return 1;
    }
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        // The value is read when the End option is reached, after the options before it have been
        // applied.
        if (option->type == static_cast<UINT>(ControlOptionType::End))
            SetPosition(call.control, ClampValue(static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record))),
                                                 definition->lower, definition->upper));
    }
    return 1;
}
