// Push button: sub-dialogs, list-record editing and the common dialogs of its options.
#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "ui/controls/button_actions.h"
#include "ui/controls/type_handlers.h"

// The dialog edits a copy held under a temporary number from 100 to 999, so cancelling only has to
// drop that copy. Every exit returns true, even when no dialog was shown, so the button counts as
// used.
bool RunSubDialogByValue(const ControlCall& call, const ControlOption* option)
{
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    const UINT pairs = OptionGroupCount(option, 0, 2);
    UINT dialogId = 0;
    // The search ends at the first non-zero id; a matching pair with id 0 does not stop it.
    for (UINT i = 0; i < pairs && dialogId == 0; ++i) {
        if (static_cast<DWORD>(option->values[1 + 2 * i]) == current)
            dialogId = static_cast<UINT>(option->values[2 + 2 * i]);
    }
    SettingTable* table = call.sheet->table;
    SettingBlock* working = CurrentBlock(call.sheet);
    if (dialogId == 0 || working == nullptr)
        return true;
    // Kept by value, because the number is needed after the source block has been removed.
    const UINT category = working->category;
    const UINT number = working->number;
    SettingBlock* source = table->GetBlock(category, static_cast<INT>(number), kBlockByNumber, 0);
    const INT free = table->FindFreeNumber(category, 100, 999);
    SettingBlock* copy = source != nullptr && free >= 0 ? CloneSettingBlock(source) : nullptr;
    if (copy == nullptr)
        return true;
    copy->number = static_cast<UINT>(free);
    // Each way out after this push has to pop once, or the table stays on the wrong selection.
    table->PushSelection();
    if (table->AddBlock(copy, nullptr, 0) != 1) {
        // The table has not taken the copy, so it is freed here; once added, it is removed through
        // the table instead.
        MemFree(copy);
        table->PopSelection();
        return true;
    }
    table->SelectBlock(copy);
    const INT_PTR result = RunSubDialog(call.sheet->uiModule, call.sheet->dialogModule, dialogId, call.dialog,
                                        PropPageDlgProc, TRUE);
    table->PopSelection();
    // A change the conflict check accepted in the dialog put its snapshot in the copy's place.
    copy = table->GetBlock(category, free, kBlockByNumber, 0);
    if (copy == nullptr)
        return true;
    if (result == 1 || result == 8) {
        // The source goes before the copy takes over its number, so the two never share one. The
        // controls are then initialised again to show the new block.
        table->RemoveBlock(source);
        copy->number = number;
        table->SelectBlock(copy);
        EnumChildWindows(call.dialog, InitDialogChildProc, reinterpret_cast<LPARAM>(call.sheet));
    } else {
        table->RemoveBlock(copy);
    }
    return true;
}

LRESULT CALLBACK CmnButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND && message != SheetMsg::RefreshControl)
        return 0;
    if (message == WM_COMMAND && HIWORD(wParam) != BN_CLICKED)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    bool used = false;
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        // A refresh applies the rules only: no action runs, used stays false and the result is 0.
        if (message == SheetMsg::RefreshControl) {
            ApplyRuleOption(call, option);
            continue;
        }
        switch (static_cast<ControlOptionType>(option->type)) {
        case ControlOptionType::SubDialogByValue:
            // The call stands left of the || so that it runs even when an earlier option has
            // already set used; swapping the operands would skip it.
            used = RunSubDialogByValue(call, option) || used;
            break;
        case ControlOptionType::ListEntryEdit:
            used = RunListEntryEdit(call, option) || used;
            break;
        case ControlOptionType::CommonDialog:
            used = RunCommonDialog(call, option) || used;
            break;
        default:
            break;
        }
    }
    return used ? 1 : 0;
}
