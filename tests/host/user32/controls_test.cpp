// The standard controls: what each message answers, and what each tells its
// parent when the program or the user changes it.
#include "tests/host/user32/control_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::DialogTemplateBuilder;
using testing_support::Notice;
using testing_support::Notices;
using testing_support::WithDialog;

// Checks the standard controls by giving each case a dialog of its own, acting on the control
// under test and comparing the parent's record of notices with the expected list. RunCases builds
// the dialog and hands the control to the case's act function, which checks message answers as it
// goes. Acts use messages for what the program does and the host's User functions for what a
// person does, because the two often notify differently. The record is shared by all cases and is
// cleared by WithDialog before each act.
constexpr int kId = 100;
constexpr DWORD kVisible = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The whole of heard is compared, so a missing, extra or reordered notice fails the case; an empty
// list claims that the parent was told nothing.
struct ControlCase {
    const char* name;
    const char16_t* className;
    DWORD style;
    std::function<void(HWND dialog, HWND control)> act;
    std::vector<Notice> heard;  // by the parent, in order
};

// Leaves value at 0, as the recorder does for WM_COMMAND.
Notice Command(UINT code)
{
    return Notice{WM_COMMAND, kId, code};
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageW(hwnd, msg, wParam, lParam);
}

LPARAM Text(const char16_t* text)
{
    return reinterpret_cast<LPARAM>(text);
}

// Reads at most 255 characters, which is ample for the texts used here.
std::u16string WindowTextOf(HWND hwnd)
{
    WCHAR buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

void RunCases(const std::vector<ControlCase>& cases)
{
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplateBuilder tmpl(true, DS_SETFONT | WS_POPUP | WS_VISIBLE, u"Controls");
        tmpl.Control(kId, c.className, u"", c.style, 10, 10, 100, 40);
        // Every dialog has this second button. It gives the focus somewhere to go, and since it
        // has no WS_GROUP it belongs to the group the first control starts.
        tmpl.Control(kId + 1, u"Button", u"Second", kVisible | BS_AUTORADIOBUTTON, 10, 60, 60, 12);
        WithDialog(tmpl, [&](HWND dialog) {
            c.act(dialog, GetDlgItem(dialog, kId));
            // Compared while the dialog still exists, so notices sent during its destruction are
            // not counted.
            EXPECT_EQ(c.heard, Notices());
        });
    }
}

