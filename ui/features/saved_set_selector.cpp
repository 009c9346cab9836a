// The set selector (combo box 114): lists the printer defaults, the current settings and the
// user's sets, and applies the chosen set to the working block.
#include <prsht.h>

#include <iterator>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "ui/controls/handler_common.h"
#include "ui/features/page_handlers.h"
#include "ui/features/saved_sets.h"

namespace {

// The bound is on the position in the group, not on the items added. Blocks the loop in
// FillSelector skips use it up too, so a user's set at position 32 or later is not listed.
constexpr int kMaxListedBlocks = 32;
constexpr int kBuiltInNameChars = 32;
// Both positions hold only because FillSelector adds these two items first and in this order. A
// combo box with the CBS_SORT style would place them by their text instead.
constexpr LRESULT kDefaultItem = 0;
constexpr LRESULT kCurrentItem = 1;
// Never taken from a set.
constexpr INT kNotTakenFromSets = 373;

void AddItem(HWND combo, const WCHAR* text, LPARAM data)
{
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // CB_ERR and CB_ERRSPACE are both negative; there is then no item to carry the number.
    if (index >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

void EnableDelete(HWND dialog, LRESULT selection)
{
    // The selection is CB_ERR (-1) when nothing is chosen, hence the test for a negative value.
    // The two built-in items stand for no user's set, so there is nothing to delete.
    if (HWND button = GetDlgItem(dialog, kDeleteSetButtonId))
        EnableWindow(button, selection != kDefaultItem && selection != kCurrentItem && selection >= 0);
}

void FillSelector(const ControlCall& call)
{
    HWND combo = call.control;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    WCHAR text[kBuiltInNameChars + 1] = {};
    LoadSheetString(call.sheet, kStringDefaultSet, text, kBuiltInNameChars + 1);
    AddItem(combo, text, kDefaultSetNumber);
    LoadSheetString(call.sheet, kStringCurrentSettings, text, kBuiltInNameChars + 1);
    // Item data 0 marks the current settings; ApplyChosenSet looks up no set for it and changes
    // nothing.
    AddItem(combo, text, 0);
    SettingGroup* group = call.sheet->table->FindGroup(kCategoryDocument);
    for (INT i = 0; group != nullptr && i < group->count && i < kMaxListedBlocks; ++i) {
        const SettingBlock* block = group->blocks[i];
        // The printer defaults' block carries no kSavedSetFlag, so it is not listed a second time
        // here.
        if ((block->flags & kSavedSetFlag) != 0 && (block->flags & kSettingBlockDeleted) == 0)
            AddItem(combo, block->name, static_cast<LPARAM>(block->number));
    }
    SettingBlock* working = CurrentBlock(call.sheet);
    LRESULT selection = kCurrentItem;
    // A working block changed since a set was applied no longer equals that set, so the selector
    // stays on the current settings. Otherwise reserved names the set: with 2003 the item whose
    // data is 2003 is selected, and with 0 the search ends at the current settings item.
    if (working != nullptr && (working->flags & kSettingBlockChanged) == 0) {
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            if (static_cast<UINT>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == working->reserved) {
                selection = i;
                break;
            }
        }
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    EnableDelete(call.dialog, selection);
}

bool IsTakenFromSet(SheetContext* sheet, INT id)
{
    if (id == kNotTakenFromSets)
        return false;
    // A setting without a definition counts as taken; only a definition with the bit set keeps it
    // out.
    const FunctionData* definition = sheet->definitions != nullptr ? sheet->definitions->Find(id) : nullptr;
    return definition == nullptr || (definition->dataMode & kDataModeNotInSets) == 0;
}

// Every entry of the working block the set may give takes the set's value, written directly so
// that nothing enters the change list.
void TakeValues(SheetContext* sheet, SettingBlock* working, SettingBlock* set)
{
    SettingEntry* entries = SettingEntries(working);
    for (UINT i = 0; i < working->count; ++i) {
        SettingEntry* entry = &entries[i];
        const INT id = static_cast<INT>(entry->id);
        SettingEntry* source = FindSettingEntry(set, id);
        // An entry the set lacks, or holds with another type, keeps its working value.
        if (source == nullptr || source->type != entry->type || !IsTakenFromSet(sheet, id))
            continue;
        switch (static_cast<SettingType>(entry->type)) {
        case SettingType::Bool:
        case SettingType::UShort:
        case SettingType::Short:
        case SettingType::Int:
            entry->value = source->value;
            break;
        case SettingType::String:
            // Strings and binaries are read through the set's block and stored through the working
            // block, unlike the plain numbers above. A null result leaves the working value alone.
            if (const WCHAR* text = GetSettingString(set, id))
                SetEntryString(working, entry, text);
            break;
        case SettingType::Binary: {
            UINT size = 0;
            if (const BYTE* bytes = GetSettingBinary(set, id, &size))
                SetEntryBinary(working, entry, bytes, size);
            break;
        }
        default:
            break;
        }
    }
}

LRESULT ApplyChosenSet(const ControlCall& call)
{
    const LRESULT index = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return 1;
    const auto number = static_cast<INT>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    SettingTable* table = call.sheet->table;
    SettingBlock* working = CurrentBlock(call.sheet);
    SettingBlock* set = number != 0 ? table->GetBlock(kCategoryDocument, number, kBlockByNumber, 0) : nullptr;
    if (working == nullptr || set == nullptr)
        return 1;
    SettingBlock* checked = BuildSettingBlock(call.sheet->definitions, kCategoryDocument, 0);
    if (checked == nullptr)
        return 1;
    RoundTripThroughDevmode(call.sheet, set, checked);
    // The paper values are saved before TakeValues overwrites them, so that they can be put back
    // below.
    DWORD paper[std::size(kSetPaperSettings)] = {};
    for (size_t i = 0; i < std::size(kSetPaperSettings); ++i)
        paper[i] = GetSettingDword(working, kSetPaperSettings[i]);
    TakeValues(call.sheet, working, checked);
    // Read from the working block after TakeValues, so a value supplied by the set decides about
    // the set's own paper.
    if (GetSettingDword(working, SettingId::SavedSetApplyPaper) == 0)
        for (size_t i = 0; i < std::size(kSetPaperSettings); ++i)
            SetSettingDword(working, kSetPaperSettings[i], paper[i]);
    // FillSelector finds the chosen item through this number, and only while the changed flag is
    // clear. Both must therefore be set before the refresh below.
    working->reserved = static_cast<UINT>(number);
    // With kSavedSetFlag left on, the working block would pass the test by which sets are listed,
    // counted and saved.
    working->flags &= ~(kSettingBlockChanged | kSavedSetFlag);
    RefreshSheetControls(call.dialog, call.sheet);
    SendMessageW(GetParent(call.dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(call.dialog), 0);
    // Cleared after the refresh, so that changes recorded up to this point are dropped as well.
    table->changeCount = 0;
    MemFree(checked);
    return 1;
}

UINT DialogIdOf(HWND dialog)
{
    // The size field tells a page's own record from other data in DWLP_USER; a mismatch gives id
    // 0, which is not the manager page.
    const auto* record = reinterpret_cast<const PageRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return record != nullptr && record->size == sizeof(PageRecord) ? record->dialogId : 0;
}

}  // namespace

LRESULT CALLBACK SavedSetComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::RefreshControl && message != WM_COMMAND)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call) || call.control == nullptr ||
        call.sheet->table == nullptr)
        return 0;
    if (message == SheetMsg::RefreshControl) {
        FillSelector(call);
        return 1;
    }
    if (HIWORD(wParam) != CBN_SELCHANGE)
        return 1;
    // On the page that only manages sets, a selection just decides whether Delete is available.
    // The settings are not touched.
    if (DialogIdOf(dialog) == kSetManagerDialogId) {
        EnableDelete(dialog, SendMessageW(call.control, CB_GETCURSEL, 0, 0));
        return 1;
    }
    return ApplyChosenSet(call);
}
