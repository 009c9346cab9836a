// The layout page's handlers over planted definitions: what they leave alone without their
// records, the order lists after a pages-per-sheet change, the lock, and the owner-drawn items' edge cases
// as the window's drawing log shows them.
#include <gtest/gtest.h>

#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/features/page_handlers.h"

namespace {

constexpr INT kPages = static_cast<INT>(SettingId::PagesPerSheet);
constexpr INT kColumns = static_cast<INT>(SettingId::NupColumns);
constexpr INT kRows = static_cast<INT>(SettingId::NupRows);
constexpr INT kLayout = static_cast<INT>(SettingId::LayoutSelection);
constexpr INT kPortraitOrder = static_cast<INT>(SettingId::NupOrderPortrait);
constexpr INT kLandscapeOrder = static_cast<INT>(SettingId::NupOrderLandscape);
constexpr INT kBorder = static_cast<INT>(SettingId::NupBorder);
// CBS_HASSTRINGS makes an owner-drawn list keep its strings, so an item's text can be read back
// while its value stays in the item data.
constexpr DWORD kOwnerDrawn = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
// Planted as the attribute of control 1213 alone, to set it apart from the rest of its group on a
// locked sheet.
constexpr UINT kEnabledWhenLocked = 0x8;

std::vector<PlantedSetting> Settings()
{
    // The values in braces are the ones a list offers, in that order. Tests choose by position: in
    // the pages list, index 1 is 2 and index 5 is 9.
    return {
        {kPages, u"int", u"1", 4, 0, 0, 0, 0, {1, 2, 4, 6, 8, 9, 16}},
        {kColumns, u"int", u"1"},
        {kRows, u"int", u"1"},
        {kLayout, u"int", u"0"},
        {kPortraitOrder, u"int", u"1", 4, 0, 0, 0, 0, {1, 2, 4, 8}},
        {kLandscapeOrder, u"int", u"1", 4, 0, 0, 0, 0, {1, 2, 4, 8}},
        {kBorder, u"int", u"0", 4, 0, 0, 0, 0, {0, 1, 2, 3, 4, 5}},
    };
}

// Plants settings, control records and windows, then sends the handlers their messages directly.
// Results are read from the setting values, the item data of the lists, the enabled state of the
// controls and the drawing log of a control's window.
class LayoutPageHandlers : public HandlerTest {
protected:
    void PlantPage(UINT frameAttribute = 0)
    {
        // The two order lists are also bound to the pages setting, since their content depends on
        // it. 1212, 1214, 1215 and 1216 get windows but no record, which matters for the locked
        // sheet.
        Plant(Settings(), {{1211, 5, {kPages}}, {1213, 5, {kBorder}, {}, frameAttribute},
                           {1217, 5, {kPortraitOrder, kPages}}, {1218, 5, {kLandscapeOrder, kPages}}});
        for (INT id : {1212, 1214, 1215, 1216})
            Control(id, u"Static");
        for (INT id : {1211, 1213, 1217, 1218})
            Control(id, u"ComboBox", id == 1211 ? CBS_DROPDOWNLIST : kOwnerDrawn);
    }

    // Draws item `itemId` (data `value`) of the control on the control's own DC; its drawing log.
    std::vector<host::DrawingRecord> Draw(ControlHandlerProc handler, INT id, UINT itemId, ULONG_PTR value,
                                          UINT action = ODA_DRAWENTIRE, UINT state = 0, LRESULT* result = nullptr)
    {
        HWND control = GetDlgItem(dialog_, id);
        // Clearing the log first leaves just the records of this one call in the result.
        host::ClearWindowDrawingLog(control);
        HDC dc = GetDC(control);
        // The item rectangle is 80 by 16 with its origin at 0,0; the coordinates expected by the
        // tests are worked out from it.
        DRAWITEMSTRUCT draw{ODT_COMBOBOX, static_cast<UINT>(id), itemId, action, state, control, dc, RECT{0, 0, 80, 16}, value};
        // Windows sends WM_DRAWITEM to the parent of the control, so the handler gets the dialog
        // and finds the control through the structure.
        const LRESULT answer = handler(dialog_, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&draw));
        if (result != nullptr)
            *result = answer;
        // The handler left the DC as it found it.
        EXPECT_EQ(OPAQUE, SetBkMode(dc, OPAQUE));
        ReleaseDC(control, dc);
        return host::WindowDrawingLog(control);
    }

