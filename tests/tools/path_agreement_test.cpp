// One drawn, text and image page printed on the vector path and on the raster path, both
// read back by the page reader: the two pages' ink masks at 75 dpi must agree. A mask pixel
// agrees when the other page has ink within one pixel of it; the figure is the share of ink
// pixels of both pages that agree, printed for each row of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/tools/program_run.h"

namespace {

constexpr double kMaskDpi = 75;
constexpr int kReadScale = 4;          // the reader draws at 300 dpi; 4 x 4 pixels make a mask pixel
constexpr double kLeastAgreement = 0.98;   // the paths reach 1.000

struct AgreementRow {
    bool colour;
    bool landscape;
    int dpi;
};

const AgreementRow kRows[] = {
    {true, false, 300},  {false, false, 300}, {true, true, 300}, {false, true, 300},
    {true, false, 600},  {false, true, 600},  {true, false, 1200}, {false, false, 1200},
};

std::string JobText(const AgreementRow& row, bool raster)
{
    std::string job = "document \"Agreement\"\n";
    if (raster)
        job += "setting RasterMode = 1\n";
    job += "setting PaperSize = 9\n";
    job += std::string("setting Orientation = ") + (row.landscape ? "2" : "1") + "\n";
    job += "setting dmPrintQuality = " + std::to_string(row.dpi) + "\n";
    job += row.colour ? "setting ColorMode = 1\n" : "setting ColorMode = 0\nsetting dmColor = 1\n";
    job += "page\n"
           "pen 10 #0000FF\n"
           "line 200 200 1500 200\n"
           "brush #FF0000\n"
           "rect 300 400 900 900\n"
           "brush #000000\n"
           "ellipse 1000 400 1500 900\n"
           "pen 8 #008000\n"
           "polyline 200 1000 600 1200 1000 1000 1400 1200\n"
           "bkmode transparent\n"
           "font \"Arial\" 24 bold\n"
           "textcolor #000000\n"
           "text 200 1300 \"Both paths agree\"\n"
           "image 200 1500 840 1820 \"logo-1bpp.bmp\"\n";
    return job;
}

// Ink of a page at the mask's resolution: any pixel of the 4 x 4 block not white.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<bool> ink;
    bool At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<size_t>(y) * width + x];
    }
};

InkMask MaskOf(const page_reader::PageBitmap& page)
{
    InkMask mask;
    mask.width = page.width / kReadScale;
    mask.height = page.height / kReadScale;
    mask.ink.assign(static_cast<size_t>(mask.width) * mask.height, false);
    for (int y = 0; y < mask.height * kReadScale; ++y)
        for (int x = 0; x < mask.width * kReadScale; ++x)
            if (page.At(x, y) != page_reader::kWhite)
                mask.ink[static_cast<size_t>(y / kReadScale) * mask.width + x / kReadScale] = true;
    return mask;
}

bool InkNear(const InkMask& mask, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (mask.At(x + dx, y + dy))
                return true;
    return false;
}

struct Agreement {
    size_t inkA = 0, inkB = 0, agreeA = 0, agreeB = 0;
    double Figure() const { return inkA + inkB == 0 ? 0 : double(agreeA + agreeB) / double(inkA + inkB); }
};

Agreement Compare(const InkMask& a, const InkMask& b)
{
    Agreement out;
    for (int y = 0; y < std::max(a.height, b.height); ++y)
        for (int x = 0; x < std::max(a.width, b.width); ++x) {
            if (a.At(x, y)) {
                ++out.inkA;
                out.agreeA += InkNear(b, x, y) ? 1 : 0;
            }
            if (b.At(x, y)) {
                ++out.inkB;
                out.agreeB += InkNear(a, x, y) ? 1 : 0;
            }
        }
    return out;
}

class PathAgreementTest : public HostTest {};

