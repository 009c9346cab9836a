// The layout page through zbn36ui, as a user clicks it: one row per control of the page's
// lists and check boxes, the setting lines OK returns (the dependants written with the choice),
// and the controls the page hides, disables or refills after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/ui_script_run.h"
#include "tools/zbn36ui/ui_script.h"

namespace {

// What every OK of the preferences returns besides the user's choices.
constexpr const char* kAlways = "# the settings chosen\nsetting PaperLength = 2794\nsetting PaperWidth = 2159\n";

}  // namespace

TEST(UiLayoutPage, EachControlReturnsItsSettings)
{
    const struct {
        const char* control;
        const char* script;
        const char* settings;   // after kAlways
    } rows[] = {
        {"1211 pages per sheet: the grid and the layout", "tab 2\nselect 1211 \"6 pages\"\nok\n",
         "setting LayoutSelection = 5\nsetting PagesPerSheet = 6\nsetting NupColumns = 2\nsetting NupRows = 3\n"},
        {"1211 back to one page", "tab 2\nselect 1211 \"9 pages\"\nselect 1211 \"1 page\"\nok\n", ""},
        {"1213 frame line", "tab 2\nselect 1211 \"4 pages\"\nselect 1213 \"Dash-dot-dot line\"\nok\n",
         "setting LayoutSelection = 4\nsetting PagesPerSheet = 4\nsetting NupColumns = 2\nsetting NupRows = 2\n"
         "setting NupBorder = 5\n"},
        {"1217 and 1218 page orders", "tab 2\nselect 1211 \"4 pages\"\nselect 1217 #3\nselect 1218 #1\nok\n",
         "setting LayoutSelection = 4\nsetting PagesPerSheet = 4\nsetting NupColumns = 2\nsetting NupRows = 2\n"
         "setting NupOrderPortrait = 8\nsetting NupOrderLandscape = 2\n"},
        {"1217 two up: left to right or right to left", "tab 2\nselect 1211 \"2 pages\"\nselect 1217 #1\nok\n",
         "setting LayoutSelection = 3\nsetting PagesPerSheet = 2\nsetting NupRows = 2\nsetting NupOrderPortrait = 4\n"},
        {"1220 binding edge with long-edge duplex", "check 1022 on\ntab 2\nselect 1220 \"Right edge\"\nok\n",
         "setting Duplex = 2\nsetting BindingPosition = 19\nsetting BindingPositionUi = 19\n"},
        {"1223 booklet subset", "tab 2\nselect 1223 \"12 pages per set\"\nok\n", "setting BookletSubsetSheets = 3\n"},
        {"1225 two pages per side renames the subsets",
         "tab 2\ncheck 1225 on\nselect 1223 \"24 pages per set\"\nok\n",
         "setting BookletSubsetSheets = 3\nsetting BookletDouble = 1\n"},
        {"1227 booklet gutter", "tab 2\ncheck 1227 on\nok\n", "setting BindingPositionBookletUi = 16\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        int status = -1;
        EXPECT_EQ(std::string(kAlways) + row.settings, ChosenSettings(row.script, &status));
        EXPECT_EQ(0, status);
    }
}

// The page's rules as the user meets them: a control that is hidden, disabled or no longer
// listed cannot be acted on, and the tool says so.
TEST(UiLayoutPage, PageRulesHideDisableAndRefill)
{
    const struct {
        const char* what;
        const char* script;
        bool refused;
    } rows[] = {
        {"one page hides the order lists", "tab 2\nselect 1217 #0\nok\n", true},
        {"one page disables the frame line", "tab 2\nselect 1213 #1\nok\n", true},
        {"four pages show them", "tab 2\nselect 1211 \"4 pages\"\nselect 1217 #3\nselect 1213 #1\nok\n", false},
        {"two up disables the landscape order", "tab 2\nselect 1211 \"2 pages\"\nselect 1218 #0\nok\n", true},
        {"two up lists two portrait orders", "tab 2\nselect 1211 \"2 pages\"\nselect 1217 #2\nok\n", true},
        {"long-edge portrait duplex lists no top edge", "check 1022 on\ntab 2\nselect 1220 \"Top edge\"\nok\n", true},
        {"simplex lists it", "tab 2\nselect 1220 \"Top edge\"\nok\n", false},
        {"the subsets are renamed for two pages per side", "tab 2\ncheck 1225 on\nselect 1223 \"4 pages per set\"\nok\n",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int status = -1;
        const std::string output = ChosenSettings(row.script, &status);
        EXPECT_EQ(row.refused, status != 0) << output;
    }
}

// A pages-per-sheet change meeting a conflict the settings already have: refused in the dialog
// it writes nothing; accepted, the grid is written with the dialog's changes.
TEST(UiLayoutPage, ARefusedPagesPerSheetWritesNothing)
{
    const std::string job = WriteUiScript("setting DefaultSource = 4\nsetting Duplex = 2\n");
    int status = -1;
    EXPECT_EQ("# the settings chosen\n",
              ChosenSettings("tab 2\nanswer cancel\nselect 1211 \"4 pages\"\nok\n", &status, "--settings " + job));
    EXPECT_EQ(0, status);
    EXPECT_EQ("# the settings chosen\nsetting DefaultSource = 7\nsetting Duplex = 1\nsetting LayoutSelection = 4\n"
              "setting PagesPerSheet = 4\nsetting NupColumns = 2\nsetting NupRows = 2\n",
              ChosenSettings("tab 2\nanswer ok\nselect 1211 \"4 pages\"\nok\n", &status, "--settings " + job));
    std::filesystem::remove(job);
}

// "open CONTROL" drops a combo box's list: its picture then shows the owner-drawn items, and a
// choice closes it again.
TEST(UiLayoutPage, OpenListsArePictured)
{
    std::vector<UiAction> actions;
    std::string error;
    EXPECT_TRUE(ParseUiScript("open 1217\nopen \"Frame\"\n", &actions, &error)) << error;
    ASSERT_EQ(2u, actions.size());
    EXPECT_EQ(UiActionKind::OpenList, actions[0].kind);
    EXPECT_EQ(1217, actions[0].id);
    EXPECT_FALSE(ParseUiScript("open\n", &actions, &error));
    EXPECT_FALSE(ParseUiScript("open 1217 now\n", &actions, &error));

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zbn36ui-open-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    int status = -1;
    const std::string settings = ChosenSettings(
        "tab 2\nselect 1211 \"4 pages\"\nopen 1217\npicture 1217 order-list\nselect 1217 #1\nopen 1213\n"
        "picture 1213 frame-list\nok\n",
        &status, "--pictures " + dir.string());
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, settings.find("setting NupOrderPortrait = 2\n"));
    for (const char* name : {"order-list.png", "frame-list.png"})
        EXPECT_GT(std::filesystem::file_size(dir / name), 100u) << name;
    // A control that has no list cannot be opened.
    EXPECT_NE(0, (ChosenSettings("tab 2\nopen 1225\nok\n", &status), status));
    std::filesystem::remove_all(dir);
}
