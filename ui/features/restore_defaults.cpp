// The button that puts a page's settings back to the printer's defaults (set 4): every setting
// a control of the page (and of its panels) shows takes the default's value as it is, with no
// conflict check: the defaults are one consistent set, not a change to be weighed.
#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/features/page_handlers.h"
#include "ui/features/quality_panels.h"
#include "ui/features/restore_defaults.h"
#include "ui/features/saved_sets.h"

namespace {

// Puts default values back by walking a dialog's child windows: each child's control id leads to
// its record, and the record names the settings to copy from the default set into the current one.
// A command from the button enters through RestoreDefaultsBtnProc, and Restore adds the extra work
// three particular dialogs need before it treats the dialog's own children. Values are copied
// first and the controls refreshed afterwards. The callback gets nothing but the sheet, so it can
// be run over panels and pages alike.
constexpr UINT kQualityPage = 20014;
constexpr UINT kFontSubstitutionDialog = 10025;
constexpr UINT kOptionDialog = 10019;
constexpr int kOptionTable = 20030;
constexpr UINT kDataModeNotRestored = 0x8;
constexpr INT kSetAfterSelection = 373;

bool IsRestored(SheetContext* sheet, INT id)
{
    // These ids are ruled out before any lookup. For the others the definition decides: an unknown
    // setting, or one with bit 0x8 in dataMode, keeps its current value.
    if (id == 0 || id == static_cast<INT>(SettingId::SavedSetSelection) || id == kSetAfterSelection)
        return false;
    const FunctionData* definition = FindDefinition(sheet, id);
    return definition != nullptr && (definition->dataMode & kDataModeNotRestored) == 0;
}

void CopyDefault(SheetContext* sheet, SettingBlock* defaults, INT id)
{
    SettingTable* table = sheet->table;
    // A setting the default set does not hold is left alone and not cleared.
    const SettingEntry* entry = FindSettingEntry(defaults, id);
    if (entry == nullptr)
        return;
    // The type is taken from the default's entry, which also decides where its value is read from.
    switch (static_cast<SettingType>(entry->type)) {
    case SettingType::String:
        if (table->CurrentBlock() != nullptr)
            table->SetCurrentString(id, GetSettingString(defaults, id));
        break;
    case SettingType::Binary:
        if (table->CurrentBlock() != nullptr) {
            UINT size = 0;
            const BYTE* bytes = GetSettingBinary(defaults, id, &size);
            if (bytes != nullptr)
                table->SetCurrentBinary(id, bytes, size);
        }
        break;
    default:
        // Types 1 to 4 keep their value in the entry itself; a type outside that range is skipped.
        if (entry->type >= 1 && entry->type <= 4)
            table->SetCurrentDword(id, entry->value);
        break;
    }
}

// The sheet's category-5 tables become the shipped ones, writable. Without a shipped store that
// loads there is nothing to restore from, and the sheet keeps its tables.
void RestoreFontTables(SheetContext* sheet)
{
    const WCHAR* path = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::DefaultUserData));
    // Every early return comes before the first removal, so a failure up to here costs the sheet
    // nothing.
    if (path == nullptr || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return;
    SettingStore store(sheet->definitions, path);
    if (!store.IsOpen() || store.Unreadable())
        return;
    // The shipped blocks are all read before the old ones go. Until the table accepts them they
    // belong to this function.
    std::vector<SettingBlock*> shipped;
    const UINT count = store.CountBlocks(kCategoryFontSubstitution, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        if (SettingBlock* block = store.ReadBlock(kCategoryFontSubstitution, static_cast<INT>(i), kStoreByPosition)) {
            block->flags &= ~kSettingBlockReadOnly;
            shipped.push_back(block);
        }
    }
    SettingTable* table = sheet->table;
    // Asks for position 0 each time because a removal moves the next block up; counting upwards
    // would skip every second one.
    while (SettingBlock* old = table->GetBlock(kCategoryFontSubstitution, 0, kBlockByPosition, 0))
        table->RemoveBlock(old);
    for (SettingBlock* block : shipped) {
        // An answer other than 1 means the table did not take the block, so it has to be freed
        // here.
        if (table->AddBlock(block, nullptr, 0) != 1)
            MemFree(block);
    }
}

void SelectFirstOption(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kOptionTable);
    if (list == nullptr)
        return;
    LVITEMW state = {};
    // The mask says which state bits the message may change, and state gives their new values;
    // with both bits in each, item 0 is selected and focused.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    // FALSE asks for the item to be wholly visible, so the list scrolls even if part of it already
    // shows.
    SendMessageW(list, LVM_ENSUREVISIBLE, 0, FALSE);
}

void RestoreChildren(HWND window, SheetContext* sheet)
{
    // Two passes, so that a control whose look depends on another control's setting is refreshed
    // only when all values are in place.
    EnumChildWindows(window, ApplyDefaultToControlProc, reinterpret_cast<LPARAM>(sheet));
    EnumChildWindows(window, RefreshChildProc, reinterpret_cast<LPARAM>(sheet));
}

void Restore(HWND dialog, SheetContext* sheet, UINT dialogId)
{
    if (dialogId == kQualityPage) {
        if (const PanelTable* panels = SheetPanels(sheet)) {
            // Panel windows that could not be created are NULL and are passed over.
            for (UINT i = 0; i < panels->count && i < kPanelCount; ++i) {
                if (HWND panel = PanelWindow(panels->panels[i]))
                    RestoreChildren(panel, sheet);
            }
        }
    } else if (dialogId == kFontSubstitutionDialog) {
        // The tables are exchanged before the children are refreshed below, so the refresh already
        // sees the new ones.
        RestoreFontTables(sheet);
    } else if (dialogId == kOptionDialog) {
        SelectFirstOption(dialog);
    }
    if (SettingBlock* current = sheet->table->CurrentBlock())
        current->flags |= kSettingBlockChanged;
    // Tells the property sheet, the parent of the page, that this page has changes, which enables
    // its Apply button.
    SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
    RestoreChildren(dialog, sheet);
    // Reset last, so that nothing counted during the copying above remains.
    sheet->table->changeCount = 0;
}

}  // namespace

BOOL CALLBACK ApplyDefaultToControlProc(HWND child, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<SheetContext*>(lParam);
    if (sheet == nullptr || sheet->table == nullptr || sheet->resources == nullptr)
        return TRUE;
    SettingBlock* defaults = sheet->table->GetBlock(kCategoryDocument, static_cast<INT>(kDefaultSetNumber), kBlockByNumber, 0);
    const ResourceData* record = sheet->resources->Find(GetDlgCtrlID(child));
    // Still TRUE for a child without a record or settings: FALSE would end the enumeration and
    // leave the children after it unrestored.
    if (defaults == nullptr || record == nullptr || record->settings == nullptr)
        return TRUE;
    // One control may stand for several settings, and each is judged on its own.
    for (UINT i = 0; i < record->settingCount; ++i) {
        if (IsRestored(sheet, record->settings[i]))
            CopyDefault(sheet, defaults, record->settings[i]);
    }
    return TRUE;
}

LRESULT CALLBACK RestoreDefaultsBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call = {};
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message != WM_COMMAND)
        return 0;
    // The dialog's user data holds its page record, whose dialogId chooses the extra work in
    // Restore. Without a record nothing is restored.
    const auto* record = reinterpret_cast<const PageRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (record != nullptr && call.sheet->table != nullptr)
        Restore(dialog, call.sheet, record->dialogId);
    return 0;
}
