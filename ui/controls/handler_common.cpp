/*
 * Resolves a dialog message into a ControlCall and gives the control handlers their shared steps
 * on it. The load functions go from the dialog to its sheet, then to the control's record and the
 * definition of its first setting. Changes pass through CheckAndStore, which asks the conflict
 * checker before writing to the setting table, and RefreshSelf then has the dialog redraw the
 * control. CheckChange and CheckAndStore use call.sheet untested, so they need a call that was
 * loaded successfully.
 */
#include "ui/controls/handler_common.h"

#include "common/constraints/conflict_checker.h"
#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"

bool LoadControlCall(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ControlCall* call)
{
    *call = {};
    call->dialog = dialog;
    call->sheet = CmnGetSheetContext(dialog);
    if (call->sheet == nullptr || call->sheet->resources == nullptr)
        return false;
    // Which control is meant depends on the message, so message and both parameters are handed on.
    call->id = CmnGetControlId(dialog, message, wParam, lParam);
    call->record = call->sheet->resources->Find(static_cast<INT>(call->id));
    if (call->record == nullptr)
        return false;
    call->definition = FindDefinition(call->sheet, FirstSetting(call->record));
    // May be NULL when the dialog has no such control; the record alone decides success.
    call->control = GetDlgItem(dialog, static_cast<int>(call->id));
    return true;
}

bool LoadSettingCall(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ControlCall* call)
{
    return LoadControlCall(dialog, message, wParam, lParam, call) && call->definition != nullptr;
}

INT FirstSetting(const ResourceData* record)
{
    // 0 stands for no setting, and FindDefinition turns it away.
    return record != nullptr && record->settingCount > 0 && record->settings != nullptr ? record->settings[0] : 0;
}

FunctionData* FindDefinition(SheetContext* sheet, INT settingId)
{
    if (sheet == nullptr || sheet->definitions == nullptr || settingId == 0)
        return nullptr;
    return sheet->definitions->Find(settingId);
}

SettingBlock* CurrentBlock(SheetContext* sheet)
{
    return sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
}

DWORD CurrentDword(SheetContext* sheet, INT settingId)
{
    SettingBlock* block = CurrentBlock(sheet);
    return block != nullptr ? GetSettingDword(block, settingId) : 0;
}

bool OptionValue(const ControlOption* option, UINT index, INT* value)
{
    if (option == nullptr || index >= option->count)
        return false;
    *value = option->values[index];
    return true;
}

UINT OptionGroupCount(const ControlOption* option, UINT prefix, UINT width)
{
    INT n = 0;
    if (!OptionValue(option, prefix, &n) || n <= 0 || width == 0)
        return 0;
    // OptionValue succeeded, so prefix is below count and the subtraction cannot wrap. With count
    // 9, prefix 1 and width 3 there is room for (9 - 1 - 1) / 3 = 2 groups, so a stated n of 5 is
    // cut to 2.
    const UINT room = (option->count - prefix - 1) / width;
    return static_cast<UINT>(n) < room ? static_cast<UINT>(n) : room;
}

INT CheckChange(const ControlCall& call, DWORD value)
{
    const INT setting = FirstSetting(call.record);
    if (call.sheet->checker == nullptr)
        return 1;
    return call.sheet->checker->CheckSettingChange(call.dialog, static_cast<UINT>(setting), value, call.sheet) != 0;
}

INT CheckAndStore(const ControlCall& call, DWORD value)
{
    const INT setting = FirstSetting(call.record);
    // The check runs before the write, so this function leaves the table unchanged on a refusal.
    if (CheckChange(call, value) == 0)
        return 0;
    if (call.sheet->table != nullptr)
        call.sheet->table->SetCurrentDword(setting, value);
    return 1;
}

LRESULT RefreshSelf(const ControlCall& call)
{
    // SendMessageW returns after the dialog has handled the refresh, so the control is up to date
    // when the caller goes on.
    return SendMessageW(call.dialog, SheetMsg::RefreshControl, call.id, reinterpret_cast<LPARAM>(call.sheet));
}

void ApplyRuleOption(const ControlCall& call, const ControlOption* option)
{
    if (option->type == static_cast<UINT>(ControlOptionType::VisibilityRule))
        CmnApplyControlRule(call.control, option, call.record, call.sheet);
}

int SettingDecimals(const FunctionData* definition)
{
    const UINT option = definition != nullptr ? definition->dataOption : 0;
    // Bits 1, 2 and 4 mean one, two and three decimals. The lowest set bit wins: an option of 6
    // gives 2.
    if (option & 1)
        return 1;
    if (option & 2)
        return 2;
    if (option & 4)
        return 3;
    return 0;
}

void ReadWindowText(HWND window, WCHAR* text, int capacity)
{
    // Gives an empty text for a null window or a failed read. The capacity must be at least 1, as
    // the first and last places are written regardless.
    text[0] = 0;
    if (window != nullptr && GetWindowTextW(window, text, capacity) <= 0)
        text[0] = 0;
    text[capacity - 1] = 0;
}

void SetTextWhenDifferent(HWND window, const WCHAR* text, int readChars)
{
    WCHAR shown[129];
    // readChars counts the terminator and is cut to the buffer. A text longer than the read can
    // return compares as different and is set again.
    if (readChars > 129)
        readChars = 129;
    ReadWindowText(window, shown, readChars);
    // Setting an edit's text moves its caret and can raise EN_CHANGE, which leads back into the
    // commit, so an equal text is left alone.
    if (lstrcmpW(shown, text) != 0)
        SetWindowTextW(window, text);
}

bool HasClass(HWND window, const WCHAR* name)
{
    WCHAR className[32];
    if (window == nullptr || GetClassNameW(window, className, 32) <= 0)
        return false;
    // A longer class name arrives cut to 31 characters and cannot match its full name. The
    // comparison is case-sensitive.
    className[31] = 0;
    return lstrcmpW(className, name) == 0;
}

HWND FindPartner(const ControlCall& call, const WCHAR* className)
{
    if (call.definition == nullptr || call.definition->dependents == nullptr)
        return nullptr;
    for (UINT i = 0; i < call.definition->dependentCount; ++i) {
        const UINT id = call.definition->dependents[i];
        // Dependants serve as control ids here. The control itself is skipped because it may have
        // the wanted class too.
        if (id == 0 || id == call.id)
            continue;
        HWND window = GetDlgItem(call.dialog, static_cast<int>(id));
        // An id without a window in this dialog gives NULL, which HasClass rejects, and the search
        // goes on.
        if (HasClass(window, className))
            return window;
    }
    return nullptr;
}
