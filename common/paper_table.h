// The paper table of a driver, read from its paper file on first use.
#pragma once
#include <windows.h>

struct Paper;

struct PaperTable {
    UINT count;
    Paper* records;
};

// Frees the records and the table; NULL is allowed.
void FreePaperTable(PaperTable* table);
