// The quality page, its panels and the option table through zbn36ui as a user clicks them: each
// control's setting in what OK returns; and the conflict dialog that a change against the
// package's rules opens, with its list, and the settings each answer leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/ui_script_run.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLetter[] = "setting PaperLength = 2794\nsetting PaperWidth = 2159\n";

std::string Chosen(const std::string& lines)
{
    return "# the settings chosen\n" + lines;
}

// A job file of setting lines for --settings, removed with the returned guard's scope.
struct SettingsFile {
    explicit SettingsFile(const std::string& lines)
    {
        static int count = 0;
        path = (fs::temp_directory_path() /
                ("zbn36ui-quality-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".job"))
                   .string();
        std::ofstream(path) << lines;
    }
    ~SettingsFile() { fs::remove(path); }
    std::string path;
};

TEST(UiQualityPage, EveryControlChangesItsSetting)
{
    const struct {
        const char* what;
        const char* script;   // after "tab 6"
        std::string settings;
    } rows[] = {
        {"high quality", "check 1053 on", "setting PrintQuality = 1200\nsetting PrintMode = -4\n"},
        // sixteen grey levels: the fine screen follows
        {"photo quality", "check 1054 on", "setting PrintMode = -3\nsetting FineScreen = 1\n"},
        {"standard quality again", "check 1056 on\ncheck 1055 on", ""},
        {"draft quality", "check 1056 on", "setting PrintQuality = 300\nsetting PrintMode = -1\n"},
        {"INI presets panel", "check 1160 on", "setting ColorMatching = 3\n"},
        {"no colour matching again", "check 1160 on\ncheck 1157 on", ""},
        {"no-matching panel: brightness", "check 1157 on\ntype 2111 \"20\"", "setting Brightness = 20\n"},
        {"no-matching panel: contrast", "check 1157 on\ntype 2113 \"-15\"", "setting Contrast = -15\n"},
        {"colour-data panel: profile", "check 1158 on\nselect 2114 #1", "setting ColorProfile = 2\n"},
        {"monochrome panel: route", "check 1159 on\nselect 2119 #1", "setting ColorRoute = 1\n"},
        {"INI panel: colour brightness", "check 1160 on\ntype 2116 \"10\"",
         "setting ColorMatching = 3\nsetting ColorBrightness = 10\n"},
        {"INI panel: colour contrast", "check 1160 on\ntype 2118 \"5\"",
         "setting ColorMatching = 3\nsetting ColorContrast = 5\n"},
        // the preset list is enabled as its panel shows
        {"INI panel: gamma preset", "check 1160 on\nselect 1128 #2", "setting ColorMatching = 3\nsetting CcmPresetKind = 1\n"},
        // the page's settings go back to the printer's defaults
        {"restore defaults", "check 1056 on\ncheck 1160 on\ntype 2116 \"10\"\nclick 20044", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int status = -1;
        EXPECT_EQ(Chosen(kLetter + row.settings), ChosenSettings(std::string("tab 6\n") + row.script + "\nok\n", &status));
        EXPECT_EQ(0, status);
    }
}

// Each row of the option table (opened from the layout page) sets its own setting; the
// spool-all row needs job storage.
TEST(UiQualityPage, OptionTableRows)
{
    const struct {
        int row;
        const char* item;
        const char* printer;   // printer set-up lines before the script
        std::string settings;
    } rows[] = {
        {0, "#1", "", "setting FineScreen = 1\n"},
        {1, "#3", "", "setting BlackOverprint = 3\n"},
        {2, "#1", "option OptionStorage = 1\n", "setting SpoolAll = 1\n"},
        {3, "#1", "", "setting GrayAsBlack = 1\n"},
        {4, "#1", "", "setting PenWidthAdjust = 1\n"},
        {5, "#1", "", "setting FontSubstitution = 1\n"},
        {6, "#1", "", "setting RasterMode = 1\n"},
        {7, "\"Level 2\"", "", "setting TonerSave = 2\n"},
        {8, "\"Off\"", "", "setting AutoTraySwitch = 0\n"},
        {9, "#1", "", "setting OfficeMode = 1\n"},
        {10, "#1", "", "setting TonerSaveBlackKeep = 1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        int status = -1;
        const std::string script = std::string(row.printer) + "tab 2\ndialog\nselect 20030 #" + std::to_string(row.row) +
                                   "\nselect 20033 " + row.item + "\nok\nend\nclick 1099\nok\n";
        EXPECT_EQ(Chosen(kLetter + row.settings), ChosenSettings(script, &status));
        EXPECT_EQ(0, status);
    }
}

// One rule of each kind the quality page, the option table and the set-up page reach: the
// change opens the conflict dialog with its list; OK takes the change with the proposals,
// Cancel keeps the settings as they were.
TEST(UiQualityPage, ConflictDialogAnswers)
{
    const fs::path dir = fs::temp_directory_path() / ("zbn36ui-conflicts-" + std::to_string(::getpid()));
    const struct {
        const char* what;
        const char* settings;   // the DEVMODE the sheet opens over
        const char* before;     // actions before the change
        const char* change;     // the change, with the conflict dialog's answer as %s
        std::string accepted;
        std::string refused;
    } rows[] = {
        {"toner save against high quality, from the quality radios", "setting TonerSave = 1\n", "tab 6\n",
         "dialog\npicture 1427 list\n%s\nend\nclick 1053\n",
         "setting PrintQuality = 1200\nsetting TonerSave = 0\nsetting PrintMode = -4\n", ""},
        {"high quality against toner save, from the option table", "", "tab 6\nclick 1053\ntab 2\n",
         "dialog\nselect 20030 #7\ndialog\npicture 1427 list\n%s\nend\nselect 20033 #1\nok\nend\nclick 1099\n",
         std::string(kLetter) + "setting TonerSave = 1\n",
         std::string(kLetter) + "setting PrintQuality = 1200\nsetting PrintMode = -4\n"},
        {"office colour mode against the image-processing plug-in", "setting ImageProcessing = 1\n", "tab 2\n",
         "dialog\nselect 20030 #9\ndialog\npicture 1427 list\n%s\nend\nselect 20033 #1\nok\nend\nclick 1099\n",
         "setting ImageProcessing = 0\nsetting OfficeMode = 1\n", ""},
        {"duplex on a paper that takes no duplex", "setting PaperSize = 28\n", "",
         "dialog\npicture 1427 list\n%s\nend\nclick 1022\n",
         "setting PaperSize = 1\nsetting PaperLength = 2794\nsetting PaperWidth = 2159\nsetting Duplex = 2\n",
         "setting PaperLength = 2290\nsetting PaperWidth = 1620\n"},
    };
    for (const auto& row : rows) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (ok ? ", accepted" : ", refused"));
            fs::remove_all(dir);
            const SettingsFile settings(row.settings);
            char change[512];
            std::snprintf(change, sizeof(change), row.change, ok ? "ok" : "cancel");
            int status = -1;
            const std::string output = ChosenSettings(std::string(row.before) + change + "ok\n", &status,
                                                      "--settings " + settings.path + " --pictures " + dir.string());
            EXPECT_EQ(Chosen(ok ? row.accepted : row.refused), output);
            EXPECT_EQ(0, status);
            EXPECT_TRUE(fs::exists(dir / "list.png"));   // the dialog opened, with its list
        }
    }
    fs::remove_all(dir);
}

}  // namespace
