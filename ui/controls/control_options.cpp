// The option records of a control: the walk every type handler makes, and the visibility rules
// it applies at each refresh.
#include "ui/controls/page_framework.h"

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"

namespace {

const ControlOption kEndMarker = {0, 0, {0}};

// The values an option must hold: its fixed leading values and, where it has one, the list
// its inner count announces.
bool IsWellFormed(const ControlOption* option)
{
    const UINT count = option->count;
    auto listOf = [&](UINT countAt, UINT perItem) {
        if (count <= countAt || option->values[countAt] < 0)
            return false;
        const ULONGLONG needed = countAt + 1 + static_cast<ULONGLONG>(option->values[countAt]) * perItem;
        return needed <= count;
    };
    switch (static_cast<ControlOptionType>(option->type)) {
    case ControlOptionType::TickSize:
    case ControlOptionType::CommonDialog:
    case ControlOptionType::RadioValue:
    case ControlOptionType::BuddyControl:
        return count >= 1;
    case ControlOptionType::ListEntryEdit:
        return count >= 4;
    case ControlOptionType::ValueList:
    case ControlOptionType::RefreshControls:
        return listOf(0, 1);
    case ControlOptionType::VisibilityRule:
    case ControlOptionType::ListRows:
        return listOf(2, 1);
    case ControlOptionType::ListViewRows:
        return listOf(1, 1);
    case ControlOptionType::SubDialogByValue:
    case ControlOptionType::ListViewColumns:
    case ControlOptionType::BitmapByValue:
    case ControlOptionType::DisplayOtherSetting:
        return listOf(0, 2);
    default:
        return true;   // unknown types carry no count the framework reads
    }
}

// The position of the option in the record; -1 when it is not one of its options.
INT IndexOf(const ResourceData* record, const ControlOption* option)
{
    for (UINT i = 0; i < record->optionCount; ++i) {
        if (record->options[i] == option)
            return static_cast<INT>(i);
    }
    return -1;
}

// The rule's setting as a number: scalars as they are, a String's first character, a Binary's
// first byte; 0 without a block or entry.
DWORD RuleValue(SheetContext* sheet, INT settingId)
{
    SettingBlock* block = sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
    const SettingEntry* entry = block != nullptr ? FindSettingEntry(block, settingId) : nullptr;
    if (entry == nullptr)
        return 0;
    if (entry->type == static_cast<UINT>(SettingType::String)) {
        const WCHAR* text = GetSettingString(block, settingId);
        return text != nullptr ? text[0] : 0;
    }
    if (entry->type == static_cast<UINT>(SettingType::Binary)) {
        UINT size = 0;
        const BYTE* bytes = GetSettingBinary(block, settingId, &size);
        return bytes != nullptr && size != 0 ? bytes[0] : 0;
    }
    return GetSettingDword(block, settingId);
}

}  // namespace

const ControlOption* CmnNextControlOption(const ResourceData* record, const ControlOption* current)
{
    if (record == nullptr || current == &kEndMarker)
        return nullptr;
    INT next = 0;
    if (current != nullptr) {
        const INT at = IndexOf(record, current);
        if (at < 0)
            return nullptr;
        next = at + 1;
    }
    for (UINT i = static_cast<UINT>(next); record->options != nullptr && i < record->optionCount; ++i) {
        if (record->options[i] != nullptr && IsWellFormed(record->options[i]))
            return record->options[i];
    }
    return &kEndMarker;
}

const ControlOption* CmnFindValueListOption(const ResourceData* record, const void*)
{
    for (const ControlOption* option = CmnNextControlOption(record, nullptr); option != nullptr && option->type != 0;
         option = CmnNextControlOption(record, option)) {
        if (option->type == static_cast<UINT>(ControlOptionType::ValueList))
            return option;
    }
    return nullptr;
}

void CmnApplyControlRule(HWND control, const ControlOption* rule, const ResourceData* record, SheetContext* sheet)
{
    if (sheet == nullptr || sheet->locked != 0 || rule == nullptr || rule->count < 3)
        return;
    const INT listed = rule->values[2];
    if (listed < 0 || rule->count < 3 + static_cast<UINT>(listed))
        return;
    INT settingId = rule->values[0];
    if (settingId == 0 && record != nullptr && record->settingCount != 0 && record->settings != nullptr)
        settingId = record->settings[0];
    const DWORD value = RuleValue(sheet, settingId);
    bool found = false;
    for (INT i = 0; i < listed && !found; ++i)
        found = static_cast<DWORD>(rule->values[3 + i]) == value;
    switch (rule->values[1]) {
    case 0:
        ShowWindow(control, found ? SW_SHOW : SW_HIDE);
        break;
    case 1:
        ShowWindow(control, found ? SW_HIDE : SW_SHOW);
        break;
    case 2:
        EnableWindow(control, found);
        break;
    case 3:
        EnableWindow(control, !found);
        break;
    default:
        break;
    }
}
