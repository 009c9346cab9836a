// The setting table: groups and their block lists are plain pointer arrays in
// global memory. Membership tests compare pointers, so a caller must not keep a
// block pointer past RemoveBlock (the table itself forgets it as current).
#include "common/devmode/setting_table.h"

#include "common/services/codecs.h"
#include "common/services/memory.h"

#include <algorithm>

namespace {

// Makes room for one more pointer; false when memory runs out (array unchanged).
template <typename T>
bool Reserve(T*** items, INT count, INT* capacity)
{
    // Once this returns true the caller may write at index `count` and then raise its own count;
    // the helper never changes the count itself.
    if (count < *capacity) {
        return true;
    }
    // Capacity runs 0, 8, 16, 32 and so on, so appending a pointer rarely copies the array.
    const INT grown = *capacity == 0 ? 8 : *capacity * 2;
    auto** bigger = static_cast<T**>(MemAlloc(GMEM_ZEROINIT, sizeof(T*) * static_cast<SIZE_T>(grown)));
    if (bigger == nullptr) {
        return false;
    }
    // The old array is freed only after its pointers are copied, so an address taken inside it
    // before the call is stale afterwards. The blocks or groups it points to do not move.
    if (*items != nullptr) {
        std::copy_n(*items, count, bigger);
        MemFree(*items);
    }
    *items = bigger;
    *capacity = grown;
    return true;
}

// Frees the blocks, then the array that lists them, then the group itself. It leaves `groups_`
// alone, so it suits the destructor, where the whole table goes away.
void FreeGroup(SettingGroup* group)
{
    for (INT i = 0; i < group->count; ++i) {
        MemFree(group->blocks[i]);
    }
    if (group->blocks != nullptr) {
        MemFree(group->blocks);
    }
    MemFree(group);
}

}  // namespace

SettingTable::SettingTable(DefinitionView* view) : view_(view) {}

SettingTable::~SettingTable()
{
    for (INT i = 0; i < groupCount_; ++i) {
        FreeGroup(groups_[i]);
    }
    if (groups_ != nullptr) {
        MemFree(groups_);
    }
}

SettingGroup* SettingTable::FindGroup(UINT category)
{
    for (INT i = 0; i < groupCount_; ++i) {
        if (groups_[i]->category == category) {
            return groups_[i];
        }
    }
    return nullptr;
}

SettingGroup* SettingTable::GetOrCreateGroup(UINT category)
{
    if (SettingGroup* found = FindGroup(category)) {
        return found;
    }
    // The slot is reserved before the group is allocated, so a failure of either step leaves
    // `groupCount_` and the listed groups as they were.
    if (!Reserve(&groups_, groupCount_, &groupCapacity_)) {
        return nullptr;
    }
    auto* group = static_cast<SettingGroup*>(MemAlloc(GMEM_ZEROINIT, sizeof(SettingGroup)));
    if (group == nullptr) {
        return nullptr;
    }
    group->category = category;
    groups_[groupCount_++] = group;
    return group;
}

// Compares addresses without reading through `group`, which lets PopSelection test a saved pointer
// before it uses it.
bool SettingTable::Contains(SettingGroup* group) const
{
    return group != nullptr && std::find(groups_, groups_ + groupCount_, group) != groups_ + groupCount_;
}

// Searches every group by address, since the block's own category is not consulted. `position` is
// written only on a match.
SettingGroup* SettingTable::GroupOf(const SettingBlock* block, INT* position) const
{
    if (block == nullptr) {
        return nullptr;
    }
    for (INT g = 0; g < groupCount_; ++g) {
        SettingGroup* group = groups_[g];
        for (INT i = 0; i < group->count; ++i) {
            if (group->blocks[i] == block) {
                *position = i;
                return group;
            }
        }
    }
    return nullptr;
}

INT SettingTable::Select(UINT category, UINT number)
{
    SettingGroup* group = GetOrCreateGroup(category);
    if (group == nullptr) {
        return 0;   // out of memory: the selection stays as it was
    }
    // The group becomes current and the block is cleared before the search, so a miss cannot leave
    // a block of another group selected.
    currentGroup_ = group;
    currentBlock_ = nullptr;
    for (INT i = 0; i < group->count; ++i) {
        SettingBlock* block = group->blocks[i];
        // A deleted block does not end the search: with a deleted 5 followed by a live 5, the live
        // one is selected.
        if (block->number == number && (block->flags & kSettingBlockDeleted) == 0) {
            currentBlock_ = block;
            return 1;
        }
    }
    return 0;
}

