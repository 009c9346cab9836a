// The job header each job file of tests/tools/jobs gives, compared byte for byte with
// tests/tools/golden/<job>.txt (in the Readable form): from UEL through the PCL job set-up
// (raster jobs in the raster folders: their pages always carry raster rows);
// and the whole stream of each example job, byte for byte with golden/examples/<name>.prn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/stream_splitter.h"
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
    {"colour-preset", "COLORAPPEARANCENT/NV: the 20 bytes of the colour-matching INI's gamma preset 1"},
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
    {"raster/raster-proof", "raster: QELPROOF PIN 0042, stored-job name sanitised, MANUALFEED=ON, DENSITY=1, HEAVY, ESC&l2H"},
    {"raster/raster-transparency", "raster: TRANSPARENCY in trays 1-4 and MEDIUMLIGHT in tray 5, DENSITY=5, 1200, ESC&l5H"},
    {"raster/raster-300", "raster: RESOLUTION=300, LIGHT, ESC&l6H, duplex ESC&l1S"},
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
        EXPECT_STREAM(FromReadable(golden), header);
        EXPECT_EQ(golden, Readable(FromReadable(golden)));   // the file keeps the Readable form
    }
}

// Secure jobs of the plug-in kinds (tests/tools/jobs/secure, with the crypto and ID-card
// stand-ins): the clear part up to the stand-in's start bytes, byte for byte with
// golden/secure/<job>.txt, and nothing of the header's job lines in clear after it.
TEST_F(HeaderGoldenTest, SealedJobsGiveTheGoldenClearPart)
{
    const GoldenRow rows[] = {
        {"secure-password", "password job: document name, keeping time, then sealed"},
        {"secure-card", "ID-card job: device name, version and ICCARDJOB, then sealed"},
    };
    static const std::string kSealStart = "STANDIN-START";
    for (const GoldenRow& row : rows) {
        SCOPED_TRACE(std::string(row.job) + ": " + row.carries);
        const std::string stream = PrintJob(ToolTestDir("jobs") + "/secure/" + row.job + ".job", root_ + "/sealed.prn");
        const size_t start = stream.find(kSealStart);
        ASSERT_NE(std::string::npos, start) << Readable(stream);
        const std::string golden = ReadFile(ToolTestDir("golden") + "/secure/" + row.job + ".txt");
        ASSERT_FALSE(golden.empty()) << "no golden file for " << row.job;
        EXPECT_STREAM(FromReadable(golden), stream.substr(0, start + kSealStart.size()));
        for (const char* line : {"@PJL SET QELPAPERSIZECHECK", "@PJL ENTER LANGUAGE", "@PJL COMMENT Build Date"})
            EXPECT_EQ(std::string::npos, stream.find(line)) << line << " went out in clear";
    }
}

// Without a usable plug-in or card a secure job is refused: no stream is written at all.
TEST_F(HeaderGoldenTest, SecureJobsWithoutTheirPluginAreRefused)
{
    for (const char* job : {"refused-no-crypto", "refused-no-card-reader", "refused-no-card"}) {
        SCOPED_TRACE(job);
        const std::string out = root_ + "/" + job + ".prn";
        const ProgramRun run = RunProgram(ToolTestDir("jobs") + "/secure/" + job + ".job -o " + out);
        EXPECT_NE(0, run.status) << run.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The goldens are what scripts/print writes into out/ for the examples; a restructuring
// moves none of their bytes. A new example needs its golden beside the others.
class ExampleGoldenTest : public HostTest {};

TEST_F(ExampleGoldenTest, ExamplesGiveTheGoldenStreams)
{
    const std::vector<std::string> examples = JobFilesIn(ZBN36_EXAMPLES_DIR);
    ASSERT_FALSE(examples.empty());
    const std::string goldens = ToolTestDir("golden") + "/examples";
    size_t goldenFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(goldens))
        goldenFiles += entry.path().extension() == ".prn" ? 1 : 0;
    EXPECT_EQ(examples.size(), goldenFiles) << "a golden stream without its example in " << goldens;
    for (const std::string& example : examples) {
        const std::string name = std::filesystem::path(example).stem().string();
        SCOPED_TRACE(name);
        const std::string golden = ReadFile(goldens + "/" + name + ".prn");
        ASSERT_FALSE(golden.empty()) << "no golden stream for " << example;
        EXPECT_STREAM(golden, PrintJob(example, root_ + "/" + name + ".prn"));
    }
}

}  // namespace
