// The "ComboBox" class: a list with a selection field (CBS_DROPDOWNLIST) or an
// edit field (CBS_DROPDOWN, CBS_SIMPLE). The messages change it silently; the
// user's choice of an item sends CBN_SELCHANGE (and CBN_CLOSEUP when the list was
// open), typing into the edit field CBN_EDITUPDATE then CBN_EDITCHANGE. An
// owner-drawn one paints by WM_DRAWITEM to its parent on its own paint DC.
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::ComboBoxState;
using host::internal::ListItem;

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}

// The two low style bits hold the kind as a number: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. Both bits are compared, since testing one alone would also match another
// kind.
bool IsDropDownList(DWORD style)
{
    return (style & 0x3) == CBS_DROPDOWNLIST;
}

// Decides what lParam means when an item is added: a string pointer, or, for an owner-drawn combo
// without CBS_HASSTRINGS, a bare value that must not be read as a pointer.
bool KeepsStrings(DWORD style)
{
    return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0 || (style & CBS_HASSTRINGS) != 0;
}

// Without strings the value goes into the item's data and the text stays empty, so CB_GETITEMDATA
// returns it. With strings, a null lParam gives an item with empty text.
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

// Writes the window record directly. Going through WM_SETTEXT would, for a drop-down list, search
// the items and come back into Select.
void StoreText(HWND hwnd, const std::u16string& text)
{
    host::internal::ChangeWindowRecord(hwnd, [&](host::internal::Window& window) { window.text = text; });
}

// Selects an item (or none) and shows its text in the field.
LRESULT Select(HWND hwnd, ComboBoxState& state, WPARAM index)
{
    // CB_SETCURSEL with -1 arrives here as a huge unsigned index, so it clears the selection and
    // the field and still answers CB_ERR.
    if (!state.list.Valid(index)) {
        state.list.selected = -1;
        StoreText(hwnd, u"");
        return CB_ERR;
    }
    state.list.selected = static_cast<int>(index);
    StoreText(hwnd, state.list.items[index].text);
    return state.list.selected;
}

// Copies at most cch - 1 characters and adds a NUL; the result leaves out the NUL. With "abcdef"
// and cch 4 the buffer gets "abc" and the answer is 3.
LRESULT CopyOut(const std::u16string& text, WPARAM cch, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<LPWSTR>(lParam);
    if (buffer == nullptr || cch == 0) {
        return 0;
    }
    const size_t copied = std::min<size_t>(text.size(), cch - 1);
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = u'\0';
    return static_cast<LRESULT>(copied);
}

// The struct lives on this stack frame, which is enough because SendMessageW returns only after
// the parent has handled the message. The parent must not keep the pointer.
void SendDrawItem(HWND hwnd, HDC dc, int itemId, RECT rect, UINT itemState, ULONG_PTR data)
{
    const int id = GetDlgCtrlID(hwnd);
    DRAWITEMSTRUCT draw{ODT_COMBOBOX, static_cast<UINT>(id), static_cast<UINT>(itemId), ODA_DRAWENTIRE, itemState,
                        hwnd, dc, rect, data};
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&draw));
}

// The field shows the selected item; an open list shows its items below the field, from its top one.
void PaintOwnerDrawn(HWND hwnd, const ComboBoxState& state, DWORD style)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    if (dc == nullptr) {
        return;
    }
    // The items are drawn in the control's font, as its parent set it.
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0))) {
        SelectObject(dc, font);
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    const auto& list = state.list;
    // The default item height of 13 gives a field 21 high, less if the client area is shorter. The
    // list rows start where the field ends.
    const LONG field = std::min<LONG>(client.bottom, list.itemHeight + 8);
    const UINT disabled = (style & WS_DISABLED) != 0 ? ODS_DISABLED : 0;
    const UINT focus = GetFocus() == hwnd ? ODS_SELECTED | ODS_FOCUS : 0;
    if (list.selected >= 0) {
        SendDrawItem(hwnd, dc, list.selected, RECT{2, 2, client.right - 18, field - 2}, ODS_COMBOBOXEDIT | disabled | focus,
                     static_cast<ULONG_PTR>(list.items[static_cast<size_t>(list.selected)].data));
    }
    for (int i = std::max(0, list.top); state.dropped && i < static_cast<int>(list.items.size()); ++i) {
        // Rows count from the top item: with a field of 21, a height of 13 and top 2, item 2
        // starts at 21 and item 3 at 34.
        const LONG top = field + (i - list.top) * list.itemHeight;
        // A row that starts inside the client area is still drawn when its lower part falls
        // outside; the first one starting at or below the bottom ends the list.
        if (top >= client.bottom) {
            break;
        }
        SendDrawItem(hwnd, dc, i, RECT{0, top, client.right, top + list.itemHeight},
                     (i == list.selected ? ODS_SELECTED : 0) | disabled, static_cast<ULONG_PTR>(list.items[static_cast<size_t>(i)].data));
    }
    EndPaint(hwnd, &paint);
}

