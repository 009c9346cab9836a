// The editing of a user-data table (custom papers, overlays) by a dialog: unedited records,
// edited copies and one scratch block, and the save of the kept edits to the printer's store.
#include "ui/features/custom_paper.h"

#include <algorithm>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"

namespace {

// Lets a dialog edit one category of the sheet's table so that the changes can be dropped or kept
// as a whole. CopyUserTableForEdit flags the originals as unedited and adds flagged copies and a
// scratch block, which carries both flags; EndUserTableEdit then removes either the copies or the
// originals, and SaveCategory merges what was kept into the store. The two calls must be paired,
// because the first pushes the table's selection and the second pops it. The loops walk a snapshot
// of the block pointers, so they can add and remove blocks on the way.
std::vector<SettingBlock*> Blocks(SettingTable* table, UINT category)
{
    SettingGroup* group = table->FindGroup(category);
    if (group == nullptr)
        return {};
    return std::vector<SettingBlock*>(group->blocks, group->blocks + group->count);
}

bool Contains(const std::vector<INT>& numbers, INT number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// The store keeps the tables another sheet wrote since this one loaded its table (numbers this
// sheet never had); this sheet's records replace those of their numbers, and the ones it
// deleted go. A store that exists but did not load is left alone, so its other classes stay.
void SaveCategory(SheetContext* sheet, UINT category, const std::vector<INT>& loaded)
{
    const WCHAR* path =
        DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return;
    const std::vector<SettingBlock*> kept = Blocks(sheet->table, category);
    // If 1, 2 and 3 were loaded, 1, 3 and 4 are kept and the store holds 1, 2, 3 and 7, then 1, 2
    // and 3 are removed, 7 stays, and 1, 3 and 4 are written.
    std::vector<INT> owned = loaded;
    for (const SettingBlock* block : kept)
        owned.push_back(static_cast<INT>(block->number));
    // Two sheets of one process save one after the other, each over what the other wrote.
    EnterDriverLock();
    {
        // The store is opened inside the lock so that it reads what the previous holder saved. The
        // inner braces destroy it before the lock is released.
        SettingStore store(sheet->definitions, path);
        if (store.IsOpen() && !store.Unreadable()) {
            // The first call only counts, and the second fills in the numbers by position.
            std::vector<INT> ids(store.CountBlocks(category, nullptr, 0));
            if (!ids.empty())
                store.CountBlocks(category, ids.data(), static_cast<UINT>(ids.size()));
            // Removal is by position, so it runs from the end; going forward, each removal would
            // shift the positions still to be visited.
            for (size_t i = ids.size(); i-- > 0;)
                if (Contains(owned, ids[i]))
                    store.RemoveBlock(category, static_cast<INT>(i), kStoreByPosition);
            for (SettingBlock* block : kept)
                store.WriteBlock(block, kStoreAddIfAbsent);
            store.Save();
        }
    }
    LeaveDriverLock();
}

}  // namespace

INT CopyUserTableForEdit(SheetContext* sheet, UINT category, UINT scratch)
{
    SettingTable* table = sheet->table;
    table->PushSelection();
    table->Select(category, 0);
    SettingBlock* firstCopy = nullptr;
    for (SettingBlock* record : Blocks(table, category)) {
        SettingBlock* copy = CloneSettingBlock(record);
        if (copy == nullptr)
            continue;
        copy->flags |= kTableEditCopy;
        if (table->AddBlock(copy, nullptr, 0) != 1) {
            MemFree(copy);
            continue;
        }
        // Set only once the copy is in the table. A record that could not be copied keeps neither
        // flag and so survives both a cancelled and a confirmed edit.
        record->flags |= kTableEditUnedited;
        if (firstCopy == nullptr)
            firstCopy = copy;
    }
    SettingBlock* block = nullptr;
    if (firstCopy != nullptr) {
        block = CloneSettingBlock(firstCopy);
        // The scratch block starts as a clone of the first copy and remembers that copy's number
        // here, since its own is replaced by `scratch` below.
        if (block != nullptr)
            block->reserved = firstCopy->number;
    } else {
        block = BuildSettingBlock(sheet->definitions, category, scratch);
    }
    if (block == nullptr)
        return 1;
    block->number = scratch;
    // Both flags together set the scratch block apart from the edited copies, so IsEditedCopy
    // leaves it out.
    block->flags |= kTableEditUnedited | kTableEditCopy;
    if (table->AddBlock(block, nullptr, 0) != 1) {
        MemFree(block);
        return 1;
    }
    table->Select(category, scratch);
    return 1;
}

INT EndUserTableEdit(SheetContext* sheet, UINT category, UINT scratch, INT result)
{
    SettingTable* table = sheet->table;
    // The scratch block goes first, so neither branch below meets it and it is not saved.
    if (SettingBlock* block = table->GetBlock(category, static_cast<INT>(scratch), kBlockByNumber, 0))
        table->RemoveBlock(block);
    std::vector<SettingBlock*> blocks = Blocks(table, category);
    // Any result other than IDOK or 8 drops the edits: the copies go and the originals lose their
    // mark, without touching the store.
    if (result != IDOK && result != 8) {
        for (size_t i = blocks.size(); i-- > 0;) {
            if ((blocks[i]->flags & kTableEditCopy) != 0)
                table->RemoveBlock(blocks[i]);
            else
                blocks[i]->flags &= ~kTableEditUnedited;
        }
        table->PopSelection();
        return 1;
    }
    std::vector<INT> loaded;
    for (size_t i = blocks.size(); i-- > 0;) {
        if ((blocks[i]->flags & kTableEditUnedited) != 0) {
            // The numbers of the originals are noted before they are removed. A record the user
            // deleted has no kept block, and its number tells SaveCategory to take it out of the
            // store.
            loaded.push_back(static_cast<INT>(blocks[i]->number));
            table->RemoveBlock(blocks[i]);
        }
    }
    // The remaining copies become ordinary records, ready for the next edit.
    for (SettingBlock* block : Blocks(table, category))
        block->flags &= ~kTableEditCopy;
    SaveCategory(sheet, category, loaded);
    table->PopSelection();
    return 1;
}

bool IsEditedCopy(const SettingBlock* block)
{
    return (block->flags & kTableEditCopy) != 0 && (block->flags & kTableEditUnedited) == 0 &&
           (block->flags & kSettingBlockDeleted) == 0;
}

// The flags are tested as well as the number, so an unedited original with the same number is not
// returned.
SettingBlock* FindEditedCopy(SheetContext* sheet, UINT category, UINT number)
{
    for (SettingBlock* block : Blocks(sheet->table, category))
        if (block->number == number && IsEditedCopy(block))
            return block;
    return nullptr;
}

INT CountEditedCopies(SheetContext* sheet, UINT category)
{
    INT count = 0;
    for (const SettingBlock* block : Blocks(sheet->table, category))
        count += IsEditedCopy(block) ? 1 : 0;
    return count;
}

// Replaces the scratch block and takes over `block`: it ends up in the table, or is freed if it
// cannot be added, so the caller must not free it. With null the old scratch block is just
// removed.
void InstallEditScratch(SheetContext* sheet, UINT category, UINT scratch, SettingBlock* block)
{
    SettingTable* table = sheet->table;
    if (SettingBlock* old = table->GetBlock(category, static_cast<INT>(scratch), kBlockByNumber, 0))
        table->RemoveBlock(old);
    if (block == nullptr)
        return;
    block->number = scratch;
    block->flags |= kTableEditUnedited | kTableEditCopy;
    if (table->AddBlock(block, nullptr, 0) != 1) {
        MemFree(block);
        return;
    }
    table->SelectBlock(block);
}