// The last row starts unchecked and asks for the indeterminate state, which an automatic
// three-state button reaches in two clicks: checked, then indeterminate. Hence its two notices.
TEST(StandardControlsTest, Buttons)
{
    RunCases({
        {"push button: a click notifies", u"Button", kVisible | BS_PUSHBUTTON,
         [](HWND, HWND b) {
             EXPECT_TRUE(host::UserClick(b));
             // A push button has no check state, so a click leaves nothing behind.
             EXPECT_EQ(BST_UNCHECKED, Send(b, BM_GETCHECK));
         },
         {Command(BN_CLICKED)}},
        {"BM_CLICK is a click", u"Button", kVisible | BS_PUSHBUTTON, [](HWND, HWND b) { Send(b, BM_CLICK); }, {Command(BN_CLICKED)}},
        {"auto check box toggles, then notifies", u"Button", kVisible | BS_AUTOCHECKBOX,
         [](HWND, HWND b) {
             host::UserClick(b);
             EXPECT_EQ(BST_CHECKED, Send(b, BM_GETCHECK));
             host::UserClick(b);
             EXPECT_EQ(BST_UNCHECKED, Send(b, BM_GETCHECK));
         },
         {Command(BN_CLICKED), Command(BN_CLICKED)}},
        {"a plain check box leaves its state to the program", u"Button", kVisible | BS_CHECKBOX,
         [](HWND, HWND b) {
             host::UserClick(b);
             // The click is reported but the box stays unchecked; without the AUTO style the
             // program must set the state itself.
             EXPECT_EQ(BST_UNCHECKED, Send(b, BM_GETCHECK));
         },
         {Command(BN_CLICKED)}},
        {"BM_SETCHECK is silent; two states take no indeterminate", u"Button", kVisible | BS_AUTOCHECKBOX,
         [](HWND d, HWND b) {
             EXPECT_EQ(0, Send(b, BM_SETCHECK, BST_INDETERMINATE));
             // A two-state box stores the indeterminate request as checked.
             EXPECT_EQ(BST_CHECKED, Send(b, BM_GETCHECK));
             EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, kId));
             CheckDlgButton(d, kId, BST_UNCHECKED);
             EXPECT_EQ(BST_UNCHECKED, Send(b, BM_GETCHECK));
         },
         {}},
        {"auto three-state cycles", u"Button", kVisible | BS_AUTO3STATE,
         [](HWND, HWND b) {
             // The cycle starts from unchecked, so the third click brings it back there.
             const UINT expected[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED};
             for (UINT state : expected) {
                 host::UserClick(b);
                 EXPECT_EQ(state, static_cast<UINT>(Send(b, BM_GETCHECK)));
             }
         },
         {Command(BN_CLICKED), Command(BN_CLICKED), Command(BN_CLICKED)}},
        {"auto radio checks itself and clears its group", u"Button", kVisible | WS_GROUP | BS_AUTORADIOBUTTON,
         [](HWND d, HWND b) {
             // The neighbour is checked first, so that the click has something to clear. Neither
             // this call nor CheckRadioButton below notifies, which leaves the click's single
             // BN_CLICKED.
             CheckDlgButton(d, kId + 1, BST_CHECKED);
             host::UserClick(b);
             EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, kId));
             EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, kId + 1));
             CheckRadioButton(d, kId, kId + 1, kId + 1);
             EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, kId));
         },
         {Command(BN_CLICKED)}},
        {"group box takes no click", u"Button", kVisible | BS_GROUPBOX, [](HWND, HWND b) { host::UserClick(b); }, {}},
        {"a disabled button is out of the user's reach", u"Button", kVisible | WS_DISABLED | BS_AUTOCHECKBOX,
         [](HWND, HWND b) {
             EXPECT_FALSE(host::UserClick(b));
             // BM_CLICK is as powerless as the user on a disabled button: the state stays and no
             // notice is sent.
             Send(b, BM_CLICK);
             EXPECT_EQ(BST_UNCHECKED, Send(b, BM_GETCHECK));
         },
         {}},
        {"user check clicks until the state shows", u"Button", kVisible | BS_AUTO3STATE,
         [](HWND, HWND b) { EXPECT_TRUE(host::UserCheck(b, BST_INDETERMINATE)); },
         {Command(BN_CLICKED), Command(BN_CLICKED)}},
    });
}

