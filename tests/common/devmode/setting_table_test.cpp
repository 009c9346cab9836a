// The setting table over blocks built by hand (Int entries only): selection,
// numbering, ordering, the change list and commit.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/devmode/setting_table.h"
#include "common/services/memory.h"

namespace {

// A block of Int settings {id, value}, ids ascending.
SettingBlock* MakeBlock(UINT category, UINT number, std::initializer_list<std::pair<INT, DWORD>> values = {{8, 9}, {16, 1}})
{
    // Stands in for the real builder, so the table can be tested without definitions. Entries are
    // stored in the order given, hence the need for ascending ids. Two Int values give 92 + 32 =
    // 124 bytes.
    const UINT count = static_cast<UINT>(values.size());
    const UINT size = kSettingBlockHeaderBytes + 16 * count;
    // Zeroed memory leaves the flags and the name empty. A block comes from MemAlloc because the
    // table takes it over once AddBlock succeeds.
    auto* block = static_cast<SettingBlock*>(MemAlloc(GMEM_ZEROINIT, size));
    block->category = category;
    block->number = number;
    block->totalSize = size;
    // Int values live inside their entries, so the data area is empty and begins at the end of the
    // block.
    block->dataOffset = size;
    block->count = count;
    // The two 4s written to each entry are the Int type code and its size in bytes.
    SettingEntry* entry = SettingEntries(block);
    for (const auto& [id, value] : values) {
        *entry++ = SettingEntry{static_cast<UINT>(id), 4, 4, value};
    }
    return block;
}

std::vector<UINT> Numbers(SettingTable& table, UINT category)
{
    // Asks twice: with no buffer the call returns the count alone, which sizes the vector for the
    // second call. A category without blocks gives an empty vector.
    std::vector<UINT> numbers(static_cast<size_t>(table.ListNumbers(category, nullptr, 0)));
    table.ListNumbers(category, numbers.data(), static_cast<INT>(numbers.size()));
    return numbers;
}

}  // namespace

TEST(SettingTable, SelectCreatesMissingGroupAndSkipsDeletedBlocks)
{
    SettingTable table(nullptr);
    // Returns 0 because no block was found, yet the call has a side effect: group 7 now exists, is
    // empty and is current.
    EXPECT_EQ(0, table.Select(7, 0));
    ASSERT_NE(nullptr, table.CurrentGroup());
    EXPECT_EQ(7u, table.CurrentGroup()->category);
    EXPECT_EQ(nullptr, table.CurrentBlock());
    // With a group but no current block there is nothing to write to, so the setter refuses.
    EXPECT_EQ(kSettingRefused, table.SetCurrentDword(8, 1));

    // Both blocks have number 0 and the deleted one comes first, so a search that ignored the flag
    // would return the wrong one.
    SettingBlock* deleted = MakeBlock(0, 0);
    deleted->flags = kSettingBlockDeleted;
    SettingBlock* live = MakeBlock(0, 0);
    ASSERT_EQ(1, table.AddBlock(deleted, nullptr, 0));
    ASSERT_EQ(1, table.AddBlock(live, nullptr, 0));
    EXPECT_EQ(1, table.Select(0, 0));
    EXPECT_EQ(live, table.CurrentBlock());
    // A failed selection still moves: the group becomes current and the earlier block is dropped,
    // so later setters cannot write to the old block by mistake.
    EXPECT_EQ(0, table.Select(0, 5));   // group exists, no such block
    EXPECT_EQ(table.FindGroup(0), table.CurrentGroup());
    EXPECT_EQ(nullptr, table.CurrentBlock());
    // Group 7 came from the first Select and group 0 from AddBlock. The miss on number 5 added
    // none.
    EXPECT_EQ(2, table.GroupCount());
}