// WM_NCCREATE attaches the state that the other cases work on. Programmatic changes go through the
// CB_ messages without notifying the parent, while WM_CHAR and the kUser messages act for the user
// and do notify it.
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<ComboBoxState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // A window can get messages before WM_NCCREATE, such as WM_GETMINMAXINFO, when there is no
    // state yet; they get the default handling.
    const auto state = host::internal::StateOf<ComboBoxState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    auto& list = state->list;
    const DWORD style = StyleOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        StoreText(hwnd, u"");
        if ((style & CBS_OWNERDRAWFIXED) != 0) {
            list.itemHeight = static_cast<int>(host::internal::MeasureOwnerDrawnItems(hwnd, ODT_COMBOBOX, 13));
        }
        return 0;
    case CB_ADDSTRING:
        // Sorting needs text to compare, so CBS_SORT is ignored when the items hold only values.
        // CB_INSERTSTRING never sorts, as the caller names the position.
        return list.Insert(-1, ItemOf(style, lParam), (style & CBS_SORT) != 0 && KeepsStrings(style));
    case CB_INSERTSTRING:
        return list.Insert(static_cast<int>(wParam), ItemOf(style, lParam), false);
    case CB_DELETESTRING: {
        // Compared before Erase, which may change the selected index.
        const bool wasSelected = static_cast<int>(wParam) == list.selected;
        const int left = list.Erase(static_cast<int>(wParam));
        if (left != CB_ERR && wasSelected) {
            StoreText(hwnd, u"");
        }
        return left;
    }
    case CB_RESETCONTENT:
        list.items.clear();
        list.selected = -1;
        StoreText(hwnd, u"");
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(list.items.size());
    case CB_SETCURSEL:
        return Select(hwnd, *state, wParam);
    case CB_GETCURSEL:
        return list.selected;
    case CB_GETLBTEXT:
        return list.CopyText(wParam, reinterpret_cast<LPWSTR>(lParam));
    case CB_GETLBTEXTLEN:
        return list.Valid(wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
        return list.Valid(wParam) ? list.items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!list.Valid(wParam)) {
            return CB_ERR;
        }
        list.items[wParam].data = lParam;
        return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        // A null pointer is turned away first because Find takes a string view, which cannot be
        // built from one.
        return lParam == 0 ? CB_ERR
                           : list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        // Matches by prefix, whereas WM_SETTEXT on a drop-down list needs the whole text. When
        // nothing matches, the current selection stays.
        const int found = lParam == 0 ? CB_ERR : list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
        return found == CB_ERR ? CB_ERR : Select(hwnd, *state, static_cast<WPARAM>(found));
    }
    case CB_SHOWDROPDOWN:
        // Only the flag changes here. CBN_DROPDOWN and CBN_CLOSEUP come from the user messages
        // below.
        state->dropped = wParam != FALSE;
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return state->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
        // Checked only for typed characters in WM_CHAR; text set by WM_SETTEXT or by a selection
        // may be longer.
        state->limit = static_cast<size_t>(wParam);
        return TRUE;
    case CB_SETITEMHEIGHT:
        // At least 1, so that each row in PaintOwnerDrawn lies lower than the one before and the
        // loop can reach the bottom edge.
        list.itemHeight = std::max(1, static_cast<int>(LOWORD(lParam)));
        return CB_OKAY;
    case CB_GETITEMHEIGHT:
        return list.itemHeight;
    case WM_GETTEXT:
        return CopyOut(IsDropDownList(style) && list.selected >= 0 ? list.items[list.selected].text
                                                                   : host::internal::WindowText(hwnd),
                       wParam, lParam);
    case WM_GETTEXTLENGTH:
        // Makes the same choice of text as WM_GETTEXT, so that a buffer sized from this length
        // fits what is then copied.
        return static_cast<LRESULT>((IsDropDownList(style) && list.selected >= 0 ? list.items[list.selected].text
                                                                                 : host::internal::WindowText(hwnd))
                                        .size());
    case WM_SETTEXT:
        if (IsDropDownList(style)) {
            const int found = lParam == 0 ? CB_ERR : list.Find(-1, reinterpret_cast<LPCWSTR>(lParam), true);
            // The comma drops the index Select returns, so success answers TRUE even for item 0.
            return found == CB_ERR ? CB_ERR : (Select(hwnd, *state, static_cast<WPARAM>(found)), TRUE);
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
        const auto c = static_cast<char16_t>(wParam);
        if (IsDropDownList(style)) {
            // The search starts after the selected item and wraps, so repeating a letter steps
            // through its matches. With "Ann", "Bob", "Abe" and item 0 selected, "a" goes to item
            // 2 and the next "a" back to item 0.
            const int found = list.Find(list.selected, std::u16string(1, c), false);
            if (found != CB_ERR && found != list.selected) {
                Select(hwnd, *state, static_cast<WPARAM>(found));
                host::internal::NotifyCommand(hwnd, CBN_SELCHANGE);
            }
            return 0;
        }
        std::u16string text = host::internal::WindowText(hwnd);
        // Backspace is handled ahead of the limit test so that a full field can still be
        // shortened. Other control characters, and characters typed at the limit, are dropped
        // without a notification.
        if (c == u'\b') {
            if (text.empty()) {
                return 0;
            }
            text.pop_back();
        } else if (c < u' ' || (state->limit != 0 && text.size() >= state->limit)) {
            return 0;
        } else {
            text.push_back(c);
        }
        // Stored before the notifications, so a parent that reads the field in its handler gets
        // the new text.
        StoreText(hwnd, text);
        host::internal::NotifyCommand(hwnd, CBN_EDITUPDATE);
        host::internal::NotifyCommand(hwnd, CBN_EDITCHANGE);
        return 0;
    }
    case host::internal::kUserSelectMessage:
        if (!list.Valid(wParam)) {
            return FALSE;
        }
        // Choosing the item that is already selected sends no CBN_SELCHANGE but still closes an
        // open list.
        if (static_cast<int>(wParam) != list.selected) {
            Select(hwnd, *state, wParam);
            host::internal::NotifyCommand(hwnd, CBN_SELCHANGE);
        }
        if (state->dropped) {
            // Cleared before the notification, so CB_GETDROPPEDSTATE already answers FALSE inside
            // the parent's handler.
            state->dropped = false;
            host::internal::NotifyCommand(hwnd, CBN_CLOSEUP);
        }
        return TRUE;
    case host::internal::kUserOpenListMessage:
        if (!state->dropped) {
            state->dropped = true;
            host::internal::NotifyCommand(hwnd, CBN_DROPDOWN);
        }
        UpdateWindow(hwnd);
        return TRUE;
    case WM_PAINT:
        if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0) {
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        PaintOwnerDrawn(hwnd, *state, style);
        return 0;
    case WM_SETFOCUS:
        host::internal::NotifyCommand(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        host::internal::NotifyCommand(hwnd, CBN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Runs during static initialisation. The atom is the one the dialog template reader maps to
// "ComboBox"; no extra window bytes are needed because the state is attached through SetStateOf.
const bool g_registered = host::internal::RegisterSystemClass(u"ComboBox", 0x0085, &ComboBoxProc, 0);

}  // namespace