TEST(StandardControlsTest, Edits)
{
    RunCases({
        {"WM_SETTEXT sends EN_UPDATE then EN_CHANGE", u"Edit", kVisible | ES_AUTOHSCROLL,
         [](HWND, HWND e) {
             EXPECT_TRUE(SetWindowTextW(e, u"12"));
             EXPECT_EQ(u"12", WindowTextOf(e));
             // Text set by the program does not count as modified; typing does, as the typing case
             // shows.
             EXPECT_EQ(FALSE, Send(e, EM_GETMODIFY));
         },
         {Command(EN_UPDATE), Command(EN_CHANGE)}},
        {"a multi-line edit sends no EN_CHANGE for WM_SETTEXT", u"Edit", kVisible | ES_MULTILINE,
         [](HWND, HWND e) { SetWindowTextW(e, u"a\r\nb"); }, {Command(EN_UPDATE)}},
        {"typing: focus, then each character changes the text", u"Edit", kVisible,
         [](HWND, HWND e) {
             SetWindowTextW(e, u"old");
             // Drops the pair sent for setting the old text, so that the list holds only what
             // typing causes.
             Notices().clear();
             // Taking the focus gives one notice and each of the two characters an update and
             // change pair, five in all.
             EXPECT_TRUE(host::UserType(e, u"ab"));
             EXPECT_EQ(u"ab", WindowTextOf(e));  // the old text was selected and replaced
             EXPECT_EQ(TRUE, Send(e, EM_GETMODIFY));
         },
         {Command(EN_SETFOCUS), Command(EN_UPDATE), Command(EN_CHANGE), Command(EN_UPDATE), Command(EN_CHANGE)}},
        {"the limit bounds typing, not WM_SETTEXT", u"Edit", kVisible,
         [](HWND, HWND e) {
             Send(e, EM_LIMITTEXT, 2);
             EXPECT_EQ(2, Send(e, EM_GETLIMITTEXT));
             // Four characters go in despite the limit of 2, because the limit applies to typing.
             SetWindowTextW(e, u"1234");
             EXPECT_EQ(u"1234", WindowTextOf(e));
             // Selects everything, so the first digit replaces all four characters and leaves "7".
             // The second makes "78", which is at the limit, and the third is refused with
             // EN_MAXTEXT and no update or change.
             Send(e, EM_SETSEL, 0, -1);
             Send(e, WM_CHAR, u'7');
             Send(e, WM_CHAR, u'8');
             Send(e, WM_CHAR, u'9');
             EXPECT_EQ(u"78", WindowTextOf(e));
         },
         {Command(EN_UPDATE), Command(EN_CHANGE), Command(EN_UPDATE), Command(EN_CHANGE), Command(EN_UPDATE),
          Command(EN_CHANGE), Command(EN_MAXTEXT)}},
        {"ES_NUMBER refuses other characters; backspace deletes", u"Edit", kVisible | ES_NUMBER,
         [](HWND, HWND e) {
             // The letter and the minus sign are dropped without a notice. The two digits and the
             // first backspace change the text, which gives three pairs.
             Send(e, WM_CHAR, u'4');
             Send(e, WM_CHAR, u'x');
             Send(e, WM_CHAR, u'-');
             Send(e, WM_CHAR, u'2');
             Send(e, WM_CHAR, u'\b');
             EXPECT_EQ(u"4", WindowTextOf(e));
             Send(e, EM_SETSEL, 0, 0);
             Send(e, WM_CHAR, u'\b');  // nothing before the caret
         },
         {Command(EN_UPDATE), Command(EN_CHANGE), Command(EN_UPDATE), Command(EN_CHANGE), Command(EN_UPDATE),
          Command(EN_CHANGE)}},
        {"read-only takes no typing; the selection is kept in order", u"Edit", kVisible | ES_READONLY,
         [](HWND, HWND e) {
             // Read-only stops the user, not the program: this call succeeds and sends the only
             // pair heard.
             SetWindowTextW(e, u"fixed");
             Send(e, WM_CHAR, u'x');
             EXPECT_EQ(u"fixed", WindowTextOf(e));
             // The ends are given backwards and come back as 1 and 4, both through the pointers
             // and packed into the result with the start in the low word.
             Send(e, EM_SETSEL, 4, 1);
             DWORD start = 0, end = 0;
             EXPECT_EQ(MAKELONG(1, 4), Send(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)));
             EXPECT_EQ(1u, start);
             EXPECT_EQ(4u, end);
         },
         {Command(EN_UPDATE), Command(EN_CHANGE)}},
        {"losing the focus sends EN_KILLFOCUS", u"Edit", kVisible,
         [](HWND d, HWND e) {
             SetFocus(e);
             // Moving to the second button makes the edit report its loss; the button itself adds
             // no notice.
             SetFocus(GetDlgItem(d, kId + 1));
             EXPECT_EQ(GetDlgItem(d, kId + 1), GetFocus());
         },
         {Command(EN_SETFOCUS), Command(EN_KILLFOCUS)}},
    });
}

