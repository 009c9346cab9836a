// The selection and list controls' handlers over planted definitions: check-box
// mapping, radio values, combo and list contents with their item data, list views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "tests/host/user32/dialog_template_builder.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr INT kMapped = 300;     // DataList {5, 9} with a DataSet: the box maps to those
constexpr INT kPlain = 301;      // no list: the box maps to 0 and 1
constexpr INT kChoice = 302;     // DataList {1, 2, 3}, no DataSet
constexpr INT kRecord = 309;     // the number of the chosen user-table record
constexpr INT kRecordName = 0x20010;
constexpr INT kRecordWidth = 0x20011;
// The same number is the data class of the two record settings, the table that AddRecord fills,
// and a value inside options 30 and 53. One constant keeps the definitions and the planted records
// in step.
constexpr UINT kTable = kCategoryCustomPaper;

constexpr UINT kType = 0;   // first value of an option row: its type

// A test creates its window under the number of a planted control record, then calls the handler
// directly with that number. The window and the definition meet through the number alone, so a new
// case needs both: a record in SetUp and a Control call with the same id.
class SelectionHandlers : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // Settings come first, then control records that refer to them by number. Each option row
        // starts with its type; in rows such as {51, 2, 0, 3, 0, 1} and {5, 3, 2051, 2021, 2032}
        // the next value is a count, and the tests below rely on some counts being larger than
        // what follows.
        Plant(
            {
                {kMapped, u"int", u"9", 4, 0, 0, 0, 0, {5, 9}},
                {kPlain, u"int", u"0"},
                {kChoice, u"short", u"2", 4, 0, 0, 0, 0, {1, 2, 3}},
                {kRecord, u"int", u"0"},
                {.id = kRecordName, .type = u"string", .value = u"", .dataSize = 32, .dataClass = kTable},
                {.id = kRecordWidth, .type = u"int", .value = u"0", .dataClass = kTable},
            },
            {
                {2001, 2, {kMapped}, {}, 1},   // inverted
                {2002, 2, {kPlain}},
                {2003, 2, {kMapped}},
                {2011, 3, {kChoice}, {{20, 1}}},
                {2012, 3, {kChoice}, {{20, 7}, {20, 3}}},   // the last RadioValue is the button's
                {2013, 3, {kChoice}},
                {2021, 5, {kChoice}},
                {2031, 4, {kRecord}, {{30, static_cast<INT>(kTable), 0, 1, 0}}},
                {2032, 4, {kChoice}},
                {2041, 11, {kRecord}, {{51, 2, 0, 3, 0, 1}, {53, static_cast<INT>(kTable), 2, kRecordName, kRecordWidth}}},
                {2042, 11, {kRecord}, {{51, 2, 0, 0, 0, 0}}},   // weights adding up to 0
                {2043, 11, {kRecord}, {{51, 5, 0, 1}}},         // claims five columns, holds one
                {2051, 1, {kChoice}, {{5, 3, 2051, 2021, 2032}}},
            });
        SetDataSet(kMapped, 7);
    }

    // Not part of SetUp, so tests that don't call it start with an empty table. Of the four
    // records, 101 and 102 carry flags that keep them out of the lists, which leaves 100 and 103
    // in that order.
    void Records()
    {
        AddRecord(kTable, 100, 0, {{kRecordWidth, 210}}, u"A4 wide");
        AddRecord(kTable, 101, kSettingBlockDeleted, {}, u"gone");
        AddRecord(kTable, 102, 4, {}, u"edit source");
        AddRecord(kTable, 103, 0, {{kRecordWidth, 99}}, u"Slim");
    }

    // Combo and list boxes number their messages differently, so the caller passes the matching
    // pair. The result is in row order; an error count of -1 skips the loop and gives an empty
    // list.
    std::vector<LPARAM> ItemData(HWND box, UINT countMessage, UINT dataMessage)
    {
        std::vector<LPARAM> data;
        const LRESULT count = SendMessageW(box, countMessage, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            data.push_back(SendMessageW(box, dataMessage, static_cast<WPARAM>(i), 0));
        return data;
    }
};

}  // namespace

