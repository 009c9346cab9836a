// The layout examples through the print tool, read back by the page reader: how many
// sheets each job ejects, which page lands in which cell (page k of the examples shows k
// squares along its top), the N-up cell frames of every border style, the poster's
// cutting marks by tile, the overlay macros each sheet calls and the interleaf sheets
// of transparencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/tools/program_run.h"

namespace {

using page_reader::PageBitmap;
using page_reader::ReadPrinterStream;
using page_reader::ReadResult;

std::string Example(const char* name)
{
    return std::string(ZBN36_EXAMPLES_DIR) + "/" + name + ".job";
}

// The example with one setting line replaced.
std::string WithSetting(const std::string& job, const std::string& name, const std::string& value)
{
    std::string text = ReadFile(job);
    const std::regex line("setting " + name + " = [-0-9]+");
    return std::regex_replace(text, line, "setting " + name + " = " + value);
}

// The squares of a page: runs of black 15 to 60 reader pixels long on one row, the most
// any row of [x0, x1) x [y0, y1) has (the page outlines and frames are thinner or longer).
int SquaresIn(const PageBitmap& page, int x0, int y0, int x1, int y1)
{
    int most = 0;
    for (int y = std::max(0, y0); y < std::min(page.height, y1); ++y) {
        int squares = 0;
        int run = 0;
        for (int x = std::max(0, x0); x <= std::min(page.width, x1); ++x) {
            const bool ink = x < std::min(page.width, x1) && page.At(x, y) == page_reader::kBlack;
            if (ink) {
                ++run;
                continue;
            }
            if (run >= 15 && run <= 60)
                ++squares;
            run = 0;
        }
        most = std::max(most, squares);
    }
    return most;
}

// The page numbers of a sheet's cells in reading order (0: an empty cell).
std::vector<int> CellPages(const PageBitmap& page, int columns, int rows)
{
    std::vector<int> pages;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x0 = page.width * c / columns, x1 = page.width * (c + 1) / columns;
            const int y0 = page.height * r / rows, y1 = page.height * (r + 1) / rows;
            pages.push_back(SquaresIn(page, x0, y0, x1, y1));
        }
    }
    return pages;
}

// The sizes of the picture frames the stream sets, with how often each is set.
std::map<std::string, int> PictureFrames(const std::string& stream)
{
    static const std::regex kFrame("\x1b\\*c([0-9.]+x[0-9.]+)Y");
    std::map<std::string, int> frames;
    for (std::sregex_iterator it(stream.begin(), stream.end(), kFrame), end; it != end; ++it)
        ++frames[(*it)[1].str()];
    return frames;
}

class SheetLayoutJobsTest : public HostTest {
protected:
    ReadResult Print(const std::string& jobText)
    {
        const std::string path = root_ + "/layout.job";
        std::ofstream(path) << jobText;
        stream_ = PrintJob(path, root_ + "/layout.prn");
        ReadResult read = ReadPrinterStream(stream_);
        EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
        return read;
    }
    std::string stream_;
};

// Six pages 4-up make two sheets; each order code fills the cells its own way.
TEST_F(SheetLayoutJobsTest, FourUpPlacesPagesByOrderCode)
{
    const struct {
        const char* code;
        std::vector<int> first, second;   // pages of the top-left, top-right, bottom-left, bottom-right cell
    } rows[] = {
        {"1", {1, 2, 3, 4}, {5, 6, 0, 0}},   // left to right, then down
        {"2", {1, 3, 2, 4}, {5, 0, 6, 0}},   // down, then right
        {"4", {2, 1, 4, 3}, {6, 5, 0, 0}},   // right to left, then down
        {"8", {3, 1, 4, 2}, {0, 5, 0, 6}},   // down, then left
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const ReadResult read = Print(WithSetting(Example("nup-4up"), "NupOrderPortrait", row.code));
        ASSERT_EQ(2u, read.pages.size());
        EXPECT_LT(read.pages[0].bitmap.width, read.pages[0].bitmap.height);   // a portrait sheet
        EXPECT_EQ(row.first, CellPages(read.pages[0].bitmap, 2, 2));
        EXPECT_EQ(row.second, CellPages(read.pages[1].bitmap, 2, 2));
        // Every page gets its cell's picture frame (one sheet set-up or further cell each);
        // the frames of each sheet take the whole sheet's once.
        const std::map<std::string, int> frames = PictureFrames(stream_);
        ASSERT_EQ(2u, frames.size());
        std::vector<int> counts;
        for (const auto& frame : frames)
            counts.push_back(frame.second);
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ((std::vector<int>{2, 6}), counts);
    }
}

