// Custom papers and the user-defined size entered through zbn36ui as a user enters them: typed
// in millimetres and in inches, out of range and malformed; the paper list and DeviceCapabilities
// then offer the paper, and a page printed on it carries its size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ui_script_run.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string settings;                // stdout
    std::vector<std::string> messages;   // the message boxes shown, in order
};

ToolRun RunTool(const std::string& script, const std::string& options = {})
{
    const std::string path = WriteUiScript(script);
    const std::string errors = path + ".err";
    ToolRun run;
    const ProgramRun program = RunShell(std::string(ZBN36UI_PROGRAM) + " " + options + " " + path + " 2>" + errors);
    run.status = program.status;
    run.settings = program.output;
    std::ifstream in(errors);
    // zbn36ui: message "CAPTION": TEXT
    const std::string prefix = "zbn36ui: message \"";
    for (std::string line; std::getline(in, line);) {
        const size_t text = line.find("\": ", prefix.size());
        if (line.rfind(prefix, 0) == 0 && text != std::string::npos)
            run.messages.push_back(line.substr(text + 3));
    }
    fs::remove(path);
    fs::remove(errors);
    return run;
}

// The custom paper dialog: a new paper named Card in the unit of item `unit` (0 mm, 1 inches), added.
std::string AddCardScript(int unit, const std::string& width, const std::string& length)
{
    return "dialog\nselect 2141 #" + std::to_string(unit) + "\ntype 1404 \"Card\"\ntype 1406 \"" + width +
           "\"\ntype 1408 \"" + length + "\"\nclick 1419\nok\nend\nclick 2102\n";
}

std::string PapersLine(const std::string& settings)
{
    std::istringstream lines(settings);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("papers", 0) == 0)
            return line;
    return {};
}

const char* const kWidthAboveLength = "The width must not be larger than the length.";
const char* const kWidthRange = "The width is outside the range this printer takes.";
const char* const kLengthRange = "The length is outside the range this printer takes.";

}  // namespace

// Each typed size gives its message or the paper the list, the sheet and DeviceCapabilities show.
// A custom paper takes the bypass tray: the conflict dialog's OK accepts it.
TEST(UiCustomPaper, TypedSizesGiveMessagesOrStoredPapers)
{
    const struct {
        int unit;
        const char* width;
        const char* length;
        std::vector<std::string> messages;
        const char* item;           // the paper list's item; NULL when the paper was not added
        const char* capabilities;   // its DC_PAPERS, DC_PAPERNAMES and DC_PAPERSIZE answers
    } rows[] = {
        {0, "100", "150.5", {}, "Card 100.0 x 150.5mm", "356 \"Card 3.94 x 5.93in\" 100.0 x 150.5 mm"},
        {1, "4", "6", {}, "Card 4.00 x 6.00in", "356 \"Card 4.00 x 6.00in\" 101.6 x 152.4 mm"},
        // Beyond the printer's range: held at its bounds (76.0 to 216.0 by 127.0 to 355.6 mm); the list
        // rounds 76.0 mm to 2.99 in where the dialog's limit text rounds it up to 3.00.
        {0, "50", "400", {}, "Card 76.0 x 355.6mm", "356 \"Card 2.99 x 14.00in\" 76.0 x 355.6 mm"},
        {1, "2", "99999999999", {}, "Card 2.99 x 14.00in", "356 \"Card 2.99 x 14.00in\" 76.0 x 355.6 mm"},
        {0, "-5", "150", {}, "Card 76.0 x 150.0mm", "356 \"Card 2.99 x 5.91in\" 76.0 x 150.0 mm"},
        // Text that is no number is refused with the edit's message; the value stays (Letter by default).
        {0, "12a", "300", {kWidthRange}, "Card 215.9 x 300.0mm", "356 \"Card 8.50 x 11.81in\" 215.9 x 300.0 mm"},
        {1, "4", "6..5", {kLengthRange}, "Card 4.00 x 11.00in", "356 \"Card 4.00 x 11.00in\" 101.6 x 279.4 mm"},
        {0, "4,5", "297", {kWidthRange}, "Card 215.9 x 297.0mm", "356 \"Card 8.50 x 11.69in\" 215.9 x 297.0 mm"},
        // Wider than long: refused, nothing added.
        {0, "200", "150", {kWidthAboveLength}, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.width) + " x " + row.length);
        std::string script = AddCardScript(row.unit, row.width, row.length);
        if (row.item != nullptr)
            script += "answer ok\nselect 1003 \"" + std::string(row.item) + "\"\n";
        script += "ok\ncapabilities\n";
        const ToolRun run = RunTool(script);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(row.messages, run.messages);
        const std::string papers = PapersLine(run.settings);
        if (row.item == nullptr) {
            EXPECT_EQ(std::string::npos, papers.find(" 356 ")) << papers;
            EXPECT_EQ(std::string::npos, run.settings.find("PaperSize")) << run.settings;
            continue;
        }
        EXPECT_NE(std::string::npos, run.settings.find("setting PaperSize = 356\n")) << run.settings;
        EXPECT_NE(std::string::npos, papers.find(", " + std::string(row.capabilities))) << papers;
    }
}

