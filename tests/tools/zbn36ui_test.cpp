// zbn36ui as a user runs it: a script of actions on the printing preferences, the pictures of
// the pages it showed and the setting lines of what was chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/ui_script_run.h"
#include "tools/zbn36ui/ui_script.h"

namespace {

namespace fs = std::filesystem;

// The width and height of a PNG from its header; 0 x 0 for anything else.
std::pair<unsigned, unsigned> PngSize(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!file || !std::equal(signature, signature + 8, header))
        return {0, 0};
    auto be = [&](int at) { return (header[at] << 24u) | (header[at + 1] << 16u) | (header[at + 2] << 8u) | header[at + 3]; };
    return {be(16), be(20)};
}

// The user changes orientation, duplex and copies: OK prints exactly those (with the paper size
// the sheet writes in full, and the binding edge long-edge duplex in landscape moves to the top);
// Cancel prints nothing chosen.
TEST(Zbn36Ui, ChosenSettingsAreTheUsersChanges)
{
    int status = -1;
    const std::string changed = WriteUiScript("check 1029 on   # landscape\ncheck 1022 on\ntype 1067 \"3\"\nok\n");
    EXPECT_EQ("# the settings chosen\n"
              "setting Orientation = 2\n"
              "setting PaperLength = 2794\n"
              "setting PaperWidth = 2159\n"
              "setting Copies = 3\n"
              "setting Duplex = 2\n"
              "setting BindingPosition = 18\n"
              "setting BindingPositionUi = 18\n",
              UiStdout(changed, &status));
    EXPECT_EQ(0, status);
    const std::string cancelled = WriteUiScript("check 1029 on\ncancel\n");
    EXPECT_EQ("# cancelled\n", UiStdout(cancelled, &status));
    EXPECT_EQ(0, status);
    fs::remove(changed);
}

// The user saves the settings as a set in the save dialog: the sheet returns them with the set's number.
TEST(Zbn36Ui, SavingASet)
{
    int status = -1;
    const std::string script =
        WriteUiScript("type 1067 \"3\"\ndialog\ntype 20109 \"Three copies\"\nok\nend\nclick 2145\nok\n");
    EXPECT_EQ("# the settings chosen\n"
              "setting PaperLength = 2794\n"
              "setting PaperWidth = 2159\n"
              "setting Copies = 3\n"
              "setting SavedSetSelection = 2000\n",
              UiStdout(script, &status));
    EXPECT_EQ(0, status);
    fs::remove(script);
}

// Every page of both sheets is pictured with the package's defaults, each of the sheet's size.
TEST(Zbn36Ui, PicturesOfEveryPage)
{
    const fs::path dir = fs::temp_directory_path() / ("zbn36ui-pictures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const struct {
        const char* what;
        const char* options;
        const char* script;
        const char* prefix;
        int pages;
    } rows[] = {
        {"preferences", "", "tab 2\ntab 3\ntab 4\ntab 5\ntab 6\nok\n", "preferences", 6},
        {"properties", "--properties ", "ok\n", "properties", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int status = -1;
        UiStdout(std::string(row.options) + "--pictures " + dir.string() + " " + WriteUiScript(row.script), &status);
        EXPECT_EQ(0, status);
        std::pair<unsigned, unsigned> first = {0, 0};
        for (int page = 1; page <= row.pages; ++page) {
            const auto size = PngSize(dir / (std::string(row.prefix) + "-" + std::to_string(page) + ".png"));
            EXPECT_GT(size.first, 200u) << page;
            EXPECT_GT(size.second, 200u) << page;
            if (page == 1)
                first = size;
            EXPECT_EQ(first, size) << page;
        }
        EXPECT_FALSE(fs::exists(dir / (std::string(row.prefix) + "-" + std::to_string(row.pages + 1) + ".png")));
    }
    fs::remove_all(dir);
}

// Scripts that are no actions are refused with their line.
TEST(Zbn36Ui, ScriptLines)
{
    const struct {
        const char* text;
        bool ok;
        size_t actions;
    } rows[] = {
        {"select 1003 \"A4\"\nselect \"Paper\" #2\ncheck 1069 off\n# a comment\n\nanswer ok\nclick \"About\"\nok\n", true, 6},
        {"tab \"Layout\"\ntype 1067 \"12\"\ncancel\n", true, 3},
        {"check 1069 maybe\n", false, 0},
        {"select 1003\n", false, 0},
        {"type 0 \"x\"\n", false, 0},
        {"click \"unclosed\n", false, 0},
        {"wave 1003\n", false, 0},
        {"dialog\ntype 2143 \"1\"\nok\nend\nclick 2126\nok\nprint\nok\n", true, 5},
        {"dialog\nok\n", false, 0},
        {"end\n", false, 0},
        {"print now\n", false, 0},
        {"file \"C:\\\\Users\\\\office.xmd\"\nfile cancel\nfile \"cancel\"\nok\n", true, 4},
        {"file\n", false, 0},
        {"file a b\n", false, 0},
        {"click-at 1100 12 30\ndouble-click-at \"Picture\" 0 0\n", true, 2},
        {"click-at 1100 12\n", false, 0},
        {"click-at 1100 -1 4\n", false, 0},
        {"ok\ncapabilities\n", true, 2},
        {"capabilities now\n", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<UiAction> actions;
        std::string error;
        EXPECT_EQ(row.ok, ParseUiScript(row.text, &actions, &error)) << error;
        if (row.ok && !actions.empty() && actions[0].kind == UiActionKind::ClickAt) {
            EXPECT_EQ(30, actions[0].at.y);
        }
        if (row.ok)
            EXPECT_EQ(row.actions, actions.size());
        else
            EXPECT_EQ(0u, error.find("line ")) << error;
    }
}

// The accounting prompt at print time: the user sets job accounting with a user code in the
// settings dialog, prints, and answers the prompt; a cancelled prompt prints nothing.
TEST(Zbn36Ui, ThePrintTimePromptAsksForTheAccount)
{
    const fs::path job = fs::temp_directory_path() / ("zbn36ui-job-" + std::to_string(::getpid()) + ".prn");
    const std::string settings = "tab 4\ndialog\nselect 2144 #2\ntype 2143 \"4711\"\nok\nend\nclick 2126\nok\nprint\n";
    int status = -1;
    const std::string answered =
        UiStdout("--job-output " + job.string() + " " +
                   WriteUiScript(settings + "type 2143 \"4711\"\ntype 20146 \"ab12\"\nok\n"),
               &status);
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, answered.find("setting AccountId = 4711\nsetting AccountMode = 2\n")) << answered;
    EXPECT_NE(std::string::npos, answered.find("# printed: the job ended, ")) << answered;
    EXPECT_GT(fs::file_size(job), 0u);

    const std::string cancelled =
        UiStdout("--job-output " + job.string() + " " + WriteUiScript(settings + "type 2143 \"4711\"\ncancel\n"), &status);
    EXPECT_NE(std::string::npos, cancelled.find("# printed: the job did not end, 0 bytes\n")) << cancelled;
    EXPECT_EQ(0u, fs::file_size(job));
    fs::remove(job);
}

}  // namespace