// The line between the two columns of a 4-up sheet, by border style: none, solid, or
// one of the dash patterns (ink on part of its length).
TEST_F(SheetLayoutJobsTest, FourUpFramesByBorderStyle)
{
    for (int border = 0; border <= 5; ++border) {
        SCOPED_TRACE(border);
        const ReadResult read = Print(WithSetting(Example("nup-4up"), "NupBorder", std::to_string(border)));
        ASSERT_EQ(2u, read.pages.size());
        const PageBitmap& sheet = read.pages[0].bitmap;
        // the blackest column between the columns (the page outlines are grey)
        int darkest = 0;
        for (int x = sheet.width / 2 - 40; x < sheet.width / 2 + 40; ++x) {
            int ink = 0;
            for (int y = sheet.height / 10; y < sheet.height * 9 / 10; ++y)
                ink += sheet.At(x, y) == page_reader::kBlack ? 1 : 0;
            darkest = std::max(darkest, ink);
        }
        const int length = sheet.height * 8 / 10;
        if (border == 0) {
            EXPECT_LT(darkest, length / 10);
        } else if (border == 1) {
            EXPECT_GT(darkest, length * 95 / 100);
        } else {
            EXPECT_GT(darkest, length / 5);
            EXPECT_LT(darkest, length * 90 / 100);
        }
        // the frames take the whole sheet's picture frame; without them only the cells' are set
        EXPECT_EQ(border == 0 ? 1u : 2u, PictureFrames(stream_).size());
    }
}

// Three pages 2-up: the portrait pages side by side (page 1 left, page 2 right), two sheets.
TEST_F(SheetLayoutJobsTest, TwoUpPutsPagesSideBySide)
{
    const ReadResult read = Print(ReadFile(Example("nup-2up")));
    ASSERT_EQ(2u, read.pages.size());
    const PageBitmap& first = read.pages[0].bitmap;
    EXPECT_EQ(1, SquaresIn(first, 0, 0, first.width / 2, first.height / 3));
    EXPECT_EQ(2, SquaresIn(first, first.width / 2, 0, first.width, first.height / 3));
    EXPECT_GT(first.width, first.height);   // the portrait pages share a landscape sheet
    const PageBitmap& second = read.pages[1].bitmap;
    EXPECT_GT(second.width, second.height);
    EXPECT_EQ(3, SquaresIn(second, 0, 0, second.width / 2, second.height / 3));
    EXPECT_EQ(0, SquaresIn(second, second.width / 2, 0, second.width, second.height / 3));
    EXPECT_NE(std::string::npos, stream_.find("LT2,5,1;"));   // the dashed frames
    // three cells' picture frames, and the whole sheet's once for each sheet's frames
    std::vector<int> counts;
    for (const auto& frame : PictureFrames(stream_))
        counts.push_back(frame.second);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ((std::vector<int>{2, 3}), counts);
}

// Four booklet pages: two to each sheet face, the second page half a sheet on.
TEST_F(SheetLayoutJobsTest, BookletPutsTwoPagesOnEachFace)
{
    const ReadResult read = Print(ReadFile(Example("booklet")));
    ASSERT_EQ(2u, read.pages.size());
    static const std::regex kCorner("\x1b\\*p(-?[0-9]+)x(-?[0-9]+)Y");
    std::vector<long> xs;
    for (std::sregex_iterator it(stream_.begin(), stream_.end(), kCorner), end; it != end; ++it)
        xs.push_back(std::stol((*it)[1].str()));
    // per face: the first page's corner, then the second's (set twice by a further cell)
    ASSERT_EQ(6u, xs.size());
    EXPECT_EQ(xs[0], xs[3]);
    EXPECT_EQ(xs[1], xs[2]);
    EXPECT_EQ(xs[1], xs[4]);
    EXPECT_GT(xs[1] - xs[0], 2000);   // half an A4 sheet at 600 dpi is 2480 pixels
    const PageBitmap& first = read.pages[0].bitmap;
    EXPECT_EQ(2, SquaresIn(first, first.width / 2, 0, first.width, first.height / 2));
    // Both pages of each face show side by side on the landscape sheet, their squares
    // near the top: the duplex page window covers the sheet and the pages are not pushed down.
    for (size_t face = 0; face < 2; ++face) {
        SCOPED_TRACE(face);
        const PageBitmap& sheet = read.pages[face].bitmap;
        EXPECT_GT(sheet.width, sheet.height);
        const int k = static_cast<int>(2 * face);
        EXPECT_EQ((std::vector<int>{k + 1, k + 2}), CellPages(sheet, 2, 1));
        EXPECT_EQ(k + 1, SquaresIn(sheet, 0, 0, sheet.width / 2, sheet.height / 5));
        EXPECT_EQ(k + 2, SquaresIn(sheet, sheet.width / 2, 0, sheet.width, sheet.height / 5));
    }
}

