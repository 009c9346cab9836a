// Saved setting sets in the sheet's table and in the printer's saved-sets store.
#include "ui/features/saved_sets.h"

#include <type_traits>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/secrets_at_rest.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "common/stores/setting_store.h"
#include "ui/controls/page_framework.h"
#include "ui/features/feature_hooks.h"

namespace {


bool IsPaperSetting(INT id)
{
    for (INT paper : kSetPaperSettings)
        if (paper == id)
            return true;
    return false;
}

// The counterpart of IsTakenFromSet for comparing: a setting without a definition is not excluded
// and is therefore compared.
bool IsExcludedFromSets(SheetContext* sheet, INT id)
{
    const FunctionData* definition = sheet->definitions != nullptr ? sheet->definitions->Find(id) : nullptr;
    return definition != nullptr && (definition->dataMode & kDataModeNotInSets) != 0;
}

// The caller has already checked that both entries have the same id and type, so only the type of
// x is looked at. A type not listed here counts as unequal, which makes the whole comparison fail.
bool EqualValues(SettingBlock* a, SettingEntry* x, SettingBlock* b, SettingEntry* y)
{
    switch (static_cast<SettingType>(x->type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int:
        return x->value == y->value;
    case SettingType::String: {
        const WCHAR* s = GetSettingString(a, static_cast<INT>(x->id));
        const WCHAR* t = GetSettingString(b, static_cast<INT>(y->id));
        // A missing string equals an empty one.
        return lstrcmpW(s != nullptr ? s : u"", t != nullptr ? t : u"") == 0;
    }
    case SettingType::Binary: {
        UINT sizeA = 0;
        UINT sizeB = 0;
        const BYTE* p = GetSettingBinary(a, static_cast<INT>(x->id), &sizeA);
        const BYTE* q = GetSettingBinary(b, static_cast<INT>(y->id), &sizeB);
        // Checking the sizes first keeps the loop inside both buffers. When both are 0, neither
        // pointer is read.
        if (sizeA != sizeB)
            return false;
        for (UINT i = 0; i < sizeA; ++i)
            if (p[i] != q[i])
                return false;
        return true;
    }
    default:
        return false;
    }
}

template <HookSlot Slot>
HookType<Slot> FirstHook()
{
    return GetHook<Slot>(0);
}

// Set 4: the printer's default document settings.
void AddDefaultSet(SheetContext* sheet)
{
    SettingBlock* block = BuildSettingBlock(sheet->definitions, kCategoryDocument, 0);
    if (block == nullptr)
        return;
    DevmodeHolder holder;
    holder.Init(sheet->printer, sheet->printerInfo, nullptr, DevmodeSource::GlobalDevmode);
    // Without a registered hook the block keeps the values BuildSettingBlock gave it.
    if (auto hook = FirstHook<HookSlot::DevmodeToSettings>())
        hook(sheet->printer, sheet->printerInfo, &holder, block);
    holder.Free();
    ClearSecretsAtRest(block);
    block->number = kDefaultSetNumber;
    // The set's number is kept twice: in the block, where GetBlock finds it, and as a setting,
    // which MarkMatchingSet reads from the working block.
    SetSettingDword(block, SettingId::SavedSetSelection, kDefaultSetNumber);
    // With 1, choosing the printer defaults also applies their paper settings.
    SetSettingDword(block, SettingId::SavedSetApplyPaper, 1);
    // The table takes ownership only when AddBlock answers 1; otherwise the block is still ours to
    // free.
    if (sheet->table->AddBlock(block, nullptr, 0) != 1)
        MemFree(block);
}

// The stored sets, by id. A stored id that a block of the table already has is left out, so
// that a number always names one block.
void AddStoredSets(SheetContext* sheet)
{
    const WCHAR* path = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::SavedSets));
    if (path == nullptr)
        return;
    SettingStore store(sheet->definitions, path);
    // The call without a buffer only counts; the second call fills the ids and its result trims
    // the vector. If 3 were counted and 2 delivered, the loop would see 2.
    std::vector<INT> ids(store.CountBlocks(kCategoryDocument, nullptr, 0));
    if (ids.empty())
        return;
    ids.resize(store.CountBlocks(kCategoryDocument, ids.data(), static_cast<UINT>(ids.size())));
    for (INT id : ids) {
        // Because AddDefaultSet runs first, a stored set with id 4 also gives way to the printer
        // defaults once they are in the table.
        if (sheet->table->GetBlock(kCategoryDocument, id, kBlockByNumber, 0) != nullptr)
            continue;
        SettingBlock* block = store.ReadBlock(kCategoryDocument, id, kStoreById);
        if (block == nullptr)
            continue;
        // The flag is set on reading, since the selector, the count, the name check and
        // SaveSetsToFile recognise a user's set by it alone.
        block->flags |= kSavedSetFlag;
        if (sheet->table->AddBlock(block, nullptr, 0) != 1)
            MemFree(block);
    }
}

