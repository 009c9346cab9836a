// What the owner-drawn combo boxes of the layout page share: which draw requests paint an item,
// its colours, and enabling a control that a locked sheet keeps disabled.
#pragma once
#include <windows.h>

struct SheetContext;

struct ItemColours {
    COLORREF background;
    COLORREF ink;
};

// The request draws the whole item, its selection or its focus.
bool ShouldDrawItem(const DRAWITEMSTRUCT* draw);
// Selected: the highlight and its text colour; else the window colour with the window text,
// grey text for a disabled item.
ItemColours ItemColoursOf(const DRAWITEMSTRUCT* draw);
// The item's value; -1 for the empty field (no item), whose data means nothing.
bool ItemValue(const DRAWITEMSTRUCT* draw, INT* value);

// Fills the item's rectangle with the colour.
void FillItemBackground(const DRAWITEMSTRUCT* draw, COLORREF colour);
// A 1-pixel pen of the style and colour selected into the item's DC, on a transparent background;
// NULL when none can be made. ReleaseItemPen selects the stock pen back and deletes it.
HPEN SelectItemPen(const DRAWITEMSTRUCT* draw, int style, COLORREF ink);
void ReleaseItemPen(const DRAWITEMSTRUCT* draw, HPEN pen);
// The focus rectangle of a focused item, then the DC as SaveDC kept it (level `saved`, 0: none).
void FinishItem(const DRAWITEMSTRUCT* draw, int saved);

// Shows or hides a control of the dialog.
void ShowControl(HWND dialog, UINT id, bool shown);
// Enables or disables a control of the dialog; on a locked sheet only a control whose record
// allows it there is enabled.
void EnableControl(HWND dialog, UINT id, bool enabled, const SheetContext* sheet);
