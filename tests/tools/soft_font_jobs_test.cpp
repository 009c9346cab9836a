// The TrueType example job through the print tool and the driver, read back by the page
// reader: the text prints in downloaded soft fonts, each face is downloaded once, and every
// glyph the reader draws from the downloaded outlines is the glyph FreeType draws from the
// original face.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/support/page_reader_soft_font_format.h"
#include "tests/support/printer_dc_fixture.h"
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

// A line of text that prints in soft fonts: the face it must show and its characters in the
// order they print, spaces left out.
struct Line {
    const char* file;   // under /usr/share/fonts/truetype
    long member;
    double points;
    int format;         // of its font's header
    std::u32string characters;
};

// The texts the reader drew in soft fonts, by baseline (1/1000 inch), each line left to right.
std::map<long, std::vector<const page_reader::PrintedText*>> SoftFontLines(const page_reader::PrintedPage& page)
{
    std::map<long, std::vector<const page_reader::PrintedText*>> lines;
    for (const page_reader::PrintedText& text : page.texts)
        if (text.softFontId >= 0)
            lines[std::lround(text.yInches * 1000)].push_back(&text);
    for (auto& [baseline, texts] : lines)
        std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->xInches < b->xInches; });
    return lines;
}

// One font for the line, of the format asked, at about the size asked, and each glyph the
// reader drew is FreeType's glyph of that character from the original face. Returns the id.
int ExpectLine(const page_reader::PrintedPage& page, const std::map<int, soft_font::Header>& headers,
               const std::vector<const page_reader::PrintedText*>& texts, const Line& line)
{
    SCOPED_TRACE(line.file);
    EXPECT_EQ(line.characters.size(), texts.size());
    if (texts.empty() || line.characters.size() != texts.size())
        return -1;
    const int id = texts[0]->softFontId;
    EXPECT_EQ(1u, headers.count(id));
    if (headers.count(id) != 0) {
        EXPECT_EQ(line.format, headers.at(id).format);
    }
    const std::string path = std::string("/usr/share/fonts/truetype/") + line.file;
    std::vector<soft_font_samples::PlacedGlyph> placed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(static_cast<unsigned long>(line.characters[i]));
        EXPECT_EQ(id, texts[i]->softFontId) << "one font a line";
        // GDI realises the em in whole device pixels, the driver sends it in points.
        EXPECT_NEAR(line.points, texts[i]->points, 0.1);
        const unsigned glyph = soft_font_samples::GlyphIndexOf(path, line.member, line.characters[i]);
        EXPECT_TRUE(soft_font_samples::RenderReference(path, line.member, glyph, texts[i]->points, kDpi,
                                                       &placed[i].glyph));
        placed[i].x = static_cast<int>(std::lround(texts[i]->xInches * kDpi));
        placed[i].y = static_cast<int>(std::lround(texts[i]->yInches * kDpi));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(static_cast<unsigned long>(line.characters[i]));
        const soft_font_samples::Difference d = soft_font_samples::CompareInLine(page.bitmap, placed, i);
        EXPECT_GT(d.ink, 0u);
        EXPECT_LE(d.differing, d.ink / 10 + 2)
            << "at " << placed[i].x << "," << placed[i].y << " of " << d.ink << " ink pixels";
    }
    return id;
}

page_reader::ReadResult ReadAt300(const std::string& stream)
{
    page_reader::ReaderOptions options;
    options.dpi = kDpi;
    return page_reader::ReadPrinterStream(stream, options);
}

class SoftFontJobsTest : public HostTest {};

TEST_F(SoftFontJobsTest, TheTrueTypeExamplePrintsTheOriginalFacesGlyphs)
{
    const std::string stream =
        PrintJob(std::string(ZBN36_EXAMPLES_DIR) + "/truetype.job", root_ + "/truetype.prn");
    const page_reader::ReadResult result = ReadAt300(stream);
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    const page_reader::PrintedPage& page = result.pages[0];

    // Top to bottom; the ideographs print as glyph bitmaps (the ANSI code page 1252 has no bytes
    // for them), the Greek and Cyrillic too.
    const Line lines[] = {
        {"liberation2/LiberationSans-Regular.ttf", 0, 14, 15, U"Arial:thequickbrownfoxjumpsoverthelazydog"},
        {"liberation2/LiberationSerif-Italic.ttf", 0, 14, 15, U"TimesNewRomanitalic:Gr\u00FC\u00DFeausK\u00F6ln"},
        {"liberation2/LiberationMono-Bold.ttf", 0, 12, 15, U"CourierNewbold:0123456789"},
        {"dejavu/DejaVuSans.ttf", 0, 14, 15, U"DejaVuSans:,"},
        {"wqy/wqy-zenhei.ttc", 1, 16, 16, U"ABC123"},
        {"liberation2/LiberationSans-Regular.ttf", 0, 28, 15, U"Arial28:thequickbrownfox"},
    };
    const auto printed = SoftFontLines(page);
    ASSERT_EQ(std::size(lines), printed.size());
    const std::map<int, soft_font::Header> headers = HeadersOf(stream);
    EXPECT_EQ(6u, headers.size()) << "one font a face: Arial's two sizes share one, Zen Hei's ideographs need one";
    std::vector<int> ids;
    auto line = std::begin(lines);
    for (const auto& [baseline, texts] : printed)
        ids.push_back(ExpectLine(page, headers, texts, *line++));
    EXPECT_EQ(ids.front(), ids.back()) << "the 28-point Arial reuses the 14-point download";
}

