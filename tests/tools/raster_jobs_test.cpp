// Every example job printed on the raster path: the job file with RasterMode set after its
// document line, the files it names beside it. Each stream is a whole raster job: the header,
// the job set-up, pages that open and close their raster graphics, and the job end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/host_fixture.h"
#include "tests/tools/program_run.h"

namespace {

size_t Count(const std::string& stream, const std::string& what)
{
    size_t n = 0;
    for (size_t at = stream.find(what); at != std::string::npos; at = stream.find(what, at + 1))
        ++n;
    return n;
}

class RasterJobsTest : public HostTest {};

TEST_F(RasterJobsTest, EveryExamplePrintsOnTheRasterPath)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root_) / "raster-examples";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(ZBN36_EXAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().extension() != ".job")   // pictures, tickets
            fs::copy_file(entry.path(), folder / entry.path().filename());
    for (const std::string& example : JobFilesIn(ZBN36_EXAMPLES_DIR)) {
        SCOPED_TRACE(example);
        std::ifstream in(example);
        std::ofstream out(folder / fs::path(example).filename());
        bool placed = false;
        for (std::string line; std::getline(in, line);) {
            out << line << "\n";
            if (!placed && line.rfind("document ", 0) == 0) {
                out << "setting RasterMode = 1\n";
                placed = true;
            }
        }
        out.close();
        ASSERT_TRUE(placed);
        const std::string stream =
            PrintJob((folder / fs::path(example).filename()).string(), (folder / "raster.prn").string());
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(0u, stream.find("\x1b%-12345X"));
        EXPECT_EQ(1u, Count(stream, "@PJL ENTER LANGUAGE=PCL\n"));
        EXPECT_EQ(std::string::npos, stream.find("\x1b%0B")) << "no HP-GL/2 on the raster path";
        const size_t sheets = Count(stream, "\x1b*v0O\x0c");
        EXPECT_GE(sheets, 1u);
        EXPECT_EQ(sheets, Count(stream, "\x1b&u")) << "each sheet opens once";
        const std::string end = "\x1b" "E\x1b%-12345X@PJL EOJ NAME = \"End \"\n\x1b%-12345X";
        ASSERT_GE(stream.size(), end.size());
        EXPECT_EQ(end, stream.substr(stream.size() - end.size()));
    }
}

}  // namespace
