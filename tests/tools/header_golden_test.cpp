// The job header each job file of tests/tools/jobs gives, compared byte for byte (in the
// Readable form) with tests/tools/golden/<job>.txt: from UEL through the PCL job set-up.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_fixture.h"
#include "tests/tools/program_run.h"

namespace {

struct GoldenRow {
    const char* job;
    const char* carries;   // what the row shows, for the failure message
};

const GoldenRow kGoldenRows[] = {
    {"a4-tray3", "INTRAY3SIZE=A4 and QELMEDIAINTRAY3=MEDIUM for source 259"},
    {"letter-duplex", "216 x 280 mm, ESC&l1S"},
    {"copies-collated", "QTY=3 COPIES=1, no PCL copy count"},
    {"copies-uncollated", "QTY=1 COPIES=3, ESC&l3x joined to 0S"},
    {"proof-pin", "QELPROOF PIN 0012 PERMANENT=ON, stored-job name empty, QTY=c-1"},
    {"secure-pin", "QELSECURE PERMANENT=ONCE, stored-job name, QTY=1 COPIES=1"},
    {"stored", "QELSECURE PERMANENT=ON, stored-job name"},
    {"spool-all", "no QELSPOOL: the printer has no job storage"},
    {"mono", "RENDERMODE=GRAYSCALE, ESC&b1M"},
    {"colour-fine", "QELCOLORSCREEN=FINESCREEN, QELPENWIDTHADJUST=ON"},
    {"quality-4", "X1200Y1200LEVEL2, 1200 dpi PCL units"},
    {"quality-3", "X600Y600LEVEL16 with the fine screen of 16 levels"},
    {"quality-1", "300 dpi sent as X600Y600LEVEL2"},
    {"staple-portrait", "REARCORNER staple and punch"},
    {"staple-landscape", "FRONTCORNER staple and punch"},
    {"saddle-stitch", "MIDDLE with QELSADDLESTITCH=ON"},
    {"staple-upper-bin", "finisher off outside bin 18"},
    {"custom-paper", "MILLIMETER 200 x 150, ESC&l2S for the turned sheet"},
    {"continuous", "QELSUPERLONG lines, two joined forms in inch and dots, INCH1D8, no copies lines"},
    {"accounting", "no account line: job accounting goes with the validation-code printers only"},
};

class HeaderGoldenTest : public HostTest {};

TEST_F(HeaderGoldenTest, JobFilesGiveTheGoldenHeaders)
{
    for (const GoldenRow& row : kGoldenRows) {
        SCOPED_TRACE(std::string(row.job) + ": " + row.carries);
        const std::string stream = PrintJob(ToolTestDir("jobs") + "/" + row.job + ".job", root_ + "/golden.prn");
        const std::string header = JobHeaderOf(stream);
        ASSERT_FALSE(header.empty()) << Readable(stream);
        const std::string golden = ReadFile(ToolTestDir("golden") + "/" + row.job + ".txt");
        ASSERT_FALSE(golden.empty()) << "no golden file for " << row.job;
        EXPECT_EQ(golden, Readable(header));
    }
}

}  // namespace