INT SettingTable::SelectBlock(SettingBlock* block)
{
    INT position = 0;
    SettingGroup* group = GroupOf(block, &position);
    if (group == nullptr) {
        return 0;
    }
    currentGroup_ = group;
    currentBlock_ = block;
    return 1;
}

INT SettingTable::PushSelection()
{
    // Both a group and a block must be current, and at most 16 selections nest. A caller that gets
    // 0 must not pop for it, or it would take the entry of an outer push.
    if (currentGroup_ == nullptr || currentBlock_ == nullptr || depth_ >= kSelectionStackDepth) {
        return 0;
    }
    groupStack_[depth_] = currentGroup_;
    blockStack_[depth_] = currentBlock_;
    ++depth_;
    return 1;
}

INT SettingTable::PopSelection()
{
    if (depth_ == 0) {
        return 0;
    }
    // The entry is used up even when it cannot be restored, which keeps pushes and pops paired.
    --depth_;
    SettingGroup* group = groupStack_[depth_];
    SettingBlock* block = blockStack_[depth_];
    currentGroup_ = nullptr;
    currentBlock_ = nullptr;
    // There are three outcomes: group missing gives 0 with nothing current, block missing gives 0
    // with only the group current, and both present gives 1 with the saved selection back.
    if (!Contains(group)) {
        return 0;
    }
    currentGroup_ = group;
    if (std::find(group->blocks, group->blocks + group->count, block) == group->blocks + group->count) {
        return 0;
    }
    currentBlock_ = block;
    return 1;
}

INT SettingTable::ListNumbers(UINT category, UINT* numbers, INT capacity)
{
    SettingGroup* group = FindGroup(category);
    if (group == nullptr) {
        return 0;
    }
    if (numbers != nullptr) {
        for (INT i = 0; i < group->count && i < capacity; ++i) {
            numbers[i] = group->blocks[i]->number;
        }
    }
    // The full count is returned whatever was written, so a call with NULL `numbers` gives the
    // size needed. With 20 blocks and capacity 16, 16 numbers are written and 20 is returned.
    return group->count;
}

INT SettingTable::FindFreeNumber(UINT category, INT min, INT max)
{
    SettingGroup* group = FindGroup(category);
    const INT count = group != nullptr ? group->count : 0;
    if (count == 0) {
        return FirstFreeNumber(min, max, nullptr, 0);
    }
    auto* used = static_cast<INT*>(MemAlloc(GMEM_ZEROINIT, sizeof(INT) * static_cast<SIZE_T>(count)));
    // Running out of memory gives the same -1 as a range with no free number.
    if (used == nullptr) {
        return -1;
    }
    for (INT i = 0; i < count; ++i) {
        used[i] = static_cast<INT>(group->blocks[i]->number);   // signed order, as the numbers are compared
    }
    // List order depends on where blocks were inserted, so a sorted copy is searched and the list
    // stays as it is. Deleted blocks are in the copy too, so their numbers count as used.
    std::sort(used, used + count);
    const INT result = FirstFreeNumber(min, max, used, count);
    MemFree(used);
    return result;
}

INT SettingTable::AddBlock(SettingBlock* block, SettingBlock* anchor, INT offset)
{
    if (block == nullptr) {
        return 0;
    }
    SettingGroup* group = GetOrCreateGroup(block->category);
    if (group == nullptr) {
        return 0;
    }
    INT at = group->count;
    // The anchor must belong to the new block's own category; otherwise the call returns 0 and the
    // caller still owns the block.
    if (anchor != nullptr) {
        const auto* found = std::find(group->blocks, group->blocks + group->count, anchor);
        if (found == group->blocks + group->count) {
            return 0;
        }
        const INT anchorAt = static_cast<INT>(found - group->blocks);
        // For a list A, B, C with anchor B at 1, offset 0 inserts at 1, offset 1 at 2 (before C),
        // and offset 5 is held to 3, the end.
        at = offset < 1 ? anchorAt : std::min<INT>(group->count, anchorAt + offset);
    }
    if (!Reserve(&group->blocks, group->count, &group->capacity)) {
        return 0;
    }
    // The tail moves one place right over itself, so it is copied from the back; a forward copy
    // would overwrite pointers not yet moved.
    std::copy_backward(group->blocks + at, group->blocks + group->count, group->blocks + group->count + 1);
    group->blocks[at] = block;
    ++group->count;
    return 1;
}

