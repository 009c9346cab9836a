// Track bar: the position is the value, or an index into the DataList.
#include <commctrl.h>

#include "ui/controls/entry_common.h"
#include "ui/controls/type_handlers.h"

namespace {

// Handles a track bar by mapping between a setting's value and the thumb position. LoadSettingCall
// finds the control and its setting first; then initialising sets range and page size, a scroll
// turns the position into a value for CheckAndStore, and a refresh goes the other way through
// PositionOf. Other messages return 0 before anything is loaded.
bool HasList(const FunctionData* definition)
{
    return definition->list != nullptr && definition->listCount > 0;
}

// The position the value shows; false when a listed setting's value is not in its list.
bool PositionOf(const FunctionData* definition, INT value, INT* position)
{
    if (!HasList(definition)) {
        *position = value;
        return true;
    }
    // With duplicate values in the list, the first index wins.
    for (UINT i = 0; i < definition->listCount; ++i) {
        if (definition->list[i] == value) {
            *position = static_cast<INT>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

LRESULT CALLBACK CmnTrackBarProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool scroll = message == WM_HSCROLL || message == WM_VSCROLL;
    if (!scroll && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    const FunctionData* definition = call.definition;
    if (message == SheetMsg::InitControl) {
        SendMessageW(call.control, TBM_SETRANGE, FALSE, MAKELONG(definition->lower, definition->upper));
        SendMessageW(call.control, TBM_SETPAGESIZE, 0, TickSizeOf(call.record));
        return 0;
    }
    if (scroll) {
        // While the thumb is dragged the message carries the position as a signed 16-bit half; for
        // other scroll codes the control is asked.
        INT position = LOWORD(wParam) == TB_THUMBTRACK
                           ? static_cast<SHORT>(HIWORD(wParam))
                           : static_cast<INT>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
        position = ClampValue(position, definition->lower, definition->upper);
        INT value = position;
        // With three values and a range of 0 to 5, position 4 is clamped to 2 and stores the last
        // one.
        if (HasList(definition)) {
            // Bounds wider than the list still pick one of its values.
            value = definition->list[ClampValue(position, 0, static_cast<INT>(definition->listCount) - 1)];
        }
        CheckAndStore(call, static_cast<DWORD>(value));
        return 1;
    }
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        INT position = 0;
        // The thumb moves at the End option, after its rule option is applied; an unlisted value
        // leaves it where it was.
        if (option->type == static_cast<UINT>(ControlOptionType::End) &&
            PositionOf(definition, static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record))), &position))
            SendMessageW(call.control, TBM_SETPOS, TRUE, position);
    }
    return 1;
}
