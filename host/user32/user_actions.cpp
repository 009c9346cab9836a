// The headless user: finds controls and acts on them through their own messages,
// as a mouse click or a key press would reach them.
#include "host/testing.h"
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

namespace {

using host::internal::EqualNoCase;
using host::internal::Window;

// Finds controls by a depth-first search over copied window records, then acts on them after
// checking that they are visible and enabled. Buttons and edits get ordinary mouse and character
// messages, while list selection, list opening and scrolling go through the host's own kUser*
// messages. Actions use SendMessageW, so the control has handled the input by the time an action
// returns; posted messages wait until RunPostedMessages drains them. Nothing is remembered here
// between calls, so each action checks its control again.
std::u16string WithoutMnemonics(const std::u16string& text)
{
    std::u16string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after an ampersand is kept whatever it is: "&Save" gives "Save" and "A&&B"
        // gives "A&B". An ampersand at the very end marks nothing and stays.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        plain.push_back(text[i]);
    }
    return plain;
}

// Tests each child before its own descendants and siblings in list order, and returns the first
// match. The root itself is never tested; a root without a record gives null.
template <typename Match>
HWND FindBelow(HWND root, Match match)
{
    Window window;
    if (!host::internal::CopyWindowRecord(root, &window)) {
        return nullptr;
    }
    for (HWND child : window.children) {
        Window control;
        if (host::internal::CopyWindowRecord(child, &control) && match(control)) {
            return child;
        }
        if (HWND found = FindBelow(child, match)) {
            return found;
        }
    }
    return nullptr;
}

// A control the user can reach: live, visible with its parents, enabled with its parents.
bool Reachable(HWND control)
{
    if (!IsWindowVisible(control)) {
        return false;
    }
    // A disabled ancestor blocks a control whose own style is enabled, so each level is asked. The
    // walk ends at the first window without WS_CHILD: beyond it GetParent gives an owner, and a
    // dialog's disabled owner must not block the dialog's controls.
    for (HWND hwnd = control; hwnd != nullptr; hwnd = GetParent(hwnd)) {
        if (!IsWindowEnabled(hwnd)) {
            return false;
        }
        if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
            break;
        }
    }
    return true;
}

std::u16string ClassOf(HWND hwnd)
{
    Window window;
    return host::internal::CopyWindowRecord(hwnd, &window) ? window.className : std::u16string();
}

bool IsClass(HWND hwnd, std::u16string_view name)
{
    return EqualNoCase(ClassOf(hwnd), name);
}

LRESULT ItemCount(HWND control)
{
    if (IsClass(control, u"ComboBox")) {
        return SendMessageW(control, CB_GETCOUNT, 0, 0);
    }
    if (IsClass(control, u"ListBox")) {
        return SendMessageW(control, LB_GETCOUNT, 0, 0);
    }
    if (IsClass(control, u"SysListView32")) {
        return SendMessageW(control, LVM_GETITEMCOUNT, 0, 0);
    }
    // Other classes count as empty, so UserSelect refuses every index for them.
    return 0;
}

std::u16string ItemText(HWND control, int index)
{
    WCHAR buffer[1024] = {};
    if (IsClass(control, u"ComboBox")) {
        // The length leaves out the terminator, so up to 1023 characters fit the buffer. A longer
        // item is not fetched and reads as an empty string.
        if (SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < 1024) {
            SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
        }
    } else if (IsClass(control, u"ListBox")) {
        if (SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) < 1024) {
            SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
        }
    } else if (IsClass(control, u"SysListView32")) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = buffer;
        item.cchTextMax = 1024;
        SendMessageW(control, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    return std::u16string(buffer);
}

bool PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    return host::UserClick(button);
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) HWND FindControl(HWND root, int id)
{
    // A window without WS_CHILD is passed over even when its id matches, but the search still goes
    // on below it.
    return FindBelow(root, [id](const Window& window) { return (window.style & WS_CHILD) != 0 && window.id == id; });
}

__attribute__((visibility("default"))) HWND FindControlByText(HWND root, std::u16string_view text)
{
    return FindBelow(root, [text](const Window& window) { return EqualNoCase(WithoutMnemonics(window.text), text); });
}

