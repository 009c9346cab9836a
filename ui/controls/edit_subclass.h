// The subclass of framework edits. Each edit keeps the procedure it had before,
// so edits of different classes or already subclassed ones each reach their own.
#pragma once
#include <windows.h>

#include "common/constraints/sheet_context.h"

// Puts CmnEditCharFilterProc in front of the edit's procedure (once per window)
// and keeps the sheet in its GWLP_USERDATA.
void SubclassFrameworkEdit(HWND edit, SheetContext* sheet);
// The procedure the edit had before it was subclassed; NULL for another window.
WNDPROC PreviousEditProc(HWND edit);
