// The layout page as a user meets it in the printing preferences: the pages-per-sheet list with
// its order lists, the owner-drawn frame-line and page-order items, the binding edges the duplex
// leaves, the booklet subsets and check boxes; OK returns what the user chose.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"

namespace {

// The fixture opens the printer under this driver name, and the ids and texts that the tests use
// are looked up in the sheet it brings up.
constexpr const char16_t* kPrinter = u"Layout Page Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr int kApplyButton = 0x3021;   // the sheet frame's Apply

using Settings = std::map<SettingId, INT>;

// Each test passes the clicks to make on the sheet and gets back the settings read from the
// DEVMODE that the call returned. The state of the controls can be checked only inside the
// callback, while the dialog is open.
class LayoutPage : public PreferencesTest {
protected:
    // A failed ASSERT inside a helper returns from that helper alone. ASSERT_NO_FATAL_FAILURE
    // carries the failure up to here, so the defaults are not read from a printer that did not
    // open.
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    }

    // Runs the preferences with `act` on the sheet (on the layout page), then OK; the settings
    // of `wanted` as the returned DEVMODE holds them.
    Settings Run(const std::function<void(HWND sheet)>& act, const std::vector<SettingId>& wanted)
    {
        // The script has to be set before DocumentPropertiesW, because with DM_PROMPT that call
        // returns only when the dialog closes. A failed ASSERT in `act` leaves `act` alone, so OK
        // is still pressed and the call comes back.
        host::ScriptNextDialog([&](HWND sheet) {
            EXPECT_TRUE(host::UserClick(host::FindControlByText(sheet, u"Layout")));
            act(sheet);
            host::UserPressOk(sheet);
        });
        // The buffer starts as zeros and not as a copy of `input_`, so a value found in it
        // afterwards was written by the call and did not stand there before.
        std::vector<BYTE> out(input_.size(), 0);
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(input_),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
        // The accessor is given the address of `view`, so `view` is declared first and outlives
        // it.
        DefinitionView view(printer_, info_);
        DevmodeAccessor accessor(&view, Dm(out));
        Settings got;
        // The map holds just the ids asked for, so a test can compare it whole with the expected
        // map. An empty `wanted` gives an empty map.
        for (SettingId id : wanted)
            got[id] = accessor.GetInt(static_cast<INT>(id));
        return got;
    }
};

// The texts of a combo box's items.
std::vector<std::u16string> Items(HWND combo)
{
    std::vector<std::u16string> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // The count is signed, so a CB_ERR of -1 ends the loop at once and gives an empty list.
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[128] = {};
        // CB_GETLBTEXTLEN leaves out the terminating null: 127 characters and the null just fill
        // the buffer. A longer text is not fetched and goes in as an empty string, which keeps the
        // positions in step with the combo box.
        if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 128)
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// The values stored with the items, in list order. The page-order items share one blank text, so
// this is what tells them apart.
std::vector<LPARAM> ItemData(HWND combo)
{
    std::vector<LPARAM> data;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        data.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return data;
}

// Gives -1 when nothing is selected. The booklet subset list stores -1 with its first item too, so
// for that list the result alone does not tell the two cases apart.
LPARAM SelectedData(HWND combo)
{
    const LRESULT item = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return item < 0 ? -1 : SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
}

bool Choose(HWND sheet, int id, const char16_t* text) { return host::UserSelectText(host::FindControl(sheet, id), text); }
// IsWindowVisible is also false when a parent is hidden, so this is meaningful only while the
// layout page is the one shown. Run opens it before the callback starts.
bool Visible(HWND sheet, int id) { return IsWindowVisible(host::FindControl(sheet, id)) != FALSE; }
// Looks at the control's own state: a disabled parent does not make the answer false.
bool Enabled(HWND sheet, int id) { return IsWindowEnabled(host::FindControl(sheet, id)) != FALSE; }

}  // namespace

