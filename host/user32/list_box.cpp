// The "ListBox" class: items with texts and data, one selection. The messages
// change it silently; a click on an item (WM_LBUTTONDOWN at its row) selects it
// and, with LBS_NOTIFY, sends LBN_SELCHANGE (a double click LBN_DBLCLK).
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <memory>

namespace {

using host::internal::ListBoxState;
using host::internal::ListItem;

// Turns list box messages into calls on an item list held in a per-window ListBoxState.
// WM_NCCREATE makes that state, so it must come first; without it messages go to DefWindowProcW.
// The style is read again for each message and decides whether lParam is text or plain data,
// whether adding sorts, and whether the parent is notified. Mouse, focus and kUserSelectMessage
// handling report to the parent through NotifyCommand, while the LB_ messages only return a
// result.
DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}

// An owner-drawn list without LBS_HASSTRINGS keeps the lParam as the item's data.
bool KeepsStrings(DWORD style)
{
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) == 0 || (style & LBS_HASSTRINGS) != 0;
}

// A null lParam in a list that keeps strings gives an item with empty text.
ListItem ItemOf(DWORD style, LPARAM lParam)
{
    ListItem item;
    if (!KeepsStrings(style)) {
        item.data = lParam;
    } else if (lParam != 0) {
        item.text = reinterpret_cast<LPCWSTR>(lParam);
    }
    return item;
}

// Turns a click's y into an item index, or -1 when no item is there. With top 3 and itemHeight 13,
// y 30 gives 3 + 2 = 5.
int RowAt(const ListBoxState& state, LPARAM lParam)
{
    // The cast to short keeps a y above the client area negative. The next line tests for that
    // separately because -5 / 13 would truncate to 0 and hit the top row.
    const int y = static_cast<short>(HIWORD(lParam));
    const int row = state.list.top + (y < 0 ? -1 : y / std::max(1, state.list.itemHeight));
    return row >= 0 && state.list.Valid(static_cast<WPARAM>(row)) ? row : -1;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<ListBoxState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<ListBoxState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    auto& list = state->list;
    const DWORD style = StyleOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        // The state already exists from WM_NCCREATE, so the height can be stored; 13 stands if the
        // parent gives none.
        if ((style & LBS_OWNERDRAWFIXED) != 0) {
            list.itemHeight = static_cast<int>(host::internal::MeasureOwnerDrawnItems(hwnd, ODT_LISTBOX, 13));
        }
        return 0;
    case LB_ADDSTRING:
        // Items that hold only data have no text to order by, so they are appended even with
        // LBS_SORT.
        return list.Insert(-1, ItemOf(style, lParam), (style & LBS_SORT) != 0 && KeepsStrings(style));
    case LB_INSERTSTRING:
        // The caller's position wins over LBS_SORT, and -1 appends. Later sorted adds assume an
        // ordered list, so an item placed out of order here affects where they land.
        return list.Insert(static_cast<int>(wParam), ItemOf(style, lParam), false);
    case LB_DELETESTRING:
        return list.Erase(static_cast<int>(wParam));
    case LB_RESETCONTENT:
        list.items.clear();
        list.selected = -1;
        list.top = 0;
        return 0;
    case LB_GETCOUNT:
        return static_cast<LRESULT>(list.items.size());
    case LB_SETCURSEL:
        if (!list.Valid(wParam)) {
            // -1 clears the selection yet still answers LB_ERR; other invalid indexes leave the
            // selection alone.
            if (static_cast<int>(wParam) == -1) {
                list.selected = -1;
            }
            return LB_ERR;
        }
        list.selected = static_cast<int>(wParam);
        return list.selected;
    case LB_GETCURSEL:
        return list.selected;
    case LB_GETSEL:
        return list.Valid(wParam) ? (static_cast<int>(wParam) == list.selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
        return LB_ERR;  // a single-selection list
    case LB_GETTEXT:
        // Without strings, lParam points to an LPARAM that receives the item's data, and the
        // result is its size in bytes.
        return KeepsStrings(style) ? list.CopyText(wParam, reinterpret_cast<LPWSTR>(lParam))
                                   : (list.Valid(wParam) ? (*reinterpret_cast<LPARAM*>(lParam) = list.items[wParam].data,
                                                            static_cast<LRESULT>(sizeof(LPARAM)))
                                                         : LB_ERR);
    case LB_GETTEXTLEN:
        return list.Valid(wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
        // Stored data of -1 looks the same as LB_ERR to the caller.
        return list.Valid(wParam) ? list.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!list.Valid(wParam)) {
            return LB_ERR;
        }
        list.items[wParam].data = lParam;
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        // wParam is the index before the first one tried, so -1 searches from the start of the
        // list.
        return lParam == 0 ? LB_ERR
                           : list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const int found = lParam == 0 ? LB_ERR : list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
        // A failed search leaves the old selection in place.
        if (found != LB_ERR) {
            list.selected = found;
        }
        return found;
    }
    case LB_SETTOPINDEX:
        if (!list.Valid(wParam)) {
            return LB_ERR;
        }
        list.top = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return list.top;
    case LB_SETITEMHEIGHT:
        // At least 1, so rows never collapse to nothing. wParam is ignored, as one height serves
        // the whole list.
        list.itemHeight = std::max(1, static_cast<int>(LOWORD(lParam)));
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return list.itemHeight;
    case LB_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        RECT client{};
        if (rect == nullptr || !list.Valid(wParam) || !GetClientRect(hwnd, &client)) {
            return LB_ERR;
        }
        // Item 5 with top 3 and height 13 spans y 26 to 39; an item above top gets a negative y.
        const int y = (static_cast<int>(wParam) - list.top) * list.itemHeight;
        *rect = RECT{0, y, client.right, y + list.itemHeight};
        return LB_OKAY;
    }
    case WM_LBUTTONDOWN: {
        const int row = RowAt(*state, lParam);
        // The selection is stored before the parent hears of it, so a handler that asks
        // LB_GETCURSEL sees the new row. Clicking the selected row again sends nothing.
        if (row >= 0 && row != list.selected) {
            list.selected = row;
            if ((style & LBS_NOTIFY) != 0) {
                host::internal::NotifyCommand(hwnd, LBN_SELCHANGE);
            }
        }
        return 0;
    }
    // Selects by index with the same notification as a click. A valid index that is already
    // selected still answers TRUE, but sends nothing.
    case host::internal::kUserSelectMessage:
        if (list.Valid(wParam) && static_cast<int>(wParam) != list.selected) {
            list.selected = static_cast<int>(wParam);
            if ((style & LBS_NOTIFY) != 0) {
                host::internal::NotifyCommand(hwnd, LBN_SELCHANGE);
            }
        }
        return list.Valid(wParam) ? TRUE : FALSE;
    case WM_LBUTTONDBLCLK:
        // Only notifies; selecting is left to the WM_LBUTTONDOWN that precedes a double click.
        if (RowAt(*state, lParam) >= 0 && (style & LBS_NOTIFY) != 0) {
            host::internal::NotifyCommand(hwnd, LBN_DBLCLK);
        }
        return 0;
    case WM_SETFOCUS:
        if ((style & LBS_NOTIFY) != 0) {
            host::internal::NotifyCommand(hwnd, LBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        if ((style & LBS_NOTIFY) != 0) {
            host::internal::NotifyCommand(hwnd, LBN_KILLFOCUS);
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Initialising this constant is what registers the class, during static initialisation.
const bool g_registered = host::internal::RegisterSystemClass(u"ListBox", 0x0083, &ListBoxProc, 0);

}  // namespace
