// The streams the print tool writes today, read back by the page reader: every page is
// a blank sheet of the job's paper and the reader finds nothing it does not know.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/tools/program_run.h"

namespace {

using page_reader::ReadPrinterStream;
using page_reader::ReadResult;

// The page count a job file asks for ("pages N").
size_t PagesOf(const std::string& job)
{
    static const std::regex kPages(R"(^pages\s+(\d+))");
    std::ifstream in(job);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, kPages))
            return std::stoul(match[1]);
    }
    return 0;
}

void ExpectBlankPages(const ReadResult& result, size_t pages, int width, int height)
{
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(pages, result.pages.size());
    for (size_t i = 0; i < pages; ++i) {
        SCOPED_TRACE(i);
        const page_reader::PageBitmap& bitmap = result.pages[i].bitmap;
        EXPECT_FALSE(result.pages[i].marked);
        EXPECT_EQ(0u, page_reader::CountOtherThan(bitmap, page_reader::kWhite, 0, 0, bitmap.width, bitmap.height));
        if (width > 0) {
            EXPECT_EQ(width, bitmap.width);
            EXPECT_EQ(height, bitmap.height);
        }
    }
}

class PageReaderJobsTest : public HostTest {};

// Sizes at the reader's 100 dpi: A4 827 x 1169, Letter 850 x 1100.
TEST_F(PageReaderJobsTest, ExamplesGiveBlankPagesOfTheirPaper)
{
    struct Row {
        const char* job;
        size_t pages;
        int width;
        int height;
    };
    const Row rows[] = {
        {"blank", 3, 827, 1169},
        {"copies", 2, 827, 1169},
        {"job-data", 1, 827, 1169},
        {"letter-duplex", 4, 850, 1100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.job);
        const std::string stream =
            PrintJob(std::string(ZBN36_EXAMPLES_DIR) + "/" + row.job + ".job", root_ + "/reader.prn");
        ExpectBlankPages(ReadPrinterStream(stream), row.pages, row.width, row.height);
    }
}

TEST_F(PageReaderJobsTest, HeaderJobsReadWithoutUnknownCommands)
{
    for (const std::string& job : JobFilesIn(ToolTestDir("jobs"))) {
        SCOPED_TRACE(job);
        const std::string stream = PrintJob(job, root_ + "/reader.prn");
        ExpectBlankPages(ReadPrinterStream(stream), PagesOf(job), 0, 0);
    }
}

// The job header's own paper lines size a custom paper (200 x 150 mm at 100 dpi).
TEST_F(PageReaderJobsTest, CustomPaperTakesTheHeaderDimensions)
{
    const std::string stream = PrintJob(ToolTestDir("jobs") + "/custom-paper.job", root_ + "/reader.prn");
    ExpectBlankPages(ReadPrinterStream(stream), 1, 787, 591);
}

}  // namespace

// text.job's TrueType lines print as glyph bitmaps: ink along each line's baseline band
// (job units are tenths of a millimetre; the frame starts at the top margin, a sixth of an
// inch down the sheet).
TEST_F(PageReaderJobsTest, TextExampleShowsItsTrueTypeLines)
{
    const std::string stream = PrintJob(std::string(ZBN36_EXAMPLES_DIR) + "/text.job", root_ + "/reader.prn");
    const ReadResult read = ReadPrinterStream(stream);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PageBitmap& page = read.pages[0].bitmap;
    for (int baseline : {600, 700, 850, 950}) {
        SCOPED_TRACE(baseline);
        const int y = static_cast<int>((baseline / 254.0 + 1.0 / 6) * 100);
        EXPECT_GT(page_reader::CountOtherThan(page, 0xFFFFFF, 0, y - 10, page.width, y + 2), 100u);
        EXPECT_EQ(0u, page_reader::CountOtherThan(page, 0xFFFFFF, 0, y + 8, page.width, y + 12))
            << "nothing between the lines";
    }
}
