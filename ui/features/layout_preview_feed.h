// The layout preview's feed from the working settings of a sheet.
#pragma once
#include <windows.h>

struct SheetContext;

// Sends the control `controlId` of the dialog every setter of its state, then one repaint.
void UpdateLayoutPreview(HWND dialog, UINT message, UINT controlId, SheetContext* sheet);
// The poster sheets' orientation code (1 or 2) the poster painter compares with the page's.
INT ChoosePosterSheetOrientation(SheetContext* sheet);