SettingBlock* SettingTable::GetBlock(UINT category, INT key, INT mode, INT nth)
{
    SettingGroup* group = FindGroup(category);
    if (group == nullptr) {
        return nullptr;
    }
    if (mode == kBlockByPosition) {
        return key >= 0 && key < group->count ? group->blocks[key] : nullptr;
    }
    if (mode != kBlockByNumber) {
        return nullptr;
    }
    INT seen = 0;
    for (INT i = 0; i < group->count; ++i) {
        // `seen` advances only on a matching number, so `nth` counts from 0 among the matches. For
        // numbers 3, 7, 3, key 3 with nth 1 gives position 2. Deleted blocks are counted as well.
        if (group->blocks[i]->number == static_cast<UINT>(key) && seen++ == nth) {
            return group->blocks[i];
        }
    }
    return nullptr;
}

INT SettingTable::RemoveBlock(SettingBlock* block)
{
    INT position = 0;
    SettingGroup* group = GroupOf(block, &position);
    if (group == nullptr) {
        return 0;
    }
    // Closes the gap so that list order is kept and positions after the block drop by one.
    std::copy(group->blocks + position + 1, group->blocks + group->count, group->blocks + position);
    --group->count;
    group->blocks[group->count] = nullptr;
    // The group stays current; callers select a block again.
    if (currentBlock_ == block) {
        currentBlock_ = nullptr;
    }
    MemFree(block);
    return 1;
}

INT SettingTable::RecordChange(INT result, INT id)
{
    // Unchanged and refused results pass straight through, so writing an equal value neither flags
    // the block nor lists the id.
    if (result != kSettingChanged) {
        return result;
    }
    // The setters below return before this call when no block is current, so the pointer is not
    // tested again here.
    currentBlock_->flags |= kSettingBlockChanged;
    const UINT changed = static_cast<UINT>(id);
    // Past 16 ids the block is still flagged; only the refresh of later ids is lost.
    if (changeCount < kMaxChangedIds && std::find(changedIds, changedIds + changeCount, changed) == changedIds + changeCount) {
        changedIds[changeCount++] = changed;
    }
    return result;
}

INT SettingTable::SetCurrentDword(INT id, DWORD value)
{
    if (currentBlock_ == nullptr) {
        return kSettingRefused;
    }
    return RecordChange(SetSettingDword(currentBlock_, id, value), id);
}

INT SettingTable::SetCurrentString(INT id, const WCHAR* text)
{
    if (currentBlock_ == nullptr) {
        return kSettingRefused;
    }
    return RecordChange(SetSettingString(currentBlock_, id, text), id);
}

INT SettingTable::SetCurrentBinary(INT id, const BYTE* bytes, UINT count)
{
    if (currentBlock_ == nullptr) {
        return kSettingRefused;
    }
    return RecordChange(SetSettingBinary(currentBlock_, id, bytes, count), id);
}

INT SettingTable::Commit(UINT category)
{
    // The number is saved by value because the removal below may free the very block that is
    // current.
    const bool hadCurrent = currentBlock_ != nullptr;
    const UINT number = hadCurrent ? currentBlock_->number : 0;
    SettingBlock* clone = CloneSettingBlock(GetBlock(category, kWorkingBlock, kBlockByNumber, 0));
    if (clone != nullptr) {
        clone->number = kCommittedBlock;
    }
    // The old committed copy goes even when there was no working copy to clone; the category then
    // has one committed copy fewer and the result is 0.
    if (SettingBlock* old = GetBlock(category, kCommittedBlock, kBlockByNumber, 0)) {
        RemoveBlock(old);
    }
    INT added = 0;
    if (clone != nullptr) {
        added = AddBlock(clone, nullptr, 0);
        // AddBlock takes ownership only when it returns 1, so a clone it refused is freed here.
        if (added == 0) {
            MemFree(clone);
        }
    }
    currentGroup_ = nullptr;
    currentBlock_ = nullptr;
    // Selecting again by number finds the new clone when the committed copy was current, since its
    // old address is gone.
    if (hadCurrent) {
        Select(category, number);
    } else {
        currentGroup_ = FindGroup(category);
    }
    return added;
}
