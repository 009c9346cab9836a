// New, edit and delete of a user-table record shown in a list or combo box.
#include <windows.h>

#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "ui/controls/button_actions.h"
#include "ui/controls/list_records.h"

namespace {

// Carries out the New, Edit and Delete actions of a record list: the option's four values name the
// action, the category, the list and the sub-dialog. New and Edit add a provisional record to the
// sheet's table and select it while the sub-dialog runs, then keep or remove it by the dialog's
// result. The outcome reaches the list as a stored record number followed by a refresh.
enum EntryKind : INT { kNewEntry = 0, kEditEntry = 1, kDeleteEntry = 2 };

// The record number behind the list's selection; 0 (a fixed row) without one.
UINT SelectedNumber(HWND list, const ResourceData* listRecord)
{
    LRESULT row = -1;
    LRESULT data = 0;
    if (listRecord->controlTypeId == static_cast<UINT>(ControlType::ListBox)) {
        row = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (row >= 0)
            data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    } else if (listRecord->controlTypeId == static_cast<UINT>(ControlType::ComboBox)) {
        row = SendMessageW(list, CB_GETCURSEL, 0, 0);
        if (row >= 0)
            data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    }
    return row >= 0 && data > 0 ? static_cast<UINT>(data) : 0;
}

// A record made in this sheet goes; a loaded one is only marked deleted until its table is written.
void DropRecord(SettingTable* table, SettingBlock* block)
{
    if (block->flags & kRecordEditedCopy)
        table->RemoveBlock(block);
    else
        block->flags |= kSettingBlockDeleted;
}

void ShowNumber(const ControlCall& call, const ResourceData* listRecord, UINT listId, UINT number)
{
    // The number is stored first, so a handler that reads the current setting during the refresh
    // finds the new one.
    call.sheet->table->SetCurrentDword(FirstSetting(listRecord), number);
    SendMessageW(call.dialog, SheetMsg::RefreshControl, listId, reinterpret_cast<LPARAM>(call.sheet));
}

}  // namespace

bool RunListEntryEdit(const ControlCall& call, const ControlOption* option)
{
    INT kind = 0, category = 0, listId = 0, dialogId = 0;
    if (!OptionValue(option, 0, &kind) || !OptionValue(option, 1, &category) || !OptionValue(option, 2, &listId) ||
        !OptionValue(option, 3, &dialogId))
        return true;
    SettingTable* table = call.sheet->table;
    const ResourceData* listRecord = call.sheet->resources->Find(listId);
    if (table == nullptr || listRecord == nullptr)
        return true;
    const UINT selected = SelectedNumber(GetDlgItem(call.dialog, listId), listRecord);
    SettingBlock* source = selected != 0 ? table->GetBlock(static_cast<UINT>(category), static_cast<INT>(selected),
                                                          kBlockByNumber, 0)
                                         : nullptr;
    if (kind == kDeleteEntry) {
        if (source == nullptr)
            return true;
        DropRecord(table, source);
        ShowNumber(call, listRecord, static_cast<UINT>(listId), 0);
        return true;
    }
    if (kind != kNewEntry && kind != kEditEntry)
        return true;
    if (kind == kEditEntry && source == nullptr)
        return true;
    // The number is reserved before a block exists, so running out of numbers leaves nothing to
    // free.
    const INT free = table->FindFreeNumber(static_cast<UINT>(category), kFirstSheetRecord, kLastSheetRecord);
    if (free < 0)
        return true;
    // An edit works on a clone, so cancelling it leaves the source's settings as they were.
    SettingBlock* entry = kind == kEditEntry ? CloneSettingBlock(source)
                                             : BuildSettingBlock(table->View(), static_cast<UINT>(category), 0);
    if (entry == nullptr)
        return true;
    entry->number = static_cast<UINT>(free);
    // Assigned rather than or-ed, so a clone inherits none of its source's flags; DropRecord later
    // knows the record by this one.
    entry->flags = kRecordEditedCopy;
    // Each way out after this push has exactly one matching pop.
    table->PushSelection();
    if (table->AddBlock(entry, kind == kEditEntry ? source : nullptr, 0) != 1) {
        // The table did not take the block, so it is freed here; once added it is removed through
        // RemoveBlock instead.
        MemFree(entry);
        table->PopSelection();
        return true;
    }
    table->SelectBlock(entry);
    // Without a sub-dialog the result counts as 1, so the entry is kept at once.
    const INT_PTR result = dialogId != 0 ? RunSubDialog(call.sheet->uiModule, call.sheet->dialogModule,
                                                        static_cast<UINT>(dialogId), call.dialog, PropPageDlgProc, TRUE)
                                         : 1;
    table->PopSelection();
    if (result != 1 && result != 8) {
        table->RemoveBlock(entry);
        return true;
    }
    // The source goes only after acceptance: editing loaded record 5 with 100 free marks 5 deleted
    // and shows 100.
    if (kind == kEditEntry)
        DropRecord(table, source);
    ShowNumber(call, listRecord, static_cast<UINT>(listId), static_cast<UINT>(free));
    return true;
}
