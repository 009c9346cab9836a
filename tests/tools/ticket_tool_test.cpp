// Print tickets through zbn36print: a job's ticket merged into its DEVMODE by the driver's
// provider (the stream shows what the ticket chose), the files it refuses, and the
// printer's PrintCapabilities as --capabilities-xml writes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/host_fixture.h"
#include "tests/tools/program_run.h"

namespace {

namespace fs = std::filesystem;

// The root start tag is left open, so each test appends its own features and the closing tag, or
// leaves the closing tag out to get malformed XML. The psf, psk, xsi and xsd prefixes that the
// appended elements use are bound here.
constexpr char kTicketOpen[] =
    "<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
    " xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'"
    " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'"
    " version='1'>";

class TicketToolTest : public HostTest {
protected:
    // Creates jobs and jobs/sub under root_ in one call. create_directories also makes missing
    // parents and accepts folders that already exist.
    std::string Dir()
    {
        const std::string dir = root_ + "/jobs";
        fs::create_directories(dir + "/sub");
        return dir;
    }
};

TEST_F(TicketToolTest, TheTicketsSettingsReachTheStream)
{
    const std::string dir = Dir();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(dir + "/a3.xml") << kTicketOpen
                                   << "<psf:Feature name='psk:PageMediaSize'><psf:Option name='psk:ISOA5'/></psf:Feature>"
                                      "<psf:ParameterInit name='psk:JobCopiesAllDocuments'>"
                                      "<psf:Value xsi:type='xsd:integer'>3</psf:Value></psf:ParameterInit>"
                                      "</psf:PrintTicket>";
    std::ofstream(dir + "/grey.xml") << kTicketOpen
                                     << "<psf:Feature name='psk:PageOutputColor'><psf:Option name='psk:Monochrome'/>"
                                        "</psf:Feature></psf:PrintTicket>";
    // The job's own setting comes first; each ticket after it, in order, a later one winning.
    std::ofstream(dir + "/job.job") << "setting dmCopies = 7\nticket \"a3.xml\"\nticket \"grey.xml\"\npages 1\n";
    const std::string header = JobHeaderOf(PrintJob(dir + "/job.job", root_ + "/job.prn"));
    // 148 mm is the width of A5, the size a3.xml asks for with ISOA5.
    EXPECT_NE(std::string::npos, header.find("@PJL SET QELXDIMENSIONMILLIMETER=148")) << header;
    // The 3 from a3.xml replaces the job's dmCopies = 7, and grey.xml, which names no copy count,
    // must leave it at 3.
    EXPECT_NE(std::string::npos, header.find("@PJL SET QTY=3")) << header;
    EXPECT_NE(std::string::npos, header.find("@PJL SET RENDERMODE=GRAYSCALE")) << header;
}

TEST_F(TicketToolTest, ARefusedTicketFileNamesItsLine)
{
    const std::string dir = Dir();
    std::ofstream(dir + "/broken.xml") << kTicketOpen << "<psf:Feature>";
    // This ticket exists and is well-formed, so the folder in its name is the only ground for
    // refusing it.
    std::ofstream(dir + "/sub/good.xml") << kTicketOpen << "</psf:PrintTicket>";
    const struct {
        const char* line;
        std::string message;
    } rows[] = {
        {"ticket \"missing.xml\"", "cannot read the ticket file \"missing.xml\": No such file or directory"},
        {"ticket \"broken.xml\"", "ticket file \"broken.xml\" is not well-formed XML"},
        {"ticket \"sub/good.xml\"", "ticket file \"sub/good.xml\" must be a file name next to the job file, without a folder"},
        {"ticket", "ticket needs one quoted file name \"FILE.xml\""},
        {"ticket broken.xml", "ticket needs one quoted file name \"FILE.xml\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string job = dir + "/ticket.job";
        std::ofstream(job, std::ios::binary) << "pages 1\n" << row.line << "\n";
        ProgramRun run = RunProgram(job + " -o " + root_ + "/ticket.prn");
        EXPECT_EQ(1, run.status);
        // The whole output is compared, so a second message or a missing newline fails the row
        // too.
        EXPECT_EQ(job + ":2: error: " + row.message + "\n", run.output);
    }
}

TEST(TicketTool, CapabilitiesXmlIsThePrintersDocument)
{
    const ProgramRun run = RunProgram("--capabilities-xml");
    ASSERT_EQ(0, run.status) << run.output;
    // A find result of 0 means the output starts with this text, with nothing printed ahead of the
    // XML declaration.
    EXPECT_EQ(0u, run.output.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<psf:PrintCapabilities "));
    for (const char* feature : {"name=\"psk:PageMediaSize\"", "name=\"psk:JobInputBin\"", "name=\"ns0000:PageResolution\"",
                                "name=\"psk:PageOutputColor\"", "name=\"ns0000:PageDevmodeSnapshot\""})
        EXPECT_NE(std::string::npos, run.output.find(feature)) << feature;
    EXPECT_EQ('\n', run.output.back());
    // A surplus argument ends with status 2, distinct from the 1 that a refused ticket gives.
    EXPECT_EQ(2, RunProgram("--capabilities-xml extra").status);
}

}  // namespace
