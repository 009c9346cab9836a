// The owner-drawn items' shared rules.
#include "ui/features/owner_drawn_items.h"

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "ui/controls/page_framework.h"

// Holds the steps a draw request goes through when a combo box item is painted. A caller first
// asks ShouldDrawItem, takes the colours and the value, fills the background, draws between
// SelectItemPen and ReleaseItemPen, and ends with FinishItem. The item's DC is the state these
// steps share, so a SaveDC level taken before the first change lets FinishItem undo them together.
// The last functions act on dialog controls instead, and EnableControl asks MayEnable before it
// enables one on a locked sheet.
bool ShouldDrawItem(const DRAWITEMSTRUCT* draw)
{
    return draw != nullptr && draw->hDC != nullptr && (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)) != 0;
}

ItemColours ItemColoursOf(const DRAWITEMSTRUCT* draw)
{
    // Selection is tested first, so an item both selected and disabled gets the highlight pair and
    // not the grey text.
    if ((draw->itemState & ODS_SELECTED) != 0)
        return {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)};
    const int ink = (draw->itemState & ODS_DISABLED) != 0 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
    return {GetSysColor(COLOR_WINDOW), GetSysColor(ink)};
}

bool ItemValue(const DRAWITEMSTRUCT* draw, INT* value)
{
    // On false *value is left untouched, so the caller must not read it.
    if (draw->itemID == static_cast<UINT>(-1))
        return false;
    *value = static_cast<INT>(draw->itemData);
    return true;
}

void FillItemBackground(const DRAWITEMSTRUCT* draw, COLORREF colour)
{
    // Without a brush the rectangle keeps what it showed, and the item can still be drawn over it.
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush == nullptr)
        return;
    FillRect(draw->hDC, &draw->rcItem, brush);
    DeleteObject(brush);
}

// The pen replaced here is not returned, which is why ReleaseItemPen selects a stock pen. The
// transparent mode lets the gaps of a dashed style show the item's background, and it stays set
// until the DC is restored.
HPEN SelectItemPen(const DRAWITEMSTRUCT* draw, int style, COLORREF ink)
{
    HPEN pen = CreatePen(style, 1, ink);
    if (pen == nullptr)
        return nullptr;
    SelectObject(draw->hDC, pen);
    SetBkMode(draw->hDC, TRANSPARENT);
    return pen;
}

void ReleaseItemPen(const DRAWITEMSTRUCT* draw, HPEN pen)
{
    // The item's pen must leave the DC first, because GDI does not delete a pen that is still
    // selected.
    SelectObject(draw->hDC, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

void FinishItem(const DRAWITEMSTRUCT* draw, int saved)
{
    // DrawFocusRect works by XOR, so a second call on the same rectangle would erase it. It comes
    // before RestoreDC so that it uses the DC state the item was drawn with.
    if ((draw->itemState & ODS_FOCUS) != 0)
        DrawFocusRect(draw->hDC, &draw->rcItem);
    if (saved != 0)
        RestoreDC(draw->hDC, saved);
}

void ShowControl(HWND dialog, UINT id, bool shown)
{
    if (HWND control = GetDlgItem(dialog, static_cast<int>(id)))
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

// As the framework's lock left it: a locked sheet enables only controls whose records allow it.
bool MayEnable(UINT id, const SheetContext* sheet)
{
    if (sheet == nullptr || sheet->locked == 0)
        return true;
    // A locked sheet without resources, or without a record for this id, refuses: permission has
    // to be found, not assumed.
    const ResourceData* record = sheet->resources != nullptr ? sheet->resources->Find(static_cast<INT>(id)) : nullptr;
    return record != nullptr && (record->attribute & kAttributeEnabledWhenLocked) != 0;
}

void EnableControl(HWND dialog, UINT id, bool enabled, const SheetContext* sheet)
{
    // A refused enable returns without touching the control, so its present state stays. Disabling
    // skips the test and works on a locked sheet too.
    if (enabled && !MayEnable(id, sheet))
        return;
    if (HWND control = GetDlgItem(dialog, static_cast<int>(id)))
        EnableWindow(control, enabled ? TRUE : FALSE);
}