// Checks both directions: a refresh turns the stored value into a check mark, and a click turns
// the check mark into a stored value. For {5, 9} the second value means checked, so 9 checks 2003
// but unchecks the inverted 2001. The plain box treats a nonzero value such as 3 as checked,
// though it stores just 0 or 1.
TEST_F(SelectionHandlers, CheckBoxShowsAndStoresItsTwoValues)
{
    HWND inverted = Control(2001, u"Button", BS_AUTOCHECKBOX);
    HWND plain = Control(2002, u"Button", BS_AUTOCHECKBOX);
    HWND mapped = Control(2003, u"Button", BS_AUTOCHECKBOX);
    struct Shown { HWND box; INT id; INT setting; DWORD value; LRESULT check; };
    const Shown shown[] = {
        {inverted, 2001, kMapped, 9, BST_UNCHECKED}, {inverted, 2001, kMapped, 5, BST_CHECKED},
        {inverted, 2001, kMapped, 7, BST_CHECKED},   // neither value: unchecked, then inverted
        {mapped, 2003, kMapped, 9, BST_CHECKED},     {mapped, 2003, kMapped, 5, BST_UNCHECKED},
        {mapped, 2003, kMapped, 7, BST_UNCHECKED},   {plain, 2002, kPlain, 0, BST_UNCHECKED},
        {plain, 2002, kPlain, 3, BST_CHECKED},
    };
    for (const Shown& row : shown) {
        SCOPED_TRACE(testing::Message() << row.id << " value " << row.value);
        SetValue(row.setting, row.value);
        EXPECT_EQ(1, Send(CmnCheckBoxProc, SheetMsg::RefreshControl, row.id));
        EXPECT_EQ(row.check, SendMessageW(row.box, BM_GETCHECK, 0, 0));
    }
    struct Clicked { HWND box; INT id; INT setting; WPARAM state; DWORD stored; };
    const Clicked clicked[] = {
        {inverted, 2001, kMapped, BST_CHECKED, 5}, {inverted, 2001, kMapped, BST_UNCHECKED, 9},
        {mapped, 2003, kMapped, BST_CHECKED, 9},   {mapped, 2003, kMapped, BST_UNCHECKED, 5},
        {plain, 2002, kPlain, BST_CHECKED, 1},     {plain, 2002, kPlain, BST_UNCHECKED, 0},
    };
    for (const Clicked& row : clicked) {
        SCOPED_TRACE(testing::Message() << row.id << " state " << row.state);
        // BM_SETCHECK sends no BN_CLICKED to the parent, so the state is set first and the
        // notification is then passed to the handler by hand. The handler reads the state back
        // from the box, which fixes this order.
        SendMessageW(row.box, BM_SETCHECK, row.state, 0);
        EXPECT_EQ(1, Command(CmnCheckBoxProc, row.id, BN_CLICKED));
        EXPECT_EQ(row.stored, Value(row.setting));
    }
    // A check box has nothing to fill at the start: the handler answers 0 here, and 1 to the
    // messages it acts on.
    EXPECT_EQ(0, Send(CmnCheckBoxProc, SheetMsg::InitControl, 2001));
}

// With the setting at 3, button 2011 stands for 1 and stays unchecked, while 2012 carries 7 and
// then 3 and is checked.
TEST_F(SelectionHandlers, RadioButtonsStandForTheirLastRadioValue)
{
    HWND one = Control(2011, u"Button", BS_AUTORADIOBUTTON);
    HWND three = Control(2012, u"Button", BS_AUTORADIOBUTTON);
    Control(2013, u"Button", BS_AUTORADIOBUTTON);
    SetValue(kChoice, 3);
    EXPECT_EQ(1, Send(CmnRadioButtonProc, SheetMsg::RefreshControl, 2011));
    EXPECT_EQ(1, Send(CmnRadioButtonProc, SheetMsg::RefreshControl, 2012));
    EXPECT_EQ(0, Send(CmnRadioButtonProc, SheetMsg::RefreshControl, 2013));   // no RadioValue
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(one, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendMessageW(three, BM_GETCHECK, 0, 0));
    EXPECT_EQ(1, Command(CmnRadioButtonProc, 2011, BN_CLICKED));
    EXPECT_EQ(1u, Value(kChoice));
    EXPECT_EQ(1, Command(CmnRadioButtonProc, 2012, BN_CLICKED));
    EXPECT_EQ(3u, Value(kChoice));
    // Without a RadioValue a refresh is declined with 0, yet a click is still handled and stores
    // 0, a value that is not in the setting's DataList {1, 2, 3}.
    EXPECT_EQ(1, Command(CmnRadioButtonProc, 2013, BN_CLICKED));
    EXPECT_EQ(0u, Value(kChoice));
}

