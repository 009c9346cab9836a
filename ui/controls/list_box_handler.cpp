// List box: fixed rows and user-table records (ListRows), or the DataList values.
#include "common/database/constant_view.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/list_records.h"
#include "ui/controls/type_handlers.h"

namespace {

// Counts the terminating null as well.
constexpr int kRowTextChars = 64;

// The row data holds the setting value that the row stands for. It is attached through the index
// LB_ADDSTRING returns, because a sorted box may not put the new row last; a negative index means
// that the row was not added.
void AddRow(HWND box, const WCHAR* text, LPARAM data)
{
    const LRESULT row = SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (row >= 0)
        SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(row), data);
}

// ListRows {category; name setting; n; n string ids}.
void FillFromRecords(const ControlCall& call, const ControlOption* option)
{
    // Clearing first keeps repeated refreshes from doubling the rows.
    SendMessageW(call.control, LB_RESETCONTENT, 0, 0);
    INT category = 0;
    INT nameSetting = 0;
    OptionValue(option, 0, &category);
    OptionValue(option, 1, &nameSetting);
    // Value 2 holds the count, so the string ids start at index 3.
    const UINT fixedRows = OptionGroupCount(option, 2, 1);
    for (UINT i = 0; i < fixedRows; ++i) {
        WCHAR text[kRowTextChars] = {};
        LoadStringInUserLanguage(call.sheet->stringModule, static_cast<UINT>(option->values[3 + i]), text,
                                 kRowTextChars);
        // Fixed rows all carry 0, so picking one stores 0, and a current value of 0 selects the
        // first of them.
        AddRow(call.control, text, 0);
    }
    // User records follow the fixed rows and carry their block number. Their text is the block's
    // own name unless the option names a setting to read it from.
    ForEachListedBlock(call.sheet->table, static_cast<UINT>(category), [&](SettingBlock* block) {
        const WCHAR* name = nameSetting != 0 ? GetSettingString(block, nameSetting) : block->name;
        AddRow(call.control, name != nullptr ? name : u"", static_cast<LPARAM>(block->number));
    });
}

// Returns false without a definition, though the box has been emptied by then; a definition with
// no list counts as success with no rows.
bool FillFromDefinition(const ControlCall& call)
{
    SendMessageW(call.control, LB_RESETCONTENT, 0, 0);
    const FunctionData* definition = call.definition;
    if (definition == nullptr)
        return false;
    for (UINT i = 0; definition->list != nullptr && i < definition->listCount; ++i) {
        const INT value = definition->list[i];
        const WCHAR* text = call.sheet->constants != nullptr
                                ? call.sheet->constants->GetText(definition->dataSet, static_cast<UINT>(value))
                                : nullptr;
        // A value without text still gets a blank row, so it can be shown as selected.
        AddRow(call.control, text != nullptr ? text : u"", value);
    }
    return true;
}

// Finds the row by its data, not its position, and takes the first match; without one the freshly
// filled box has no selection. Setting the selection this way sends no LBN_SELCHANGE, so nothing
// is stored again.
void SelectCurrentRow(const ControlCall& call)
{
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    const LRESULT count = SendMessageW(call.control, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        // Comparing 32 bits lets a sign-extended -1 match a current value of 0xFFFFFFFF.
        if (static_cast<DWORD>(SendMessageW(call.control, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)) == current) {
            SendMessageW(call.control, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            return;
        }
    }
}

}  // namespace

LRESULT CALLBACK CmnListBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == WM_COMMAND) {
        if (HIWORD(wParam) != LBN_SELCHANGE)
            return 1;
        const LRESULT row = SendMessageW(call.control, LB_GETCURSEL, 0, 0);
        // A negative result means that no row is selected, so there is nothing to store.
        if (row < 0)
            return 1;
        const auto value = static_cast<DWORD>(SendMessageW(call.control, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        // The box refreshes itself just when CheckAndStore returns 0.
        if (CheckAndStore(call, value) == 0)
            RefreshSelf(call);
        return 1;
    }
    bool listed = false;
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type == static_cast<UINT>(ControlOptionType::ListRows)) {
            FillFromRecords(call, option);
            listed = true;
        } else if (option->type == static_cast<UINT>(ControlOptionType::End)) {
            // The End option finishes the refresh, so ListRows entries must come before it. The
            // definition is used when none was found; otherwise its reset would wipe the rows just
            // added. The selection comes last because it needs the filled rows.
            if (!listed && !FillFromDefinition(call))
                return 0;
            SelectCurrentRow(call);
        }
    }
    return 1;
}
