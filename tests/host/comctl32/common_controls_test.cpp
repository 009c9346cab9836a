// The common controls: the list view with its header, the up-down control and
// the track bar; what their messages answer and what they tell their parent.
#include "tests/host/user32/control_harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::DialogTemplateBuilder;
using testing_support::Notice;
using testing_support::Notices;
using testing_support::WithDialog;

// Drives the list view, the up-down control and the track bar by messages, and checks both their
// answers and what the parent dialog hears. RunCases opens a new dialog for each case, runs its
// act step and compares the case's heard list with Notices(), in full and in order. A message
// added to an act step therefore needs its notices added to the list, unless Notices() is cleared
// after it, as some cases do once their rows are in place.
constexpr int kId = 100;
constexpr int kBuddy = 99;
constexpr DWORD kVisible = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageW(hwnd, msg, wParam, lParam);
}

// The value is 0 in these tables except for UDN_DELTAPOS, where it is the proposed step: 1 or -1.
Notice Notify(UINT code, int value = 0)
{
    return Notice{WM_NOTIFY, kId, code, value};
}

// One row of a test table: `act` drives the control and checks its answers, `heard` lists what the
// parent must have been told by the end of it. The width is last so that only the buddy case has
// to give one.
struct CommonCase {
    const char* name;
    const char16_t* className;
    DWORD style;
    std::function<void(HWND dialog, HWND control)> act;
    std::vector<Notice> heard;
    short cx = 150;  // template units
};

// The control follows an edit (id 99), its possible buddy.
void RunCases(const std::vector<CommonCase>& cases)
{
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplateBuilder tmpl(true, DS_SETFONT | WS_POPUP | WS_VISIBLE, u"Common");
        tmpl.Control(kBuddy, u"Edit", u"", kVisible, 10, 10, 60, 12);
        tmpl.Control(kId, c.className, u"", c.style, 10, 30, c.cx, 80);
        WithDialog(tmpl, [&](HWND dialog) {
            c.act(dialog, GetDlgItem(dialog, kId));
            // Compared while the dialog is still open, so notices from its destruction do not
            // count.
            EXPECT_EQ(c.heard, Notices());
        });
    }
}