// The user-defined size dialog from the paper list's "Custom size" item: OK gives paper 256 of the
// typed size; a refused size keeps the dialog open (and the script leaving it cancels), cancel
// leaves the paper as it was.
TEST(UiCustomPaper, UserDefinedSizeFromThePaperList)
{
    const struct {
        int unit;
        const char* width;
        const char* length;
        const char* button;
        std::vector<std::string> messages;
        const char* settings;
    } rows[] = {
        {0, "200", "250", "ok", {},
         "setting PaperSize = 256\nsetting PaperLength = 2500\nsetting PaperWidth = 2000\nsetting UserPaperUnit = 0\n"
         "setting UserPaperLength = 2500\nsetting UserPaperWidth = 2000\n"},
        // 8.5 x 11.69 in: 215.9 x 296.9 mm.
        {1, "8.5", "11.69", "ok", {},
         "setting PaperSize = 256\nsetting PaperLength = 2969\nsetting PaperWidth = 2159\n"
         "setting UserPaperLength = 2969\n"},
        {0, "12a", "250", "ok", {kWidthRange},
         "setting PaperSize = 256\nsetting PaperLength = 2500\nsetting PaperWidth = 2159\nsetting UserPaperUnit = 0\n"
         "setting UserPaperLength = 2500\n"},
        {0, "200", "150", "ok", {kWidthAboveLength}, ""},
        {0, "200", "250", "cancel", {}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.width) + " x " + row.length + " " + row.button);
        const ToolRun run = RunTool("dialog\nselect 2140 #" + std::to_string(row.unit) + "\ntype 1388 \"" + row.width +
                                    "\"\ntype 1390 \"" + row.length + "\"\n" + row.button +
                                    "\nend\nanswer ok\nselect 1003 #19\nok\n");
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(row.messages, run.messages);
        EXPECT_EQ("# the settings chosen\n" + std::string(row.settings[0] != 0 ? "" : "setting PaperLength = 2794\n"
                                                                                   "setting PaperWidth = 2159\n") +
                      row.settings,
                  run.settings);
    }
}

// A page printed on the custom paper: the PJL header names its size in millimetres and the
// page set-up is the custom page of that size.
TEST(UiCustomPaper, PrintedJobCarriesTheCustomSize)
{
    const fs::path job = fs::temp_directory_path() / ("zbn36ui-custom-" + std::to_string(::getpid()) + ".prn");
    const ToolRun run = RunTool(AddCardScript(0, "100", "150.5") +
                                    "answer ok\nselect 1003 \"Card 100.0 x 150.5mm\"\nok\nprint\n",
                                "--job-output " + job.string());
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.settings.find("# printed: the job ended")) << run.settings;
    std::ifstream in(job, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(job);
    for (const char* expected : {
             "@PJL SET QELUNITOFMEASURE=MILLIMETER\n@PJL SET QELXDIMENSIONMILLIMETER=100\n"
             "@PJL SET QELYDIMENSIONMILLIMETER=151\n",
             "@PJL COMMENT PREPRINTINFO : PAPERSIZE=356\n",
             "\x1B&l0o101a6d1e68F\x1B*c2595.6x4024.8Y",
         })
        EXPECT_NE(std::string::npos, bytes.find(expected)) << expected;
}