TEST(SettingTable, ChangeListRecordsDistinctChangedIdsUpToSixteen)
{
    SettingTable table(nullptr);
    // Seventeen ids, one more than the change list can hold.
    std::initializer_list<std::pair<INT, DWORD>> values = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
                                                           {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0},
                                                           {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}};
    ASSERT_EQ(1, table.AddBlock(MakeBlock(0, 0, values), nullptr, 0));
    ASSERT_EQ(1, table.Select(0, 0));

    // Writing the value already there must leave no trace, neither in the block's flags nor in the
    // change list.
    EXPECT_EQ(kSettingUnchanged, table.SetCurrentDword(3, 0));
    EXPECT_EQ(0u, table.CurrentBlock()->flags);
    EXPECT_EQ(0, table.changeCount);
    EXPECT_EQ(kSettingRefused, table.SetCurrentDword(99, 1));   // no such setting
    EXPECT_EQ(0, table.changeCount);

    EXPECT_EQ(kSettingChanged, table.SetCurrentDword(3, 1));
    EXPECT_EQ(kSettingChanged, table.SetCurrentDword(3, 2));   // same id again: recorded once
    EXPECT_EQ(kSettingBlockChanged, table.CurrentBlock()->flags);
    EXPECT_EQ(1, table.changeCount);
    // The list already holds 3. The loop adds 1 and 2, finds 3 recorded, then adds 4 to 16, which
    // makes sixteen. From index 3 on, slot n therefore holds id n + 1.
    for (INT id = 1; id <= 17; ++id) {
        table.SetCurrentDword(id, 100);
    }
    ASSERT_EQ(kMaxChangedIds, table.changeCount);
    EXPECT_EQ(3u, table.changedIds[0]);   // order of first change
    EXPECT_EQ(1u, table.changedIds[1]);
    EXPECT_EQ(16u, table.changedIds[15]);   // 17 did not fit
    // A full change list does not stop the write itself, so the list may be incomplete once it has
    // reached its maximum.
    EXPECT_EQ(100u, GetSettingDword(table.CurrentBlock(), 17));
}

TEST(SettingTable, PushAndPopFollowTheTable)
{
    SettingTable table(nullptr);
    EXPECT_EQ(0, table.PushSelection());   // nothing current
    EXPECT_EQ(0, table.PopSelection());    // empty stack
    SettingBlock* first = MakeBlock(0, 0);
    SettingBlock* second = MakeBlock(0, 4);
    table.AddBlock(first, nullptr, 0);
    table.AddBlock(second, nullptr, 0);
    ASSERT_EQ(1, table.Select(0, 4));
    // Repeated pushes of the same selection each take a slot, so sixteen of them fill the stack.
    for (int i = 0; i < kSelectionStackDepth; ++i) {
        EXPECT_EQ(1, table.PushSelection());
    }
    EXPECT_EQ(0, table.PushSelection());   // the 17th
    // Moves away first, otherwise the pop could do nothing and still pass.
    table.Select(0, 0);
    EXPECT_EQ(1, table.PopSelection());
    EXPECT_EQ(second, table.CurrentBlock());

    // The pushed block goes away: the pop restores only its group.
    ASSERT_EQ(1, table.RemoveBlock(second));
    EXPECT_EQ(nullptr, table.CurrentBlock());   // removing the current block forgets it
    // Fifteen pushes of the removed block remain. The pop returns 0 because the block is gone,
    // although it did set the group, so 0 does not mean that the selection stayed as it was.
    EXPECT_EQ(0, table.PopSelection());
    EXPECT_EQ(table.FindGroup(0), table.CurrentGroup());
    EXPECT_EQ(nullptr, table.CurrentBlock());
    EXPECT_EQ(kSettingRefused, table.SetCurrentDword(8, 5));
    EXPECT_EQ(0, table.RemoveBlock(second));   // no longer in the table
}

