// The font-substitution table in the document sheet: the resident fonts and the stored
// tables loaded at INIT and freed at DESTROY, and dialog 10025, which writes the tables to the
// user-data store on OK and reloads them on any other button.
#include <type_traits>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"
#include "ui/entry/context_slots.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/font_substitution.h"
#include "ui/features/page_handlers.h"
#include "ui/features/resident_fonts.h"

namespace {

// Callback that INIT hands to AddContextSlot. The slot keeps the ResidentFontTable pointer as an
// integer, so this cast must match the ones in SheetResidentFonts and in the hook.
void ReleaseResidentFonts(ULONG_PTR value)
{
    FreeResidentFontTable(reinterpret_cast<ResidentFontTable*>(value));
}

// Copies the group's block pointers, so a caller can remove blocks from the table while it walks
// the copy. The blocks themselves are not copied and still belong to the table. A missing group
// gives an empty list.
std::vector<SettingBlock*> CategoryBlocks(SettingTable* table)
{
    SettingGroup* group = table->FindGroup(kCategoryFontSubstitution);
    if (group == nullptr)
        return {};
    return std::vector<SettingBlock*>(group->blocks, group->blocks + group->count);
}

void RemoveCategoryBlocks(SettingTable* table)
{
    const std::vector<SettingBlock*> blocks = CategoryBlocks(table);
    for (size_t i = blocks.size(); i-- > 0;)
        table->RemoveBlock(blocks[i]);
}

}  // namespace

// Null stands for three cases alike: no sheet, no slot, or a slot whose value is still 0.
ResidentFontTable* SheetResidentFonts(SheetContext* sheet)
{
    ContextSlot* slot =
        sheet != nullptr ? FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::FontTables)) : nullptr;
    return slot != nullptr ? reinterpret_cast<ResidentFontTable*>(slot->value) : nullptr;
}

// Adds to the table without clearing it first, so a reload has to call RemoveCategoryBlocks before
// this, or the stored blocks would be there twice. The sheet and its table must not be null; the
// callers test both.
void LoadFontSubstitutionBlocks(SheetContext* sheet)
{
    DriverFileTable files(sheet->printer, sheet->printerInfo);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return;
    SettingStore store(sheet->definitions, path);
    const UINT count = store.CountBlocks(kCategoryFontSubstitution, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        SettingBlock* block = store.ReadBlock(kCategoryFontSubstitution, static_cast<INT>(i), kStoreByPosition);
        // The table owns the block once AddBlock returns 1. A block it turns down is freed here,
        // as nothing else holds it.
        if (block != nullptr && sheet->table->AddBlock(block, nullptr, 0) != 1)
            MemFree(block);
    }
}

// Returns the first block whose face matches. The comparison is case-sensitive, so "Arial" does
// not find "arial". The block stays the table's, and a reload in the dialog takes it out, so do
// not keep the pointer across one.
SettingBlock* FindFontSubstitution(SheetContext* sheet, LPCWSTR face)
{
    if (sheet == nullptr || sheet->table == nullptr || face == nullptr)
        return nullptr;
    for (SettingBlock* block : CategoryBlocks(sheet->table)) {
        const WCHAR* stored = GetSettingString(block, static_cast<INT>(SettingId::FontSubRecFace));
        if (stored != nullptr && lstrcmpW(stored, face) == 0)
            return block;
    }
    return nullptr;
}

void SaveFontSubstitutionBlocks(SheetContext* sheet)
{
    DriverFileTable files(sheet->printer, sheet->printerInfo);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return;
    // Two sheets of one process save one after the other.
    EnterDriverLock();
    {
        // The inner scope destroys the store before the lock is released. If the store did not
        // open or could not be read, nothing is removed or saved, and its present contents stay as
        // they are.
        SettingStore store(sheet->definitions, path);
        if (store.IsOpen() && !store.Unreadable()) {
            // By position from the last, so each removal leaves the earlier positions in place;
            // a read-only table is never removed, and its block is never written again.
            const UINT count = store.CountBlocks(kCategoryFontSubstitution, nullptr, 0);
            // With three blocks i runs 2, 1, 0; with none the body is not entered.
            for (UINT i = count; i-- > 0;)
                store.RemoveBlock(kCategoryFontSubstitution, static_cast<INT>(i), kStoreByPosition);
            // Appending after the removals keeps the blocks in the table's order.
            for (SettingBlock* block : CategoryBlocks(sheet->table)) {
                if ((block->flags & kSettingBlockReadOnly) == 0)
                    store.WriteBlock(block, kStoreAppend);
            }
            store.Save();
        }
    }
    LeaveDriverLock();
}

// Stops the build if the hook's signature drifts from the type its slot expects.
static_assert(std::is_same_v<decltype(&FontSubstitutionSheetHook), HookType<HookSlot::DocumentSheetLifecycle>>);
LONG FontSubstitutionSheetHook(WORD reason, SheetContext* sheet)
{
    if (sheet == nullptr)
        return 1;
    if (reason == PROPSHEETUI_REASON_INIT) {
        // The slot frees its table when the sheet's slots go, should DESTROY never come.
        const INT added = AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::FontTables), ReleaseResidentFonts);
        // When the slot already holds a table, it is kept; loading another would overwrite the
        // pointer and leak the first.
        if (added != kSlotNotAdded && SheetResidentFonts(sheet) == nullptr) {
            DriverFileTable files(sheet->printer, sheet->printerInfo);
            const WCHAR* module = files.FindFile(static_cast<UINT>(FileKind::FontModule));
            if (ResidentFontTable* fonts = LoadResidentFontTable(sheet->printer, module))
                SetSheetSlot(sheet, SheetSlotId::FontTables, reinterpret_cast<ULONG_PTR>(fonts));
        }
        if (sheet->table != nullptr)
            LoadFontSubstitutionBlocks(sheet);
    } else if (reason == PROPSHEETUI_REASON_DESTROY) {
        FreeResidentFontTable(SheetResidentFonts(sheet));
        // Clearing the slot right after the free keeps the dead pointer from reaching
        // ReleaseResidentFonts when the slots go.
        SetSheetSlot(sheet, SheetSlotId::FontTables, 0);
    }
    return 1;
}

LRESULT CALLBACK FontSubstitutionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (message == SheetMsg::PageCommand && sheet != nullptr && sheet->table != nullptr) {
        if (LOWORD(wParam) == IDOK) {
            SaveFontSubstitutionBlocks(sheet);
        } else {
            // Drops the edits held in the sheet's table, then reads the stored blocks back. If no
            // user-data file is found, the category stays empty.
            RemoveCategoryBlocks(sheet->table);
            LoadFontSubstitutionBlocks(sheet);
        }
    }
    // Every message ends here, so the save or reload is done before the common code handles the
    // button.
    return CmnDialogEndProc(dialog, message, wParam, lParam);
}
