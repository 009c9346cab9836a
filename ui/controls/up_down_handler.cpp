// Up-down with a buddy named by BuddyControl.
#include <commctrl.h>

#include "ui/controls/entry_common.h"
#include "ui/controls/type_handlers.h"

// Handles an up-down control whose position is the setting's value. Initialising walks the
// record's options to attach the buddy and set the range, a refresh walks them again to apply
// rules and show the current value, and a scroll stores the new position.
LRESULT CALLBACK CmnUpDownProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_VSCROLL && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    // Codes above SB_THUMBPOSITION, such as SB_ENDSCROLL, store nothing.
    if (message == WM_VSCROLL && LOWORD(wParam) > SB_THUMBPOSITION)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == WM_VSCROLL) {
        // The cast through SHORT keeps the sign: 0xFFFB is stored as -5, not 65531.
        CheckAndStore(call, static_cast<DWORD>(static_cast<INT>(static_cast<SHORT>(HIWORD(wParam)))));
        return 1;
    }
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        const bool end = option->type == static_cast<UINT>(ControlOptionType::End);
        if (message == SheetMsg::InitControl) {
            INT buddy = 0;
            // A buddy the control already has is kept.
            if (option->type == static_cast<UINT>(ControlOptionType::BuddyControl) && OptionValue(option, 0, &buddy) &&
                SendMessageW(call.control, UDM_GETBUDDY, 0, 0) == 0)
                SendMessageW(call.control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, buddy)), 0);
            // The 32-bit range message takes bounds that do not fit in 16 bits.
            if (end)
                SendMessageW(call.control, UDM_SETRANGE32, static_cast<WPARAM>(call.definition->lower),
                             call.definition->upper);
            continue;
        }
        ApplyRuleOption(call, option);
        if (end)
            SendMessageW(call.control, UDM_SETPOS32, 0,
                         static_cast<LPARAM>(static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record)))));
    }
    return 1;
}