TEST(SettingTable, AddBlockPlacesByAnchorAndOffset)
{
    // One insertion into the list 10, 11, 12. The new block has number 99 so that its place shows
    // in the numbers.
    struct AddCase {
        int anchorAt;    // position of the anchor in [10, 11, 12], -1 none
        INT offset;
        std::vector<UINT> expected;
    };
    // The new index is the anchor's index plus the offset, with negative offsets treated as 0 and
    // the result capped at the list's length. Anchor 1 with offset 1 gives index 2, between 11 and
    // 12; anchor 2 with offset 7 would give 9 and becomes 3, the end. Without an anchor the offset
    // is ignored and the block is appended.
    const AddCase cases[] = {
        {-1, 5, {10, 11, 12, 99}},
        {1, 0, {10, 99, 11, 12}},
        {1, -3, {10, 99, 11, 12}},
        {1, 1, {10, 11, 99, 12}},
        {0, 2, {10, 11, 99, 12}},
        {1, 2, {10, 11, 12, 99}},     // exactly at the end
        {2, 7, {10, 11, 12, 99}},     // runs out: the end
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        SettingTable table(nullptr);
        SettingBlock* blocks[3];
        for (UINT n = 0; n < 3; ++n) {
            blocks[n] = MakeBlock(4, 10 + n);
            ASSERT_EQ(1, table.AddBlock(blocks[n], nullptr, 0));
        }
        SettingBlock* anchor = cases[i].anchorAt < 0 ? nullptr : blocks[cases[i].anchorAt];
        ASSERT_EQ(1, table.AddBlock(MakeBlock(4, 99), anchor, cases[i].offset));
        EXPECT_EQ(cases[i].expected, Numbers(table, 4));
    }
    SettingTable table(nullptr);
    EXPECT_EQ(0, table.AddBlock(nullptr, nullptr, 0));
    SettingBlock* stranger = MakeBlock(4, 1);
    SettingBlock* block = MakeBlock(4, 2);
    // A refused block stays with the caller, so the test frees both itself. After a successful add
    // that would free memory the table still uses.
    EXPECT_EQ(0, table.AddBlock(block, stranger, 0));   // anchor not in the group
    MemFree(stranger);
    MemFree(block);
}

TEST(SettingTable, GetBlockByPositionAndByNumber)
{
    SettingTable table(nullptr);
    SettingBlock* a = MakeBlock(2, 5);
    SettingBlock* b = MakeBlock(2, 7);
    SettingBlock* c = MakeBlock(2, 5);
    c->flags = kSettingBlockDeleted;   // deleted blocks are still found by number
    // List order is 5, 7, 5, with the last one deleted.
    for (SettingBlock* block : {a, b, c}) {
        table.AddBlock(block, nullptr, 0);
    }
    // By position, the second argument is a zero-based index: 1 gives b, while 3 is one past the
    // end.
    EXPECT_EQ(b, table.GetBlock(2, 1, kBlockByPosition, 0));
    EXPECT_EQ(nullptr, table.GetBlock(2, 3, kBlockByPosition, 0));
    EXPECT_EQ(nullptr, table.GetBlock(2, -1, kBlockByPosition, 0));
    EXPECT_EQ(a, table.GetBlock(2, 5, kBlockByNumber, 0));
    // By number, the last argument skips earlier matches: 0 gives a, 1 gives c, and 2 finds none
    // left. Select would pass over c because of its flag; this lookup does not.
    EXPECT_EQ(c, table.GetBlock(2, 5, kBlockByNumber, 1));
    EXPECT_EQ(nullptr, table.GetBlock(2, 5, kBlockByNumber, 2));
    EXPECT_EQ(nullptr, table.GetBlock(2, 5, 2, 0));   // other mode
    EXPECT_EQ(nullptr, table.GetBlock(3, 0, kBlockByPosition, 0));
    EXPECT_EQ(0, table.ListNumbers(3, nullptr, 0));
    UINT two[2] = {0xCCCCCCCC, 0xCCCCCCCC};
    // The result is the total, not the number of values written, so a caller with a small buffer
    // can tell that it was too small. The second slot keeps its marker.
    EXPECT_EQ(3, table.ListNumbers(2, two, 1));   // capacity 1: one number written
    EXPECT_EQ(5u, two[0]);
    EXPECT_EQ(0xCCCCCCCCu, two[1]);
}

