// Radio button: each button of a group has its own record and RadioValue.
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

// Stores a radio button's value when it is clicked and sets its check mark on a refresh, both
// through the ControlCall that LoadControlCall fills. Other messages, and calls that cannot be
// loaded, return 0.
LRESULT CALLBACK CmnRadioButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    const auto radioValue = static_cast<UINT>(ControlOptionType::RadioValue);
    if (message == WM_COMMAND) {
        // The last readable RadioValue wins; a record without one stores 0.
        INT value = 0;
        for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
             option = CmnNextControlOption(call.record, option)) {
            INT v = 0;
            if (option->type == radioValue && OptionValue(option, 0, &v))
                value = v;
        }
        if (CheckAndStore(call, static_cast<DWORD>(value)) == 0)
            RefreshSelf(call);
        return 1;
    }
    // Each button compares the setting with its own value, so a refresh has to reach every button
    // of the group to move the mark. The result stays 0 without a readable RadioValue.
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    LRESULT result = 0;
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        INT v = 0;
        if (option->type == radioValue && OptionValue(option, 0, &v)) {
            SendMessageW(call.control, BM_SETCHECK, current == static_cast<DWORD>(v) ? BST_CHECKED : BST_UNCHECKED, 0);
            result = 1;
        }
    }
    return result;
}