// Lets the selector open on the set the settings came from. If the working block names set 2001
// and its values still equal that set, reserved becomes 2001 and FillSelector selects it. After
// any compared difference reserved is left as it was.
void MarkMatchingSet(SheetContext* sheet)
{
    SettingBlock* working = sheet->table->CurrentBlock();
    if (working == nullptr)
        return;
    const DWORD number = GetSettingDword(working, SettingId::SavedSetSelection);
    SettingBlock* set = sheet->table->GetBlock(kCategoryDocument, static_cast<INT>(number), kBlockByNumber, 0);
    // The lookup may return the working block itself, which would always match.
    if (set == nullptr || set == working)
        return;
    const BOOL skipPaper = GetSettingDword(set, SettingId::SavedSetApplyPaper) == 0;
    if (CompareSetWithSettings(sheet, working, set, skipPaper) == 1)
        working->reserved = number;
}

}  // namespace

// Entries are compared by position, so both blocks must list their settings in the same order. The
// loop follows a, and so the order of the arguments matters when the counts differ.
INT CompareSetWithSettings(SheetContext* sheet, SettingBlock* a, SettingBlock* b, BOOL skipPaper)
{
    if (sheet == nullptr || a == nullptr || b == nullptr)
        return 0;
    SettingEntry* x = SettingEntries(a);
    SettingEntry* y = SettingEntries(b);
    for (UINT i = 0; i < a->count; ++i) {
        // The count is tested first so that y is not read past its end. Ids and types must agree
        // even for settings whose values are skipped below.
        if (i >= b->count || x[i].id != y[i].id || x[i].type != y[i].type)
            return 0;
        const INT id = static_cast<INT>(x[i].id);
        // The set's number differs between a set and other settings by nature, so it says nothing
        // about equality.
        if (id == static_cast<INT>(SettingId::SavedSetSelection) || IsExcludedFromSets(sheet, id) ||
            (skipPaper && IsPaperSetting(id)))
            continue;
        if (!EqualValues(a, &x[i], b, &y[i]))
            return 0;
    }
    return 1;
}

BOOL SaveSetsToFile(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->table == nullptr)
        return FALSE;
    const WCHAR* path = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::SavedSets));
    // A printer without a saved-sets file has nothing to write, which is not reported as a
    // failure.
    if (path == nullptr)
        return TRUE;
    SettingStore store(sheet->definitions, path);
    std::vector<INT> ids(store.CountBlocks(kCategoryDocument, nullptr, 0));
    if (!ids.empty())
        ids.resize(store.CountBlocks(kCategoryDocument, ids.data(), static_cast<UINT>(ids.size())));
    // The old sets are removed first, and the table's sets written afterwards, so a set deleted in
    // the sheet disappears from the store too. The ids were collected beforehand, so removing does
    // not disturb the listing.
    for (INT id : ids)
        store.RemoveBlock(kCategoryDocument, id, kStoreById);
    SettingTable* table = sheet->table;
    std::vector<UINT> numbers(static_cast<size_t>(table->ListNumbers(kCategoryDocument, nullptr, 0)));
    if (!numbers.empty())
        table->ListNumbers(kCategoryDocument, numbers.data(), static_cast<INT>(numbers.size()));
    for (UINT number : numbers) {
        SettingBlock* block = table->GetBlock(kCategoryDocument, static_cast<INT>(number), kBlockByNumber, 0);
        // This leaves out the printer defaults and the working block, which carry no
        // kSavedSetFlag, and sets marked as deleted.
        if (block != nullptr && (block->flags & kSavedSetFlag) != 0 && (block->flags & kSettingBlockDeleted) == 0)
            store.WriteBlock(block, kStoreAddIfAbsent);
    }
    return store.Save();
}

// The values travel from source to a first DEVMODE, by merge to a second one, and from there to
// target. If either holder has no accessor, target stays as the caller passed it.
void RoundTripThroughDevmode(SheetContext* sheet, SettingBlock* source, SettingBlock* target)
{
    if (sheet == nullptr || source == nullptr || target == nullptr)
        return;
    DevmodeHolder written;
    written.Init(sheet->printer, sheet->printerInfo, nullptr, DevmodeSource::PrinterDevmode);
    if (written.accessor == nullptr)
        return;
    if (auto hook = FirstHook<HookSlot::SettingsToDevmode>())
        hook(sheet->printer, sheet->printerInfo, source, &written);
    // A merge into a fresh holder checks every value against its definition (a holder merged
    // with itself would take its own private block unchecked).
    DevmodeHolder checked;
    checked.Init(sheet->printer, sheet->printerInfo, nullptr, DevmodeSource::PrinterDevmode);
    if (checked.accessor == nullptr)
        return;
    checked.Merge(sheet->printer, sheet->printerInfo, written.accessor);
    if (auto hook = FirstHook<HookSlot::DevmodeToSettings>())
        hook(sheet->printer, sheet->printerInfo, &checked, target);
    ClearSecretsAtRest(target);
}

