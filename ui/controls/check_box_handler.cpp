// Check box: a two-value setting; Attribute bit 0 inverts the box.
#include "common/database/function_definition.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr UINT kInvertBox = 1;

// A DataSet and two DataList values map the box to those; else to 0 and 1.
bool HasValueMapping(const FunctionData* definition)
{
    // All three tests must pass before list[0] and list[1] may be read; a one-value list falls
    // back to 0 and 1.
    return definition->dataSet != 0 && definition->listCount >= 2 && definition->list != nullptr;
}

bool ShowsChecked(const FunctionData* definition, DWORD value)
{
    if (!HasValueMapping(definition))
        return value != 0;
    // The off value is tested first, so it wins when both entries are equal. With a list of 5 and
    // 9, 9 gives true, 5 gives false, and 7, being neither, also gives false.
    if (value == static_cast<DWORD>(definition->list[0]))
        return false;
    return value == static_cast<DWORD>(definition->list[1]);
}

}  // namespace

LRESULT CALLBACK CmnCheckBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    const bool inverted = (call.record->attribute & kInvertBox) != 0;
    if (message == WM_COMMAND) {
        bool checked = SendMessageW(call.control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // The refresh below makes the same flip, so a stored value comes back as the box the user
        // left. A ticked inverted box stores 0, or list[0] with a mapping.
        if (inverted)
            checked = !checked;
        DWORD value = checked ? 1 : 0;
        if (HasValueMapping(call.definition))
            value = static_cast<DWORD>(call.definition->list[checked ? 1 : 0]);
        // A refused change is shown again by the check's own page refresh.
        CheckAndStore(call, value);
        return 1;
    }
    // The walk hands out an end marker after the last usable option, so the box is set after the
    // rules before it, even for a record without options.
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type != static_cast<UINT>(ControlOptionType::End))
            continue;
        bool checked = ShowsChecked(call.definition, CurrentDword(call.sheet, FirstSetting(call.record)));
        if (inverted)
            checked = !checked;
        SendMessageW(call.control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return 1;
}
