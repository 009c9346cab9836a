// Release of the paper table of a driver node.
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
