// Release of the parts of a driver node whose readers arrive with the paper
// and constraint files. Until then those fields are never filled.
#include "common/constant_data.h"
#include "common/memory.h"
#include "common/paper_table.h"

void FreePaperTable(PaperTable* table)
{
    if (table == nullptr)
        return;
    if (table->records != nullptr)
        MemFree(table->records);
    MemFree(table);
}

void DeleteConditionEvaluator(ConditionEvaluator* conditions)
{
}