    static std::vector<host::DrawingKind> Kinds(const std::vector<host::DrawingRecord>& log)
    {
        std::vector<host::DrawingKind> kinds;
        for (const host::DrawingRecord& r : log)
            kinds.push_back(r.kind);
        return kinds;
    }

    // Collects the item data, not the texts, in list order. The data are the order codes, so the
    // result shows both which orders are offered and how they are sorted.
    std::vector<LPARAM> Orders(INT id)
    {
        std::vector<LPARAM> data;
        HWND combo = GetDlgItem(dialog_, id);
        for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i)
            data.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        return data;
    }
};

using Kind = host::DrawingKind;

}  // namespace

// Without the control's record (or 1211's, for the order lists) the handlers do nothing.
TEST_F(LayoutPageHandlers, WithoutTheirRecordsTheHandlersLeaveThePageAlone)
{
    // 1217 has a record but 1211 has none, so the order list must refuse for lack of the pages
    // control's record even though both windows exist.
    Plant(Settings(), {{1217, 5, {kPortraitOrder}}});
    Control(1217, u"ComboBox", kOwnerDrawn);
    Control(1211, u"ComboBox", CBS_DROPDOWNLIST);
    EXPECT_EQ(0, Send(OrderArrowComboProc, SheetMsg::RefreshControl, 1217)) << "no record of 1211";
    EXPECT_EQ(0, SendMessageW(GetDlgItem(dialog_, 1217), CB_GETCOUNT, 0, 0));
    // Starting at -1 proves that the 0 checked below came from the handler.
    LRESULT result = -1;
    EXPECT_TRUE(Draw(OrderArrowComboProc, 1217, 0, 1, ODA_DRAWENTIRE, 0, &result).empty());
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, Command(NupComboProc, 1211, CBN_SELCHANGE));
    // 1225, 1223 and 1220 have neither a record nor a window in this test, and their handlers must
    // still answer 0.
    EXPECT_EQ(0, Send(Check1225Proc, SheetMsg::RefreshControl, 1225));
    EXPECT_EQ(0, Send(Combo1223Proc, SheetMsg::RefreshControl, 1223));
    EXPECT_EQ(0, Send(BindingEdgeComboProc, SheetMsg::RefreshControl, 1220));
}

// The order lists follow the count the handler wrote.
TEST_F(LayoutPageHandlers, PagesPerSheetRefreshesThePortraitOrders)
{
    PlantPage();
    // The pages list is filled by this message; without it the selections below would have no
    // items to choose.
    ASSERT_EQ(1, Send(NupComboProc, SheetMsg::InitControl, 1211));
    HWND pages = GetDlgItem(dialog_, 1211);
    // CB_SETCURSEL sends no notification, so the change has to be announced to the handler
    // separately.
    SendMessageW(pages, CB_SETCURSEL, 1, 0);   // 2
    EXPECT_EQ(1, Command(NupComboProc, 1211, CBN_SELCHANGE));
    // Two pages have only two orders, 1 and 4; with more pages all four are offered again.
    EXPECT_EQ((std::vector<LPARAM>{1, 4}), Orders(1217));
    SendMessageW(pages, CB_SETCURSEL, 5, 0);   // 9
    EXPECT_EQ(1, Command(NupComboProc, 1211, CBN_SELCHANGE));
    // Nine pages become 3 columns by 3 rows, and the layout selection follows with 7.
    EXPECT_EQ((std::vector<DWORD>{9, 3, 3, 7}), (std::vector<DWORD>{Value(kPages), Value(kColumns), Value(kRows), Value(kLayout)}));
    EXPECT_EQ((std::vector<LPARAM>{1, 2, 4, 8}), Orders(1217));
    EXPECT_EQ(1, Command(NupComboProc, 1211, CBN_SETFOCUS)) << "other notifications change nothing";
}

// A count outside the table is one page in one cell.
TEST_F(LayoutPageHandlers, AnUnlistedCountIsOnePage)
{
    PlantPage();
    HWND pages = GetDlgItem(dialog_, 1211);
    // The list was not initialised, so this is its one item. Its data 5 is not among the planted
    // page counts.
    const LRESULT item = SendMessageW(pages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"5"));
    SendMessageW(pages, CB_SETITEMDATA, static_cast<WPARAM>(item), 5);
    SendMessageW(pages, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    // Pages, columns and rows already start at 1, so a layout other than 0 is what shows that the
    // handler writes the whole set.
    SetValue(kLayout, 4);
    EXPECT_EQ(1, Command(NupComboProc, 1211, CBN_SELCHANGE));
    EXPECT_EQ((std::vector<DWORD>{1, 1, 1, 0}), (std::vector<DWORD>{Value(kPages), Value(kColumns), Value(kRows), Value(kLayout)}));
}

