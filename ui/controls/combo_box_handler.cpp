// Combo box: the DataList values in order, each with its display text and the value as item data.
#include <strsafe.h>

#include "common/database/constant_view.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

namespace {

void FillComboBox(const ControlCall& call)
{
    // Each refresh refills the box, so the old items have to go first or they would appear twice.
    SendMessageW(call.control, CB_RESETCONTENT, 0, 0);
    const FunctionData* definition = call.definition;
    if (call.sheet->constants != nullptr)
        call.sheet->constants->SelectSet(definition->dataSet);
    for (UINT i = 0; definition->list != nullptr && i < definition->listCount; ++i) {
        const INT value = definition->list[i];
        // Seventeen characters hold any INT: the longest, -2147483648, takes eleven and the
        // terminator.
        WCHAR number[17];
        const WCHAR* text = number;
        if (definition->dataSet != 0) {
            text = call.sheet->constants != nullptr
                       ? call.sheet->constants->GetText(definition->dataSet, static_cast<UINT>(value))
                       : nullptr;
            if (text == nullptr)
                text = u"";
        } else {
            StringCchPrintfW(number, 17, u"%d", value);
        }
        // The returned index is used rather than i, because a sorting combo box may place the
        // string elsewhere. A negative result means nothing was added, so there is no item to
        // carry the value.
        const LRESULT item = SendMessageW(call.control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (item >= 0)
            SendMessageW(call.control, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(value));
    }
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    const LRESULT count = SendMessageW(call.control, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        // Item data is pointer-sized and a negative value was sign-extended into it; the cast back
        // to DWORD lets -1 match a stored 0xFFFFFFFF. The first match wins if the list repeats a
        // value.
        if (static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) == current) {
            SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
            return;
        }
    }
    // A current value that is not in the list shows as no selection instead of a wrong entry.
    SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

}  // namespace

LRESULT CALLBACK CmnComboBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    // Other notifications, such as the list opening or the focus moving, must not store anything.
    if (message == WM_COMMAND && HIWORD(wParam) != CBN_SELCHANGE)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == WM_COMMAND) {
        const LRESULT item = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
        // With nothing selected there is no item data to read, so the setting stays as it is.
        if (item < 0)
            return 1;
        const auto value = static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
        // The box already shows the user's choice at this point; when the result is 0 the control
        // is refreshed to match the settings again.
        if (CheckAndStore(call, value) == 0)
            RefreshSelf(call);
        return 1;
    }
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        // The end marker comes after the usable options, so the list is filled once the rules
        // before it have run.
        if (option->type == static_cast<UINT>(ControlOptionType::End))
            FillComboBox(call);
    }
    return 1;
}
