// The frame line-style list (1213): the generic list of the bound setting, its items drawn
// by the page: the first item's text for no frame, else a line in the style it names.
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/owner_drawn_items.h"
#include "ui/features/page_handlers.h"

namespace {

constexpr int kNoFrameTextChars = 128;
constexpr int kTextLeft = 4;
constexpr int kTextTop = 2;
constexpr int kLineInset = 4;

// Pen styles of the values 1 to 5; other values have none.
bool PenStyleOf(INT value, int* style)
{
    constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    if (value < 1 || value > 5)
        return false;
    *style = kStyles[value - 1];
    return true;
}

// The text of list item 0, read only when it fits the buffer (CB_GETLBTEXT takes no size).
bool FirstItemText(HWND combo, WCHAR* text, int capacity)
{
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0);
    if (combo == nullptr || length < 0 || length >= capacity)
        return false;
    return SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)) >= 0;
}

void DrawNoFrameText(const DRAWITEMSTRUCT* draw, const ItemColours& colours)
{
    WCHAR text[kNoFrameTextChars] = {};
    if (!FirstItemText(draw->hwndItem, text, kNoFrameTextChars))
        text[0] = 0;
    SetBkColor(draw->hDC, colours.background);
    SetTextColor(draw->hDC, colours.ink);
    ExtTextOutW(draw->hDC, draw->rcItem.left + kTextLeft, draw->rcItem.top + kTextTop, ETO_OPAQUE, &draw->rcItem, text,
                static_cast<UINT>(lstrlenW(text)), nullptr);
}

void DrawStyledLine(const DRAWITEMSTRUCT* draw, const ItemColours& colours, int style)
{
    HPEN pen = SelectItemPen(draw, style, colours.ink);
    if (pen == nullptr)
        return;
    const RECT& r = draw->rcItem;
    const int middle = r.top + (r.bottom - r.top) / 2;
    MoveToEx(draw->hDC, r.left + kLineInset, middle, nullptr);
    LineTo(draw->hDC, r.right - kLineInset, middle);
    ReleaseItemPen(draw, pen);
}

void DrawLineStyleItem(const DRAWITEMSTRUCT* draw)
{
    if (!ShouldDrawItem(draw))
        return;
    const int saved = SaveDC(draw->hDC);
    const ItemColours colours = ItemColoursOf(draw);
    INT value = -1;
    int style = PS_SOLID;
    if (ItemValue(draw, &value) && value == 0) {
        DrawNoFrameText(draw, colours);
    } else {
        FillItemBackground(draw, colours.background);
        if (PenStyleOf(value, &style))
            DrawStyledLine(draw, colours, style);
    }
    FinishItem(draw, saved);
}

}  // namespace

LRESULT CALLBACK Combo1213Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        ControlCall call;
        if (!LoadControlCall(dialog, message, wParam, lParam, &call))
            return 0;
        DrawLineStyleItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 1;
    }
    case WM_COMMAND:
        // The generic answer, so that a chosen style marks the page changed.
        return CmnComboBoxProc(dialog, message, wParam, lParam);
    case SheetMsg::InitControl:
    case SheetMsg::RefreshControl:
    case SheetMsg::InitPage:
    case SheetMsg::PageCommand:
        CmnComboBoxProc(dialog, message, wParam, lParam);
        return 0;
    default:
        return 1;
    }
}