TEST_F(SelectionHandlers, ComboBoxListsTheValuesWithTheirItemData)
{
    HWND combo = Control(2021, u"ComboBox", CBS_DROPDOWNLIST);
    struct Row { DWORD current; LRESULT selected; };
    // The selection is found by value, not by position: 2 sits at index 1 and 3 at index 2, while
    // 7 matches no item data and gives CB_ERR.
    for (const Row& row : {Row{2, 1}, Row{3, 2}, Row{7, CB_ERR}}) {
        SCOPED_TRACE(row.current);
        SetValue(kChoice, row.current);
        // The first pass fills the box through InitControl and the later ones through
        // RefreshControl. The item data must still be exactly {1, 2, 3} each time, so a refresh
        // may not append to the rows already there.
        EXPECT_EQ(1, Send(CmnComboBoxProc, row.current == 2 ? SheetMsg::InitControl : SheetMsg::RefreshControl, 2021));
        EXPECT_EQ((std::vector<LPARAM>{1, 2, 3}), ItemData(combo, CB_GETCOUNT, CB_GETITEMDATA));
        EXPECT_EQ(row.selected, SendMessageW(combo, CB_GETCURSEL, 0, 0));
    }
    // Without a DataSet the values show as decimal numbers.
    WCHAR text[16] = {};
    SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(u"3"), text);
    // A value outside the list shows no selection; choosing one stores it.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends CBN_SELCHANGE itself. Index 0 has
    // item data 1, and that is what gets stored, not the index.
    EXPECT_EQ(1, Command(CmnComboBoxProc, 2021, CBN_SELCHANGE));
    EXPECT_EQ(1u, Value(kChoice));
    EXPECT_EQ(0, Command(CmnComboBoxProc, 2021, CBN_DROPDOWN));
}

