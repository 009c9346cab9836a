// Soft fonts in the page reader: the header and character forms read from bytes, and labels in
// downloaded fonts drawn on a 2 x 2 inch sheet at 300 dpi whose user unit is one pixel, so the
// HP-GL/2 point (x, y) is the pixel corner (x, 600 - y).
#include "tests/support/page_reader.h"
#include "tests/support/page_reader_soft_font_format.h"
#include "tests/support/soft_font_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using page_reader::ReadPrinterStream;
using page_reader::ReadResult;
using soft_font_samples::WithData;

const std::string kEsc = "\x1b";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The paper is 50.8 mm, two inches, each way, which at 300 dpi gives a 600 x 600 pixel bitmap. The
// logical page offsets are zero so that the picture frame set at cursor 0,0 starts in the sheet's
// corner; with other offsets the pixel positions in the tests would all shift.
page_reader::ReaderOptions SheetOptions()
{
    page_reader::ReaderOptions options;
    options.dpi = 300;
    options.paperWidthMm = 50.8;
    options.paperHeightMm = 50.8;
    options.logicalLeftInches = 0;
    options.logicalTopInches = 0;
    return options;
}

// `fonts` in PCL before the page's HP-GL/2 `hpgl`; `between` comes after the fonts.
std::string PageStream(const std::string& fonts, const std::string& hpgl, const std::string& between = "")
{
    // The fonts have to come after the leading ESC E, since a reset deletes them. The frame is
    // 1440 decipoints, two inches, each way. IP puts P1 and P2 1016 plotter units apart, which is
    // one inch, and SC maps 300 user units onto that inch, so a user unit is one pixel at 300 dpi.
    // The closing form feed ends the page.
    return kEsc + "E" + fonts + between + kEsc + "&u300D" + kEsc + "&l0E" + kEsc + "*p0x0Y" + kEsc + "*c0T" + kEsc +
           "*c1440x1440Y" + kEsc + "%0BINIP0,0,1016,1016SC0,300,0,300;SP1;" + hpgl + kEsc + "%0A\x0C";
}

std::string Joined(const ReadResult& result)
{
    return page_reader::UnknownText(result);
}