// On a locked sheet the order group only disables: a control is enabled again only when its
// record lets it be enabled there.
TEST_F(LayoutPageHandlers, ALockedSheetKeepsTheGroupDisabled)
{
    PlantPage(kEnabledWhenLocked);
    sheet_.locked = 1;
    // The controls are disabled by hand first, so that one found enabled later must have been
    // enabled by the handler.
    for (INT id : {1212, 1213, 1216, 1218})
        EnableWindow(GetDlgItem(dialog_, id), FALSE);
    // Four pages call for the order group to be enabled. On the locked sheet just 1213 follows:
    // 1212 and 1216 have no record, and the record of 1218 lacks the attribute.
    SetValue(kPages, 4);
    EXPECT_EQ(1, Send(OrderArrowComboProc, SheetMsg::RefreshControl, 1217));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 1212)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, 1213))) << "its record enables it when locked";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 1216)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 1218)));
    // One page has no order to choose, so the group is disabled, and that direction ignores the
    // lock.
    SetValue(kPages, 1);
    EXPECT_EQ(1, Send(OrderArrowComboProc, SheetMsg::RefreshControl, 1217));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 1213))) << "disabling still applies";
    sheet_.locked = 0;
    SetValue(kPages, 4);
    // The refresh is sent to the landscape list this time; it enables the same group and fills its
    // own list.
    EXPECT_EQ(1, Send(OrderArrowComboProc, SheetMsg::RefreshControl, 1218));
    for (INT id : {1212, 1213, 1216, 1218})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, id))) << id;
    EXPECT_EQ((std::vector<LPARAM>{1, 2, 4, 8}), Orders(1218));
}

