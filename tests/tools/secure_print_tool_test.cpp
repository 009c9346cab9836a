// Secure print as a user sets it up: a held-job kind chosen in the printing preferences
// (zbn36ui, with the plug-in stand-ins where the kind needs them), then a job printed with
// what the sheet wrote (zbn36print). A kind whose plug-in is missing cannot be chosen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/host_fixture.h"
#include "tests/tools/program_run.h"

namespace {

namespace fs = std::filesystem;

// Both programs get these lines: they open the script for the sheet and, again, the job file for
// the print, so the two runs describe the same printer.
constexpr const char* kPrinterLines =
    "option OptionStorage = 1\n"
    "option OptionCardReader = 1\n";
constexpr const char* kPluginLines =
    "plugin CryptoDll \"crypto_standin\"\n"
    "plugin CARD_DLL \"card_standin\"\n";

// The process id keeps test processes running at once apart. Within one process the same name
// gives the same path, so each row overwrites the file of the row before.
std::string WriteFile(const std::string& name, const std::string& text)
{
    const fs::path path = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before another program opens the returned path.
    std::ofstream(path) << text;
    return path.string();
}

// The sheet's answer as job-file lines: the setting lines, without the comment.
std::string ChosenLines(const std::string& script, int* status, std::string* output)
{
    const ProgramRun run = RunShell(std::string(ZBN36UI_PROGRAM) + " " + WriteFile("secure-ui", script));
    *status = run.status;
    *output = run.output;
    std::istringstream lines(run.output);
    std::string chosen;
    for (std::string line; std::getline(lines, line);) {
        // Only a line that begins with the word counts. RunShell mixes stderr into the output, and
        // this keeps messages out of the job file.
        if (line.rfind("setting ", 0) == 0)
            chosen += line + "\n";
    }
    return chosen;
}

class SecurePrintToolTest : public HostTest {};

TEST_F(SecurePrintToolTest, EachKindChosenInTheSheetPrintsItsHeader)
{
    // The first two rows carry what the script types, "Payroll" and 2580, in clear in the header.
    // The two sealed rows start with the document's own name, "Sheet".
    const struct {
        const char* kind;
        int control;
        const char* streamStart;   // the stream's first bytes
        bool sealed;               // the rest goes through the crypto plug-in
    } rows[] = {
        {"secure with PIN", 1074, "\x1B%-12345X@PJL QELSECURE PASSWORD=2580 PERMANENT=ONCE\n@PJL JOB NAME = \"Payroll\"\n",
         false},
        {"stored job", 1076, "\x1B%-12345X@PJL QELSECURE PASSWORD=2580 PERMANENT=ON\n@PJL JOB NAME = \"Payroll\"\n",
         false},
        {"secure with password", 1077, "\x1B%-12345X@PJL JOB NAME = \"Sheet\"\n@PJL QELAUXJOBINFO", true},
        {"secure with ID card", 1075,
         "\x1B%-12345X@PJL JOB NAME = \"Sheet\"\n@PJL COMMENT Device Name  : ZBN36 Colour Laser\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::string script = std::string(kPrinterLines) + kPluginLines + "tab 4\n" +
                                   "answer ok type 1289 \"Payroll\" type 1292 \"2580\"\n" + "click " +
                                   std::to_string(row.control) + "\nok\n";
        int status = -1;
        std::string output;
        const std::string chosen = ChosenLines(script, &status, &output);
        ASSERT_EQ(0, status) << output;
        // All four kinds give the same JobType, so this shows only that a held job was chosen; the
        // stream's start below tells the kinds apart.
        EXPECT_NE(std::string::npos, chosen.find("setting JobType = 2\n")) << output;
        // The chosen text holds setting lines alone, so the options and plug-ins have to be
        // written again for the second program.
        const std::string job = WriteFile("secure-job", std::string(kPrinterLines) + kPluginLines + chosen +
                                                            "document \"Sheet\"\npages 1\n");
        const std::string stream = PrintJob(job, root_ + "/secure.prn");
        // substr shortens itself to what is there, so a short or empty stream fails the comparison
        // instead of throwing.
        EXPECT_EQ(Readable(row.streamStart), Readable(stream.substr(0, std::string(row.streamStart).size())));
        EXPECT_EQ(row.sealed, stream.find("STANDIN-START") != std::string::npos) << Readable(stream);
        EXPECT_EQ(row.sealed, stream.find("@PJL ENTER LANGUAGE") == std::string::npos);
        fs::remove(job);
    }
}

TEST_F(SecurePrintToolTest, AKindWithoutItsPluginCannotBeChosen)
{
    // The test above clicks 1077 and 1075 with success when both plug-ins are listed; here each
    // row leaves out at least the one its kind needs.
    const struct {
        const char* kind;
        int control;
        const char* plugins;
    } rows[] = {
        {"password without the crypto plug-in", 1077, "plugin CARD_DLL \"card_standin\"\n"},
        {"ID card without the card plug-in", 1075, "plugin CryptoDll \"crypto_standin\"\n"},
        {"ID card without any plug-in", 1075, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::string script = std::string(kPrinterLines) + row.plugins + "tab 4\nclick " +
                                   std::to_string(row.control) + "\nok\n";
        int status = -1;
        std::string output;
        const std::string chosen = ChosenLines(script, &status, &output);
        // The exact code, with the message naming the control, tells this refusal from another
        // failure of the run.
        EXPECT_EQ(3, status) << output;
        EXPECT_NE(std::string::npos, output.find("control " + std::to_string(row.control) + " is not there"))
            << output;
        // A refused click must not leave a held-job setting behind in the output.
        EXPECT_EQ(std::string::npos, chosen.find("JobType")) << output;
    }
}

}  // namespace