void Add16(std::vector<uint8_t>& out, int v)
{
    // High byte first, as PCL stores its numbers. A negative value comes out in two's complement:
    // -3 becomes 0xFF 0xFD.
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Appends the byte that brings the sum from offset 64 on to 0 mod 256. It must be the last thing
// added, and `out` needs at least 64 bytes. For the 300 dpi double-byte header the bytes sum to
// 1006, so 18 is appended and the total is 1024.
void Checksum(std::vector<uint8_t>& out)
{
    const unsigned sum = std::accumulate(out.begin() + 64, out.end(), 0u);
    out.push_back(static_cast<uint8_t>(-sum));
}

// The 68-byte single-byte bitmap header, or the 90-byte double-byte one with its BR segment.
std::vector<uint8_t> BitmapHeader(int resolution, bool doubleByte)
{
    std::vector<uint8_t> out(68, 0);
    out[1] = 68;
    out[2] = 20;
    out[3] = doubleByte ? 3 : 2;
    out[13] = 1;
    out[39] = doubleByte ? 0xFF : 0xFF;
    out[38] = doubleByte ? 0xFF : 0;
    if (!doubleByte) {
        // The single-byte form keeps both resolutions in bytes 64 to 67 and ends there without a
        // checksum byte. At 600 dpi these bytes sum to 180, yet the header test expects
        // checksumOk, so the parser has to accept this form without summing it.
        out[64] = out[66] = static_cast<uint8_t>(resolution >> 8);
        out[65] = out[67] = static_cast<uint8_t>(resolution);
        return out;
    }
    // Bytes 64 to 67 stay zero here, because this form gives its resolution in the BR segment,
    // which starts at offset 72.
    out.resize(72, 0);
    out[70] = 0xFE;
    out.insert(out.end(), {'B', 'R', 0, 0, 0, 4});
    Add16(out, resolution);
    Add16(out, resolution);
    // The null segment, id 0xFF 0xFF with a four-byte size of zero, then one more zero byte and
    // the checksum: 72 + 6 + 4 + 7 + 1 = 90 bytes. The malformed-header cases below count on these
    // offsets.
    out.insert(out.end(), {0xFF, 0xFF, 0, 0, 0, 0, 0});
    Checksum(out);
    return out;
}

// A bitmap character's first block: the 16-byte descriptor and `data`.
std::vector<uint8_t> BitmapCharacter(int characterClass, int left, int top, int width, int height, int deltaX,
                                     const std::vector<uint8_t>& data)
{
    // Format 4 and continuation 0 come first, in the same two places where a continuation block
    // has 4 and 1. The numbers follow from offset 6 on, and the image data starts at offset 16.
    std::vector<uint8_t> out = {4, 0, 14, static_cast<uint8_t>(characterClass), 0, 0};
    Add16(out, left);
    Add16(out, top);
    Add16(out, width);
    Add16(out, height);
    Add16(out, deltaX);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Takes page pixels with y down, not HP-GL/2 points. Ink of whatever colour counts.
bool Ink(const page_reader::PrintedPage& page, int x, int y)
{
    return page.bitmap.At(x, y) != page_reader::kWhite;
}

// --- the forms as bytes

TEST(SoftFontFormat, EveryHeaderFormReadsBack)
{
    soft_font_samples::TrueTypeFile dejavu;
    ASSERT_TRUE(soft_font_samples::LoadTrueType(kDejaVu, 0, &dejavu));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int format;
        bool wide;
        std::vector<std::string> segments;
        int resolution;
    } cases[] = {
        {"outline, single-byte", soft_font_samples::OutlineHeader(dejavu, false), 15, false, {"CE", "GT"}, 0},
        {"outline, double-byte", soft_font_samples::OutlineHeader(dejavu, true), 16, true, {"CE", "GT"}, 0},
        {"bitmap, single-byte", BitmapHeader(600, false), 20, false, {}, 600},
        {"bitmap, double-byte", BitmapHeader(1200, true), 20, true, {"BR"}, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soft_font::Header header;
        std::string why;
        ASSERT_TRUE(soft_font::ParseHeader(c.bytes.data(), c.bytes.size(), &header, &why)) << why;
        EXPECT_EQ(c.format, header.format);
        EXPECT_EQ(c.wide, header.wideSizes);
        EXPECT_TRUE(header.checksumOk);
        EXPECT_EQ(c.resolution, header.xResolution);
        std::vector<std::string> ids;
        for (const soft_font::Segment& s : header.segments)
            ids.push_back(s.id);
        EXPECT_EQ(c.segments, ids);
        // The two bitmap headers have no GT segment, so for them the checks end here.
        if (const soft_font::Segment* gt = header.Find("GT")) {
            EXPECT_EQ(2048, header.scaleFactor);
            soft_font::Sfnt sfnt;
            ASSERT_TRUE(soft_font::ParseSfnt(gt->data.data(), gt->data.size(), &sfnt, &why)) << why;
            ASSERT_FALSE(sfnt.tables.empty());
            EXPECT_EQ("gdir", sfnt.tables[0].tag);
            EXPECT_EQ(0u, sfnt.tables[0].length);
            // These are the usual sfnt search fields. With nine tables, for example, the largest
            // power of two is 8, so searchRange is 128, entrySelector 3 and rangeShift 144 - 128 =
            // 16.
            EXPECT_EQ(sfnt.numTables * 16 - sfnt.searchRange, sfnt.rangeShift);
            EXPECT_EQ(1 << sfnt.entrySelector, sfnt.searchRange / 16);
        }
    }
}

TEST(SoftFontFormat, MalformedHeadersAreRefusedOrFlagged)
{
    const std::vector<uint8_t> good = BitmapHeader(300, true);
    // Works on a copy, so the cases don't affect one another. In `good` the BR segment has its
    // size at 74 to 77 and its data at 78 to 81. Setting byte 76 to 0x40 makes the size 0x4004,
    // and setting byte 79 to 0x2D makes 300 dpi read as 301 while the structure stays whole.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool parses;
        bool checksumOk;
    } cases[] = {
        {"as made", good, true, true},
        {"shorter than a descriptor", std::vector<uint8_t>(good.begin(), good.begin() + 60), false, false},
        {"descriptor size beyond the data", changed(0, 0x10), false, false},
        {"segment size beyond the data", changed(76, 0x40), false, false},
        {"no null segment", std::vector<uint8_t>(good.begin(), good.begin() + 82), false, false},
        {"unknown format", changed(2, 11), false, false},
        {"a byte changed", changed(79, 0x2D), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soft_font::Header header;
        std::string why;
        EXPECT_EQ(c.parses, soft_font::ParseHeader(c.bytes.data(), c.bytes.size(), &header, &why)) << why;
        // A wrong checksum is a flag and not a refusal: the header still parses, and the caller
        // decides what to do. For a refused header the flag isn't looked at.
        if (c.parses) {
            EXPECT_EQ(c.checksumOk, header.checksumOk);
        }
    }
}

TEST(SoftFontFormat, CharacterBlocks)
{
    const std::vector<uint8_t> glyph = soft_font_samples::OutlineCharacter(36, {0, 1, 0, 0, 0, 0, 5, 0, 7, 0});
    soft_font::CharacterBlock block;
    std::string why;
    ASSERT_TRUE(soft_font::ParseCharacter(glyph.data(), glyph.size(), &block, &why)) << why;
    EXPECT_EQ(15, block.format);
    EXPECT_EQ(36, block.glyphId);
    EXPECT_EQ(10u, block.glyf.size());
    EXPECT_TRUE(block.checksumOk);
    std::vector<uint8_t> bad = glyph;
    bad[9] ^= 1;
    // A flipped bit doesn't stop the block from parsing. `block` still holds the result of the
    // good glyph, so ParseCharacter has to bring checksumOk back to false and can't leave the old
    // value in place.
    ASSERT_TRUE(soft_font::ParseCharacter(bad.data(), bad.size(), &block, &why));
    EXPECT_FALSE(block.checksumOk);
    bad = glyph;
    bad[5] += 1;   // the size field no longer matches the block
    EXPECT_FALSE(soft_font::ParseCharacter(bad.data(), bad.size(), &block, &why));

    // The left offset is negative, so it must be read as signed. The parser hands back the
    // compressed rows as they came: a white row of nine pixels, then a black one repeated three
    // times, which makes the four rows of the height.
    const std::vector<uint8_t> bitmap = BitmapCharacter(2, -3, 20, 9, 4, 40, {0, 9, 3, 0, 9});
    ASSERT_TRUE(soft_font::ParseCharacter(bitmap.data(), bitmap.size(), &block, &why)) << why;
    EXPECT_EQ(4, block.format);
    EXPECT_EQ(2, block.characterClass);
    EXPECT_EQ(-3, block.left);
    EXPECT_EQ(20, block.top);
    EXPECT_EQ(9, block.width);
    EXPECT_EQ(4, block.height);
    EXPECT_EQ(40, block.deltaX);
    EXPECT_EQ((std::vector<uint8_t>{0, 9, 3, 0, 9}), block.bitmapData);
    const std::vector<uint8_t> continuation = {4, 1, 0xAA, 0x55};
    // The block was filled just before with five bytes of data. Two are expected now, so parsing
    // replaces the data; joining the blocks is left to the caller.
    ASSERT_TRUE(soft_font::ParseCharacter(continuation.data(), continuation.size(), &block, &why));
    EXPECT_EQ(1, block.continuation);
    EXPECT_EQ((std::vector<uint8_t>{0xAA, 0x55}), block.bitmapData);
}

// A class 2 row starts with the number of extra copies of it, then gives run lengths that
// alternate from white until the width is reached. {2, 1, 2, 1} at width 4 is one white, two
// black, one white, or 0x60, and two more rows like it. A zero run switches colour: {0, 0, 2, 6}
// starts with two black pixels, 0xC0. Bytes left after the last row are an error as well.
TEST(SoftFontFormat, BitmapRowsUnpack)
{
    struct Case {
        const char* name;
        int characterClass, width, height;
        std::vector<uint8_t> data;
        bool ok;
        std::vector<uint8_t> rows;
    } cases[] = {
        {"class 1", 1, 12, 2, {0xFF, 0xF0, 0x80, 0x10}, true, {0xFF, 0xF0, 0x80, 0x10}},
        {"class 1 short", 1, 12, 2, {0xFF, 0xF0, 0x80}, false, {}},
        {"white then black", 2, 8, 1, {0, 3, 5}, true, {0x1F}},
        {"black from the left edge", 2, 8, 1, {0, 0, 2, 6}, true, {0xC0}},
        {"a row repeated twice", 2, 4, 3, {2, 1, 2, 1}, true, {0x60, 0x60, 0x60}},
        {"a long run as 255, 0, rest", 2, 300, 1, {0, 255, 0, 44, 1}, true, [] {
             // Runs of 255 white, 0 black and 44 white cover 299 pixels, and the last run sets
             // pixel 299. That is bit 3 from the left of byte 37, hence 0x10, in a row of (300 +
             // 7) / 8 = 38 bytes.
             std::vector<uint8_t> row(38, 0);
             row[37] = 0x10;   // pixel 299
             return row;
         }()},
        {"a run past the row", 2, 8, 1, {0, 3, 6}, false, {}},
        {"data ends inside a row", 2, 8, 2, {0, 8, 0, 4}, false, {}},
        {"repeat past the last row", 2, 8, 2, {2, 8}, false, {}},
        {"bytes after the last row", 2, 8, 1, {0, 8, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rows;
        std::string why;
        EXPECT_EQ(c.ok, soft_font::UnpackBitmap(c.characterClass, c.width, c.height, c.data, &rows, &why)) << why;
        if (c.ok) {
            EXPECT_EQ(c.rows, rows);
        }
    }
}

// --- labels drawn in downloaded fonts

TEST(SoftFontReader, BitmapFontLabelsAreDrawnAtTheirOffsets)
{
    // 'A': a 10 x 6 block one pixel right of the origin, on the baseline; 'B': 16 x 3, top row
    // only the outer pixels, sent uncompressed in a first block and a continuation block.
    const std::vector<uint8_t> a = BitmapCharacter(2, 1, 6, 10, 6, 12 * 4, {5, 0, 10});
    // The first block holds just the top row, two bytes for 16 pixels. The other two rows come in
    // `bMore`, so 'B' can be unpacked only when both blocks are joined.
    const std::vector<uint8_t> b = BitmapCharacter(1, 0, 3, 16, 3, 0, {0x80, 0x01});
    const std::vector<uint8_t> bMore = {4, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    // ESC*c#D and ESC*c#E set the font id and character code for the downloads that follow, so
    // each has to precede its data. The continuation block goes to code 66 because that is still
    // the current one.
    const std::string fonts = kEsc + "*c5D" + WithData(kEsc + ")s", 'W', BitmapHeader(300, false)) + kEsc + "*c65E" +
                              WithData(kEsc + "(s", 'W', a) + kEsc + "*c66E" + WithData(kEsc + "(s", 'W', b) +
                              WithData(kEsc + "(s", 'W', bMore);
    // The label starts at pixel (100, 300). 'A' is one pixel to the right and six rows high, so it
    // covers columns 101 to 110 and rows 294 to 299. Its advance of 48 quarter pixels is 12
    // pixels, which puts the origin of 'B' at 112.
    const ReadResult result = ReadPrinterStream(PageStream(fonts, "PA100,300;FI5;LBAB\x03"), SheetOptions());
    ASSERT_TRUE(result.unknown.empty()) << Joined(result);
    ASSERT_EQ(1u, result.pages.size());
    const page_reader::PrintedPage& page = result.pages[0];
    struct Probe {
        int x, y;
        bool ink;
    } probes[] = {
        {101, 294, true}, {110, 299, true}, {100, 297, false}, {111, 297, false}, {105, 293, false}, {105, 300, false},
        // 'B' twelve pixels on, its top row at 297
        {112, 297, true}, {113, 297, false}, {127, 297, true}, {120, 298, true}, {120, 299, true}, {120, 296, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.ink, Ink(page, p.x, p.y)) << p.x << "," << p.y;
    ASSERT_EQ(1u, page.texts.size());
    EXPECT_EQ(5, page.texts[0].softFontId);
}

TEST(SoftFontReader, DoubleByteBitmapFontIsScaledFromItsResolution)
{
    // 600 dpi glyph of 20 x 20 drawn on the 300 dpi sheet as 10 x 10.
    const std::vector<uint8_t> glyph = BitmapCharacter(2, 0, 20, 20, 20, 0, {19, 0, 20});
    // Code 8513 is 0x2141, the two bytes 0x21 0x41 of the label below.
    const std::string fonts = kEsc + "*c7D" + WithData(kEsc + ")s", 'W', BitmapHeader(600, true)) + kEsc + "*c8513E" +
                              WithData(kEsc + "(s", 'W', glyph);
    // LM1 makes label characters two bytes long, so the terminator is 0x00 0x03. The explicit
    // length of 23 keeps the NUL, at which a plain literal would end.
    const ReadResult result =
        ReadPrinterStream(PageStream(fonts, std::string("PA50,100;FI7;LM1;LB\x21\x41\x00\x03", 23)), SheetOptions());
    ASSERT_TRUE(result.unknown.empty()) << Joined(result);
    const page_reader::PrintedPage& page = result.pages.at(0);
    // The origin is pixel (50, 500), and 300 / 600 halves the glyph, so ink covers columns 50 to
    // 59 and rows 490 to 499. The probes test two opposite corners and the pixels just outside.
    EXPECT_TRUE(Ink(page, 50, 490));
    EXPECT_TRUE(Ink(page, 59, 499));
    EXPECT_FALSE(Ink(page, 60, 495));
    EXPECT_FALSE(Ink(page, 55, 489));
}

TEST(SoftFontReader, DeletedOrResetFontsDrawNothing)
{
    const std::string fonts = kEsc + "*c3D" + WithData(kEsc + ")s", 'W', BitmapHeader(300, false)) + kEsc + "*c65E" +
                              WithData(kEsc + "(s", 'W', BitmapCharacter(2, 0, 4, 4, 4, 0, {3, 0, 4}));
    struct Case {
        const char* name;
        // Sent after the downloads and before the page. In the combined forms lower-case letters
        // chain the parameters: *c3d65e3F selects font 3 and character 65, then deletes that
        // character.
        std::string between;
        const char* why;
    } cases[] = {
        {"the font deleted", kEsc + "*c3d2F", "font 3 was not downloaded"},
        {"its character deleted", kEsc + "*c3d65e3F", "character 65 was not downloaded"},
        {"a printer reset", kEsc + "E", "font 3 was not downloaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result =
            ReadPrinterStream(PageStream(fonts, "PA100,300;FI3;LBA\x03", c.between), SheetOptions());
        EXPECT_NE(std::string::npos, Joined(result).find(c.why)) << Joined(result);
        ASSERT_EQ(1u, result.pages.size());
        // The report alone isn't enough: the page must still come out, with all 600 x 600 pixels
        // white.
        EXPECT_EQ(0u, page_reader::CountOtherThan(result.pages[0].bitmap, page_reader::kWhite, 0, 0, 600, 600));
    }
}

// The reader draws TrueType soft fonts from their GT tables and downloaded glyphs, composites
// included; each glyph must be the one FreeType draws from the original face.
TEST(SoftFontReader, TrueTypeLabelsMatchTheOriginalFace)
{
    struct Case {
        const char* name;
        std::string path;
        long face;
        bool doubleByte;
        std::u32string text;
    } cases[] = {
        {"DejaVu Sans, simple and composite glyphs", kDejaVu, 0, false, U"H\u00C4g"},
        {"DejaVu Sans as a double-byte font", kDejaVu, 0, true, U"Wy"},
        {"an italic face", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", 0, false, U"TiNK"},
        {"a collection member's CJK glyphs", kZenHei, 0, true, U"\u4E2D\u6587"},
    };
    // Must agree with the height in the SD instruction below, or the reference glyphs would be
    // drawn at another size than the label.
    const double points = 14.039;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soft_font_samples::TrueTypeFile file;
        ASSERT_TRUE(soft_font_samples::LoadTrueType(c.path, c.face, &file));
        std::vector<std::pair<int, unsigned>> codes;
        std::string label;
        for (size_t i = 0; i < c.text.size(); ++i) {
            const int code = c.doubleByte ? 0x2100 + static_cast<int>(i) : static_cast<int>(c.text[i]);
            codes.emplace_back(code, soft_font_samples::GlyphIndexOf(c.path, c.face, c.text[i]));
            // Glyph 0 stands for a missing character, so a face without this one would make the
            // comparison meaningless.
            ASSERT_NE(0u, codes.back().second);
            if (c.doubleByte)
                label += {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            else
                label += static_cast<char>(code);
        }
        const std::string hpgl = std::string(c.doubleByte ? "LM1;" : "LM0;") + "PA60,300;SD4,14.039;FI9;LB" + label +
                                 (c.doubleByte ? std::string("\x00\x03", 2) : std::string("\x03"));
        const ReadResult result =
            ReadPrinterStream(PageStream(soft_font_samples::DownloadOutlineFont(file, 9, c.doubleByte, codes), hpgl),
                              SheetOptions());
        ASSERT_TRUE(result.unknown.empty()) << Joined(result);
        const page_reader::PrintedPage& page = result.pages.at(0);
        std::vector<soft_font_samples::PlacedGlyph> line;
        // The pixel of PA60,300 on this sheet: x stays 60, and y is 600 - 300 = 300.
        int x = 60;
        for (const auto& [code, glyph] : codes) {
            soft_font_samples::PlacedGlyph placed;
            ASSERT_TRUE(soft_font_samples::RenderReference(c.path, c.face, glyph, points, 300, &placed.glyph));
            placed.x = x;
            placed.y = 300;
            // Each glyph is expected where the reference advances before it end, so a wrong
            // advance in the reader shows up as differences in the later glyphs.
            x += placed.glyph.advance;
            line.push_back(placed);
        }
        for (size_t i = 0; i < line.size(); ++i) {
            const soft_font_samples::Difference d = soft_font_samples::CompareInLine(page.bitmap, line, i, 0);
            // Keeps a blank or nearly blank reference glyph from passing as a match.
            EXPECT_GT(d.ink, 30u) << "code " << codes[i].first;
            // About two percent may differ, rounded down by the integer division: 8 pixels for a
            // glyph of 400, and none at all below 50.
            EXPECT_LE(d.differing, d.ink / 50) << "code " << codes[i].first;
        }
    }
}

}  // namespace
