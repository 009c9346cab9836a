// The TrueType example job through the print tool and the driver, read back by the page
// reader: the text prints in downloaded soft fonts, each face is downloaded once, and every
// glyph the reader draws from the downloaded outlines is the glyph FreeType draws from the
// original face.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/support/page_reader_soft_font_format.h"
#include "tests/support/soft_font_samples.h"
#include "tests/tools/program_run.h"

namespace {

constexpr double kDpi = 300;

// The soft-font headers of a stream by their id (the typeface number the driver gives them).
std::map<int, soft_font::Header> HeadersOf(const std::string& stream)
{
    std::map<int, soft_font::Header> headers;
    for (size_t at = stream.find("\x1b)s"); at != std::string::npos; at = stream.find("\x1b)s", at + 1)) {
        size_t digits = at + 3;
        size_t count = 0;
        while (digits < stream.size() && std::isdigit(static_cast<unsigned char>(stream[digits])))
            count = count * 10 + static_cast<size_t>(stream[digits++] - '0');
        if (digits >= stream.size() || stream[digits] != 'W' || digits + 1 + count > stream.size())
            continue;
        soft_font::Header header;
        std::string why;
        const auto* data = reinterpret_cast<const uint8_t*>(stream.data() + digits + 1);
        EXPECT_TRUE(soft_font::ParseHeader(data, count, &header, &why)) << why;
        EXPECT_TRUE(header.checksumOk) << "font " << header.typeface;
        headers[header.typeface] = header;
    }
    return headers;
}

unsigned GlyphOf(const std::string& path, long face, unsigned long c)
{
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    FT_Face ft;
    unsigned glyph = 0;
    if (FT_New_Face(library, path.c_str(), face, &ft) == 0) {
        glyph = FT_Get_Char_Index(ft, c);
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
    return glyph;
}

class SoftFontJobsTest : public HostTest {};

TEST_F(SoftFontJobsTest, TheTrueTypeExamplePrintsTheOriginalFacesGlyphs)
{
    const std::string stream =
        PrintJob(std::string(ZBN36_EXAMPLES_DIR) + "/truetype.job", root_ + "/truetype.prn");
    page_reader::ReaderOptions options;
    options.dpi = kDpi;
    const page_reader::ReadResult result = page_reader::ReadPrinterStream(stream, options);
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    const page_reader::PrintedPage& page = result.pages[0];

    // The lines whose characters print in soft fonts, top to bottom; the ideographs print as
    // glyph bitmaps (the ANSI code page has no bytes for them), the Greek and Cyrillic too.
    struct Line {
        const char* file;
        long member;
        double points;
        int format;
        const char* characters;   // in the order they print, spaces left out
    };
    const Line lines[] = {
        {"liberation2/LiberationSans-Regular.ttf", 0, 14, 15, "Arial:thequickbrownfoxjumpsoverthelazydog"},
        {"liberation2/LiberationSerif-Italic.ttf", 0, 14, 15, "TimesNewRomanitalic:Gr\xFC\xDF" "eausK\xF6ln"},
        {"liberation2/LiberationMono-Bold.ttf", 0, 12, 15, "CourierNewbold:0123456789"},
        {"dejavu/DejaVuSans.ttf", 0, 14, 15, "DejaVuSans:,"},
        {"wqy/wqy-zenhei.ttc", 1, 16, 16, "ABC123"},
        {"liberation2/LiberationSans-Regular.ttf", 0, 28, 15, "Arial28:thequickbrownfox"},
    };
    std::map<long, std::vector<const page_reader::PrintedText*>> byBaseline;   // in 1/1000 inch
    for (const page_reader::PrintedText& text : page.texts)
        if (text.softFontId >= 0)
            byBaseline[std::lround(text.yInches * 1000)].push_back(&text);
    ASSERT_EQ(std::size(lines), byBaseline.size());

    const std::map<int, soft_font::Header> headers = HeadersOf(stream);
    EXPECT_EQ(6u, headers.size()) << "one font a face: Arial's two sizes share one, Zen Hei's ideographs need one";
    auto line = std::begin(lines);
    std::vector<int> ids;
    for (auto& [baseline, texts] : byBaseline) {
        SCOPED_TRACE(line->file);
        std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->xInches < b->xInches; });
        const std::string characters = line->characters;
        ASSERT_EQ(characters.size(), texts.size());
        ids.push_back(texts[0]->softFontId);
        ASSERT_EQ(1u, headers.count(texts[0]->softFontId));
        EXPECT_EQ(line->format, headers.at(texts[0]->softFontId).format);
        const std::string path = std::string("/usr/share/fonts/truetype/") + line->file;
        std::vector<soft_font_samples::PlacedGlyph> placed(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(characters[i]);
            SCOPED_TRACE(std::string(1, static_cast<char>(c)));
            EXPECT_EQ(ids.back(), texts[i]->softFontId) << "one font a line";
            // GDI realises the em in whole device pixels (600 dpi), the driver sends it in points.
            EXPECT_NEAR(line->points, texts[i]->points, 0.1);
            ASSERT_TRUE(soft_font_samples::RenderReference(path, line->member, GlyphOf(path, line->member, c),
                                                           texts[i]->points, kDpi, &placed[i].glyph));
            placed[i].x = static_cast<int>(std::lround(texts[i]->xInches * kDpi));
            placed[i].y = static_cast<int>(std::lround(texts[i]->yInches * kDpi));
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(std::string(1, characters[i]));
            const soft_font_samples::Difference d = soft_font_samples::CompareInLine(page.bitmap, placed, i);
            EXPECT_LE(d.differing, d.ink / 10 + 2)
                << "at " << placed[i].x << "," << placed[i].y << " of " << d.ink << " ink pixels";
        }
        ++line;
    }
    EXPECT_EQ(ids.front(), ids.back()) << "the 28-point Arial reuses the 14-point download";
}

}  // namespace