// Duplex pages keep their drawing: the page window of a duplex sheet is the whole sheet.
TEST_F(SheetLayoutJobsTest, DuplexPagesShowTheirShapes)
{
    // (its labels are PCL text, which the reader leaves out)
    stream_ = PrintJob(Example("duplex"), root_ + "/duplex.prn");
    const ReadResult read = ReadPrinterStream(stream_);
    ASSERT_EQ(4u, read.pages.size());
    EXPECT_EQ(std::string::npos, stream_.find("IW0,0,0,0"));
    for (size_t i = 0; i < read.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const PageBitmap& page = read.pages[i].bitmap;
        EXPECT_LT(page.width, page.height);
        // the binding bar: a dark column on the left of the fronts, on the right of the backs
        const bool front = i % 2 == 0;
        int bar = 0;
        for (int x = front ? 0 : page.width * 3 / 4; x < (front ? page.width / 4 : page.width); ++x) {
            int ink = 0;
            for (int y = page.height / 4; y < page.height * 3 / 4; ++y)
                ink += page.At(x, y) != page_reader::kWhite ? 1 : 0;
            bar = std::max(bar, ink);
        }
        EXPECT_GT(bar, page.height * 45 / 100);
    }
}

// A 2 x 2 poster: four sheets, each with the crosses of its three inner corners; the
// poster's own corner of each tile has none.
TEST_F(SheetLayoutJobsTest, PosterTilesGetCuttingMarksAtTheirInnerCorners)
{
    const ReadResult read = Print(ReadFile(Example("poster")));
    ASSERT_EQ(4u, read.pages.size());
    const std::string marks = "LA1,4,2,4,3,32767PW0.08";
    static const std::regex kPenUp("PU(-?[0-9]+),(-?[0-9]+)");
    const char* missing[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    size_t at = 0;
    for (int tile = 0; tile < 4; ++tile) {
        SCOPED_TRACE(tile);
        at = stream_.find(marks, at);
        ASSERT_NE(std::string::npos, at);
        const size_t end = stream_.find('\x0c', at);
        const std::string strokes = stream_.substr(at, end - at);
        std::vector<std::pair<long, long>> points;
        for (std::sregex_iterator it(strokes.begin(), strokes.end(), kPenUp), stop; it != stop; ++it)
            points.emplace_back(std::stol((*it)[1].str()), std::stol((*it)[2].str()));
        ASSERT_EQ(6u, points.size());   // three crosses of two strokes
        long left = points[0].first, right = points[0].first, bottom = points[0].second, top = points[0].second;
        for (size_t i = 0; i < 6; i += 2) {
            left = std::min(left, points[i].first);
            right = std::max(right, points[i].first);
            bottom = std::min(bottom, points[i].second);
            top = std::max(top, points[i].second);
        }
        std::vector<std::string> corners = {"top-left", "top-right", "bottom-left", "bottom-right"};
        for (size_t i = 0; i < 6; i += 2) {
            // the vertical stroke starts at the cross's x, away from the corner's edge
            const std::string corner = std::string(points[i].second == top ? "top" : "bottom") + "-" +
                                       (points[i].first == left ? "left" : "right");
            corners.erase(std::remove(corners.begin(), corners.end(), corner), corners.end());
        }
        ASSERT_EQ(1u, corners.size());
        EXPECT_EQ(missing[tile], corners[0]);
        // each cross is centred on the sheet's own printable corner (A4 at 600 dpi), not at
        // a corner of the whole poster page
        for (size_t i = 0; i < 6; i += 2) {
            const long x = points[i].first;
            const long y = points[i + 1].second;
            EXPECT_TRUE(x >= 0 && x <= 4760 && y >= 0 && y <= 6816) << x << "," << y;
        }
        at = end;
    }
}

// A 2 x 2 poster: each sheet prints its own quarter of the page enlarged twice: the square
// lies on the top-left tile only, the bar on the two bottom tiles, the arrow on all four.
TEST_F(SheetLayoutJobsTest, PosterSheetsPrintTheirOwnTiles)
{
    const ReadResult read = Print(ReadFile(Example("poster")));
    ASSERT_EQ(4u, read.pages.size());
    for (size_t tile = 0; tile < 4; ++tile) {
        SCOPED_TRACE(tile);
        const PageBitmap& sheet = read.pages[tile].bitmap;
        int black = 0, red = 0, blue = 0;
        for (int y = 0; y < sheet.height; ++y) {
            for (int x = 0; x < sheet.width; ++x) {
                const uint32_t c = sheet.At(x, y);
                black += c == page_reader::kBlack ? 1 : 0;
                red += c == 0xFF0000 ? 1 : 0;
                blue += c == 0x0000FF ? 1 : 0;
            }
        }
        const int area = sheet.width * sheet.height;
        EXPECT_EQ(tile == 0, black > area / 200) << black;   // the square, not the thin marks
        EXPECT_EQ(tile >= 2, red > area / 200) << red;
        EXPECT_GT(blue, area / 200);
    }
}

// An overlay record as the document-event hooks send it, in the job file's hex form:
// its id, up to three macro ids (0xFFFF ends them), the page selection and the page bits.
std::string OverlayEscape(DWORD id, std::vector<WORD> forms, WORD selection, std::vector<int> pages = {})
{
    std::vector<BYTE> record(140, 0);
    auto put16 = [&record](size_t at, WORD value) {
        record[at] = static_cast<BYTE>(value);
        record[at + 1] = static_cast<BYTE>(value >> 8);
    };
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<BYTE>(id >> (8 * i));
    for (size_t i = 0; i < 3; ++i)
        put16(4 + 2 * i, i < forms.size() ? forms[i] : 0xFFFF);
    put16(10, selection);
    for (int page : pages)
        record[12 + 2 * (page >> 4) + ((page & 15) >> 3)] |= static_cast<BYTE>(1 << (page & 7));
    static const char kHex[] = "0123456789abcdef";
    std::string text = "escape OverlayRecord hex ";
    for (BYTE b : record) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text + "\n";
}

// Each sheet calls the macros of the overlays that select it: every page, odd pages, and
// the pages of a bit set (page 2, with two macros).
TEST_F(SheetLayoutJobsTest, OverlaysAreCalledOnTheirSheets)
{
    const std::string job = "document \"Overlays\"\n" + OverlayEscape(1, {10}, 0) + OverlayEscape(2, {11}, 2) +
                            OverlayEscape(3, {12, 13}, 4, {2}) + "pages 3\n";
    const std::string path = root_ + "/overlays.job";
    std::ofstream(path) << job;
    const std::string stream = PrintJob(path, root_ + "/overlays.prn");
    static const std::regex kCall("\x1b&f([0-9]+)y3X");
    std::string calls;
    for (std::sregex_iterator it(stream.begin(), stream.end(), kCall), end; it != end; ++it)
        calls += (*it)[1].str() + " ";
    EXPECT_EQ("10 11 10 12 13 10 11 ", calls);
    // after the macros the soft fonts are deleted, once a sheet
    size_t deletes = 0;
    for (size_t at = stream.find("\x1b*c0F"); at != std::string::npos; at = stream.find("\x1b*c0F", at + 1))
        ++deletes;
    EXPECT_EQ(3u, deletes);
}

// Transparencies from the upper tray with interleaving: after each one a blank sheet from
// the interleaf source (259: PCL tray 5), whose only mark is a space.
TEST_F(SheetLayoutJobsTest, TransparenciesGetInterleafSheets)
{
    const ReadResult read = Print("document \"Transparencies\"\nsetting DefaultSource = 1\n"
                                  "setting MediaWeight = 6\nsetting TransparencyInterleave = 1\n"
                                  "setting InterleaveSource = 259\npages 2\n");
    ASSERT_EQ(4u, read.pages.size());
    const std::string interleaf = "\x0c\x1b&l5H\x1b&n1Wd \x0c";
    size_t sheets = 0;
    for (size_t at = stream_.find(interleaf); at != std::string::npos; at = stream_.find(interleaf, at + 1))
        ++sheets;
    EXPECT_EQ(2u, sheets);
    // plain paper: no interleaf
    const ReadResult plain = Print("document \"Plain\"\nsetting DefaultSource = 1\nsetting MediaWeight = 3\n"
                                   "setting TransparencyInterleave = 1\nsetting InterleaveSource = 259\npages 2\n");
    EXPECT_EQ(2u, plain.pages.size());
    EXPECT_EQ(std::string::npos, stream_.find("\x1b&l5H"));
}

}  // namespace
