// The four panel dialogs of the quality page, kept in the sheet's PanelDialogs slot.
#pragma once
#include <windows.h>

#include "common/constraints/sheet_context.h"

constexpr UINT kPanelCount = 4;

// Each record is shaped as a page's: the panel's selection value in frameworkData[0] and its
// window (NULL when its template is missing) in frameworkData[1].
struct PanelTable {
    UINT count;
    PageRecord panels[kPanelCount];
};

inline HWND PanelWindow(const PageRecord& panel)
{
    return reinterpret_cast<HWND>(panel.frameworkData[1]);
}

// The sheet's panel table; NULL before the page made its panels.
PanelTable* SheetPanels(SheetContext* sheet);
