// The option table of dialog 10019 and the rule that enables its rows.
#pragma once
#include <windows.h>

#include "common/constraints/sheet_context.h"

// The hidden row controls whose records name the table's rows, in row order.
constexpr UINT kOptionTableRows[] = {20051, 20052, 20053, 20054, 20055, 20056, 20057, 20058, 20059, 20172, 20173};

// Whether a row of the setting can be changed now (drawn in the window text colour, its value
// list enabled): FineScreenUi only below three grey levels of the print mode, BlackOverprintUi
// only without the fine screen, SpoolAllUi only outside secure print and with job storage.
bool IsOptionRowEnabled(SheetContext* sheet, INT setting);