// Pages per sheet spread into the grid and the layout choice; the order lists follow the count.
TEST_F(LayoutPage, PagesPerSheetSetTheGridAndTheOrderLists)
{
    // One row per count: the text to pick, the settings expected after OK and the state of the
    // order lists. For 2 pages the grid is 1 column by 2 rows, the portrait list keeps the orders
    // 1 and 4, and the landscape list has the single order 2 and is disabled.
    const struct {
        const char16_t* chosen;
        Settings settings;
        bool ordersShown;
        bool landscapeEnabled;
        std::vector<LPARAM> portraitOrders;
        std::vector<LPARAM> landscapeOrders;
    } rows[] = {
        {u"1 page", {{SettingId::PagesPerSheet, 1}, {SettingId::NupColumns, 1}, {SettingId::NupRows, 1}, {SettingId::LayoutSelection, 0}},
         false, true, {}, {}},
        {u"2 pages", {{SettingId::PagesPerSheet, 2}, {SettingId::NupColumns, 1}, {SettingId::NupRows, 2}, {SettingId::LayoutSelection, 3}},
         true, false, {1, 4}, {2}},
        {u"6 pages", {{SettingId::PagesPerSheet, 6}, {SettingId::NupColumns, 2}, {SettingId::NupRows, 3}, {SettingId::LayoutSelection, 5}},
         true, true, {1, 2, 4, 8}, {1, 2, 4, 8}},
        {u"16 pages", {{SettingId::PagesPerSheet, 16}, {SettingId::NupColumns, 4}, {SettingId::NupRows, 4}, {SettingId::LayoutSelection, 8}},
         true, true, {1, 2, 4, 8}, {1, 2, 4, 8}},
    };
    for (const auto& row : rows) {
        // Copying the char16_t units one by one into a narrow string works because the item texts
        // are plain ASCII.
        SCOPED_TRACE(std::string(row.chosen, row.chosen + std::char_traits<char16_t>::length(row.chosen)));
        const Settings got = Run(
            [&](HWND sheet) {
                // From another count first, so that each row is a change.
                ASSERT_TRUE(Choose(sheet, 1211, row.chosen[0] == u'4' ? u"9 pages" : u"4 pages"));
                ASSERT_TRUE(Choose(sheet, 1211, row.chosen));
                // The controls 1214 to 1218 are hidden for one page per sheet, whereas 1212 and
                // 1213 are checked for being disabled.
                for (int id = 1214; id <= 1218; ++id)
                    EXPECT_EQ(row.ordersShown, Visible(sheet, id)) << id;
                EXPECT_EQ(row.ordersShown, Enabled(sheet, 1212));
                EXPECT_EQ(row.ordersShown, Enabled(sheet, 1213));
                // For one page the order lists are hidden, so the row gives no contents for them.
                // The return leaves just this callback; OK is still pressed and the settings are
                // still compared.
                if (!row.ordersShown)
                    return;
                EXPECT_EQ(row.landscapeEnabled, Enabled(sheet, 1216));
                EXPECT_EQ(row.landscapeEnabled, Enabled(sheet, 1218));
                EXPECT_EQ(row.portraitOrders, ItemData(host::FindControl(sheet, 1217)));
                EXPECT_EQ(row.landscapeOrders, ItemData(host::FindControl(sheet, 1218)));
                // The items are drawn by their owner and carry a single space as text, so this
                // comparison in effect checks the number of items.
                EXPECT_EQ(std::vector<std::u16string>(row.portraitOrders.size(), u" "),
                          Items(host::FindControl(sheet, 1217)));
            },
            {SettingId::PagesPerSheet, SettingId::NupColumns, SettingId::NupRows, SettingId::LayoutSelection});
        EXPECT_EQ(row.settings, got);
    }
}

// Two pages per sheet show a stored order 2 as the item 1; choosing an order writes it unchecked.
TEST_F(LayoutPage, PageOrderChoices)
{
    // With four pages the lists hold the orders 1, 2, 4 and 8, so index 1 stores 2 and index 3
    // stores 8. Going to two pages leaves {1, 4} and {2}: the lists then show 1 and 2, yet the
    // stored 2 and 8 must come back, because refilling a list must not write what it shows.
    const Settings got = Run(
        [](HWND sheet) {
            ASSERT_TRUE(Choose(sheet, 1211, u"4 pages"));
            HWND portrait = host::FindControl(sheet, 1217);
            ASSERT_TRUE(host::UserSelect(portrait, 1));   // order 2
            ASSERT_TRUE(host::UserSelect(host::FindControl(sheet, 1218), 3));   // order 8
            ASSERT_TRUE(Choose(sheet, 1211, u"2 pages"));
            EXPECT_EQ(1, SelectedData(portrait));
            EXPECT_EQ(2, SelectedData(host::FindControl(sheet, 1218)));
        },
        {SettingId::NupOrderPortrait, SettingId::NupOrderLandscape});
    EXPECT_EQ((Settings{{SettingId::NupOrderPortrait, 2}, {SettingId::NupOrderLandscape, 8}}), got);
}