TEST(SettingTable, FindFreeNumberCountsEveryBlock)
{
    struct FreeCase {
        std::vector<UINT> used;
        INT min, max;
        INT expected;
    };
    // All 900 numbers of the range, so neither the top nor a gap is free.
    std::vector<UINT> full;
    for (UINT n = 100; n <= 999; ++n) {
        full.push_back(n);
    }
    // The largest used number plus one wins while it is within the range: 103 gives 104 although
    // 102 is free. With 999 taken that would be 1000, so the search restarts at min and takes the
    // first gap: 100 is used, 101 is not.
    const FreeCase cases[] = {
        {{100, 101, 103}, 100, 999, 104},   // above the largest first
        {{999}, 100, 999, 100},
        {full, 100, 999, -1},
        {{}, 100, 999, 100},
        {{103, 100, 101}, 100, 999, 104},   // list order does not matter
        {{100, 999}, 100, 999, 101},        // the first gap once the top is taken
        {{}, 5, 4, -1},                     // invalid range
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        SettingTable table(nullptr);
        for (UINT n : cases[i].used) {
            SettingBlock* block = MakeBlock(3, n);
            // If deleted blocks were ignored, the first case would see 101 as its largest number
            // and return 102 instead of 104.
            block->flags = (n == 103) ? kSettingBlockDeleted : 0;   // deleted still counts as used
            table.AddBlock(block, nullptr, 0);
        }
        EXPECT_EQ(cases[i].expected, table.FindFreeNumber(3, cases[i].min, cases[i].max));
    }
}

TEST(SettingTable, CommitMakesAByteCopyOfTheWorkingBlock)
{
    SettingTable table(nullptr);
    SettingBlock* working = MakeBlock(0, kWorkingBlock, {{8, 20}, {16, 2}});
    SettingBlock* committed = MakeBlock(0, kCommittedBlock, {{8, 9}, {16, 1}});
    SettingBlock* other = MakeBlock(0, 7);
    for (SettingBlock* block : {working, committed, other}) {
        table.AddBlock(block, nullptr, 0);
    }
    // Selects a bystander, to show that a commit keeps the caller's selection.
    ASSERT_EQ(1, table.Select(0, 7));
    EXPECT_EQ(1, table.Commit(0));
    // The old committed block is removed and the copy appended, so number 1 moves from the middle
    // to the end. Code that holds a position or a pointer to the old committed block cannot go on
    // using it after a commit.
    EXPECT_EQ((std::vector<UINT>{0, 7, 1}), Numbers(table, 0));
    SettingBlock* fresh = table.GetBlock(0, 2, kBlockByPosition, 0);
    // Must stop the test on a mismatch, because the comparison below reads this many bytes from
    // both blocks.
    ASSERT_EQ(working->totalSize, fresh->totalSize);
    // The first eight bytes are the category and the number. They are left out here because the
    // number has to differ: 0 in the working block, 1 in the copy.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<BYTE*>(working) + 8, reinterpret_cast<BYTE*>(fresh) + 8, working->totalSize - 8));
    EXPECT_EQ(0, std::memcmp(working, fresh, 4));   // category; only the number differs
    EXPECT_EQ(other, table.CurrentBlock());          // re-selected by its number

    // Without a working copy the committed copy is dropped and nothing replaces it.
    table.RemoveBlock(working);
    // The selection is now the very block the commit drops, so selecting it again by number fails
    // and leaves just the group.
    table.Select(0, 1);
    EXPECT_EQ(0, table.Commit(0));
    EXPECT_EQ((std::vector<UINT>{7}), Numbers(table, 0));
    EXPECT_EQ(table.FindGroup(0), table.CurrentGroup());
    EXPECT_EQ(nullptr, table.CurrentBlock());   // block 1 is gone, nothing of that number
}
