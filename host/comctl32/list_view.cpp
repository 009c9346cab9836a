// "SysListView32" in report form: items with sub-item texts, data and states, the
// columns kept by its "SysHeader32" child. Every state change, by message or by
// the user, sends LVN_ITEMCHANGING (a nonzero answer refuses it) and
// LVN_ITEMCHANGED; the user's click selects and focuses its item alone, then NM_CLICK.
#include "host/comctl32/common_controls.h"
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::ListViewItem;
using host::internal::ListViewState;

// Holds a list's rows in a vector attached to the window, while the columns live in a child header
// window that is reached by HDM_ messages. ListViewProc attaches the state at WM_NCCREATE, creates
// the header at WM_CREATE, and hands column messages to ColumnMessage before its main switch. Item
// states are written in ChangeState, with SetState adding the rule that some bits belong to one
// item. Notifications run the parent's code, which may call back and change the vector, so indexes
// are checked again and references are not reused after one.
constexpr int kHeaderHeight = 20;
// Used for a column inserted without a width and for a negative width in LVM_SETCOLUMNWIDTH.
constexpr int kDefaultColumnWidth = 100;

// WPARAM is unsigned, so a negative int cast to it becomes huge and fails here; callers need no
// separate sign test.
bool Valid(const ListViewState& state, WPARAM index)
{
    return index < state.items.size();
}

// cch includes the terminator: "Apple" with cch 4 is stored as "App" and a null. With no buffer or
// no room nothing is written.
void CopyText(const std::u16string& text, LPWSTR out, int cch)
{
    if (out == nullptr || cch <= 0) {
        return;
    }
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(cch - 1));
    std::copy_n(text.data(), n, out);
    out[n] = u'\0';
}

// Grows the row on demand: with one text, asking for sub-item 3 resizes to 4 and leaves 1 and 2
// empty. Rows may therefore differ in length, and readers must check the size first. subItem must
// not be negative, which the callers check. The reference holds only until the row's texts are
// resized again.
std::u16string& TextSlot(ListViewItem& item, int subItem)
{
    if (item.texts.size() <= static_cast<size_t>(subItem)) {
        item.texts.resize(static_cast<size_t>(subItem) + 1);
    }
    return item.texts[static_cast<size_t>(subItem)];
}

// Changes one item's state under `mask`; false when the parent refused or nothing changed.
bool ChangeState(HWND hwnd, ListViewState& state, int index, UINT newBits, UINT mask)
{
    ListViewItem& item = state.items[static_cast<size_t>(index)];
    const UINT oldState = item.state;
    // Bits outside the mask survive: old state 1 with new bits 2 gives 3 under mask 2, but 2 under
    // mask 3.
    const UINT newState = (oldState & ~mask) | (newBits & mask);
    // An item that already has the wanted state causes no notifications, so callers can sweep over
    // the whole list cheaply.
    if (newState == oldState) {
        return false;
    }
    NMLISTVIEW change{};
    change.iItem = index;
    change.uNewState = newState;
    change.uOldState = oldState;
    change.uChanged = LVIF_STATE;
    change.lParam = item.data;
    // Asked before the write, so a refusal leaves the item as it was.
    if (host::internal::NotifyParent(hwnd, &change.hdr, LVN_ITEMCHANGING) != 0) {
        return false;
    }
    if (!Valid(state, static_cast<WPARAM>(index))) {
        return false;  // the parent removed it meanwhile
    }
    // Indexed afresh instead of through the earlier reference, which would dangle if the parent's
    // handler had made the vector reallocate.
    state.items[static_cast<size_t>(index)].state = newState;
    host::internal::NotifyParent(hwnd, &change.hdr, LVN_ITEMCHANGED);
    return true;
}

