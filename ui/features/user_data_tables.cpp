// The printer's user tables (watermarks, custom papers, overlays) loaded into a
// document sheet's table when the sheet is made; each feature page writes its own
// table back when its dialog is confirmed.
#include <optional>
#include <type_traits>

#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "ui/entry/context_slots.h"
#include "ui/features/feature_hooks.h"

namespace {

constexpr DWORD kPageRangeSelection = 4;

// Every stored table of the category, by position, at the end of the sheet's table.
void LoadCategory(SettingStore* store, SettingTable* table, UINT category)
{
    if (store == nullptr)
        return;
    const UINT count = store->CountBlocks(category, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        SettingBlock* block = store->ReadBlock(category, static_cast<INT>(i), kStoreByPosition);
        if (block != nullptr && table->AddBlock(block, nullptr, 0) != 1)
            MemFree(block);
    }
}

// The overlay list's text: the name of its page selection, or its page range.
void SetOverlayDisplay(SettingBlock* block, ConstantView* constants, UINT dataSet)
{
    const DWORD selection = GetSettingDword(block, SettingId::OverlayRecPageSelection);
    const WCHAR* text = nullptr;
    if (selection == kPageRangeSelection)
        text = GetSettingString(block, static_cast<INT>(SettingId::OverlayRecPageRange));
    else if (constants != nullptr)
        text = constants->GetText(dataSet, selection);
    SetSettingString(block, static_cast<INT>(SettingId::OverlayRecDisplay), text != nullptr ? text : u"");
}

void LoadOverlays(SheetContext* sheet, SettingStore* store, UINT dataSet)
{
    if (sheet->constants != nullptr)
        sheet->constants->SelectSet(dataSet);
    if (AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::SelectedOverlay), nullptr) == kSlotAdded)
        SetSheetSlot(sheet, SheetSlotId::SelectedOverlay, 0);
    if (store == nullptr)
        return;
    const UINT count = store->CountBlocks(kCategoryOverlay, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        SettingBlock* block = store->ReadBlock(kCategoryOverlay, static_cast<INT>(i), kStoreByPosition);
        if (block == nullptr)
            continue;
        SetOverlayDisplay(block, sheet->constants, dataSet);
        if (sheet->table->AddBlock(block, nullptr, 0) != 1)
            MemFree(block);
    }
}

}  // namespace

static_assert(std::is_same_v<decltype(&UserDataSheetHook), HookType<HookSlot::DocumentSheetLifecycle>>);
LONG UserDataSheetHook(WORD reason, SheetContext* sheet)
{
    if (reason != PROPSHEETUI_REASON_INIT || sheet == nullptr || sheet->table == nullptr)
        return 1;
    // Without the file kind the tables stay empty; the feature pages still get their slots.
    const WCHAR* path = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::UserData));
    std::optional<SettingStore> opened;
    if (path != nullptr)
        opened.emplace(sheet->definitions, path);
    SettingStore* store = opened ? &*opened : nullptr;
    LoadCategory(store, sheet->table, kCategoryWatermark);
    if (AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::SelectedCustomPaper), nullptr) == kSlotAdded)
        SetSheetSlot(sheet, SheetSlotId::SelectedCustomPaper, 0);
    LoadCategory(store, sheet->table, kCategoryCustomPaper);
    if (sheet->definitions != nullptr)
        if (const FunctionData* selection = sheet->definitions->Find(SettingId::OverlayRecPageSelection))
            LoadOverlays(sheet, store, selection->dataSet);
    return 1;
}
