// What the standard controls share: the item list of list and combo boxes, and
// the control data the headless user and the picture read.
#pragma once
#include <winuser.h>

#include <string>
#include <vector>

namespace host::internal {

struct ListItem {
    std::u16string text;
    LPARAM data = 0;
};

// The items of a list box or a combo box's list.
struct ItemList {
    std::vector<ListItem> items;
    int selected = -1;
    int top = 0;
    int itemHeight = 13;

    // The index the item went to; LB_ERR for a wrong index.
    int Insert(int index, ListItem item, bool sorted);
    // The count left; LB_ERR for a wrong index.
    int Erase(int index);
    bool Valid(WPARAM index) const { return static_cast<size_t>(index) < items.size(); }
    // After `start` (-1: from the first), wrapping: the first item whose text starts
    // with (exact: is) `text`, ignoring case; LB_ERR when none.
    int Find(int start, std::u16string_view text, bool exact) const;
    // Copies item `index`'s text with its NUL; its length, or LB_ERR.
    LRESULT CopyText(WPARAM index, LPWSTR buffer) const;
};

struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE image = nullptr;
};

struct EditState {
    size_t limit = 0x7FFF;
    size_t selStart = 0;
    size_t selEnd = 0;
    bool modified = false;
};

struct ListBoxState {
    ItemList list;
};

struct ComboBoxState {
    ItemList list;
    bool dropped = false;
    size_t limit = 0;  // CB_LIMITTEXT (0: none)
};

struct ScrollState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
};

struct StaticState {
    HANDLE image = nullptr;
};

// The headless user's choice of an item (wParam: its index) in a list box, combo
// box or list view: selected as a click would, with the control's notifications.
constexpr UINT kUserSelectMessage = 0x7FF0;
// The headless user's scroll action (wParam: the SB_*/TB_* code, lParam: the
// position for SB_THUMBPOSITION/SB_THUMBTRACK) on a scroll bar, track bar or up-down.
constexpr UINT kUserScrollMessage = 0x7FF1;
// The headless user opens a combo box's list: CBN_DROPDOWN, then the combo paints.
constexpr UINT kUserOpenListMessage = 0x7FF2;

// Sends WM_MEASUREITEM for an owner-drawn fixed list (CtlType ODT_LISTBOX or
// ODT_COMBOBOX) to its parent; the height it answered.
UINT MeasureOwnerDrawnItems(HWND control, UINT ctlType, UINT defaultHeight);

}  // namespace host::internal