INT CountUserSets(SheetContext* sheet)
{
    SettingGroup* group = sheet->table != nullptr ? sheet->table->FindGroup(kCategoryDocument) : nullptr;
    INT count = 0;
    // The same test as in the selector, but over the whole group, so sets beyond the selector's
    // bound count too.
    for (INT i = 0; group != nullptr && i < group->count; ++i)
        if ((group->blocks[i]->flags & kSavedSetFlag) != 0 && (group->blocks[i]->flags & kSettingBlockDeleted) == 0)
            ++count;
    return count;
}

INT SavedSetLimit(SheetContext* sheet)
{
    PrinterInfoView infos(sheet->printer, sheet->printerInfo);
    return GetPrinterInfoInt(&infos, PrinterInfoId::SavedSetLimit, 0);
}

bool IsSetNameTaken(SheetContext* sheet, const WCHAR* name)
{
    WCHAR stored[kSettingBlockNameChars] = {};
    // The name is cut as it would be stored before comparing. Two names of 40 characters that
    // differ only in the last one are therefore the same name here.
    lstrcpynW(stored, name, kSettingBlockNameChars);
    for (UINT id : {kStringDefaultSet, kStringCurrentSettings}) {
        WCHAR builtIn[kSettingBlockNameChars + 1] = {};
        // An absent string loads as empty text, so an empty name then counts as taken.
        LoadSheetString(sheet, id, builtIn, kSettingBlockNameChars + 1);
        if (lstrcmpW(stored, builtIn) == 0)
            return true;
    }
    SettingGroup* group = sheet->table != nullptr ? sheet->table->FindGroup(kCategoryDocument) : nullptr;
    for (INT i = 0; group != nullptr && i < group->count; ++i) {
        const SettingBlock* block = group->blocks[i];
        // A set marked as deleted gives its name free at once.
        if ((block->flags & kSavedSetFlag) != 0 && (block->flags & kSettingBlockDeleted) == 0 &&
            lstrcmpW(stored, block->name) == 0)
            return true;
    }
    return false;
}

void LoadSheetString(SheetContext* sheet, UINT id, WCHAR* text, int capacity)
{
    if (capacity <= 0)
        return;
    // Emptied first, so the caller gets a terminated string even without a sheet, a module or the
    // string.
    text[0] = 0;
    if (sheet != nullptr && sheet->stringModule != nullptr)
        LoadStringInUserLanguage(sheet->stringModule, id, text, capacity);
}

void ShowSetMessage(HWND owner, SheetContext* sheet, UINT stringId)
{
    WCHAR text[129] = {};
    LoadSheetString(sheet, stringId, text, 129);
    MessageBoxW(owner, text, nullptr, MB_ICONEXCLAMATION);
}

// The request keeps the caller's pointers, so path, filter and extension must outlive the dialog
// call. The path must be writable, hold MAX_PATH characters and start with a name or a terminator,
// because the dialog reads it as the initial file name.
OPENFILENAMEW FileDialogRequest(HWND owner, WCHAR* path, LPCWSTR filter, DWORD flags, LPCWSTR extension)
{
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    request.lpstrFilter = filter;
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = MAX_PATH;
    request.Flags = flags;
    request.lpstrDefExt = extension;
    return request;
}

void RefreshSheetControls(HWND page, SheetContext* sheet)
{
    const LPARAM context = reinterpret_cast<LPARAM>(sheet);
    // EnumChildWindows also visits nested windows, so the page's controls can be reached here and
    // again below. A control's refresh must therefore bear being repeated, as FillSelector does by
    // emptying the list first. A page without a parent still gets its own pass.
    if (HWND parent = GetParent(page))
        EnumChildWindows(parent, RefreshChildProc, context);
    EnumChildWindows(page, RefreshChildProc, context);
}

// A change to either signature stops the build here.
static_assert(std::is_same_v<decltype(&SavedSetsSheetHook), HookType<HookSlot::DocumentSheetLifecycle>>);
// The order matters: the defaults claim number 4 before stored sets are read, and matching needs
// all sets in the table. Other reasons, or a sheet without a table, answer 1 without doing
// anything.
LONG SavedSetsSheetHook(WORD reason, SheetContext* sheet)
{
    if (reason != PROPSHEETUI_REASON_INIT || sheet == nullptr || sheet->table == nullptr)
        return 1;
    AddDefaultSet(sheet);
    AddStoredSets(sheet);
    MarkMatchingSet(sheet);
    return 1;
}