// Control 2031 has option 30 and lists table records; 2032 has no option and falls back to the
// DataList of its setting. Both keep the value to store in the item data.
TEST_F(SelectionHandlers, ListBoxShowsFixedRowsThenTheListedRecords)
{
    Records();
    HWND records = Control(2031, u"ListBox", LBS_NOTIFY);
    HWND values = Control(2032, u"ListBox", LBS_NOTIFY);
    SetValue(kRecord, 0);
    EXPECT_EQ(1, Send(CmnListBoxProc, SheetMsg::RefreshControl, 2031));
    // The fixed row (item data 0), then the records that are neither deleted nor an edit's source.
    EXPECT_EQ((std::vector<LPARAM>{0, 100, 103}), ItemData(records, LB_GETCOUNT, LB_GETITEMDATA));
    // The value 0 equals the fixed row's item data, so row 0 is selected. Record 103 is later
    // found at row 2, after the fixed row and record 100.
    EXPECT_EQ(0, SendMessageW(records, LB_GETCURSEL, 0, 0));
    WCHAR text[32] = {};
    SendMessageW(records, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(u"Slim"), text);
    SetValue(kRecord, 103);
    Send(CmnListBoxProc, SheetMsg::RefreshControl, 2031);
    EXPECT_EQ(2, SendMessageW(records, LB_GETCURSEL, 0, 0));
    SendMessageW(records, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(1, Command(CmnListBoxProc, 2031, LBN_SELCHANGE));
    EXPECT_EQ(100u, Value(kRecord));
    // A double click is answered like a selection change and leaves the stored record as it was,
    // since the selected row is still the one for 100.
    EXPECT_EQ(1, Command(CmnListBoxProc, 2031, LBN_DBLCLK));
    EXPECT_EQ(100u, Value(kRecord));

    SetValue(kChoice, 3);
    EXPECT_EQ(1, Send(CmnListBoxProc, SheetMsg::RefreshControl, 2032));
    EXPECT_EQ((std::vector<LPARAM>{1, 2, 3}), ItemData(values, LB_GETCOUNT, LB_GETITEMDATA));
    EXPECT_EQ(2, SendMessageW(values, LB_GETCURSEL, 0, 0));
}

// After the column count, option 51 holds one pair per column, with the weight second. For 2041
// the weights 3 and 1 share a width of 200 as 200 * 3 / 4 = 150 and 200 * 1 / 4 = 50.
TEST_F(SelectionHandlers, ListViewColumnsShareTheWidthByWeight)
{
    struct Row { INT id; std::vector<int> widths; };
    const Row rows[] = {
        {2041, {150, 50}},
        {2042, {100, 100}},   // no weights: an even share instead of a division by 0
        {2043, {}},           // an option claiming more pairs than it holds is not read at all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        HWND view = Control(row.id, u"SysListView32", LVS_REPORT, 200, 100);
        EXPECT_EQ(1, Send(CmnListViewProc, SheetMsg::InitControl, row.id));
        HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
        ASSERT_NE(nullptr, header);
        // The count is asserted before the loop because the loop reads a width for each expected
        // column. For 2043 it is 0, although InitControl still answers 1.
        ASSERT_EQ(static_cast<LRESULT>(row.widths.size()), SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        for (size_t i = 0; i < row.widths.size(); ++i)
            EXPECT_EQ(row.widths[i], SendMessageW(view, LVM_GETCOLUMNWIDTH, i, 0)) << "column " << i;
        // Full-row selection comes with the columns: a view whose option is not read keeps its
        // default extended style.
        EXPECT_EQ(!row.widths.empty(), (SendMessageW(view, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) != 0);
    }
    // Called with the values themselves, the columns stop at the pairs the values hold.
    HWND view = Control(2044, u"SysListView32", LVS_REPORT, 200, 100);
    const INT claimsFive[] = {5, 0, 1};
    // These are the values of an option without the leading type, and 3 is their number. After the
    // count there is room for one pair, {0, 1}, so a single column takes the whole 200.
    CmnSetupListViewColumns(&sheet_, view, claimsFive, 3);
    HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(1, SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(200, SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0));
}

TEST_F(SelectionHandlers, ListViewRowsSelectionAndClicks)
{
    Records();
    // LVS_SINGLESEL allows one selected row at a time, so the searches for a selected row below,
    // which start before row 0, have one possible answer.
    HWND view = Control(2041, u"SysListView32", LVS_REPORT | LVS_SINGLESEL, 200, 100);
    Send(CmnListViewProc, SheetMsg::InitControl, 2041);
    SetValue(kRecord, 103);
    EXPECT_EQ(1, Send(CmnListViewProc, SheetMsg::RefreshControl, 2041));
    // Unlike the list box above, this view has no fixed row: row 0 is record 100 and row 1 is
    // record 103. Option 53 names the settings shown in the columns, so subitem 1 is the width, 99
    // for record 103.
    ASSERT_EQ(2, SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    WCHAR cell[32] = {};
    LVITEMW item = {};
    item.iSubItem = 1;
    item.pszText = cell;
    item.cchTextMax = 32;
    SendMessageW(view, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(u"99"), cell);
    EXPECT_EQ(1, SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));

    // A refresh caused by the list itself keeps its rows; any other refills them.
    AddRecord(kTable, 104, 0, {}, u"New");
    // The last argument names the control that caused the refresh. With its own number the view
    // still shows two rows although record 104 now exists; with 2021 it is refilled and shows
    // three.
    Send(CmnListViewProc, SheetMsg::RefreshControl, 2041, 2041);
    EXPECT_EQ(2, SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    Send(CmnListViewProc, SheetMsg::RefreshControl, 2041, 2021);
    EXPECT_EQ(3, SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));

    // A click below the rows takes the last one; its change stores the row's record number.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = view;
    click.hdr.idFrom = 2041;
    click.hdr.code = static_cast<UINT>(NM_CLICK);
    click.iItem = -1;
    EXPECT_EQ(1, CmnListViewProc(dialog_, WM_NOTIFY, 2041, reinterpret_cast<LPARAM>(&click)));
    EXPECT_EQ(2, SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    NMLISTVIEW changed = {};
    changed.hdr = click.hdr;
    changed.hdr.code = static_cast<UINT>(LVN_ITEMCHANGED);
    changed.iItem = 2;
    changed.uNewState = LVIS_SELECTED;
    // The old state stays zero and the new one has LVIS_SELECTED, which describes a row that has
    // just become selected. Row 2 belongs to record 104, so that number is stored.
    EXPECT_EQ(1, CmnListViewProc(dialog_, WM_NOTIFY, 2041, reinterpret_cast<LPARAM>(&changed)));
    EXPECT_EQ(104u, Value(kRecord));
}

TEST_F(SelectionHandlers, LinkedRefreshReachesTheOtherNamedControls)
{
    // The window procedure below must convert to a plain function pointer and so cannot capture;
    // what it shares with the test has to be static. Statics outlive a run, hence the clear before
    // use.
    static std::vector<WPARAM> refreshed;
    refreshed.clear();
    static WNDPROC previous;
    // Saved before the procedure is replaced, because the new one forwards each message to it.
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dialog_, GWLP_WNDPROC));
    SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == SheetMsg::RefreshControl)
            refreshed.push_back(wp);
        return CallWindowProcW(previous, w, m, wp, lp);
    }));
    CmnRefreshLinkedControls(&sheet_, 2051, dialog_);
    // The option of 2051 lists three numbers, 2051, 2021 and 2032. The control's own number is
    // left out, and the other two are refreshed in the listed order.
    EXPECT_EQ((std::vector<WPARAM>{2021, 2032}), refreshed);
    refreshed.clear();
    CmnRefreshLinkedControls(&sheet_, 2021, dialog_);   // no such option
    EXPECT_TRUE(refreshed.empty());
}