// Focus belongs to one item, and so does the selection of a single-selection list.
void SetState(HWND hwnd, ListViewState& state, int index, UINT bits, UINT mask)
{
    const bool single = (GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
    // Counts just the bits being switched on; clearing a bit never touches other items. Setting
    // selected and focused together gives the focus bit alone in a multi-selection list, and both
    // bits in a single-selection one.
    const UINT exclusive = (LVIS_FOCUSED & mask & bits) | (single ? (LVIS_SELECTED & mask & bits) : 0);
    if (exclusive != 0) {
        // The others are cleared before the target is set, so the parent hears of the loss before
        // the gain. The size is read on each pass because a handler may remove rows.
        for (size_t i = 0; i < state.items.size(); ++i) {
            if (static_cast<int>(i) != index) {
                ChangeState(hwnd, state, static_cast<int>(i), 0, exclusive);
            }
        }
    }
    // The notifications above, or the one Insert sends before calling here, may have left the list
    // too short for this index.
    if (Valid(state, static_cast<WPARAM>(index))) {
        ChangeState(hwnd, state, index, bits, mask);
    }
}

// Searches forward from the item after start, without wrapping; start -1 begins at item 0. When
// both flags are given an item must have both states, and with neither, wanted is 0 and the very
// next item matches.
int NextItem(const ListViewState& state, int start, UINT flags)
{
    const UINT wanted = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    for (size_t i = static_cast<size_t>(std::max(start + 1, 0)); i < state.items.size(); ++i) {
        if ((state.items[i].state & wanted) == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns the index the item really got, or -1 for a null pointer, a sub-item or a negative index.
LRESULT Insert(HWND hwnd, ListViewState& state, const LVITEMW* in)
{
    if (in == nullptr || in->iSubItem != 0 || in->iItem < 0) {
        return -1;
    }
    ListViewItem item;
    // Every row has at least the slot for its own text, which Find reads without checking the
    // size.
    item.texts.resize(1);
    if ((in->mask & LVIF_TEXT) != 0 && in->pszText != nullptr) {
        item.texts[0] = in->pszText;
    }
    if ((in->mask & LVIF_PARAM) != 0) {
        item.data = in->lParam;
    }
    // An index past the end appends: 1000 in a list of 5 becomes 5.
    const size_t at = std::min(static_cast<size_t>(in->iItem), state.items.size());
    state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(at), item);
    NMLISTVIEW inserted{};
    inserted.iItem = static_cast<int>(at);
    inserted.lParam = item.data;
    // Sent once the row is in the vector, so the handler can already query it.
    host::internal::NotifyParent(hwnd, &inserted.hdr, LVN_INSERTITEM);
    // The row goes in without the requested state, which is then applied through SetState so that
    // it brings the usual notifications and clears exclusive bits elsewhere.
    if ((in->mask & LVIF_STATE) != 0 && (in->state & in->stateMask) != 0) {
        SetState(hwnd, state, static_cast<int>(at), in->state, in->stateMask);
    }
    return static_cast<LRESULT>(at);
}

// Data and state belong to the whole row and are taken for sub-item 0 only, while text goes to the
// named sub-item. The result is TRUE even if the parent refuses the state change.
BOOL SetItem(HWND hwnd, ListViewState& state, const LVITEMW* in)
{
    if (in == nullptr || !Valid(state, static_cast<WPARAM>(in->iItem)) || in->iSubItem < 0) {
        return FALSE;
    }
    ListViewItem& item = state.items[static_cast<size_t>(in->iItem)];
    if ((in->mask & LVIF_TEXT) != 0) {
        TextSlot(item, in->iSubItem) = in->pszText != nullptr ? in->pszText : u"";
    }
    if ((in->mask & LVIF_PARAM) != 0 && in->iSubItem == 0) {
        item.data = in->lParam;
    }
    if ((in->mask & LVIF_STATE) != 0 && in->iSubItem == 0) {
        // Kept last: its notifications may reallocate the items, after which the reference held
        // above must not be used.
        SetState(hwnd, state, in->iItem, in->state, in->stateMask);
    }
    return TRUE;
}

// Unlike SetItem, this gives the row's data and state for any sub-item.
BOOL GetItem(const ListViewState& state, LVITEMW* out)
{
    if (out == nullptr || !Valid(state, static_cast<WPARAM>(out->iItem)) || out->iSubItem < 0) {
        return FALSE;
    }
    const ListViewItem& item = state.items[static_cast<size_t>(out->iItem)];
    if ((out->mask & LVIF_TEXT) != 0) {
        const size_t sub = static_cast<size_t>(out->iSubItem);
        // A row whose texts never grew as far as this column reads as empty; a const reader must
        // not extend it through TextSlot.
        CopyText(sub < item.texts.size() ? item.texts[sub] : std::u16string(), out->pszText, out->cchTextMax);
    }
    if ((out->mask & LVIF_PARAM) != 0) {
        out->lParam = item.data;
    }
    if ((out->mask & LVIF_STATE) != 0) {
        out->state = item.state & out->stateMask;
    }
    return TRUE;
}

BOOL Delete(HWND hwnd, ListViewState& state, WPARAM index)
{
    if (!Valid(state, index)) {
        return FALSE;
    }
    NMLISTVIEW deleted{};
    deleted.iItem = static_cast<int>(index);
    deleted.lParam = state.items[index].data;
    // The parent is told while the row still exists, so it can look at the item and release what
    // its data refers to.
    host::internal::NotifyParent(hwnd, &deleted.hdr, LVN_DELETEITEM);
    // The handler may itself have removed rows, and erasing past the end would be undefined.
    if (Valid(state, index)) {
        state.items.erase(state.items.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Keeps the first visible row inside the list: with top 9 and 10 rows, deleting one gives 8.
    // An empty list gives 0, since the inner max stops -1.
    state.top = std::min(state.top, std::max(0, static_cast<int>(state.items.size()) - 1));
    return TRUE;
}

// A nonzero answer to LVN_DELETEALLITEMS spares the LVN_DELETEITEM of each item.
BOOL DeleteAll(HWND hwnd, ListViewState& state)
{
    NMLISTVIEW all{};
    all.iItem = -1;
    const bool quiet = host::internal::NotifyParent(hwnd, &all.hdr, LVN_DELETEALLITEMS) != 0;
    // Works from the end so no remaining rows have to shift. Delete may run parent code, hence the
    // size is read anew on each pass.
    while (!state.items.empty()) {
        if (quiet) {
            state.items.pop_back();
        } else {
            Delete(hwnd, state, state.items.size() - 1);
        }
    }
    state.top = 0;
    return TRUE;
}

// Translates between LVCOLUMNW and the header's HDITEMW and passes on the header's answer. The
// caller must have tested the message with IsColumnMessage, because whatever falls past the last
// if is treated as LVM_SETCOLUMNWIDTH.
LRESULT ColumnMessage(ListViewState& state, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
    HDITEMW item{};
    if (msg == LVM_INSERTCOLUMNW || msg == LVM_SETCOLUMNW) {
        if (column == nullptr) {
            return msg == LVM_INSERTCOLUMNW ? -1 : FALSE;
        }
        // The masks are mapped flag by flag because the numbers differ: LVCF_WIDTH is 2 and
        // HDI_WIDTH is 1.
        item.mask = ((column->mask & LVCF_TEXT) ? HDI_TEXT : 0) | ((column->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) |
                    ((column->mask & LVCF_FMT) ? HDI_FORMAT : 0);
        item.pszText = column->pszText;
        item.cxy = column->cx;
        // HDF_STRING is added for the header and taken off again in LVM_GETCOLUMNW, so the caller
        // gets back the format it gave.
        item.fmt = column->fmt | HDF_STRING;
        // Applies to insertion alone; setting a column without LVCF_WIDTH must leave its present
        // width.
        if (msg == LVM_INSERTCOLUMNW && (column->mask & LVCF_WIDTH) == 0) {
            item.mask |= HDI_WIDTH;
            item.cxy = kDefaultColumnWidth;
        }
        return SendMessageW(state.header, msg == LVM_INSERTCOLUMNW ? HDM_INSERTITEMW : HDM_SETITEMW, wParam,
                            reinterpret_cast<LPARAM>(&item));
    }
    if (msg == LVM_GETCOLUMNW) {
        if (column == nullptr) {
            return FALSE;
        }
        item.mask = ((column->mask & LVCF_TEXT) ? HDI_TEXT : 0) | ((column->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) |
                    ((column->mask & LVCF_FMT) ? HDI_FORMAT : 0);
        // The header writes straight into the caller's buffer, so no text needs copying back
        // afterwards.
        item.pszText = column->pszText;
        item.cchTextMax = column->cchTextMax;
        if (!SendMessageW(state.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item))) {
            return FALSE;
        }
        column->cx = item.cxy;
        column->fmt = item.fmt & ~HDF_STRING;
        if ((column->mask & LVCF_SUBITEM) != 0) {
            // No separate sub-item number is stored; a column shows the text with its own index.
            column->iSubItem = static_cast<int>(wParam);
        }
        return TRUE;
    }
    if (msg == LVM_DELETECOLUMN) {
        // The header goes first, since it rejects a bad index and the rows must then stay
        // untouched.
        if (!SendMessageW(state.header, HDM_DELETEITEM, wParam, 0)) {
            return FALSE;
        }
        for (ListViewItem& row : state.items) {
            // Later texts move down with their columns: {a, b, c} without column 1 becomes {a, c}.
            // Text 0 is kept because it is the item's own and Find relies on it. Short rows have
            // nothing to remove.
            if (wParam < row.texts.size() && wParam != 0) {
                row.texts.erase(row.texts.begin() + static_cast<std::ptrdiff_t>(wParam));
            }
        }
        return TRUE;
    }
    if (msg == LVM_GETCOLUMNWIDTH) {
        item.mask = HDI_WIDTH;
        return SendMessageW(state.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item)) ? item.cxy : 0;
    }
    // LVM_SETCOLUMNWIDTH: the automatic widths (negative) take the default.
    item.mask = HDI_WIDTH;
    // The width is a signed 16-bit value: without the cast to short, 0xFFFF would read as 65535
    // instead of -1 and miss the default.
    item.cxy = static_cast<int>(static_cast<short>(LOWORD(lParam)));
    item.cxy = item.cxy < 0 ? kDefaultColumnWidth : item.cxy;
    return SendMessageW(state.header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&item));
}

bool IsColumnMessage(UINT msg)
{
    return msg == LVM_INSERTCOLUMNW || msg == LVM_SETCOLUMNW || msg == LVM_GETCOLUMNW || msg == LVM_DELETECOLUMN ||
           msg == LVM_GETCOLUMNWIDTH || msg == LVM_SETCOLUMNWIDTH;
}

// Counts whole rows below the header: a client height of 200 with rows of 18 gives 180 / 18 = 10.
// The result is at least 1, even for a window shorter than its header, so scrolling always has a
// page to work with.
int RowsPerPage(HWND hwnd, const ListViewState& state)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return std::max(1, static_cast<int>(client.bottom - kHeaderHeight) / state.rowHeight);
}

BOOL ItemRect(HWND hwnd, const ListViewState& state, WPARAM index, RECT* rect, bool subItem)
{
    if (rect == nullptr || !Valid(state, index)) {
        return FALSE;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    // Measured from the first visible row: with top 5 and rows of 18, item 7 starts at 20 + 2 * 18
    // = 56. Rows scrolled off above come out with a top less than the header height, which is not
    // an error.
    const int top = kHeaderHeight + (static_cast<int>(index) - state.top) * state.rowHeight;
    *rect = RECT{0, top, client.right, top + state.rowHeight};
    if (subItem) {
        RECT column{};
        if (!SendMessageW(state.header, HDM_GETITEMRECT, static_cast<WPARAM>(rect->top), reinterpret_cast<LPARAM>(&column))) {
            return FALSE;
        }
        rect->left = column.left;
        rect->right = column.right;
    }
    return TRUE;
}

// Begins after start and does not wrap, so passing the last hit finds the next one. LVFI_PARAM
// compares the data; otherwise the item's own text is compared, and a null search text matches
// nothing.
LRESULT Find(const ListViewState& state, int start, const LVFINDINFOW* info)
{
    if (info == nullptr) {
        return -1;
    }
    for (size_t i = static_cast<size_t>(std::max(start + 1, 0)); i < state.items.size(); ++i) {
        const ListViewItem& item = state.items[i];
        if ((info->flags & LVFI_PARAM) != 0 ? item.data == info->lParam
                                             : (info->psz != nullptr && host::internal::EqualNoCase(item.texts[0], info->psz))) {
            return static_cast<LRESULT>(i);
        }
    }
    return -1;
}

// The user's click (lParam 0) or double click (2) on an item.
LRESULT UserActivates(HWND hwnd, ListViewState& state, WPARAM index, LPARAM kind)
{
    if (!Valid(state, index)) {
        return FALSE;
    }
    // A double click leaves selection and focus alone and just reports.
    if (kind != 2) {
        // Needed for multi-selection lists, where SetState does not treat the selection as
        // exclusive. Focus is left out because SetState moves it in any case.
        for (size_t i = 0; i < state.items.size(); ++i) {
            if (i != index) {
                ChangeState(hwnd, state, static_cast<int>(i), 0, LVIS_SELECTED);
            }
        }
        SetState(hwnd, state, static_cast<int>(index), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    NMITEMACTIVATE activate{};
    activate.iItem = static_cast<int>(index);
    RECT row{};
    // If a handler removed the row meanwhile, this fails and the rectangle stays zero, giving the
    // point (2, 2).
    ItemRect(hwnd, state, index, &row, false);
    activate.ptAction = POINT{row.left + 2, row.top + 2};
    activate.lParam = Valid(state, index) ? state.items[index].data : 0;
    host::internal::NotifyParent(hwnd, &activate.hdr, kind == 2 ? NM_DBLCLK : NM_CLICK);
    return TRUE;
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<ListViewState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<ListViewState>(hwnd);
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, when no state is
    // attached yet.
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // Must precede the cast below, since lParam here is a column structure or a width.
    if (IsColumnMessage(msg)) {
        return ColumnMessage(*state, msg, wParam, lParam);
    }
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    switch (msg) {
    case WM_CREATE: {
        RECT client{};
        GetClientRect(hwnd, &client);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
        // Decides visibility alone. The header is created for other views too, because the columns
        // are stored in it.
        const bool shown = (style & LVS_TYPEMASK) == LVS_REPORT && (style & LVS_NOCOLUMNHEADER) == 0;
        state->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_HORZ | (shown ? WS_VISIBLE : 0), 0, 0, client.right,
                                        kHeaderHeight, hwnd, nullptr, nullptr, nullptr);
        // Answering -1 to WM_CREATE makes the window's creation fail, so a finished list has had
        // its header created.
        return state->header != nullptr ? 0 : -1;
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(state->header);
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(state->items.size());
    case LVM_SETITEMCOUNT:
        // Reserves memory ahead of insertions; the item count does not change.
        state->items.reserve(wParam);
        return TRUE;
    case LVM_INSERTITEMW:
        return Insert(hwnd, *state, item);
    case LVM_SETITEMW:
        return SetItem(hwnd, *state, item);
    case LVM_GETITEMW:
        return GetItem(*state, item);
    case LVM_SETITEMTEXTW:
        if (item == nullptr || !Valid(*state, wParam) || item->iSubItem < 0) {
            return FALSE;
        }
        TextSlot(state->items[wParam], item->iSubItem) = item->pszText != nullptr ? item->pszText : u"";
        return TRUE;
    case LVM_GETITEMTEXTW: {
        if (item == nullptr || !Valid(*state, wParam) || item->iSubItem < 0) {
            return 0;
        }
        const auto& texts = state->items[wParam].texts;
        const size_t sub = static_cast<size_t>(item->iSubItem);
        const std::u16string text = sub < texts.size() ? texts[sub] : std::u16string();
        CopyText(text, item->pszText, item->cchTextMax);
        // The length without the terminator, by the same limit as CopyText: "Apple" with room for
        // 4 answers 3.
        return item->pszText != nullptr && item->cchTextMax > 0
                   ? static_cast<LRESULT>(std::min<size_t>(text.size(), static_cast<size_t>(item->cchTextMax - 1)))
                   : 0;
    }
    case LVM_SETITEMSTATE:
        if (item == nullptr) {
            return FALSE;
        }
        // Index -1 addresses all items. They go straight to ChangeState, as SetState would take
        // the focus bit from the others on each step.
        if (static_cast<int>(wParam) == -1) {
            for (size_t i = 0; i < state->items.size(); ++i) {
                ChangeState(hwnd, *state, static_cast<int>(i), item->state, item->stateMask);
            }
            return TRUE;
        }
        if (!Valid(*state, wParam)) {
            return FALSE;
        }
        SetState(hwnd, *state, static_cast<int>(wParam), item->state, item->stateMask);
        return TRUE;
    case LVM_GETITEMSTATE:
        return Valid(*state, wParam) ? static_cast<LRESULT>(state->items[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM:
        return NextItem(*state, static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(state->items.begin(), state->items.end(),
                             [](const ListViewItem& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_DELETEITEM:
        return Delete(hwnd, *state, wParam);
    case LVM_DELETEALLITEMS:
        return DeleteAll(hwnd, *state);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = state->exStyle;
        // A zero wParam means that all style bits are replaced. With mask 0x20, previous 0x01 and
        // new 0x21 give 0x21, and the caller receives 0x01.
        const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        state->exStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return state->exStyle;
    case LVM_ENSUREVISIBLE:
        if (!Valid(*state, wParam)) {
            return FALSE;
        }
        // Scrolls no further than necessary: with top 0 and 10 rows a page, item 12 makes top 3,
        // so rows 3 to 12 show.
        if (static_cast<int>(wParam) < state->top) {
            state->top = static_cast<int>(wParam);
        } else if (static_cast<int>(wParam) >= state->top + RowsPerPage(hwnd, *state)) {
            state->top = static_cast<int>(wParam) - RowsPerPage(hwnd, *state) + 1;
        }
        return TRUE;
    case LVM_GETTOPINDEX:
        return state->top;
    case LVM_GETCOUNTPERPAGE:
        return RowsPerPage(hwnd, *state);
    case LVM_GETITEMRECT:
        return ItemRect(hwnd, *state, wParam, reinterpret_cast<RECT*>(lParam), false);
    case LVM_GETSUBITEMRECT:
        return ItemRect(hwnd, *state, wParam, reinterpret_cast<RECT*>(lParam), true);
    case LVM_FINDITEMW:
        return Find(*state, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SETBKCOLOR:
        return TRUE;
    case host::internal::kUserSelectMessage:
        return UserActivates(hwnd, *state, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// The initialiser registers the class during static initialisation, with no explicit call. The
// unnamed namespace lets the other controls use the same variable name.
const bool g_registered = host::internal::RegisterSystemClass(WC_LISTVIEWW, 0, &ListViewProc, 0);

}  // namespace
