// The page-order lists (1217 portrait, 1218 landscape): shown, enabled and filled by the pages
// per sheet of 1211, each item drawn by the page as an arrow of the order it names.
#include <iterator>

#include "common/database/definition_views.h"
#include "common/devmode/setting_table.h"
#include "ui/controls/handler_common.h"
#include "ui/features/layout_page_controls.h"
#include "ui/features/owner_drawn_items.h"
#include "ui/features/page_handlers.h"

namespace {

// With two pages per sheet the portrait list offers two orders and the landscape list one; other
// layouts offer all four in both lists.
constexpr DWORD kTwoUpPortrait[] = {1, 4};
constexpr DWORD kTwoUpLandscape[] = {2};
constexpr DWORD kEveryOrder[] = {1, 2, 4, 8};
constexpr int kArrowInset = 8;

struct Orders {
    const DWORD* values;
    size_t count;
};

// Every id from the label to the landscape combo box is shown or hidden, so no unrelated control
// may have an id in that range.
void ShowOrderControls(HWND dialog, bool shown)
{
    for (UINT id = kOrderLabel; id <= kLandscapeOrderCombo; ++id)
        ShowControl(dialog, id, shown);
}

// The item to select for the stored order `value` in the list.
LRESULT ItemFor(const Orders& orders, DWORD value)
{
    // The list is known by the address of its array, so the constant itself must be passed, not a
    // copy. An order stored for another layout falls to the item with the same horizontal
    // direction: 2 selects item 0 (value 1), 8 selects item 1 (value 4).
    if (orders.values == kTwoUpPortrait) {
        if (value == 1 || value == 2)
            return 0;
        return value == 4 || value == 8 ? 1 : -1;
    }
    if (orders.values == kTwoUpLandscape)
        return 0;
    for (size_t i = 0; i < orders.count; ++i)
        if (orders.values[i] == value)
            return static_cast<LRESULT>(i);
    return -1;
}

// The items get a blank as text because the page draws them from their item data. The stored order
// is only read: a stored 2 shows as item 0 of the two-up portrait list and stays 2 until the user
// chooses.
void FillOrders(const ControlCall& call, const Orders& orders)
{
    SendMessageW(call.control, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < orders.count; ++i) {
        const LRESULT item = SendMessageW(call.control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u" "));
        if (item >= 0)
            SendMessageW(call.control, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(orders.values[i]));
    }
    const LRESULT item = ItemFor(orders, CurrentDword(call.sheet, FirstSetting(call.record)));
    // An order that is not in the list gives -1, which clears the selection.
    SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

void RefreshOrderGroup(const ControlCall& call, DWORD pages)
{
    HWND dialog = call.dialog;
    // One page on a sheet has no order to choose: the lists are hidden and left unfilled, and the
    // frame controls are disabled.
    if (pages == 1) {
        EnableControl(dialog, kFrameLabel, false, call.sheet);
        EnableControl(dialog, kFrameStyleCombo, false, call.sheet);
        ShowOrderControls(dialog, false);
        return;
    }
    const bool twoUp = pages == 2;
    // With two pages the landscape list has a single item, so it is still shown and filled but
    // cannot be opened for a choice.
    EnableControl(dialog, kLandscapeOrderLabel, !twoUp, call.sheet);
    EnableControl(dialog, kLandscapeOrderCombo, !twoUp, call.sheet);
    EnableControl(dialog, kFrameLabel, true, call.sheet);
    EnableControl(dialog, kFrameStyleCombo, true, call.sheet);
    ShowOrderControls(dialog, true);
    Orders orders = {kEveryOrder, std::size(kEveryOrder)};
    if (twoUp)
        orders = call.id == kPortraitOrderCombo ? Orders{kTwoUpPortrait, std::size(kTwoUpPortrait)}
                                                : Orders{kTwoUpLandscape, std::size(kTwoUpLandscape)};
    FillOrders(call, orders);
}

// The arrow's points for the item: its figure by the pages per sheet, the list and the order.
int ArrowPoints(const RECT& r, DWORD pages, UINT controlId, INT value, POINT* points)
{
    // For an item 60 wide and 20 high at the origin: x1 = 8, x2 = 52, q = 5, y1 = 5, y2 = 13, and
    // the middle is (30, 9).
    const int x1 = r.left + kArrowInset;
    const int x2 = r.right - kArrowInset;
    const int q = (r.bottom - r.top) / 4;
    const int y1 = r.top + q;
    const int y2 = r.bottom - q - 2;
    const int xm = static_cast<SHORT>((x1 + x2) / 2);
    const int ym = static_cast<SHORT>((y1 + y2) / 2);
    // The caller's array must hold seven points, the length of the longest figure: four for the
    // path and three for the head.
    auto set = [points](std::initializer_list<POINT> figure) {
        int n = 0;
        for (const POINT& p : figure)
            points[n++] = p;
        return n;
    };
    if (pages == 2) {
        if (controlId == kLandscapeOrderCombo)
            return set({{xm, y1}, {xm, y2}, {xm - 2, y2 - 2}, {xm + 2, y2 - 2}, {xm, y2}});
        // With the numbers above the line runs from (8, 9) to (52, 9), and the head goes through
        // (50, 7) and (50, 11). The tip comes again as the last point because Polyline draws one
        // unbroken stroke.
        if (value == 1 || value == 2)
            return set({{x1, ym}, {x2, ym}, {x2 - 2, ym - 2}, {x2 - 2, ym + 2}, {x2, ym}});
        if (value == 4 || value == 8)
            return set({{x2, ym}, {x1, ym}, {x1 + 2, ym - 2}, {x1 + 2, ym + 2}, {x1, ym}});
        return 0;
    }
    // Orders 1 and 4 run along the rows, from the left and from the right; 2 and 8 run down the
    // columns, likewise. The same values shifted left by 16 bits give the same figures.
    switch (value) {
    case 1: case 0x10000:
        return set({{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}, {x2 - 2, y2 - 2}, {x2 - 2, y2 + 2}, {x2, y2}});
    case 2: case 0x20000:
        return set({{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}, {x2 - 2, y2 - 2}, {x2 + 2, y2 - 2}, {x2, y2}});
    case 4: case 0x40000:
        return set({{x2, y1}, {x1, y1}, {x2, y2}, {x1, y2}, {x1 + 2, y2 - 2}, {x1 + 2, y2 + 2}, {x1, y2}});
    case 8: case 0x80000:
        return set({{x2, y1}, {x2, y2}, {x1, y1}, {x1, y2}, {x1 - 2, y2 - 2}, {x1 + 2, y2 - 2}, {x1, y2}});
    default:
        return 0;
    }
}

// An item without a value or a figure gets its background but no arrow. The device context is
// saved before anything is drawn, and FinishItem receives that saved state on either path.
void DrawOrderItem(const DRAWITEMSTRUCT* draw, DWORD pages, UINT controlId)
{
    if (!ShouldDrawItem(draw))
        return;
    const int saved = SaveDC(draw->hDC);
    const ItemColours colours = ItemColoursOf(draw);
    FillItemBackground(draw, colours.background);
    INT value = 0;
    POINT points[7];
    const int count = ItemValue(draw, &value) ? ArrowPoints(draw->rcItem, pages, controlId, value, points) : 0;
    if (HPEN pen = count > 0 ? SelectItemPen(draw, PS_SOLID, colours.ink) : nullptr) {
        Polyline(draw->hDC, points, count);
        ReleaseItemPen(draw, pen);
    }
    FinishItem(draw, saved);
}

}  // namespace

// Serves both order lists; the call says which one the message is for. The pages per sheet are
// read anew for each message, so filling and drawing follow the current setting.
LRESULT CALLBACK OrderArrowComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    const ResourceData* nup = call.sheet->resources->Find(static_cast<INT>(kPagesPerSheetCombo));
    if (nup == nullptr)
        return 0;
    const DWORD pages = CurrentDword(call.sheet, FirstSetting(nup));
    switch (message) {
    case SheetMsg::InitControl:
    case SheetMsg::RefreshControl:
        RefreshOrderGroup(call, pages);
        return 1;
    case WM_DRAWITEM:
        DrawOrderItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), pages, call.id);
        return 1;
    case WM_COMMAND:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            const LRESULT item = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
            if (item >= 0 && call.sheet->table != nullptr)
                call.sheet->table->SetCurrentDword(
                    FirstSetting(call.record),
                    static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)));
        }
        return 1;
    default:
        return 1;
    }
}
