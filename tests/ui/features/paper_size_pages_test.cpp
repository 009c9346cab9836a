// The paper page's paper-feed button with a custom paper, and the layout page's lengths in the
// user's unit, driven as a user drives them.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"

namespace {

using S = SettingId;

constexpr const char16_t* kPrinter = u"Paper Size Pages Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr int kTabFirstId = 0x3100;   // the host sheet's tab buttons
constexpr int kLayoutPage = 2;
constexpr int kPaperList = 1003;
constexpr int kPaperFeed = 1013;
constexpr int kCustomPaperButton = 2102;
constexpr int kGutterEdit = 1228;
constexpr int kGutterUpDown = 1229;
constexpr int kGutterUnit = 1230;
constexpr int kLayoutList = 1017;

class PaperSizePages : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    }

    // The sheet over the defaults, the user's actions, then OK.
    void OnSheet(const std::function<void(HWND sheet)>& actions)
    {
        host::ScriptNextDialog([&](HWND sheet) {
            actions(sheet);
            host::UserPressOk(sheet);
        });
        output_.assign(input_.size(), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(output_), Dm(input_),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
    }
};

std::u16string TextOf(HWND window)
{
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

// Adds the custom paper "Card" of 100.0 x 150.5 mm in the custom paper dialog and chooses it
// (its bypass tray accepted in the conflict dialog).
void AddAndChooseCard(HWND sheet)
{
    host::ScriptNextDialog([](HWND dialog) {
        host::UserSelect(host::FindControl(dialog, 2141), 0);
        host::UserType(host::FindControl(dialog, 1404), u"Card");
        host::UserType(host::FindControl(dialog, 1406), u"100");
        host::UserType(host::FindControl(dialog, 1408), u"150.5");
        host::UserClick(host::FindControl(dialog, 1419));
        host::UserPressOk(dialog);
    });
    ASSERT_TRUE(host::UserClick(host::FindControl(sheet, kCustomPaperButton)));
    host::ScriptNextDialog([](HWND dialog) { host::UserPressOk(dialog); });
    ASSERT_TRUE(host::UserSelectText(host::FindControl(sheet, kPaperList), u"Card 100.0 x 150.5mm"));
}

}  // namespace

// The paper list: the standard papers, the user size with its size (in inches its bounds rounded
// inward, as its edits show them) and the custom papers by name and size in their own unit.
TEST_F(PaperSizePages, PaperListShowsUserSizeAndCustomPapers)
{
    SetInput(S::UserPaperUnit, 1);
    SetInput(S::UserPaperWidth, 760);
    SetInput(S::UserPaperLength, 1270);
    std::vector<std::u16string> items;
    OnSheet([&](HWND sheet) {
        AddAndChooseCard(sheet);
        HWND list = host::FindControl(sheet, kPaperList);
        const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            WCHAR text[80] = {};
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.emplace_back(text);
        }
        EXPECT_EQ(count - 1, SendMessageW(list, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(356, SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(count - 1), 0));
    });
    ASSERT_EQ(22u, items.size());
    EXPECT_EQ(u"A4", items[0]);
    EXPECT_EQ(u"Custom size 3.00 x 5.00in", items[19]);
    EXPECT_EQ(u"Continuous form", items[20]);
    EXPECT_EQ(u"Card 100.0 x 150.5mm", items[21]);
    EXPECT_EQ(356, Output(S::PaperSize));
}

// The user size from the list: Cancel shows the paper chosen before again; OK shows the user size
// with what was typed, in the unit chosen in the dialog.
TEST_F(PaperSizePages, UserSizeDialogFromTheList)
{
    const struct {
        bool ok;
        const char16_t* shown;
        INT paper;
    } rows[] = {
        {false, u"Letter", DMPAPER_LETTER},
        {true, u"Custom size 200.0 x 250.0mm", DMPAPER_USER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ok);
        OnSheet([&](HWND sheet) {
            host::ScriptNextDialog([&](HWND dialog) {
                host::UserSelect(host::FindControl(dialog, 2140), 0);
                host::UserType(host::FindControl(dialog, 1388), u"200");
                host::UserType(host::FindControl(dialog, 1390), u"250");
                row.ok ? host::UserPressOk(dialog) : host::UserPressCancel(dialog);
            });
            HWND list = host::FindControl(sheet, kPaperList);
            // The user size starts as the country's letter size, in inches.
            EXPECT_TRUE(host::UserSelectText(list, u"Custom size 8.50 x 11.00in"));
            EXPECT_EQ(row.shown, TextOf(list));
        });
        EXPECT_EQ(row.paper, Output(S::PaperSize));
    }
}

