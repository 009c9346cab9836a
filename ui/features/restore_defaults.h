// Restoring the printer's default settings into the controls of a dialog.
#pragma once
#include <windows.h>

// EnumChildWindows callback (lParam the SheetContext; always TRUE): every setting of the child's
// control record takes its value in the printer's default set (block 4), without a conflict check.
BOOL CALLBACK ApplyDefaultToControlProc(HWND child, LPARAM lParam);