// Soft fonts live for the job: the second page draws in the font the first downloaded.
TEST_F(SoftFontJobsTest, AFaceOnTwoPagesIsDownloadedOnceAndDrawnOnBoth)
{
    const std::string job = root_ + "/two-pages.job";
    {
        std::ofstream out(job);
        out << "document \"Two pages\"\nsetting TrueTypeOption = 4\n"
               "page\nfont \"Arial\" 14\ntext 200 200 \"Page one\"\n"
               "page\nfont \"Arial\" 14\ntext 200 200 \"Page two\"\n";
    }
    const std::string stream = PrintJob(job, root_ + "/two-pages.prn");
    const page_reader::ReadResult result = ReadAt300(stream);
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(2u, result.pages.size());
    EXPECT_EQ(1u, HeadersOf(stream).size());
    const Line line{"liberation2/LiberationSans-Regular.ttf", 0, 14, 15, U"Pageone"};
    const Line second{"liberation2/LiberationSans-Regular.ttf", 0, 14, 15, U"Pagetwo"};
    const std::map<int, soft_font::Header> headers = HeadersOf(stream);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto printed = SoftFontLines(result.pages[i]);
        ASSERT_EQ(1u, printed.size());
        ExpectLine(result.pages[i], headers, printed.begin()->second, i == 0 ? line : second);
    }
}

// Under a Japanese ANSI code page the ideographs have Shift-JIS bytes, so a CJK face prints them
// in its double-byte outline font: each collection member's own glyphs.
class CjkSoftFontTest : public DevmodeDriverTest {
protected:
    void TearDown() override
    {
        host::SetAnsiCodePage(1252);
        DevmodeDriverTest::TearDown();
    }
};

TEST_F(CjkSoftFontTest, IdeographsPrintInTheCollectionMembersOutlines)
{
    host::SetAnsiCodePage(932);
    Set(SettingId::TrueTypeOption, 4);
    const Line lines[] = {
        {"wqy/wqy-zenhei.ttc", 0, 24, 16, U"\u4E2D\u6587\u5B57\u4F53"},
        {"wqy/wqy-zenhei.ttc", 1, 24, 16, U"\u7B49\u5E45AB"},
    };
    const char16_t* faces[] = {u"WenQuanYi Zen Hei", u"WenQuanYi Zen Hei Mono"};
    const char16_t* texts[] = {u"\u4E2D\u6587\u5B57\u4F53", u"\u7B49\u5E45AB"};
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    const int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
    DOCINFOW doc{sizeof(DOCINFOW), u"CJK", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < std::size(faces); ++i) {
        HFONT font = CreateFontW(-24 * dpi / 72, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 faces[i]);
        HGDIOBJ old = SelectObject(hdc, font);
        const std::u16string text = texts[i];
        EXPECT_TRUE(TextOutW(hdc, dpi, dpi * static_cast<int>(i + 1), text.c_str(), static_cast<int>(text.size())));
        SelectObject(hdc, old);
        DeleteObject(font);
    }
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    const std::vector<host::PrintJob> jobs = host::PrintJobs();   // a copy of the spooler's list
    ASSERT_FALSE(jobs.empty());
    const std::string stream(jobs.back().bytes.begin(), jobs.back().bytes.end());
    const page_reader::ReadResult result = ReadAt300(stream);
    EXPECT_TRUE(result.unknown.empty()) << page_reader::UnknownText(result);
    ASSERT_EQ(1u, result.pages.size());
    const auto printed = SoftFontLines(result.pages[0]);
    ASSERT_EQ(std::size(lines), printed.size());
    const std::map<int, soft_font::Header> headers = HeadersOf(stream);
    auto line = std::begin(lines);
    for (const auto& [baseline, texts] : printed)
        ExpectLine(result.pages[0], headers, texts, *line++);
}

}  // namespace
