// The page reader's PCL raster graphics (every compression method the driver writes,
// palettes indexed and direct by pixel or by plane) and user patterns in HP-GL/2 fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_reader.h"

namespace {

using page_reader::kBlack;
using page_reader::kWhite;
using page_reader::ReaderOptions;
using page_reader::ReadPrinterStream;
using page_reader::ReadResult;

const std::string kEsc = "\x1b";

// A 2-inch sheet at 300 dpi with the logical page at its corner.
ReaderOptions SheetOptions()
{
    ReaderOptions options;
    options.dpi = 300;
    options.paperWidthMm = 50.8;
    options.paperHeightMm = 50.8;
    options.logicalLeftInches = 0;
    options.logicalTopInches = 0;
    return options;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string Transfer(const std::string& data)
{
    return kEsc + "*b" + std::to_string(data.size()) + "W" + data;
}

// A page whose raster starts at (100, 50) pixels with `setup` before it.
ReadResult ReadRaster(const std::string& setup, const std::string& rows)
{
    const std::string stream = kEsc + "E" + kEsc + "&u300D" + kEsc + "&l0E" + setup + kEsc + "*t300R" + kEsc +
                               "*p100x50Y" + kEsc + "*r1A" + rows + kEsc + "*rC\x0C";
    return ReadPrinterStream(stream, SheetOptions());
}

// The first row's first 16 pixels as 0/1 (black), and the next row's.
std::string Pixels(const ReadResult& result, int y, int count = 16)
{
    std::string out;
    for (int x = 100; x < 100 + count; ++x)
        out += result.pages[0].bitmap.At(x, y) == kBlack ? '1' : '0';
    return out;
}

TEST(PageReaderRaster, EveryCompressionMethodGivesItsRows)
{
    // Each case: two rows, the first 0xF0 0x0F, the second 0xFF 0x00.
    const std::string first = "1111000000001111", second = "1111111100000000";
    struct Case {
        const char* name;
        std::string rows;
    };
    const Case cases[] = {
        {"unencoded", kEsc + "*b0M" + Transfer(Bytes({0xF0, 0x0F})) + Transfer(Bytes({0xFF}))},
        {"run length", kEsc + "*b1M" + Transfer(Bytes({0, 0xF0, 0, 0x0F})) + Transfer(Bytes({0, 0xFF, 0, 0}))},
        {"PackBits", kEsc + "*b2M" + Transfer(Bytes({1, 0xF0, 0x0F})) + Transfer(Bytes({0, 0xFF, 0xFF, 0x00}))},
        {"delta against the seed", kEsc + "*b3M" + Transfer(Bytes({0x20, 0xF0, 0x0F})) + Transfer(Bytes({0x20, 0xFF, 0x00}))},
        {"adaptive records in one block", kEsc + "*b5M" + Transfer(Bytes({0, 0, 2, 0xF0, 0x0F, 3, 0, 3, 0x20, 0xFF, 0x00}))},
        {"adaptive: the seed lives on into the next block",
         kEsc + "*b5M" + Transfer(Bytes({0, 0, 2, 0xF0, 0x0F})) + Transfer(Bytes({3, 0, 3, 0x20, 0xFF, 0x00}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadRaster("", c.rows);
        EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
        ASSERT_EQ(1u, result.pages.size());
        EXPECT_EQ(first, Pixels(result, 50));
        EXPECT_EQ(second, Pixels(result, 51));
        EXPECT_EQ(kWhite, result.pages[0].bitmap.At(100, 49));
    }
}

TEST(PageReaderRaster, EmptyAndDuplicateRowsFollowTheSeed)
{
    const std::string rows = kEsc + "*b5M" + Transfer(Bytes({0, 0, 1, 0xC0, 5, 0, 2, 4, 0, 1, 3, 0, 2, 0x00, 0x80}));
    const ReadResult result = ReadRaster("", rows);
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    EXPECT_EQ("1100", Pixels(result, 50, 4));
    EXPECT_EQ("1100", Pixels(result, 52, 4));
    EXPECT_EQ("0000", Pixels(result, 53, 4));
    EXPECT_EQ("1000", Pixels(result, 54, 4)) << "the delta after empty rows is against zeros";
}

TEST(PageReaderRaster, PalettesColourThePixels)
{
    const uint32_t red = 0xFF0000, blue = 0x0000FF;
    struct Case {
        const char* name;
        std::string setup;
        std::string rows;
        uint32_t colour;
    };
    const Case cases[] = {
        {"direct by pixel", kEsc + std::string("*v6W\x00\x03\x08\x08\x08\x08", 11) + kEsc + "*r2S",
         kEsc + "*b0M" + Transfer(Bytes({0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00})), red},
        {"indexed by pixel", kEsc + std::string("*v6W\x00\x01\x08\x08\x08\x08", 11) + kEsc + "*v0a0b255c7I" + kEsc + "*r2S",
         kEsc + "*b0M" + Transfer(Bytes({7, 7})), blue},
        {"pixel PackBits of the printer's own method 5", kEsc + std::string("*v6W\x00\x03\x08\x08\x08\x08", 11) + kEsc + "*r2S",
         kEsc + "/b5M" + Transfer(Bytes({2, 0, 4, 0xFE, 0xFF, 0x00, 0x00})), red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadRaster(c.setup, c.rows);
        EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
        ASSERT_EQ(1u, result.pages.size());
        EXPECT_EQ(c.colour, result.pages[0].bitmap.At(100, 50));
        EXPECT_EQ(c.colour, result.pages[0].bitmap.At(101, 50));
        EXPECT_EQ(kWhite, result.pages[0].bitmap.At(103, 50));
    }
}

// The simple CMY palette sends a pixel row as three planes, cyan first; each plane's
// duplicate and delta rows follow that plane's own seed, not the row sent before.
TEST(PageReaderRaster, CmyPlanesEachKeepTheirSeed)
{
    const std::string block = Bytes({0, 0, 2, 0xFF, 0x00,   // row 0: cyan
                                     0, 0, 2, 0x0F, 0x00,   //        magenta
                                     4, 0, 1,               //        yellow empty
                                     5, 0, 3,               // row 1: every plane its seed
                                     3, 0, 2, 0x01, 0xF0,   // row 2: cyan byte 1 changed
                                     5, 0, 1,               //        magenta as before
                                     3, 0, 2, 0x00, 0xFF}); //        yellow byte 0 set
    const std::string setup = kEsc + "*r-3U" + kEsc + "*r16S";
    const ReadResult result = ReadRaster(setup, kEsc + "*b5M" + Transfer(block));
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    auto colours = [&](int y) {
        std::string out;
        for (int x = 100; x < 116; x += 4) {
            const uint32_t c = result.pages[0].bitmap.At(x, y);
            out += c == kWhite ? 'w' : c == kBlack ? 'k' : c == 0x00FFFF ? 'c' : c == 0x0000FF ? 'b'
                 : c == 0x00FF00 ? 'g' : '?';
        }
        return out;
    };
    EXPECT_EQ("cbww", colours(50));
    EXPECT_EQ("cbww", colours(51)) << "duplicates repeat each plane's own row";
    EXPECT_EQ("gkcw", colours(52));
    EXPECT_EQ("wwww", colours(53)) << "three planes make one pixel row";
}

// Under a logical operation the raster's texture is the foreground colour, black until ESC*v#S
// selects a palette entry (HP-GL/2's PC and PCL share the palette); PATCOPY shows only the texture.
TEST(PageReaderRaster, TheLogicalOperationsTextureIsTheSelectedForeground)
{
    const std::string palette = kEsc + std::string("*v6W\x00\x01\x08\x08\x08\x08", 11) + kEsc + "*v1N" + kEsc +
                                "%0BPC1,255,0,0;MC1,240;" + kEsc + "%0A";
    struct Case {
        const char* name;
        std::string select;
        uint32_t colour;
    };
    const Case cases[] = {
        {"none selected", "", kBlack},
        {"pen 1", kEsc + "*v1S", 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = ReadRaster(palette + c.select, kEsc + "*b0M" + Transfer(Bytes({0, 0})));
        EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
        ASSERT_EQ(1u, result.pages.size());
        EXPECT_EQ(c.colour, result.pages[0].bitmap.At(100, 50));
        EXPECT_EQ(c.colour, result.pages[0].bitmap.At(101, 50));
    }
}

TEST(PageReaderRaster, WhiteIsTransparentUntilSourceTransparencyIsOff)
{
    // A black square under a raster row of white pixels.
    const std::string square = kEsc + "*p0x0Y" + kEsc + "*c0T" + kEsc + "*c1440x1440Y" + kEsc +
                               "%0BINIP0,0,1016,1016SC0,300,0,300;SP1PU100,540RA140,560;" + kEsc + "%0A";
    for (int opaque : {0, 1}) {
        SCOPED_TRACE(opaque);
        const std::string setup = square + (opaque != 0 ? kEsc + "*v1N" : "");
        const ReadResult result = ReadRaster(setup, kEsc + "*b0M" + Transfer(Bytes({0x00})));
        ASSERT_EQ(1u, result.pages.size());
        EXPECT_EQ(opaque != 0 ? kWhite : kBlack, result.pages[0].bitmap.At(102, 50));
    }
}

TEST(PageReaderRaster, UserPatternsFillHpgl2Shapes)
{
    // An 8 x 8 pattern of alternate columns at 300 dpi as pattern 5, filling a square.
    const std::string header = Bytes({20, 0, 1, 0, 0, 8, 0, 8, 1, 44, 1, 44});
    const std::string pattern = kEsc + "*c5G" + kEsc + "*c20W" + header + std::string(8, '\xAA');
    const std::string stream = kEsc + "E" + kEsc + "&u300D" + kEsc + "&l0E" + pattern + kEsc + "*p0x0Y" + kEsc +
                               "*c0T" + kEsc + "*c1440x1440Y" + kEsc +
                               "%0BINIP0,0,1016,1016SC0,300,0,300;SP1TR0FT22,5PU100,100RA200,200;" + kEsc + "%0A\x0C";
    const ReadResult result = ReadPrinterStream(stream, SheetOptions());
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    int black = 0, white = 0;
    for (int x = 120; x < 136; ++x)
        (result.pages[0].bitmap.At(x, 450) == kBlack ? black : white) += 1;
    EXPECT_EQ(8, black);
    EXPECT_EQ(8, white);
    EXPECT_NE(result.pages[0].bitmap.At(120, 450), result.pages[0].bitmap.At(121, 450));
}

TEST(PageReaderRaster, ContinuedPatternsJoinTheirBlocks)
{
    const std::string first = Bytes({20, 0, 1, 0, 0, 2, 0, 8, 1, 44, 1, 44}) + "\xFF";
    const std::string rest = Bytes({20, 1, 1, 0, 0, 2, 0, 8, 1, 44, 1, 44}) + std::string(1, '\x00');
    const std::string stream = kEsc + "E" + kEsc + "&l0E" + kEsc + "*c256G" + kEsc + "*c13W" + first + kEsc + "*c13W" + rest + kEsc +
                               "*p0x0Y" + kEsc + "*c0T" + kEsc + "*c1440x1440Y" + kEsc +
                               "%0BINIP0,0,1016,1016SC0,300,0,300;SP1TR0FT22,256PU100,100RA200,200;" + kEsc + "%0A\x0C";
    const ReadResult result = ReadPrinterStream(stream, SheetOptions());
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    // Rows alternate: the first block's row black, the continued block's row white.
    EXPECT_NE(result.pages[0].bitmap.At(150, 450), result.pages[0].bitmap.At(150, 451));
}

}  // namespace