// Returns the index the control chose, which differs from `at` when that lies past the end. The
// cast is needed because LVITEMW is also used for reading; an insertion only reads the text.
int InsertRow(HWND list, int at, const char16_t* text, LPARAM data)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = data;
    return static_cast<int>(Send(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void SetSelected(HWND list, int index, bool on)
{
    LVITEMW item{};
    // The mask names the bits to change and the state gives their new value, so clearing needs the
    // mask set and the state 0. The row goes in wParam, not in the item.
    item.stateMask = LVIS_SELECTED;
    item.state = on ? LVIS_SELECTED : 0;
    Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

std::u16string Cell(HWND list, int row, int column)
{
    // Zeroed, so a cell without text reads as an empty string.
    WCHAR buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 64;
    Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

std::u16string TextOf(HWND hwnd)
{
    WCHAR buffer[64] = {};
    GetWindowTextW(hwnd, buffer, 64);
    return buffer;
}

TEST(CommonControlsTest, ListView)
{
    // Report view has the header and columns the first case needs; LVS_SINGLESEL is what makes a
    // new selection take the old one away.
    const DWORD report = kVisible | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    RunCases({
        {"columns live in the header", WC_LISTVIEWW, report,
         [](HWND, HWND list) {
             HWND header = reinterpret_cast<HWND>(Send(list, LVM_GETHEADER));
             ASSERT_NE(nullptr, header);
             EXPECT_EQ(list, GetParent(header));
             LVCOLUMNW column{};
             column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
             column.pszText = const_cast<LPWSTR>(u"Setting");
             column.cx = 80;
             EXPECT_EQ(0, Send(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
             column.pszText = const_cast<LPWSTR>(u"Value");
             EXPECT_EQ(1, Send(list, LVM_INSERTCOLUMNW, 5, reinterpret_cast<LPARAM>(&column)));  // past the end: appended
             EXPECT_EQ(2, Send(header, HDM_GETITEMCOUNT));
             // The second column was inserted with the same structure, so it has the width 80 set
             // for the first.
             EXPECT_EQ(80, Send(list, LVM_GETCOLUMNWIDTH, 1));
             // The width is the low word of lParam.
             EXPECT_TRUE(Send(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(40, 0)));
             WCHAR title[16] = {};
             LVCOLUMNW read{};
             read.mask = LVCF_TEXT | LVCF_WIDTH;
             read.pszText = title;
             read.cchTextMax = 16;
             EXPECT_TRUE(Send(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&read)));
             EXPECT_EQ(std::u16string(u"Value"), title);
             EXPECT_EQ(40, read.cx);
             // "Value" moves up to column 0 and is the only one left, so deleting column 3 fails.
             EXPECT_TRUE(Send(list, LVM_DELETECOLUMN, 0));
             EXPECT_EQ(1, Send(header, HDM_GETITEMCOUNT));
             EXPECT_FALSE(Send(list, LVM_DELETECOLUMN, 3));
         },
         {}},
        {"items and sub-items; insertion and removal notify", WC_LISTVIEWW, report,
         [](HWND, HWND list) {
             EXPECT_EQ(0, InsertRow(list, 0, u"Paper", 11));
             EXPECT_EQ(1, InsertRow(list, 9, u"Tray", 12));  // past the end: appended
             // Pushes the others down; from here on row 0 is Copies (10), row 1 Paper (11) and row
             // 2 Tray (12).
             EXPECT_EQ(0, InsertRow(list, 0, u"Copies", 10));
             LVITEMW sub{};
             sub.iSubItem = 1;
             sub.pszText = const_cast<LPWSTR>(u"A4");
             EXPECT_TRUE(Send(list, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&sub)));
             EXPECT_EQ(u"A4", Cell(list, 1, 1));
             // Reading a sub-item that was never set gives empty text, not an error.
             EXPECT_EQ(u"", Cell(list, 0, 3));
             LVITEMW get{};
             get.mask = LVIF_PARAM;
             get.iItem = 2;
             EXPECT_TRUE(Send(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
             EXPECT_EQ(12, get.lParam);
             EXPECT_EQ(3, Send(list, LVM_GETITEMCOUNT));
             LVFINDINFOW find{};
             find.flags = LVFI_PARAM;
             find.lParam = 11;
             // Starting at -1 searches from the first row; 11 is the data of Paper in row 1.
             EXPECT_EQ(1, Send(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
             EXPECT_TRUE(Send(list, LVM_DELETEITEM, 0));
             // Two rows are left, so the parent hears LVN_DELETEALLITEMS once and then
             // LVN_DELETEITEM twice. The text and data messages before it are not notified.
             EXPECT_TRUE(Send(list, LVM_DELETEALLITEMS));
             EXPECT_EQ(0, Send(list, LVM_GETITEMCOUNT));
         },
         {Notify(LVN_INSERTITEM), Notify(LVN_INSERTITEM), Notify(LVN_INSERTITEM), Notify(LVN_DELETEITEM),
          Notify(LVN_DELETEALLITEMS), Notify(LVN_DELETEITEM), Notify(LVN_DELETEITEM)}},
        {"state changes by message notify; a single selection moves", WC_LISTVIEWW, report,
         [](HWND, HWND list) {
             InsertRow(list, 0, u"a", 0);
             InsertRow(list, 1, u"b", 0);
             // Drops the two insertion notices, which are not the subject here.
             Notices().clear();
             SetSelected(list, 0, true);
             SetSelected(list, 0, true);  // no change: no notice
             // Two rows change, as row 0 loses the selection and row 1 gains it. With one pair of
             // notices for each row and one for the first selection that makes six.
             SetSelected(list, 1, true);
             EXPECT_EQ(1, Send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
             // The search begins after the given row, so starting at the selected row 1 finds
             // nothing.
             EXPECT_EQ(-1, Send(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED));
             EXPECT_EQ(0, Send(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED));
         },
         {Notify(LVN_ITEMCHANGING), Notify(LVN_ITEMCHANGED), Notify(LVN_ITEMCHANGING), Notify(LVN_ITEMCHANGED),
          Notify(LVN_ITEMCHANGING), Notify(LVN_ITEMCHANGED)}},
        {"the user's click selects and focuses, then NM_CLICK; a double click NM_DBLCLK", WC_LISTVIEWW, report,
         [](HWND, HWND list) {
             InsertRow(list, 0, u"a", 0);
             InsertRow(list, 1, u"b", 0);
             Notices().clear();
             // Selection and focus change together, giving one changing/changed pair before
             // NM_CLICK.
             EXPECT_TRUE(host::UserSelect(list, 1));
             EXPECT_EQ(LVIS_SELECTED | LVIS_FOCUSED, Send(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED));
             // The row is already selected and focused, so only NM_CLICK and NM_DBLCLK follow.
             EXPECT_TRUE(host::UserDoubleClick(list, 1));
             EXPECT_FALSE(host::UserSelect(list, 2));
         },
         {Notify(LVN_ITEMCHANGING), Notify(LVN_ITEMCHANGED), Notify(NM_CLICK), Notify(NM_CLICK), Notify(NM_DBLCLK)}},
        {"extended styles by mask", WC_LISTVIEWW, report,
         [](HWND, HWND list) {
             // A mask of 0 applies the styles as a whole; the answer is the former set, still
             // empty.
             EXPECT_EQ(0, Send(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
             // The mask limits the change to the grid lines, so the value 0 clears that bit alone.
             // The answer again shows the styles before the change.
             EXPECT_EQ(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                       Send(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0));
             EXPECT_EQ(LVS_EX_FULLROWSELECT, Send(list, LVM_GETEXTENDEDLISTVIEWSTYLE));
         },
         {}},
    });
}

TEST(CommonControlsTest, UpDown)
{
    RunCases({
        {"range, positions and the buddy's number", UPDOWN_CLASSW, kVisible | UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
         [](HWND d, HWND ud) {
             HWND edit = GetDlgItem(d, kBuddy);
             // Answers the former buddy, and there was none.
             EXPECT_EQ(nullptr, reinterpret_cast<HWND>(Send(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit))));
             EXPECT_EQ(edit, reinterpret_cast<HWND>(Send(ud, UDM_GETBUDDY)));
             Send(ud, UDM_SETRANGE32, 1, 999);
             // The answer is the old position, 0, which was set before the range began at 1.
             EXPECT_EQ(0, Send(ud, UDM_SETPOS32, 0, 1500));  // bounded to the range
             EXPECT_EQ(u"999", TextOf(edit));
             // The buddy's text is what the position is read from, so typing moves the control.
             // This change, the one by UDM_SETPOS32 and the next one each give EN_UPDATE and
             // EN_CHANGE, six notices in all.
             SetWindowTextW(edit, u"12");
             BOOL failed = TRUE;
             EXPECT_EQ(12, Send(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
             EXPECT_FALSE(failed);
             // Not a number: the call flags the failure and answers the last good position, 12.
             SetWindowTextW(edit, u"12x");
             EXPECT_EQ(12, Send(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
             EXPECT_TRUE(failed);
             // The 16-bit message has no pointer for the flag and returns it in the high word; the
             // text is still "12x", so it is 1.
             EXPECT_EQ(MAKELONG(12, 1), Send(ud, UDM_GETPOS));
             int low = 0, high = 0;
             Send(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
             EXPECT_EQ(1, low);
             EXPECT_EQ(999, high);
         },
         {Notice{WM_COMMAND, kBuddy, EN_UPDATE}, Notice{WM_COMMAND, kBuddy, EN_CHANGE}, Notice{WM_COMMAND, kBuddy, EN_UPDATE},
          Notice{WM_COMMAND, kBuddy, EN_CHANGE}, Notice{WM_COMMAND, kBuddy, EN_UPDATE}, Notice{WM_COMMAND, kBuddy, EN_CHANGE}}},
        {"arrows: UDN_DELTAPOS, the step, then the scroll messages; stops at the ends", UPDOWN_CLASSW, kVisible,
         [](HWND, HWND ud) {
             Send(ud, UDM_SETRANGE, 0, MAKELPARAM(3, 0));  // upper 3, lower 0
             Send(ud, UDM_SETPOS, 0, 2);
             host::UserScroll(ud, SB_LINEUP);
             // Already at the upper end 3: the step is still announced and the scroll messages are
             // still sent, but the position stays.
             host::UserScroll(ud, SB_LINEUP);
             EXPECT_EQ(3, Send(ud, UDM_GETPOS32));
         },
         {Notify(UDN_DELTAPOS, 1), Notice{WM_VSCROLL, kId, SB_THUMBPOSITION, 3}, Notice{WM_VSCROLL, kId, SB_ENDSCROLL, 3},
          Notify(UDN_DELTAPOS, 1), Notice{WM_VSCROLL, kId, SB_THUMBPOSITION, 3}, Notice{WM_VSCROLL, kId, SB_ENDSCROLL, 3}}},
        {"the default range runs backwards: the up arrow lowers; wrap", UPDOWN_CLASSW, kVisible | UDS_WRAP,
         [](HWND, HWND ud) {
             // The low word is the upper end, 0, and the high word the lower end, 100. Since "up"
             // moves towards the upper end, the step is -1.
             EXPECT_EQ(MAKELONG(0, 100), Send(ud, UDM_GETRANGE));
             host::UserScroll(ud, SB_LINEUP);  // 0 - 1 wraps to 100
             EXPECT_EQ(100, Send(ud, UDM_GETPOS32));
         },
         {Notify(UDN_DELTAPOS, -1), Notice{WM_VSCROLL, kId, SB_THUMBPOSITION, 100}, Notice{WM_VSCROLL, kId, SB_ENDSCROLL, 100}}},
        {"a refused step leaves the position", UPDOWN_CLASSW, kVisible,
         [](HWND, HWND ud) {
             // An ascending range, so that the up arrow proposes 1 and not the -1 of the default
             // range.
             Send(ud, UDM_SETRANGE32, 0, 10);
             // A nonzero answer to UDN_DELTAPOS refuses the step, so no scroll message follows the
             // notice.
             testing_support::DeltaAnswer() = 1;
             host::UserScroll(ud, SB_LINEUP);
             EXPECT_EQ(0, Send(ud, UDM_GETPOS32));
         },
         {Notify(UDN_DELTAPOS, 1)}},
        {"an automatic buddy is the control before it; aligned inside its right edge", UPDOWN_CLASSW,
         kVisible | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT,
         [](HWND d, HWND ud) {
             HWND edit = GetDlgItem(d, kBuddy);
             // No UDM_SETBUDDY was sent; the style alone picked the edit, which comes just before
             // the control in the template.
             EXPECT_EQ(edit, reinterpret_cast<HWND>(Send(ud, UDM_GETBUDDY)));
             RECT e{}, u{};
             GetWindowRect(edit, &e);
             GetWindowRect(ud, &u);
             // The edit ends where the up-down begins, so the two do not overlap.
             EXPECT_EQ(e.right, u.left);
             EXPECT_EQ(e.top, u.top);
             Send(ud, UDM_SETRANGE32, 0, 5000);
             Send(ud, UDM_SETPOS32, 0, 1234);
             EXPECT_EQ(u"1,234", TextOf(edit));  // thousands separated unless UDS_NOTHOUSANDS
         },
         {Notice{WM_COMMAND, kBuddy, EN_UPDATE}, Notice{WM_COMMAND, kBuddy, EN_CHANGE}},
         8},
    });
}

TEST(CommonControlsTest, TrackBar)
{
    RunCases({
        {"range, page, position and buddies", TRACKBAR_CLASSW, kVisible | TBS_AUTOTICKS,
         [](HWND d, HWND tb) {
             // The default range is 0 to 100.
             EXPECT_EQ(100, Send(tb, TBM_GETRANGEMAX));
             // The minimum is the low word and the maximum the high word, unlike UDM_SETRANGE,
             // where the upper end comes first. The positions 5 and 70 below are then moved to the
             // nearer end, 10 and 50.
             Send(tb, TBM_SETRANGE, TRUE, MAKELPARAM(10, 50));
             Send(tb, TBM_SETPOS, TRUE, 5);
             EXPECT_EQ(10, Send(tb, TBM_GETPOS));
             Send(tb, TBM_SETPOS, TRUE, 70);
             EXPECT_EQ(50, Send(tb, TBM_GETPOS));
             // The former page is a fifth of the default range, 100 / 5 = 20; narrowing the range
             // to 10 to 50 did not change it.
             EXPECT_EQ(20, Send(tb, TBM_SETPAGESIZE, 0, 5));
             EXPECT_EQ(5, Send(tb, TBM_GETPAGESIZE));
             HWND edit = GetDlgItem(d, kBuddy);
             // FALSE and TRUE name the two ends of the bar, each with a buddy of its own, so the
             // TRUE end stays empty below.
             EXPECT_EQ(nullptr, reinterpret_cast<HWND>(Send(tb, TBM_SETBUDDY, FALSE, reinterpret_cast<LPARAM>(edit))));
             EXPECT_EQ(edit, reinterpret_cast<HWND>(Send(tb, TBM_GETBUDDY, FALSE)));
             EXPECT_EQ(nullptr, reinterpret_cast<HWND>(Send(tb, TBM_GETBUDDY, TRUE)));
         },
         {}},
        {"the user moves it and the parent hears the code then TB_ENDTRACK", TRACKBAR_CLASSW, kVisible,
         [](HWND, HWND tb) {
             // A position set by message is not told to the parent; the heard list starts with the
             // user's own move.
             Send(tb, TBM_SETPOS, TRUE, 50);
             // One default page of 20 further: 50 + 20 = 70.
             host::UserScroll(tb, TB_PAGEDOWN);
             EXPECT_EQ(70, Send(tb, TBM_GETPOS));
             // 300 is cut to the maximum, and the parent hears the cut value 100. Only the two
             // thumb codes carry a position; the others carry 0.
             host::UserScroll(tb, TB_THUMBTRACK, 300);
             EXPECT_EQ(100, Send(tb, TBM_GETPOS));
             host::UserScroll(tb, TB_TOP);
             EXPECT_EQ(0, Send(tb, TBM_GETPOS));
         },
         {Notice{WM_HSCROLL, kId, TB_PAGEDOWN, 0}, Notice{WM_HSCROLL, kId, TB_ENDTRACK, 0},
          Notice{WM_HSCROLL, kId, TB_THUMBTRACK, 100}, Notice{WM_HSCROLL, kId, TB_THUMBPOSITION, 100},
          Notice{WM_HSCROLL, kId, TB_ENDTRACK, 0}, Notice{WM_HSCROLL, kId, TB_TOP, 0}, Notice{WM_HSCROLL, kId, TB_ENDTRACK, 0}}},
        {"a vertical bar sends WM_VSCROLL", TRACKBAR_CLASSW, kVisible | TBS_VERT,
         [](HWND, HWND tb) { host::UserScroll(tb, TB_LINEDOWN); },
         {Notice{WM_VSCROLL, kId, TB_LINEDOWN, 0}, Notice{WM_VSCROLL, kId, TB_ENDTRACK, 0}}},
    });
}

}  // namespace