// The open order list draws each item as its arrow: one polyline in the ink, the figures of the
// four orders for four pages per sheet and the two-up figures for two.
TEST_F(LayoutPage, OrderItemsAreDrawnAsArrows)
{
    // Gathers the polylines recorded for the window, in drawing order. The checks inside are
    // EXPECTs because a failing ASSERT needs a function that returns void.
    auto figures = [](HWND combo) {
        std::vector<std::vector<POINT>> lines;
        for (const host::DrawingRecord& r : host::WindowDrawingLog(combo)) {
            if (r.kind == host::DrawingKind::Polyline) {
                // The mask keeps the line style and drops the other bits a pen style can carry,
                // such as its type and end caps.
                EXPECT_EQ(static_cast<DWORD>(PS_SOLID), r.penStyle & PS_STYLE_MASK);
                EXPECT_EQ(TRANSPARENT, r.bkMode);
                lines.push_back(r.points);
            }
        }
        return lines;
    };
    // POINT has no equality operator, so the coordinates are compared one by one. The sizes are
    // compared first, which keeps `a[i]` within range.
    auto same = [](const std::vector<POINT>& a, std::initializer_list<POINT> b) {
        if (a.size() != b.size())
            return false;
        size_t i = 0;
        for (const POINT& p : b) {
            if (a[i].x != p.x || a[i].y != p.y)
                return false;
            ++i;
        }
        return true;
    };
    Run(
        [&](HWND sheet) {
            ASSERT_TRUE(Choose(sheet, 1211, u"4 pages"));
            HWND portrait = host::FindControl(sheet, 1217);
            RECT client{};
            GetClientRect(portrait, &client);
            ASSERT_TRUE(host::UserOpenList(portrait));
            const std::vector<std::vector<POINT>> drawn = figures(portrait);
            // The field (item 1, order 1) and the four items below it.
            ASSERT_EQ(5u, drawn.size());
            // The closed field is 21 high and the list begins right below it with items 13 high:
            // item 0 covers 21 to 34 and item 3 covers 60 to 73.
            const int field = 13 + 8;
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                const RECT r{0, field + 13 * i, client.right, field + 13 * i + 13};
                // The integer division makes q 3. For item 0, with top 21 and bottom 34, y1 is 24
                // and y2 is 29.
                const int x1 = r.left + 8, x2 = r.right - 8, q = 13 / 4, y1 = r.top + q, y2 = r.bottom - q - 2;
                // The first four points are the path over the pages and end at the tip; the last
                // three draw the head and return to the tip. From top to bottom: rows from the
                // left, columns from the left, rows from the right, columns from the right, for
                // the orders 1, 2, 4 and 8.
                const std::initializer_list<POINT> expected[] = {
                    {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}, {x2 - 2, y2 - 2}, {x2 - 2, y2 + 2}, {x2, y2}},
                    {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}, {x2 - 2, y2 - 2}, {x2 + 2, y2 - 2}, {x2, y2}},
                    {{x2, y1}, {x1, y1}, {x2, y2}, {x1, y2}, {x1 + 2, y2 - 2}, {x1 + 2, y2 + 2}, {x1, y2}},
                    {{x2, y1}, {x2, y2}, {x1, y1}, {x1, y2}, {x1 - 2, y2 - 2}, {x1 + 2, y2 - 2}, {x1, y2}},
                };
                // The index is one ahead because drawn[0] is the field.
                EXPECT_TRUE(same(drawn[static_cast<size_t>(i) + 1], expected[i]));
            }
            // Item 0 is order 1, which the two-page list holds as well, so the field has a
            // matching item after the change of count.
            ASSERT_TRUE(host::UserSelect(portrait, 0));
            ASSERT_TRUE(Choose(sheet, 1211, u"2 pages"));
            HWND landscape = host::FindControl(sheet, 1218);
            ASSERT_TRUE(host::UserOpenList(portrait));
            const std::vector<std::vector<POINT>> twoUp = figures(portrait);
            // The field and the two items for the orders 1 and 4. The five arrows of the first
            // opening must no longer be in the log.
            ASSERT_EQ(3u, twoUp.size());
            const RECT r{0, field + 13, client.right, field + 26};   // the item of order 4
            // Two pages need one straight stroke through the middle of the item. Its top is 34 and
            // its bottom 47, so y1 is 37, y2 is 42 and ym rounds down to 39.
            const int x1 = r.left + 8, x2 = r.right - 8, y1 = r.top + 3, y2 = r.bottom - 3 - 2, ym = (y1 + y2) / 2;
            EXPECT_TRUE(same(twoUp[2], {{x2, ym}, {x1, ym}, {x1 + 2, ym - 2}, {x1 + 2, ym + 2}, {x1, ym}}));
            ASSERT_TRUE(host::UserSelect(portrait, 0));
            // Makes the landscape list paint now if a repaint is pending, so that its drawing is
            // in the log before it is read.
            UpdateWindow(landscape);
            const std::vector<std::vector<POINT>> down = figures(landscape);
            ASSERT_EQ(1u, down.size());
            // The field's figure lies inside a border of 2, with 18 kept free at the right. With a
            // field height of 21, top is 2 + 4 = 6 and bottom is 21 - 2 - 4 - 2 = 13. The width
            // was measured on the portrait list, so both lists have to be equally wide.
            const int xm = (2 + 8 + client.right - 18 - 8) / 2, top = 2 + (field - 4) / 4, bottom = field - 2 - (field - 4) / 4 - 2;
            EXPECT_TRUE(same(down[0], {{xm, top}, {xm, bottom}, {xm - 2, bottom - 2}, {xm + 2, bottom - 2}, {xm, bottom}}));
        },
        {});
}

