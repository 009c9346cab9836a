// Overlays as a user sets them up in the printing preferences (zbn36ui): definitions added,
// changed and deleted in the definition dialog, put into the document's slots, test-printed,
// and the page printed afterwards calling the chosen forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/ui_script_run.h"

namespace {

namespace fs = std::filesystem;

struct OverlayRun {
    int status = -1;
    std::string output;   // stdout and stderr: the settings, the messages, the print
    std::string job;      // what the printed page sent
};

OverlayRun RunOverlayScript(const std::string& script)
{
    OverlayRun run;
    const std::string path = WriteUiScript(script);
    const fs::path job = fs::temp_directory_path() / ("zbn36ui-overlay-" + std::to_string(::getpid()) + ".prn");
    fs::remove(job);
    const ProgramRun program =
        RunShell(std::string(ZBN36UI_PROGRAM) + " --job-output " + job.string() + " " + path + " 2>&1");
    run.status = program.status;
    run.output = program.output;
    std::ifstream in(job, std::ios::binary);
    run.job.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(job);
    fs::remove(path);
    return run;
}

// The definition dialog's actions (between "dialog" and "end"), then the slot dialog's, on the
// overlay page with overlays on; then OK and a printed page.
std::string Script(const std::string& definitions, const std::string& slots)
{
    return "tab 4\nselect 2123 #1\ndialog\ndialog\n" + definitions + "end\nclick 1337\n" + slots +
           "ok\nend\nclick 1094\nok\nprint\n";
}

std::string Message(const std::string& caption, const std::string& text)
{
    return "zbn36ui: message \"" + caption + "\": " + text + "\n";
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(UiOverlays, AnAddedDefinitionInASlotIsCalledOnThePrintedPage)
{
    const OverlayRun run = RunOverlayScript(Script("type 1345 \"Letterhead\"\ntype 1347 \"12  7\"\nclick 1341\nok\n",
                                      "select 1336 #0\nclick 1333\n"));
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("# printed: the job ended")) << run.output;
    EXPECT_NE(std::string::npos, run.job.find("\x1b&f12y3X\x1b&f7y3X")) << run.output;
    EXPECT_EQ(2u, Count(run.job, "y3X"));
}

TEST(UiOverlays, UpdateChangesAndDeleteRemovesADefinition)
{
    // Two definitions; the first gets other forms, the second goes; both were never in a slot.
    const std::string definitions =
        "type 1345 \"First\"\ntype 1347 \"11\"\nclick 1341\n"
        "type 1345 \"Second\"\ntype 1347 \"22\"\nclick 1341\n"
        "select 1340 #0\ntype 1347 \"33,44\"\nclick 1343\n"
        "select 1340 #1\nclick 1342\nok\n";
    const std::string slots = "select 1336 #0\nclick 1333\nselect 1336 #1\nclick 1333\n";
    const OverlayRun run = RunOverlayScript(Script(definitions, slots));
    EXPECT_NE(std::string::npos, run.job.find("\x1b&f33y3X\x1b&f44y3X")) << run.output;
    EXPECT_EQ(2u, Count(run.job, "y3X")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("message")) << run.output;
}

TEST(UiOverlays, DeletingADefinitionInASlotAsksAndTheSlotsCloseUp)
{
    // A and B in the slots; the definitions dialog opened again deletes A after the question.
    const std::string script =
        "tab 4\nselect 2123 #1\ndialog\n"
        "dialog\ntype 1345 \"A\"\ntype 1347 \"1\"\nclick 1341\ntype 1345 \"B\"\ntype 1347 \"2\"\nclick 1341\nok\nend\n"
        "click 1337\nselect 1336 #0\nclick 1333\nselect 1336 #1\nclick 1333\n"
        "dialog\nselect 1340 #0\nclick 1342\nok\nend\nclick 1337\n"
        "ok\nend\nclick 1094\nok\nprint\n";
    const OverlayRun run = RunOverlayScript(script);
    EXPECT_NE(std::string::npos,
              run.output.find(Message("Printer settings",
                                      "The overlay is used by the document. Do you want to delete it anyway?")))
        << run.output;
    EXPECT_EQ(std::string::npos, run.job.find("\x1b&f1y3X")) << run.output;
    EXPECT_NE(std::string::npos, run.job.find("\x1b&f2y3X")) << run.output;
}

TEST(UiOverlays, RefusedDefinitionsAreToldAndNotAdded)
{
    const struct {
        const char* typed;
        std::string message;
    } rows[] = {
        {"type 1347 \"3;7\"\n", Message("Form numbers", "Form numbers are digits separated by spaces or commas.")},
        {"type 1347 \"1,2,3,4\"\n", Message("Form numbers", "An overlay calls at most three forms.")},
        {"type 1347 \",,\"\n", Message("Form numbers", "Enter at least one form number.")},
        {"type 1347 \"32768\"\n", Message("Form numbers", "A form number is at most 32767.")},
        {"type 1347 \"5\"\ntype 1351 \"1-3-5\"\n",
         Message("Page range", "The page range is not valid, for example 1-3,5,8-.")},
        {"type 1347 \"5\"\ntype 1351 \"1000\"\n", Message("Page range", "Page numbers go up to 999.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::string definitions = std::string("type 1345 \"Form\"\n") + row.typed + "click 1341\nok\n";
        const OverlayRun run = RunOverlayScript(Script(definitions, "select 1336 #0\nclick 1333\n"));
        EXPECT_NE(std::string::npos, run.output.find(row.message)) << run.output;
        EXPECT_EQ(0u, Count(run.job, "y3X")) << run.output;
    }
}

TEST(UiOverlays, TypingARangeChoosesTheRangeSelection)
{
    // The printed page is page 1: a range without it calls nothing, though "every page" is the default.
    for (const auto& [range, calls] : {std::pair{"2-3", 0u}, std::pair{"3 1", 1u}}) {
        SCOPED_TRACE(range);
        const std::string definitions =
            std::string("type 1345 \"Back\"\ntype 1347 \"9\"\ntype 1351 \"") + range + "\"\nclick 1341\nok\n";
        const OverlayRun run = RunOverlayScript(Script(definitions, "select 1336 #0\nclick 1333\n"));
        EXPECT_EQ(calls, Count(run.job, "\x1b&f9y3X")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("message")) << run.output;
    }
}

TEST(UiOverlays, CancelOfTheDefinitionDialogDropsItsEdits)
{
    const OverlayRun run =
        RunOverlayScript(Script("type 1345 \"Gone\"\ntype 1347 \"12\"\nclick 1341\ncancel\n",
                                "select 1336 #0\nclick 1333\n"));
    EXPECT_EQ(0u, Count(run.job, "y3X")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("1336")) << run.output;   // nothing to select
}

TEST(UiOverlays, TestPrintPrintsTheChosenDefinition)
{
    const OverlayRun run = RunOverlayScript(Script("type 1345 \"Proof\"\ntype 1347 \"5\"\nclick 1341\nok\n",
                                      "select 1336 #0\nclick 1338\n"));
    EXPECT_NE(std::string::npos, run.output.find(Message("Overlay test print", "The overlay test page was printed.")))
        << run.output;
}

}  // namespace
