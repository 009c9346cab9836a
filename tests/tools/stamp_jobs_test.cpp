// The page stamp through the print tool: the UI library's document events draw the watermark
// on the application's pages, and the page reader finds its red ink on the chosen pages, at
// its place and turned as asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/tools/program_run.h"
#include "tests/tools/ui_script_run.h"

namespace {

using page_reader::ReadPrinterStream;
using page_reader::ReadResult;

struct Ink {
    size_t pixels = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The red pixels of a page and their bounds.
Ink RedInk(const page_reader::PageBitmap& page)
{
    Ink ink;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint32_t rgb = page.At(x, y);
            if (((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 100 && (rgb & 0xFF) < 100) {
                ++ink.pixels;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

std::string StampJob(const std::string& settings, int pages)
{
    std::string job = "document \"Stamp\"\n"
                      "setting PaperSize = 9\n"
                      "setting WatermarkOn = 1\n"
                      "setting WatermarkSelection = 100\n"
                      "setting WatermarkText = \"STAMP\"\n"
                      "setting WatermarkFont = \"Arial\"\n"
                      "setting WatermarkSize = 72\n"
                      "setting WatermarkColor = 255\n"
                      "setting WatermarkAngle = 0\n" +
                      settings;
    for (int i = 0; i < pages; ++i)
        job += "page\nbkmode transparent\nfont \"Arial\" 12\ntext 100 100 \"page\"\n";
    return job;
}

class StampJobsTest : public HostTest {
protected:
    ReadResult Print(const std::string& jobText)
    {
        const std::string path = root_ + "/stamp.job";
        std::ofstream(path) << jobText;
        const std::string stream = PrintJob(path, root_ + "/stamp.prn");
        ReadResult read = ReadPrinterStream(stream);
        EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
        return read;
    }
};

TEST_F(StampJobsTest, ChosenPagesCarryTheStamp)
{
    struct Row {
        const char* name;
        std::string settings;
        int pages;
        std::vector<bool> stamped;
    };
    const Row rows[] = {
        {"every page", "", 3, {true, true, true}},
        {"first page only", "setting WatermarkFirstPageOnly = 1\n", 3, {true, false, false}},
        {"no watermark chosen", "setting WatermarkSelection = 0\n", 2, {false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReadResult read = Print(StampJob(row.settings, row.pages));
        ASSERT_EQ(row.stamped.size(), read.pages.size());
        for (size_t i = 0; i < read.pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row.stamped[i], RedInk(read.pages[i].bitmap).pixels > 200);
        }
    }
}

// At the reader's 100 dpi an A4 page is 827 x 1169.
TEST_F(StampJobsTest, PlaceAndAngle)
{
    struct Row {
        const char* name;
        std::string settings;
        bool wide;        // the ink is wider than tall (flat text), else taller (turned up)
        int centreX, centreY, tolerance;
    };
    const Row rows[] = {
        {"centred, flat", "setting WatermarkStyle = 3\n", true, 413, 584, 40},
        {"centred, turned up", "setting WatermarkStyle = 3\nsetting WatermarkAngle = 90\n", false, 413, 584, 40},
        {"top left", "setting WatermarkStyle = 0\n", true, 150, 60, 110},
        {"bottom right", "setting WatermarkStyle = 6\n", true, 677, 1109, 110},
        {"centred, moved 144 points right", "setting WatermarkStyle = 3\nsetting WatermarkPosX = 144\n", true,
         613, 584, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReadResult read = Print(StampJob(row.settings, 1));
        ASSERT_EQ(1u, read.pages.size());
        const Ink ink = RedInk(read.pages[0].bitmap);
        ASSERT_GT(ink.pixels, 200u);
        const int width = ink.right - ink.left;
        const int height = ink.bottom - ink.top;
        EXPECT_EQ(row.wide, width > height) << width << " x " << height;
        EXPECT_NEAR(row.centreX, (ink.left + ink.right) / 2, row.tolerance);
        EXPECT_NEAR(row.centreY, (ink.top + ink.bottom) / 2, row.tolerance);
    }
}

// Placement code 7 repeats the text over the whole page as filled glyph outlines, with no frame.
TEST_F(StampJobsTest, TiledTextCoversThePage)
{
    const ReadResult read =
        Print(StampJob("setting WatermarkStyle = 7\nsetting WatermarkFrame = 2\nsetting WatermarkAngle = 30\n", 1));
    ASSERT_EQ(1u, read.pages.size());
    const Ink ink = RedInk(read.pages[0].bitmap);
    EXPECT_GT(ink.pixels, 100000u);
    EXPECT_LT(ink.left, 60);
    EXPECT_LT(ink.top, 60);
    EXPECT_GT(ink.right, 767);
    EXPECT_GT(ink.bottom, 1109);
}

// The user chooses a new watermark "DRAFT" in the UI tool's sheet and prints: the UI library's
// document events stamp it in the middle of the page (Letter, 850 x 1100 at 100 dpi).
TEST_F(StampJobsTest, TheSheetsWatermarkIsStampedAtPrintTime)
{
    const std::string choose = "tab 4\ndialog\ndialog\ntype 2132 \"DRAFT\"\nok\nend\nclick 2131\nok\nend\nclick 2122\n";
    struct Row {
        const char* name;
        std::string script;
        bool stamped;
    };
    const Row rows[] = {
        {"watermark chosen", choose + "ok\nprint\n", true},
        {"none chosen", "ok\nprint\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string job = root_ + "/ui-stamp.prn";
        int status = -1;
        const std::string output = UiStdout("--job-output " + job + " " + WriteUiScript(row.script), &status);
        ASSERT_EQ(0, status) << output;
        ASSERT_NE(std::string::npos, output.find("# printed: the job ended")) << output;
        const ReadResult read = ReadPrinterStream(ReadFile(job));
        ASSERT_EQ(1u, read.pages.size());
        const page_reader::PageBitmap& page = read.pages[0].bitmap;
        const size_t middle = page_reader::CountOtherThan(page, page_reader::kWhite, 250, 350, 600, 750);
        EXPECT_EQ(row.stamped, middle > 500) << middle;
    }
}

}  // namespace