// The frame-line list: its texts, the first item drawn as its text and the others as lines in
// the five pen styles; a chosen style is returned and marks the page changed.
TEST_F(LayoutPage, FrameLineStyles)
{
    const Settings got = Run(
        [](HWND sheet) {
            // The frame list is disabled for one page per sheet, so a larger count comes first.
            ASSERT_TRUE(Choose(sheet, 1211, u"4 pages"));
            HWND frame = host::FindControl(sheet, 1213);
            EXPECT_EQ((std::vector<std::u16string>{u"No frame", u"Solid line", u"Dashed line", u"Dotted line",
                                                   u"Dash-dot line", u"Dash-dot-dot line"}),
                      Items(frame));
            ASSERT_TRUE(host::UserOpenList(frame));
            std::vector<DWORD> styles;
            std::vector<std::u16string> texts;
            for (const host::DrawingRecord& r : host::WindowDrawingLog(frame)) {
                // A LineTo is a frame-line item. The field adds none, because it shows "No frame"
                // as text, and so five styles are expected.
                if (r.kind == host::DrawingKind::LineTo)
                    styles.push_back(r.penStyle & PS_STYLE_MASK);
                if (r.kind == host::DrawingKind::ExtTextOut) {
                    texts.push_back(r.text);
                    EXPECT_EQ(static_cast<UINT>(ETO_OPAQUE), r.options);
                }
            }
            // The field shows "No frame"; the open list its text, then the five lines.
            EXPECT_EQ((std::vector<std::u16string>{u"No frame", u"No frame"}), texts);
            EXPECT_EQ((std::vector<DWORD>{PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT}), styles);
            HWND apply = host::FindControl(sheet, kApplyButton);
            ASSERT_NE(nullptr, apply);
            // Choosing "4 pages" above was already a change. With the button disabled here, only
            // the choice of the style can enable it again.
            EnableWindow(apply, FALSE);   // as after an Apply
            ASSERT_TRUE(host::UserSelect(frame, 2));
            EXPECT_TRUE(IsWindowEnabled(apply)) << "the change marks the page changed";
        },
        {SettingId::NupBorder});
    // The setting takes the index of the chosen item: "Dashed line" is item 2.
    EXPECT_EQ((Settings{{SettingId::NupBorder, 2}}), got);
}

