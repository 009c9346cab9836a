// The item list of list and combo boxes: insertion (sorted ignoring case), removal
// with the selection following its item, and the prefix and exact searches.
#include "host/user32/controls.h"

#include "host/user32/classes.h"
#include "host/user32/window_table.h"

#include <algorithm>

namespace host::internal {
namespace {

// Edits a list's items and keeps the selected index in step, with -1 meaning no selection. Sort
// order folds only A to Z; other letters compare by code unit. An index out of range gives LB_ERR
// and changes nothing. Owner-drawn controls also get their row height here, by asking the parent
// window.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool LessNoCase(const std::u16string& a, const std::u16string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Lower(x) < Lower(y); });
}

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

int ItemList::Insert(int index, ListItem item, bool sorted)
{
    // upper_bound puts an equal text after those already there: APPLE added to apple, Banana lands
    // at 1. The items must already be in this order, and the passed index is ignored.
    if (sorted) {
        const auto at = std::upper_bound(items.begin(), items.end(), item,
                                         [](const ListItem& a, const ListItem& b) { return LessNoCase(a.text, b.text); });
        index = static_cast<int>(at - items.begin());
    } else if (index == -1) {
        index = static_cast<int>(items.size());
    } else if (index < 0 || static_cast<size_t>(index) > items.size()) {
        return LB_ERR;
    }
    items.insert(items.begin() + index, std::move(item));
    // An insert at or before the selection shifts it: selected 2 with index 2 becomes 3. No
    // selection, -1, is below any index and stays.
    if (selected >= index) {
        ++selected;
    }
    return index;
}

int ItemList::Erase(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= items.size()) {
        return LB_ERR;
    }
    items.erase(items.begin() + index);
    if (selected == index) {
        selected = -1;
    } else if (selected > index) {
        --selected;
    }
    // Keeps top on an item when the list shrinks: top 4 of 5 items becomes 3, and an emptied list
    // gives 0.
    top = std::min(top, std::max(0, static_cast<int>(items.size()) - 1));
    return static_cast<int>(items.size());
}

int ItemList::Find(int start, std::u16string_view text, bool exact) const
{
    const int count = static_cast<int>(items.size());
    // The search begins after start and wraps, so start itself is tried last: start 2 of 5 tries
    // 3, 4, 0, 1, 2.
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const bool hit = exact ? EqualNoCase(items[i].text, text) : StartsNoCase(items[i].text, text);
        if (hit) {
            return i;
        }
    }
    return LB_ERR;
}

// The buffer must have room for the whole text and a NUL, as no size is passed in.
LRESULT ItemList::CopyText(WPARAM index, LPWSTR buffer) const
{
    if (!Valid(index) || buffer == nullptr) {
        return LB_ERR;
    }
    const std::u16string& text = items[index].text;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return static_cast<LRESULT>(text.size());
}

UINT MeasureOwnerDrawnItems(HWND control, UINT ctlType, UINT defaultHeight)
{
    Window window;
    if (!CopyWindowRecord(control, &window) || window.parent == nullptr) {
        return defaultHeight;
    }
    MEASUREITEMSTRUCT measure{ctlType, static_cast<UINT>(window.id), 0, static_cast<UINT>(window.rect.right - window.rect.left),
                              defaultHeight, 0};
    // The parent answers by writing itemHeight into measure during this synchronous call.
    SendMessageW(window.parent, WM_MEASUREITEM, static_cast<WPARAM>(window.id), reinterpret_cast<LPARAM>(&measure));
    return measure.itemHeight != 0 ? measure.itemHeight : defaultHeight;
}

}  // namespace host::internal
