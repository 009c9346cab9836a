// The job header read back as the printer reads it: UEL, then PJL lines each ended by LF,
// with resource blocks skipped by their declared length, up to ENTER LANGUAGE=PCL; and no
// line the job's settings did not ask for. Run over every job file of the tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "tests/support/host_fixture.h"
#include "tests/tools/program_run.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/print_tickets.h"

namespace {

const std::string kUel = "\x1b%-12345X";
const std::string kEnter = "@PJL ENTER LANGUAGE=PCL";
constexpr INT kContinuousPaper = 278;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

struct HeaderLines {
    std::vector<std::string> lines;   // without their LF (or CR LF)
    std::string fault;                // empty when the header is well formed
};

// Length of a block announced by its header line: DATA=H + 8 hex digits or SIZE=decimal.
bool BlockLength(const std::string& line, size_t* length)
{
    size_t at = line.find(" DATA=H");
    if (StartsWith(line, "@PJL QELWRITE ") && at != std::string::npos && line.size() == at + 7 + 8) {
        *length = std::strtoul(line.c_str() + at + 7, nullptr, 16);
        return true;
    }
    at = line.find(" SIZE=");
    if (StartsWith(line, "@PJL QELRESOURCEWRITE ") && at != std::string::npos) {
        *length = std::strtoul(line.c_str() + at + 6, nullptr, 10);
        return true;
    }
    return false;
}

HeaderLines ReadHeaderLines(const std::string& stream)
{
    HeaderLines read;
    auto fail = [&read](size_t at, const std::string& why) {
        read.fault = why + " at byte " + std::to_string(at);
        return read;
    };
    if (!StartsWith(stream, kUel))
        return fail(0, "no UEL at the start");
    size_t at = kUel.size();
    while (true) {
        if (stream.compare(at, 4, "@PJL") != 0)
            return fail(at, "not a PJL line");
        const size_t end = stream.find('\n', at);
        if (end == std::string::npos)
            return fail(at, "PJL line without LF");
        std::string line = stream.substr(at, end - at);
        at = end + 1;
        // The job-information lines are CR LF lines; every other line ends in LF alone.
        if (!line.empty() && line.back() == '\r' && StartsWith(line, "@PJL QELAUXJOBINFO "))
            line.pop_back();
        for (unsigned char c : line) {
            if (c < 0x20)
                return fail(at, "control byte in the line " + line);
        }
        size_t quotes = 0;
        for (char c : line)
            quotes += c == '"' ? 1 : 0;
        if (quotes != 0 && quotes != 2)
            return fail(at, "quote inside a quoted value: " + line);
        read.lines.push_back(line);
        if (line == kEnter)
            break;
        size_t length = 0;
        if (BlockLength(line, &length)) {
            if (stream.size() < at + length + kUel.size() || stream.compare(at + length, kUel.size(), kUel) != 0)
                return fail(at, "block of " + std::to_string(length) + " bytes not followed by UEL: " + line);
            at += length + kUel.size();
        }
    }
    if (stream.compare(at, 2, "\x1b" "E") != 0)
        return fail(at, "no printer reset after ENTER LANGUAGE");
    return read;
}

// The settings of a job file that decide which lines may appear; package defaults otherwise.
struct JobFacts {
    INT jobType = 0;
    INT finishing = 0;
    INT outputBin = 0;
    INT paperSize = 9;
    INT colorMode = 1;
};

JobFacts FactsOf(const JobFile& job)
{
    JobFacts facts;
    for (const JobSetting& setting : job.settings) {
        switch (static_cast<SettingId>(setting.id)) {
        case SettingId::JobType: facts.jobType = setting.number; break;
        case SettingId::FinishingFlags: facts.finishing = setting.number; break;
        case SettingId::OutputBin: facts.outputBin = setting.number; break;
        case SettingId::PaperSize: facts.paperSize = setting.number; break;
        case SettingId::ColorMode: facts.colorMode = setting.number; break;
        default: break;
        }
    }
    // A ticket's colour choice counts as the job's own.
    for (const JobTicket& ticket : job.tickets)
        if (ticket.xml.find("psk:Grayscale") != std::string::npos || ticket.xml.find("psk:Monochrome") != std::string::npos)
            facts.colorMode = 0;
    return facts;
}

bool Stapled(const JobFacts& f) { return f.outputBin == 18 && (f.finishing & 0x17F0) != 0; }
bool Punched(const JobFacts& f) { return f.outputBin == 18 && (static_cast<DWORD>(f.finishing) >> 16) != 0; }
bool Continuous(const JobFacts& f) { return f.paperSize == kContinuousPaper; }

struct LineRule {
    const char* prefix;
    bool (*allowed)(const JobFacts&);
    const char* needs;
};

// Continuous paper carries a PIN line for every job type (PERMANENT=OFF for a normal job).
const LineRule kLineRules[] = {
    {"@PJL QELPROOF ", [](const JobFacts& f) { return f.jobType == 1 || (Continuous(f) && f.jobType != 2); },
     "a proof job"},
    {"@PJL QELSECURE ", [](const JobFacts& f) { return f.jobType == 2; }, "a secure job"},
    {"@PJL QELSPOOL ", [](const JobFacts&) { return false; }, "job storage, which this printer lacks"},
    {"@PJL SET QELSTAPLER=ON", Stapled, "stapling into bin 18"},
    {"@PJL SET QELSTAPLERPOSITION=", Stapled, "stapling into bin 18"},
    {"@PJL SET QELSADDLESTITCH=ON", [](const JobFacts& f) { return Stapled(f) && (f.finishing & 0x17F0) == 0x1000; },
     "saddle stitch"},
    {"@PJL SET QELPUNCH=ON", Punched, "punching into bin 18"},
    {"@PJL SET QELPUNCHHOLES=", [](const JobFacts&) { return false; }, "the punch model option"},
    {"@PJL SET QELSUPERLONG", Continuous, "continuous paper"},
    {"@PJL SET QELPAGECUT", Continuous, "continuous paper"},
    {"@PJL SET QELPAGEENDWHITEMARGIN=", Continuous, "continuous paper"},
    {"@PJL SET RENDERMODE=GRAYSCALE", [](const JobFacts& f) { return f.colorMode == 0; }, "a monochrome job"},
    {"@PJL SET RENDERMODE=COLOR", [](const JobFacts& f) { return f.colorMode != 0; }, "a colour job"},
    {"@PJL QELRESOURCEWRITE ", [](const JobFacts&) { return false; }, "a validation-code printer"},
    {"@PJL SET QELVALLIGHT=", [](const JobFacts&) { return false; }, "a validation-code printer"},
    {"@PJL QELAUXJOBINFO ", [](const JobFacts&) { return false; }, "a validation-code printer"},
    {"@PJL COMMENT EFIPJL ", [](const JobFacts&) { return false; }, "a print controller"},
};

class HeaderFormTest : public HostTest {};

TEST_F(HeaderFormTest, EveryJobFileGivesAWellFormedHeader)
{
    std::vector<std::string> jobs = JobFilesIn(ToolTestDir("jobs"));
    const std::vector<std::string> examples = JobFilesIn(ZBN36_EXAMPLES_DIR);
    jobs.insert(jobs.end(), examples.begin(), examples.end());
    ASSERT_GE(jobs.size(), 20u);
    for (const std::string& path : jobs) {
        SCOPED_TRACE(path);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(ReadFile(path), &job, &error)) << error.line << ": " << error.text;
        ASSERT_TRUE(LoadJobTickets(&job, std::filesystem::path(path).parent_path().string(), &error)) << error.text;
        const std::string stream = PrintJob(path, root_ + "/form.prn");
        const HeaderLines read = ReadHeaderLines(stream);
        ASSERT_EQ("", read.fault) << Readable(stream);
        const JobFacts facts = FactsOf(job);
        size_t jobNames = 0;
        for (const std::string& line : read.lines) {
            jobNames += StartsWith(line, "@PJL JOB NAME = \"") ? 1 : 0;
            for (const LineRule& rule : kLineRules) {
                if (StartsWith(line, rule.prefix)) {
                    EXPECT_TRUE(rule.allowed(facts)) << line << " written without " << rule.needs;
                }
            }
        }
        EXPECT_EQ(1u, jobNames);
    }
}

// A quote and a line feed in the document name become spaces: the name stays one value.
TEST_F(HeaderFormTest, DocumentNameCannotAddALine)
{
    const std::string path = ToolTestDir("jobs") + "/name-injection.job";
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile(ReadFile(path), &job, &error)) << error.text;
    ASSERT_EQ(u"x\"\n@PJL SET FOO=1", job.document);
    const std::string stream = PrintJob(path, root_ + "/name.prn");
    const HeaderLines read = ReadHeaderLines(stream);
    ASSERT_EQ("", read.fault) << Readable(stream);
    std::vector<std::string> named;
    for (const std::string& line : read.lines) {
        if (StartsWith(line, "@PJL JOB NAME"))
            named.push_back(line);
        EXPECT_FALSE(StartsWith(line, "@PJL SET FOO")) << line;
    }
    ASSERT_EQ(1u, named.size());
    // The UI library hands over the spooler's document name cleaned: the quote becomes a space
    // and the line feed ends the name.
    EXPECT_EQ("@PJL JOB NAME = \"x \"", named[0]);
    EXPECT_EQ(std::string::npos, stream.find("\n@PJL SET FOO"));
}

}  // namespace
