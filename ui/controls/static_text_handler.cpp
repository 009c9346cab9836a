// Value and static texts: the display text of a setting's value, or of another
// setting chosen by the value (DisplayOtherSetting).
#include "common/database/constant_view.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

// Acts on RefreshControl alone. It picks the setting to show, then writes that setting's text when
// the End option is reached, so a DisplayOtherSetting option works only if it comes before End.
LRESULT CALLBACK CmnStaticTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    INT shown = FirstSetting(call.record);
    // Read once, before shown can change, so the pairs are compared with the control's own
    // setting.
    const DWORD own = CurrentDword(call.sheet, shown);
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type == static_cast<UINT>(ControlOptionType::DisplayOtherSetting)) {
            const UINT pairs = OptionGroupCount(option, 0, 2);
            for (UINT i = 0; i < pairs; ++i) {
                // Each pair is a value and a setting: with the pair 3, 120 and an own value of 3,
                // setting 120 is shown. The first match wins, and no match keeps the own setting.
                if (static_cast<DWORD>(option->values[1 + 2 * i]) == own) {
                    shown = option->values[2 + 2 * i];
                    break;
                }
            }
        } else if (option->type == static_cast<UINT>(ControlOptionType::End)) {
            const FunctionData* definition = FindDefinition(call.sheet, shown);
            if (definition == nullptr || call.sheet->constants == nullptr)
                continue;
            // Both the data set and the value are those of the shown setting. A value without text
            // clears the control.
            const WCHAR* text = call.sheet->constants->GetText(definition->dataSet, CurrentDword(call.sheet, shown));
            SetWindowTextW(call.control, text != nullptr ? text : u"");
        }
    }
    return 1;
}
