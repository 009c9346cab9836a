// The setting table of one property sheet or dialog: its setting blocks grouped
// by category, a "current" block the controls edit, and the short list of ids
// changed since the framework last refreshed. The table owns every block it holds.
#pragma once
#include <windows.h>

#include "common/devmode/setting_block.h"

class DefinitionView;

// Block numbers with a fixed meaning; callers number their own records otherwise.
constexpr UINT kWorkingBlock = 0;
constexpr UINT kCommittedBlock = 1;

constexpr int kSelectionStackDepth = 16;
constexpr int kMaxChangedIds = 16;

struct SettingGroup {
    UINT category;            // SettingCategory
    INT count;                // blocks in list order, deleted ones (flag 2) included
    INT capacity;
    SettingBlock** blocks;    // MemAlloc; each block freed with MemFree
};

// GetBlock modes.
constexpr INT kBlockByPosition = 0;
constexpr INT kBlockByNumber = 1;

class SettingTable {
public:
    explicit SettingTable(DefinitionView* view);
    ~SettingTable();
    SettingTable(const SettingTable&) = delete;
    SettingTable& operator=(const SettingTable&) = delete;

    // 1 when a live block of that number became current; else 0 with the group
    // (created empty when missing) current and no current block.
    INT Select(UINT category, UINT number);
    // Makes a block of the table (and its group) current; 0 when it is not in the table.
    INT SelectBlock(SettingBlock* block);
    INT PushSelection();
    INT PopSelection();

    // Blocks of the category (deleted included); up to capacity numbers written in list order.
    INT ListNumbers(UINT category, UINT* numbers, INT capacity);
    // A number in [min, max] no block of the category uses; -1 when none.
    INT FindFreeNumber(UINT category, INT min, INT max);

    // Inserts before the anchor (offset < 1) or before the block `offset` places
    // after it; at the end without an anchor. Takes ownership on 1.
    INT AddBlock(SettingBlock* block, SettingBlock* anchor, INT offset);
    // kBlockByPosition: position `key`; kBlockByNumber: the nth block numbered `key`.
    SettingBlock* GetBlock(UINT category, INT key, INT mode, INT nth);
    // Unlinks and frees the block; a removed current block is no longer current.
    INT RemoveBlock(SettingBlock* block);

    // The block setter's result (2 unchanged, 1 changed, 0 refused); on 1 the
    // block is flagged changed and the id recorded.
    INT SetCurrentDword(INT id, DWORD value);
    INT SetCurrentString(INT id, const WCHAR* text);
    INT SetCurrentBinary(INT id, const BYTE* bytes, UINT count);

    // Working copy 0 becomes the new committed copy 1 (appended); 1 when added.
    INT Commit(UINT category);
    // NULL only when a new group cannot be allocated.
    SettingGroup* GetOrCreateGroup(UINT category);
    // NULL when the category has no group.
    SettingGroup* FindGroup(UINT category);

    SettingGroup* CurrentGroup() const { return currentGroup_; }
    SettingBlock* CurrentBlock() const { return currentBlock_; }
    DefinitionView* View() const { return view_; }
    INT GroupCount() const { return groupCount_; }
    SettingGroup* GroupAt(INT index) const { return index >= 0 && index < groupCount_ ? groups_[index] : nullptr; }

    // The change list: distinct ids in the order of their first change. The
    // dialog framework reads it and sets changeCount back to 0 itself.
    INT changeCount = 0;
    UINT changedIds[kMaxChangedIds] = {};

private:
    INT RecordChange(INT result, INT id);
    bool Contains(SettingGroup* group) const;
    SettingGroup* GroupOf(const SettingBlock* block, INT* position) const;

    INT depth_ = 0;
    SettingGroup* groupStack_[kSelectionStackDepth] = {};
    SettingBlock* blockStack_[kSelectionStackDepth] = {};
    DefinitionView* view_ = nullptr;
    SettingGroup* currentGroup_ = nullptr;
    SettingBlock* currentBlock_ = nullptr;
    INT groupCount_ = 0;
    INT groupCapacity_ = 0;
    SettingGroup** groups_ = nullptr;   // creation order
};