// After the paper-feed options, a custom paper is checked again and takes its record's size; one
// whose record has gone falls back to the definition's default paper.
TEST_F(PaperSizePages, PaperFeedOptionsRecheckTheCustomPaper)
{
    OnSheet([](HWND sheet) {
        AddAndChooseCard(sheet);
        host::ScriptNextDialog([](HWND dialog) { host::UserPressOk(dialog); });   // the feed options
        EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kPaperFeed)));
        EXPECT_EQ(u"Card 100.0 x 150.5mm", TextOf(host::FindControl(sheet, kPaperList)));
    });
    EXPECT_EQ(356, Output(S::PaperSize));
    EXPECT_EQ(1000, Output(S::PaperWidth));
    EXPECT_EQ(1505, Output(S::PaperLength));

    OnSheet([](HWND sheet) {
        AddAndChooseCard(sheet);
        // The paper is deleted again (the confirmation's first button is Yes).
        host::ScriptNextDialog([](HWND dialog) {
            host::UserClick(host::FindControl(dialog, 1421));
            host::UserPressOk(dialog);
        });
        EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kCustomPaperButton)));
        host::ScriptNextDialog([](HWND dialog) { host::UserPressOk(dialog); });
        EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kPaperFeed)));
    });
    // The default paper of the user's country (letter here).
    EXPECT_EQ(DMPAPER_LETTER, Output(S::PaperSize));
}

// The gutter edit and its up-down in inches (a letter country) and in millimetres: typed values
// are bounded to 0 to 30.0 mm, text that is no number leaves the value, and a step past either
// bound wraps to the other.
TEST_F(PaperSizePages, LengthsInTheUsersUnit)
{
    const struct {
        int country;
        const char16_t* typed;   // NULL: no typing
        int step;                // SB_LINEUP, SB_LINEDOWN or -1 for none
        const char16_t* label;
        const char16_t* shown;
        INT stored;
    } rows[] = {
        {1, u"0.5", -1, u"inch", u"0.50", 127},
        {1, u"2", -1, u"inch", u"1.18", 300},
        {1, u"1,5", -1, u"inch", u"0.00", 0},
        {1, u"99999999999", -1, u"inch", u"1.18", 300},
        {1, nullptr, SB_LINEUP, u"inch", u"0.01", 3},
        {1, nullptr, SB_LINEDOWN, u"inch", u"1.18", 300},
        {1, u"1.18", SB_LINEUP, u"inch", u"0.00", 0},
        {49, u"12.5", -1, u"mm", u"12.5", 125},
        {49, u"-3", -1, u"mm", u"0.0", 0},
        {49, nullptr, SB_LINEDOWN, u"mm", u"30.0", 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.country << " " << (row.typed ? "typed" : "") << " " << row.step);
        host::SetUserCountry(row.country);
        OnSheet([&](HWND sheet) {
            ASSERT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + kLayoutPage - 1)));
            HWND edit = host::FindControl(sheet, kGutterEdit);
            if (row.typed != nullptr) {
                EXPECT_TRUE(host::UserType(edit, row.typed));
                SetFocus(host::FindControl(sheet, kLayoutList));   // the user moves on
            }
            if (row.step >= 0) {
                EXPECT_TRUE(host::UserScroll(host::FindControl(sheet, kGutterUpDown), row.step));
            }
            EXPECT_EQ(row.label, TextOf(host::FindControl(sheet, kGutterUnit)));
            EXPECT_EQ(row.shown, TextOf(edit));
        });
        EXPECT_EQ(row.stored, Output(S::BindingMarginUi));
    }
}