// The frame-line items: which requests draw, the colours, the styles, and values without one.
TEST_F(LayoutPageHandlers, FrameLineItems)
{
    PlantPage();
    HWND frame = GetDlgItem(dialog_, 1213);
    // Value 0 has no line to draw and shows the text of the first item, so the list needs one.
    SendMessageW(frame, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"None"));
    // A line item is logged as the fill, the move, the line and, with focus, the focus rectangle
    // after them. The checks below rely on this order: record 0 gives the background and record 2
    // the line.
    const struct {
        const char* what;
        UINT itemId;
        ULONG_PTR value;
        UINT action;
        UINT state;
        std::vector<Kind> kinds;
        int style;          // of the line, when one is drawn
        int background;     // COLOR_* of the fill or the text's background
        int ink;            // COLOR_* of the line or the text
    } rows[] = {
        {"no frame: the first item's text", 0, 0, ODA_DRAWENTIRE, 0, {Kind::ExtTextOut}, 0, COLOR_WINDOW, COLOR_WINDOWTEXT},
        {"a dotted line, selected", 3, 3, ODA_SELECT, ODS_SELECTED, {Kind::FillRect, Kind::MoveTo, Kind::LineTo}, PS_DOT,
         COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
        {"dash-dot-dot, disabled, focused", 5, 5, ODA_FOCUS, ODS_DISABLED | ODS_FOCUS,
         {Kind::FillRect, Kind::MoveTo, Kind::LineTo, Kind::DrawFocusRect}, PS_DASHDOTDOT, COLOR_WINDOW, COLOR_GRAYTEXT},
        {"a value without a style: the background only", 6, 6, ODA_DRAWENTIRE, 0, {Kind::FillRect}, 0, COLOR_WINDOW, 0},
        {"the empty field: the background only", static_cast<UINT>(-1), 0, ODA_DRAWENTIRE, 0, {Kind::FillRect}, 0, COLOR_WINDOW, 0},
        {"no drawing asked", 1, 1, 0, 0, {}, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LRESULT result = 0;
        const std::vector<host::DrawingRecord> log = Draw(Combo1213Proc, 1213, row.itemId, row.value, row.action, row.state, &result);
        // The answer is 1 even when the action asks for no drawing and the log stays empty.
        EXPECT_EQ(1, result);
        ASSERT_EQ(row.kinds, Kinds(log));
        if (log.empty())
            continue;
        if (log[0].kind == Kind::ExtTextOut) {
            EXPECT_EQ(u"None", log[0].text);
            EXPECT_EQ(static_cast<UINT>(ETO_OPAQUE), log[0].options);
            EXPECT_EQ(GetSysColor(row.background), log[0].bkColor);
            EXPECT_EQ(GetSysColor(row.ink), log[0].textColor);
            ASSERT_EQ(1u, log[0].points.size());
            EXPECT_EQ(4, log[0].points[0].x);
            EXPECT_EQ(2, log[0].points[0].y);
            continue;
        }
        EXPECT_EQ(GetSysColor(row.background), log[0].brushColor);
        // Fewer than three records means that just the background was filled, so there is no line
        // to check.
        if (log.size() < 3)
            continue;
        EXPECT_EQ(static_cast<DWORD>(row.style), log[2].penStyle & PS_STYLE_MASK);
        EXPECT_EQ(1, log[2].penWidth);
        EXPECT_EQ(GetSysColor(row.ink), log[2].penColor);
        // In transparent mode the gaps of a dotted or dashed line show the fill beneath instead of
        // the background colour of the DC.
        EXPECT_EQ(TRANSPARENT, log[2].bkMode);
        ASSERT_EQ(2u, log[2].points.size());
        // The line keeps 4 from either side of the 80 wide item, from 4 to 76, and lies at half
        // its height, 16 / 2 = 8.
        EXPECT_EQ((std::vector<LONG>{4, 8, 76, 8}), (std::vector<LONG>{log[2].points[0].x, log[2].points[0].y,
                                                                     log[2].points[1].x, log[2].points[1].y}));
    }
    // A first item longer than the text the item is read into is not read at all.
    SendMessageW(frame, CB_RESETCONTENT, 0, 0);
    const std::u16string longText(300, u'x');
    SendMessageW(frame, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    const std::vector<host::DrawingRecord> log = Draw(Combo1213Proc, 1213, 0, 0);
    ASSERT_EQ(1u, log.size());
    // The item is still painted by one text call, with an empty string.
    EXPECT_EQ(u"", log[0].text);
}

// Order items: codes with the high flags draw as their order; other codes draw no arrow.
TEST_F(LayoutPageHandlers, OrderItemsOfFlaggedAndUnknownCodes)
{
    PlantPage();
    SetValue(kPages, 4);
    // Returns the points of the last polyline in the log, or nothing when no arrow was drawn.
    auto polyline = [](const std::vector<host::DrawingRecord>& log) {
        std::vector<POINT> points;
        for (const host::DrawingRecord& r : log)
            if (r.kind == Kind::Polyline)
                points = r.points;
        return points;
    };
    // POINT has no comparison of its own. Two empty lists count as equal, so a match alone does
    // not prove that something was drawn.
    auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y)
                return false;
        return true;
    };
    EXPECT_TRUE(same(polyline(Draw(OrderArrowComboProc, 1217, 2, 4)), polyline(Draw(OrderArrowComboProc, 1217, 2, 0x40000))));
    // The seven points make sure that the comparison above was not between two empty drawings.
    EXPECT_EQ(7u, polyline(Draw(OrderArrowComboProc, 1217, 2, 0x40000)).size());
    // 3 is not an order code, and item -1 is the empty field: both get their background and no
    // arrow.
    EXPECT_EQ((std::vector<Kind>{Kind::FillRect}), Kinds(Draw(OrderArrowComboProc, 1217, 2, 3)));
    EXPECT_EQ((std::vector<Kind>{Kind::FillRect}), Kinds(Draw(OrderArrowComboProc, 1217, static_cast<UINT>(-1), 1)));
    // Two up: the landscape list's one figure whatever its value; x1 8, x2 72, q 4, y1 4, y2 10.
    SetValue(kPages, 2);
    // The shaft runs down the middle, (8 + 72) / 2 = 40, from y 4 to 10. The head reaches q / 2 =
    // 2 to each side and 2 up, at 38 and 42 on y 8, and the polyline returns to the tip.
    EXPECT_TRUE(same(polyline(Draw(OrderArrowComboProc, 1218, 0, 7)), {{40, 4}, {40, 10}, {38, 8}, {42, 8}, {40, 10}}));
    // The portrait list still goes by the code with two pages, so the unknown 3 gives no arrow
    // there.
    EXPECT_TRUE(polyline(Draw(OrderArrowComboProc, 1217, 0, 3)).empty());
}
