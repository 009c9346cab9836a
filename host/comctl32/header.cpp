// "SysHeader32": the columns' titles and widths of a list view.
#include "host/comctl32/common_controls.h"
#include "host/user32/classes.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::HeaderItem;
using host::internal::HeaderState;

// Keeps a header control's columns as a vector of items attached to its window, and answers HDM_
// messages on it. HeaderProc attaches the state at WM_NCCREATE, then checks the index and pointer
// of each request before touching the vector. CopyIn and CopyOut move fields between the caller's
// HDITEMW and a stored item, honouring the mask, so fields the caller did not name stay as they
// were. Column positions are not stored; they are summed from the widths on request.
void CopyIn(const HDITEMW& in, HeaderItem& item)
{
    if ((in.mask & HDI_TEXT) != 0) {
        item.text = in.pszText != nullptr ? in.pszText : u"";
    }
    if ((in.mask & HDI_WIDTH) != 0) {
        item.width = in.cxy;
    }
    if ((in.mask & HDI_FORMAT) != 0) {
        item.format = in.fmt;
    }
    if ((in.mask & HDI_LPARAM) != 0) {
        item.data = in.lParam;
    }
}

void CopyOut(const HeaderItem& item, HDITEMW& out)
{
    // cchTextMax counts the terminator, so one place is held back: "Width" with room for 4 gives
    // "Wid" and the null.
    if ((out.mask & HDI_TEXT) != 0 && out.pszText != nullptr && out.cchTextMax > 0) {
        const size_t n = std::min<size_t>(item.text.size(), static_cast<size_t>(out.cchTextMax - 1));
        std::copy_n(item.text.data(), n, out.pszText);
        out.pszText[n] = u'\0';
    }
    if ((out.mask & HDI_WIDTH) != 0) {
        out.cxy = item.width;
    }
    if ((out.mask & HDI_FORMAT) != 0) {
        out.fmt = item.format;
    }
    if ((out.mask & HDI_LPARAM) != 0) {
        out.lParam = item.data;
    }
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<HeaderState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<HeaderState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    auto& items = state->items;
    // An insert does not use this test, because there an index equal to the size, or beyond it,
    // means append.
    const bool valid = wParam < items.size();
    auto* item = reinterpret_cast<HDITEMW*>(lParam);
    switch (msg) {
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(items.size());
    case HDM_INSERTITEMW: {
        if (item == nullptr) {
            return -1;
        }
        // With 3 columns, asking for position 10 inserts at 3, and 3 is what the caller gets back.
        const size_t at = std::min(static_cast<size_t>(wParam), items.size());
        HeaderItem added;
        CopyIn(*item, added);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), added);
        return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
        if (!valid) {
            return FALSE;
        }
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
        return TRUE;
    case HDM_GETITEMW:
        if (!valid || item == nullptr) {
            return FALSE;
        }
        CopyOut(items[wParam], *item);
        return TRUE;
    case HDM_SETITEMW:
        if (!valid || item == nullptr) {
            return FALSE;
        }
        CopyIn(*item, items[wParam]);
        return TRUE;
    case HDM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        RECT client{};
        if (!valid || rect == nullptr || !GetClientRect(hwnd, &client)) {
            return FALSE;
        }
        // The left edge is the sum of the widths before the column: widths 100, 50 and 80 put
        // column 2 at 150 to 230.
        int left = 0;
        for (size_t i = 0; i < wParam; ++i) {
            left += items[i].width;
        }
        *rect = RECT{left, 0, left + items[wParam].width, client.bottom};
        return TRUE;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(WC_HEADERW, 0, &HeaderProc, 0);

}  // namespace