TEST(StandardControlsTest, ListsAndCombos)
{
    RunCases({
        {"combo box: contents, data and a silent selection", u"ComboBox", kVisible | CBS_DROPDOWNLIST,
         [](HWND, HWND c) {
             EXPECT_EQ(0, Send(c, CB_ADDSTRING, 0, Text(u"A4")));
             EXPECT_EQ(1, Send(c, CB_ADDSTRING, 0, Text(u"Letter")));
             // Inserting at 0 moves the others down, giving A3, A4, Letter. The indexes below rely
             // on that order: 2 is Letter, and 3 is one past the end.
             EXPECT_EQ(0, Send(c, CB_INSERTSTRING, 0, Text(u"A3")));
             EXPECT_EQ(CB_OKAY, Send(c, CB_SETITEMDATA, 2, 0x1234));
             EXPECT_EQ(CB_ERR, Send(c, CB_SETITEMDATA, 3, 1));
             EXPECT_EQ(0x1234, Send(c, CB_GETITEMDATA, 2));
             EXPECT_EQ(3, Send(c, CB_GETCOUNT));
             // Adding items selects none of them.
             EXPECT_EQ(-1, Send(c, CB_GETCURSEL));
             EXPECT_EQ(1, Send(c, CB_SETCURSEL, 1));
             EXPECT_EQ(u"A4", WindowTextOf(c));
             // A start of -1 searches from the first item, and the match ignores case.
             EXPECT_EQ(2, Send(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text(u"letter")));
             EXPECT_EQ(CB_ERR, Send(c, CB_SETCURSEL, 7));
             EXPECT_EQ(-1, Send(c, CB_GETCURSEL));  // a wrong index clears the selection
             WCHAR text[16] = {};
             // The answer is the length without the terminator.
             EXPECT_EQ(6, Send(c, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)));
             EXPECT_EQ(std::u16string(u"Letter"), text);
             EXPECT_EQ(CB_ERR, Send(c, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)));
         },
         {}},
        {"combo box: the selection follows deleted items", u"ComboBox", kVisible | CBS_DROPDOWNLIST,
         [](HWND, HWND c) {
             for (const char16_t* t : {u"a", u"b", u"c"}) {
                 Send(c, CB_ADDSTRING, 0, Text(t));
             }
             Send(c, CB_SETCURSEL, 2);
             // The answer is the number of items left. With a gone, the selected c moves from
             // index 2 to 1 and stays selected; deleting c itself then clears the selection.
             EXPECT_EQ(2, Send(c, CB_DELETESTRING, 0));
             EXPECT_EQ(1, Send(c, CB_GETCURSEL));
             EXPECT_EQ(1, Send(c, CB_DELETESTRING, 1));
             EXPECT_EQ(-1, Send(c, CB_GETCURSEL));
             EXPECT_EQ(CB_OKAY, Send(c, CB_RESETCONTENT));
             EXPECT_EQ(0, Send(c, CB_GETCOUNT));
         },
         {}},
        {"combo box: the user's choice notifies once", u"ComboBox", kVisible | CBS_DROPDOWNLIST,
         [](HWND, HWND c) {
             Send(c, CB_ADDSTRING, 0, Text(u"Simplex"));
             Send(c, CB_ADDSTRING, 0, Text(u"Duplex"));
             // The name is matched without regard to case. This first choice brings both notices,
             // focus and then selection change.
             EXPECT_TRUE(host::UserSelectText(c, u"duplex"));
             EXPECT_EQ(1, Send(c, CB_GETCURSEL));
             EXPECT_TRUE(host::UserSelect(c, 1));  // already chosen: no change, no notice
             // Two items give indexes 0 and 1, so 2 can't be chosen and nothing is sent.
             EXPECT_FALSE(host::UserSelect(c, 2));
         },
         {Command(CBN_SETFOCUS), Command(CBN_SELCHANGE)}},
        {"sorted combo box places by text ignoring case", u"ComboBox", kVisible | CBS_DROPDOWNLIST | CBS_SORT,
         [](HWND, HWND c) {
             EXPECT_EQ(0, Send(c, CB_ADDSTRING, 0, Text(u"b")));
             // A sorts before b and takes index 0, pushing b to 1; c then goes to the end at 2.
             // The search for "B" therefore finds b at 1.
             EXPECT_EQ(0, Send(c, CB_ADDSTRING, 0, Text(u"A")));
             EXPECT_EQ(2, Send(c, CB_ADDSTRING, 0, Text(u"c")));
             EXPECT_EQ(1, Send(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), Text(u"B")));
         },
         {}},
        {"list box: LB_* and the user's choice with LBS_NOTIFY", u"ListBox", kVisible | LBS_NOTIFY,
         [](HWND, HWND l) {
             EXPECT_EQ(0, Send(l, LB_ADDSTRING, 0, Text(u"one")));
             EXPECT_EQ(1, Send(l, LB_ADDSTRING, 0, Text(u"two")));
             EXPECT_EQ(LB_OKAY, Send(l, LB_SETITEMDATA, 1, 22));
             EXPECT_EQ(22, Send(l, LB_GETITEMDATA, 1));
             EXPECT_EQ(LB_ERR, Send(l, LB_GETITEMDATA, 2));
             EXPECT_EQ(LB_ERR, Send(l, LB_SETCURSEL, static_cast<WPARAM>(-1)));  // -1 clears, and answers LB_ERR
             // A selection made by the program is silent, so the LBN_SELCHANGE heard comes from
             // the user's move to item 0.
             EXPECT_EQ(1, Send(l, LB_SETCURSEL, 1));
             EXPECT_EQ(3, Send(l, LB_GETTEXTLEN, 1));
             host::UserSelect(l, 0);
             EXPECT_EQ(0, Send(l, LB_GETCURSEL));
             // Item 0 is already selected and the list has the focus, so the double click adds
             // only LBN_DBLCLK.
             host::UserDoubleClick(l, 0);
         },
         {Notice{WM_COMMAND, kId, LBN_SETFOCUS}, Notice{WM_COMMAND, kId, LBN_SELCHANGE}, Notice{WM_COMMAND, kId, LBN_DBLCLK}}},
        {"list box without LBS_NOTIFY tells nothing", u"ListBox", kVisible,
         [](HWND, HWND l) {
             Send(l, LB_ADDSTRING, 0, Text(u"one"));
             Send(l, LB_ADDSTRING, 0, Text(u"two"));
             EXPECT_TRUE(host::UserSelect(l, 1));
             // The selection moves all the same; only the notice depends on the style.
             EXPECT_EQ(1, Send(l, LB_GETCURSEL));
         },
         {}},
    });
}