__attribute__((visibility("default"))) bool UserClick(HWND control)
{
    if (!Reachable(control)) {
        return false;
    }
    // Clicking a list view means selecting its first row, so an empty one returns false.
    if (IsClass(control, u"SysListView32")) {
        return UserSelect(control, 0);
    }
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(control, WM_LBUTTONUP, 0, 0);
    return true;
}

__attribute__((visibility("default"))) bool UserCheck(HWND control, UINT state)
{
    if (!Reachable(control) || !IsClass(control, u"Button")) {
        return false;
    }
    // The state is read before each click, so a box already in the wanted state is left alone.
    // Three clicks cover the full cycle of a three-state box; from unchecked to indeterminate
    // takes two.
    for (int clicks = 0; clicks < 3; ++clicks) {
        if (static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) == state) {
            return true;
        }
        UserClick(control);
    }
    return static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) == state;
}

__attribute__((visibility("default"))) bool UserSelect(HWND control, int index)
{
    if (!Reachable(control) || index < 0 || index >= ItemCount(control)) {
        return false;
    }
    SetFocus(control);
    return SendMessageW(control, host::internal::kUserSelectMessage, static_cast<WPARAM>(index), 0) != FALSE;
}

__attribute__((visibility("default"))) bool UserOpenList(HWND combo)
{
    if (!Reachable(combo) || !IsClass(combo, u"ComboBox")) {
        return false;
    }
    SetFocus(combo);
    return SendMessageW(combo, host::internal::kUserOpenListMessage, 0, 0) != FALSE;
}

__attribute__((visibility("default"))) bool UserSelectText(HWND control, std::u16string_view text)
{
    const LRESULT count = ItemCount(control);
    for (int i = 0; i < count; ++i) {
        // With duplicate texts the first item wins. Reachability is left to UserSelect.
        if (EqualNoCase(ItemText(control, i), text)) {
            return UserSelect(control, i);
        }
    }
    return false;
}

__attribute__((visibility("default"))) bool UserDoubleClick(HWND control, int index)
{
    if (!UserSelect(control, index)) {
        return false;
    }
    if (IsClass(control, u"SysListView32")) {
        return SendMessageW(control, host::internal::kUserSelectMessage, static_cast<WPARAM>(index), 2) != FALSE;
    }
    if (IsClass(control, u"ListBox")) {
        // Read after the selection, which may have scrolled the list. With top 3, height 13 and
        // index 5 the click lands at y = (5 - 3) * 13 + 1 = 27, one pixel inside the item.
        LRESULT top = SendMessageW(control, LB_GETTOPINDEX, 0, 0);
        LRESULT height = SendMessageW(control, LB_GETITEMHEIGHT, 0, 0);
        SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, (index - top) * height + 1));
    }
    return true;
}

__attribute__((visibility("default"))) bool UserType(HWND edit, std::u16string_view text)
{
    if (!Reachable(edit)) {
        return false;
    }
    SetFocus(edit);
    // Selecting everything makes the first character replace the old text. An empty `text` sends
    // no character, so the old text stays, selected.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (char16_t c : text) {
        SendMessageW(edit, WM_CHAR, c, 1);
    }
    return true;
}

__attribute__((visibility("default"))) bool UserScroll(HWND control, int code, int position)
{
    if (!Reachable(control)) {
        return false;
    }
    return SendMessageW(control, host::internal::kUserScrollMessage, static_cast<WPARAM>(code), position) != FALSE;
}

__attribute__((visibility("default"))) bool UserHelp(HWND control)
{
    if (!Reachable(control)) {
        return false;
    }
    RECT place{};
    GetWindowRect(control, &place);
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(control), control, 0, POINT{place.left, place.top}};
    SendMessageW(control, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return true;
}

__attribute__((visibility("default"))) bool UserPressOk(HWND dialog)
{
    return PressButton(dialog, IDOK);
}

__attribute__((visibility("default"))) bool UserPressCancel(HWND dialog)
{
    return PressButton(dialog, IDCANCEL);
}

__attribute__((visibility("default"))) int RunPostedMessages()
{
    int count = 0;
    while (host::internal::DispatchPostedMessage()) {
        ++count;
    }
    return count;
}

}  // namespace host
