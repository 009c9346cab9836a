// Release of the paper table of a driver node.
#include "common/paper/paper_table.h"
#include "common/services/memory.h"

void FreePaperTable(PaperTable* table)
{
    if (table == nullptr)
        return;
    if (table->records != nullptr)
        MemFree(table->records);
    MemFree(table);
}