TEST(StandardControlsTest, ScrollBars)
{
    RunCases({
        {"range, page and position are bounded", u"ScrollBar", kVisible | SBS_HORZ,
         [](HWND, HWND s) {
             EXPECT_EQ(0, Send(s, SBM_SETPOS, 5));  // an empty range holds only 0
             EXPECT_EQ(0, Send(s, SBM_GETPOS));
             SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
             // The highest position is maximum minus page plus 1, here 100 - 10 + 1 = 91, so the
             // requested 95 is cut to 91. The call answers with the position it stored.
             EXPECT_EQ(91, SetScrollInfo(s, SB_CTL, &info, TRUE));  // the last page starts at 91
             EXPECT_EQ(91, GetScrollPos(s, SB_CTL));
             // SetScrollPos answers with the old position, 91, while the requested -4 is raised to
             // the minimum, 0.
             EXPECT_EQ(91, SetScrollPos(s, SB_CTL, -4, TRUE));
             EXPECT_EQ(0, GetScrollPos(s, SB_CTL));
             // The range and page read back as they were set; only the position was adjusted.
             SCROLLINFO read{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
             EXPECT_TRUE(GetScrollInfo(s, SB_CTL, &read));
             EXPECT_EQ(100, read.nMax);
             EXPECT_EQ(10u, read.nPage);
             EXPECT_EQ(0, GetScrollPos(s, SB_HORZ));  // a window's own bars are not kept
         },
         {}},
        {"the user's action goes to the parent; the bar stays", u"ScrollBar", kVisible | SBS_VERT,
         [](HWND, HWND s) {
             SetScrollRange(s, SB_CTL, 0, 10, FALSE);
             host::UserScroll(s, SB_LINEDOWN);
             // The thumb position travels with the message and is recorded as 7, but the bar still
             // reads 0: moving it is left to the program.
             host::UserScroll(s, SB_THUMBTRACK, 7);
             EXPECT_EQ(0, GetScrollPos(s, SB_CTL));
         },
         {Notice{WM_VSCROLL, kId, SB_LINEDOWN, 0}, Notice{WM_VSCROLL, kId, SB_THUMBTRACK, 7}}},
    });
}

}  // namespace