TEST_F(SelectionHandlers, DialogEndClosesWithOkOrCancel)
{
    struct Row { WORD button; INT_PTR result; };
    // IDOK and 8 both end the dialog with 1, IDCANCEL and 3 both end it with 2, and another number
    // such as 1099 is returned unchanged.
    const Row rows[] = {{IDOK, 1}, {8, 1}, {IDCANCEL, 2}, {3, 2}, {1099, 1099}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        // The dialog procedure has no captures, so the button reaches it through a static. It is
        // assigned on each pass, since an initializer would run on the first one alone.
        static WORD button;
        button = row.button;
        testing_support::DialogTemplateBuilder box(true, WS_POPUP, u"Sub-dialog");
        // This call is modal and returns the value the dialog was ended with. The procedure sends
        // the closing command during WM_INITDIALOG, so no user input is needed; if the handler did
        // not end the dialog, the call would not return.
        const INT_PTR result = DialogBoxIndirectParamW(
            nullptr, box.Template(), nullptr,
            [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
                if (message != WM_INITDIALOG)
                    return FALSE;
                EXPECT_EQ(1, CmnDialogEndProc(dialog, SheetMsg::InitPage, MAKEWPARAM(0, 10016), 0));
                EXPECT_EQ(1, CmnDialogEndProc(dialog, SheetMsg::PageCommand, MAKEWPARAM(button, 10016), 0));
                return TRUE;
            },
            0);
        EXPECT_EQ(row.result, result);
    }
    // A plain WM_COMMAND is not taken as a closing command, even with IDOK; the handler acts on
    // the page message, with the button in the low word.
    EXPECT_EQ(0, CmnDialogEndProc(dialog_, WM_COMMAND, IDOK, 0));
}