TEST_F(PathAgreementTest, VectorAndRasterPagesAgree)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root_) / "agreement";
    fs::create_directories(folder);
    fs::copy_file(fs::path(ZBN36_EXAMPLES_DIR) / "logo-1bpp.bmp", folder / "logo-1bpp.bmp");
    page_reader::ReaderOptions options;
    options.dpi = kMaskDpi * kReadScale;
    std::printf("%-8s %-10s %5s %8s %8s %9s\n", "colour", "turned", "dpi", "vector", "raster", "agreement");
    for (const AgreementRow& row : kRows) {
        SCOPED_TRACE((row.colour ? "colour " : "mono ") + std::string(row.landscape ? "landscape " : "portrait ") +
                     std::to_string(row.dpi));
        InkMask masks[2];
        for (int raster = 0; raster < 2; ++raster) {
            const fs::path job = folder / (raster != 0 ? "raster.job" : "vector.job");
            std::ofstream(job) << JobText(row, raster != 0);
            const std::string stream = PrintJob(job.string(), (folder / "agreement.prn").string());
            ASSERT_FALSE(stream.empty());
            const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream, options);
            ASSERT_EQ(1u, read.pages.size()) << page_reader::UnknownText(read);
            masks[raster] = MaskOf(read.pages[0].bitmap);
        }
        const Agreement a = Compare(masks[0], masks[1]);
        std::printf("%-8s %-10s %5d %8zu %8zu %9.3f\n", row.colour ? "colour" : "mono",
                    row.landscape ? "landscape" : "portrait", row.dpi, a.inkA, a.inkB, a.Figure());
        EXPECT_GT(a.inkA, 0u);
        EXPECT_GT(a.inkB, 0u) << "the raster page is blank";
        EXPECT_GE(a.Figure(), kLeastAgreement);
    }
}

// The same solid fills on both paths at 300 dpi: each comes out in its own colour, and the
// raster page's ink starts on the vector page's first ink row and column.
TEST_F(PathAgreementTest, RasterPageKeepsColoursAndPlace)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root_) / "colours";
    fs::create_directories(folder);
    struct Fill {
        const char* colour;
        uint32_t printed;
        int left;   // of a square 150 units wide at the top 300 (job units: 0.1 mm)
    };
    const Fill fills[] = {{"#FF0000", 0xFF0000, 300}, {"#00FF00", 0x00FF00, 500}, {"#0000FF", 0x0000FF, 700},
                          {"#000000", 0x000000, 900}, {"#FFFF00", 0xFFFF00, 1100}};
    std::string body = "page\npen 0 #000000\n";
    for (const Fill& f : fills)
        body += std::string("brush ") + f.colour + "\nrect " + std::to_string(f.left) + " 300 " +
                std::to_string(f.left + 150) + " 450\n";
    page_reader::ReaderOptions options;
    options.dpi = 300;
    page_reader::PageBitmap pages[2];
    for (int raster = 0; raster < 2; ++raster) {
        const fs::path job = folder / "colours.job";
        std::ofstream(job) << "document \"Colours\"\n" << (raster != 0 ? "setting RasterMode = 1\n" : "")
                           << "setting PaperSize = 9\nsetting dmPrintQuality = 300\nsetting ColorMode = 1\n" << body;
        const std::string stream = PrintJob(job.string(), (folder / "colours.prn").string());
        const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream, options);
        ASSERT_EQ(1u, read.pages.size()) << page_reader::UnknownText(read);
        pages[raster] = read.pages[0].bitmap;
    }
    auto firstInk = [](const page_reader::PageBitmap& page, bool rows) {
        for (int a = 0; a < (rows ? page.height : page.width); ++a)
            for (int b = 0; b < (rows ? page.width : page.height); ++b)
                if (page.At(rows ? b : a, rows ? a : b) != page_reader::kWhite)
                    return a;
        return -1;
    };
    const int top = firstInk(pages[0], true), left = firstInk(pages[0], false);
    EXPECT_NEAR(top, firstInk(pages[1], true), 1);
    EXPECT_NEAR(left, firstInk(pages[1], false), 1);
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.colour);
        // The square's middle, from the first ink (the first square's top-left corner).
        const int x = left + (f.left - fills[0].left + 75) * 300 / 254, y = top + 75 * 300 / 254;
        for (int raster = 0; raster < 2; ++raster)
            EXPECT_EQ(f.printed, pages[raster].At(x, y)) << (raster != 0 ? "raster" : "vector");
    }
}

}  // namespace
