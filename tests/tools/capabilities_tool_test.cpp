// zbn36print --capabilities: what DeviceCapabilitiesW answers for the installed package's
// printer, one line a capability, as golden/capabilities/package-printer.txt holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/tools/program_run.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(CapabilitiesTool, ShowsWhatThePrinterAnswers)
{
    const ProgramRun run = RunProgram("--capabilities");
    ASSERT_EQ(0, run.status) << run.output;
    const std::string golden = ReadText(ToolTestDir("golden") + "/capabilities/package-printer.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, run.output);
    // A line a capability; the resolutions once each, the unanswered ones said so.
    EXPECT_NE(std::string::npos, run.output.find("\nresolutions   3: 300x300, 600x600, 1200x1200 dpi\n"));
    EXPECT_NE(std::string::npos, run.output.find("\nn-up          not answered (-1)\n"));
    EXPECT_NE(std::string::npos, run.output.find("278 \"Continuous form\" 210.0 x 150.0 mm, 900 \"Letterhead 8.50 x "
                                                 "11.00in\" 215.9 x 279.4 mm, 901 \"Index card 5.00 x 8.00in\" "
                                                 "127.0 x 203.2 mm\n"))
        << "the shipped custom papers follow the paper table's";
    EXPECT_EQ(2, RunProgram("--capabilities --list").status);
}
