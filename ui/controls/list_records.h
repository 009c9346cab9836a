// The records of a user table as lists show them: in list order, without the
// deleted ones and the sources of an edit.
#pragma once
#include <windows.h>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"

// Block flags of user-table records edited in a sheet.
constexpr UINT kRecordSourceOfEdit = 4;
constexpr UINT kRecordEditedCopy = 8;
// Numbers of records made in a sheet.
constexpr INT kFirstSheetRecord = 100;
constexpr INT kLastSheetRecord = 999;

template <typename Visit>
void ForEachListedBlock(SettingTable* table, UINT category, Visit visit)
{
    SettingGroup* group = table != nullptr ? table->FindGroup(category) : nullptr;
    if (group == nullptr)
        return;
    for (INT i = 0; i < group->count; ++i) {
        SettingBlock* block = group->blocks[i];
        if (block != nullptr && (block->flags & (kSettingBlockDeleted | kRecordSourceOfEdit)) == 0)
            visit(block);
    }
}