// The binding edges the duplex and orientation of the setup page leave in the list.
TEST_F(LayoutPage, BindingEdgesFollowTheDuplex)
{
    // Simplex offers four edges and a duplex leaves two of them. Landscape swaps the pairs, so the
    // long edge in landscape gives the same list as the short edge in portrait: 0, 18, 20.
    const struct {
        const char* what;
        int duplexRadio;
        bool landscape;
        std::vector<LPARAM> edges;
    } rows[] = {
        {"simplex", 1021, false, {0, 17, 18, 19, 20}},
        {"long edge, portrait", 1022, false, {0, 17, 19}},
        {"long edge, landscape", 1022, true, {0, 18, 20}},
        {"short edge, portrait", 1023, false, {0, 18, 20}},
        {"short edge, landscape", 1023, true, {0, 17, 19}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Run does not fit here: the duplex and orientation must be set on the setup page before
        // the layout page is opened, and the sheet is left with Cancel.
        host::ScriptNextDialog([&](HWND sheet) {
            if (row.landscape) {
                EXPECT_TRUE(host::UserCheck(host::FindControl(sheet, 1029), BST_CHECKED));
            }
            EXPECT_TRUE(host::UserCheck(host::FindControl(sheet, row.duplexRadio), BST_CHECKED));
            EXPECT_TRUE(host::UserClick(host::FindControlByText(sheet, u"Layout")));
            HWND edges = host::FindControl(sheet, 1220);
            EXPECT_EQ(row.edges, ItemData(edges));
            const std::vector<std::u16string> names = Items(edges);
            // Guards names[0] against an empty list.
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(u"No binding", names[0]);
            host::UserPressCancel(sheet);
        });
        // The checks are made in the script, so neither the return value nor `out` is looked at
        // after the Cancel.
        std::vector<BYTE> out(input_.size(), 0);
        DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(input_), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
    }
}

// The booklet subsets are named by the pages a set holds, doubled with two pages per side; the
// gutter box enables its width.
TEST_F(LayoutPage, BookletSubsetsAndChecks)
{
    const Settings got = Run(
        [](HWND sheet) {
            HWND subsets = host::FindControl(sheet, 1223);
            EXPECT_EQ((std::vector<std::u16string>{u"All pages in one booklet", u"4 pages per set", u"8 pages per set",
                                                   u"12 pages per set", u"16 pages per set"}),
                      Items(subsets));
            // The data counts sheets and the text counts pages, at four to a folded sheet: data 2
            // reads "8 pages per set". With two pages per side the text doubles to 16 and the data
            // stays 2.
            EXPECT_EQ((std::vector<LPARAM>{-1, 1, 2, 3, 4}), ItemData(subsets));
            EXPECT_EQ(0, SendMessageW(subsets, CB_GETCURSEL, 0, 0)) << "one booklet";
            ASSERT_TRUE(Choose(sheet, 1223, u"8 pages per set"));
            ASSERT_TRUE(host::UserCheck(host::FindControl(sheet, 1225), BST_CHECKED));
            EXPECT_EQ((std::vector<std::u16string>{u"All pages in one booklet", u"8 pages per set", u"16 pages per set",
                                                   u"24 pages per set", u"32 pages per set"}),
                      Items(subsets));
            EXPECT_EQ(2, SelectedData(subsets)) << "the same subset, named for two pages per side";
            for (int id : {20060, 20061, 1230})
                EXPECT_FALSE(Enabled(sheet, id)) << id;
            // Checking the box also sets the binding position of the booklet, which comes back
            // below as 16.
            ASSERT_TRUE(host::UserCheck(host::FindControl(sheet, 1227), BST_CHECKED));
            for (int id : {20060, 20061, 1230})
                EXPECT_TRUE(Enabled(sheet, id)) << id;
        },
        {SettingId::BookletSubsetSheets, SettingId::BookletDouble, SettingId::BindingPositionBookletUi});
    // The subset comes back as its 2 sheets, not as the 8 or 16 pages of its text.
    EXPECT_EQ((Settings{{SettingId::BookletSubsetSheets, 2}, {SettingId::BookletDouble, 1},
                        {SettingId::BindingPositionBookletUi, 16}}),
              got);
}
