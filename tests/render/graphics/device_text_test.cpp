// Text in the printer's resident fonts through DrvTextOut's body on a page of a live
// vector job: GDI's string and font objects are made by the host engine, the bytes one
// string adds are compared with the stream it must give. A4 at 600 dpi unless a row says
// otherwise: HP-GL/2 y = 6816 - pixel y; Courier is face 1 of the package's table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "common/database/setting_ids.h"
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/text_output.h"
#include "tests/support/cell_font_source.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/support/stream_splitter.h"

namespace {

struct Text {
    std::u16string chars;
    POINTL origin{300, 400};
    LONG advance = 50;
    FLONG accel = SO_HORIZONTAL;
    ULONG batch = 0;
};

class DeviceTextTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        for (STROBJ* s : strings_)
            host::DeleteStringObject(s);
        for (FONTOBJ* f : fonts_)
            host::DeleteFontObject(f);
        if (hdc_ != nullptr && pageOpen_)
            EndPage(hdc_);
        pageOpen_ = false;
        LivePdevTest::TearDown();
    }
    void OpenPage(const std::vector<SettingRow>& rows = {})
    {
        Close();
        host::ClearPrintJobs();
        std::vector<SettingRow> all = {{SettingId::RasterMode, 0}};
        all.insert(all.end(), rows.begin(), rows.end());
        ASSERT_NE(nullptr, OpenDcWith(all));
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"text";
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        documentOpen_ = true;
        // The page at the sheet's corner, so that positions read as the surface's.
        pdev_->geometry.printableOffset = POINTL{0, 0};
        ASSERT_GT(StartPage(hdc_), 0);
        pageOpen_ = true;
    }
    // A realisation of a device face, `scale` device pixels a notional unit.
    FONTOBJ* DeviceFont(ULONG face, float scale = 0.1f, FLONG extra = 0, ULONG uniq = 1)
    {
        host::FontRequest request;
        request.fo.iUniq = uniq;
        request.fo.iFace = face;
        request.fo.flFontType = FO_TYPE_DEVICE | extra;
        request.xform = XFORML{scale, 0.0f, 0.0f, scale, 0.0f, 0.0f};
        request.source = std::make_shared<DeviceFace>(DoQueryFont(reinterpret_cast<DHPDEV>(pdev_), 0, face, nullptr));
        fonts_.push_back(host::CreateFontObject(request));
        return fonts_.back();
    }
    FONTOBJ* Rotated(ULONG face, XFORML m)
    {
        FONTOBJ* font = DeviceFont(face);
        host::FontRequest request;
        request.fo = *font;
        request.xform = m;
        request.source = std::make_shared<DeviceFace>(DoQueryFont(reinterpret_cast<DHPDEV>(pdev_), 0, face, nullptr));
        fonts_.push_back(host::CreateFontObject(request));
        return fonts_.back();
    }
    STROBJ* String(const Text& text, FONTOBJ* font)
    {
        host::StringRequest request;
        request.text = text.chars;
        for (size_t i = 0; i < text.chars.size(); ++i) {
            const LONG step = static_cast<LONG>(i) * text.advance;
            const POINTL at = (text.accel & SO_HORIZONTAL) != 0 ? POINTL{text.origin.x + step, text.origin.y}
                                                                : POINTL{text.origin.x, text.origin.y + step};
            request.glyphs.push_back(GLYPHPOS{text.chars[i], nullptr, at});
        }
        request.flAccel = text.accel;
        request.batch = text.batch;
        const LONG length = static_cast<LONG>(text.chars.size()) * text.advance;
        request.rclBkGround = (text.accel & SO_HORIZONTAL) != 0
                                  ? RECTL{text.origin.x, text.origin.y - 80, text.origin.x + length, text.origin.y + 20}
                                  : RECTL{text.origin.x - 20, text.origin.y, text.origin.x + 80, text.origin.y + length};
        strings_.push_back(host::CreateStringObject(request, font));
        return strings_.back();
    }
    std::string Sent() { return JobBytes() + Pending(); }
    // The bytes one string adds, from where the streams first differ.
    std::string Drawn(const std::function<BOOL()>& draw, BOOL expected = TRUE)
    {
        const std::string before = Sent();
        EXPECT_EQ(expected, draw());
        const std::string after = Sent();
        size_t same = 0;
        while (same < before.size() && same < after.size() && before[same] == after[same])
            ++same;
        return after.substr(same);
    }
    BOOL Out(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip = nullptr, BRUSHOBJ* fore = nullptr)
    {
        return DoTextOut(pso_, str, font, clip, nullptr, nullptr, fore, nullptr, nullptr, 0x0D0D);
    }

    // GDI's copy of what the driver answered for a face.
    class DeviceFace : public host::FontSource {
    public:
        explicit DeviceFace(const IFIMETRICS* ifi) : ifi_(ifi) {}
        const IFIMETRICS* Metrics() override { return ifi_; }
        bool GlyphData(HGLYPH, GLYPHDATA*) override { return false; }
        bool GlyphBits(HGLYPH, host::GlyphImage*) override { return false; }
        void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) override
        {
            for (ULONG i = 0; i < count; ++i)
                handles[i] = text[i];
        }

    private:
        const IFIMETRICS* ifi_;
    };

    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
    bool pageOpen_ = false;
};

std::string Shown(const std::string& bytes)
{
    std::string shown;
    for (char c : bytes)
        shown += c == '\x1b' ? std::string("<ESC>") : (c >= 0 && c < 0x20) ? "<" + std::to_string(int(c)) + ">" : std::string(1, c);
    return shown;
}



CLIPOBJ* RectClip(RECTL bounds)
{
    CLIPOBJ* clip = EngCreateClip();
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = bounds;
    return clip;
}

// Direct PCL text where the page allows it; labels where a clip window or a direction is in force.
TEST_F(DeviceTextTest, LabelAndDirectPclForms)
{
    OpenPage();
    FONTOBJ* courier = DeviceFont(1);
    EXPECT_STREAM("\x1b*v0T\x1b%0BMC1,184IW0,0,4760,6816LM0;SB1;SD1,629,2,0,3,10,5,0,6,0,7,4099;"
                  "\x1b%0A\x1b(19U\x1b(s0p10h0s0b4099T\x1b*p300x400YH\x1b*p350x400Yi\x1b*p450x400Ya\x1b*p500x400Yl"
                  "\x1b*p550x400Yl",
                  Drawn([&] { return Out(String({u"Hi all"}, courier), courier); }));
    // the same font again: nothing is selected again
    EXPECT_STREAM("\x1b*p300x500YO\x1b*p350x500Yk",
                  Drawn([&] { return Out(String({u"Ok", {300, 500}}, courier), courier); }));
    // a clip that cuts the string: its window, then labels
    CLIPOBJ* clip = RectClip(RECTL{0, 0, 320, 1000});
    EXPECT_STREAM("\x1b%0BIW0,5816,320,6816PU300,6216LBA\x03PU350,6216LBB\x03",
                  Drawn([&] { return Out(String({u"AB", {300, 600}}, courier), courier, clip); }));
    EngDeleteClip(clip);
}

TEST_F(DeviceTextTest, RotatedFontsWriteTheirDirection)
{
    OpenPage();
    const struct {
        const char* name;
        XFORML m;
        std::string direction;
    } rows[] = {
        {"quarter turn", {0.0f, -0.1f, 0.1f, 0.0f, 0, 0}, "DI0,1;"},
        {"45 degrees, 12 points", {0.07071f, -0.07071f, 0.07071f, 0.07071f, 0, 0}, "DI0.707,0.707;"},
        {"5 degrees, 6 points at 300 dpi", {0.0249f, -0.00218f, 0.00218f, 0.0249f, 0, 0}, "DI0.996,0.086;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FONTOBJ* font = Rotated(1, row.m);
        const std::string bytes = Drawn([&] { return Out(String({u"A", {1000, 1000}}, font), font); });
        EXPECT_NE(std::string::npos, bytes.find(row.direction)) << Shown(bytes);
        EXPECT_NE(std::string::npos, bytes.find("PU1000,5816LBA\x03")) << Shown(bytes);
    }
}

TEST_F(DeviceTextTest, SymbolSetsFollowTheStringsCodePage)
{
    OpenPage();
    FONTOBJ* courier = DeviceFont(1);
    const struct {
        DWORD codePage;
        std::u16string text;
        std::string definition;
        std::string pcl;
        std::string byte;
    } rows[] = {
        {1250, u"\u0141", "SD1,293,", "\x1b(9E", "\xA3"},
        {1251, u"\u0416", "SD1,306,", "\x1b(9R", "\xC6"},
        {1252, u"\u00E9", "SD1,629,", "\x1b(19U", "\xE9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codePage);
        host::StringRequest request;
        request.text = row.text;
        request.glyphs = {GLYPHPOS{1, nullptr, POINTL{300, 700}}};
        request.rclBkGround = RECTL{300, 620, 350, 720};
        request.codePage = row.codePage;
        STROBJ* str = host::CreateStringObject(request, courier);
        strings_.push_back(str);
        const std::string bytes = Drawn([&] { return Out(str, courier); });
        EXPECT_NE(std::string::npos, bytes.find(row.definition)) << Shown(bytes);
        EXPECT_NE(std::string::npos, bytes.find(row.pcl)) << Shown(bytes);
        EXPECT_EQ(row.byte, bytes.substr(bytes.size() - 1)) << Shown(bytes);
    }
}

// A face printed by overstriking: 12 points gives 2 copies at 300 dpi, 4 at 600, 8 at 1200.
TEST_F(DeviceTextTest, BoldOverstrikeCopies)
{
    OpenPage();
    pdev_->fontRecords[0].outputFlags |= 0x2000;   // the face always positions its characters
    const struct {
        SHORT resolution;
        float scale;   // 12 points at the resolution
        size_t copies;
    } rows[] = {{300, 0.05f, 2}, {600, 0.1f, 4}, {1200, 0.2f, 8}};
    ULONG uniq = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.resolution);
        const SHORT kept = pdev_->devmode->dmYResolution;
        const WORD keptDpi = pdev_->dpi;
        pdev_->devmode->dmYResolution = row.resolution;
        pdev_->dpi = static_cast<WORD>(row.resolution);
        FONTOBJ* font = DeviceFont(1, row.scale, 0, ++uniq);
        const std::string bytes = Drawn([&] { return Out(String({u"B", {300, 800}}, font), font); });
        pdev_->devmode->dmYResolution = kept;
        pdev_->dpi = keptDpi;
        size_t copies = 0;
        for (size_t at = bytes.find("YB"); at != std::string::npos; at = bytes.find("YB", at + 1))
            ++copies;
        EXPECT_EQ(row.copies, copies) << Shown(bytes);
        EXPECT_NE(std::string::npos, bytes.find("\x1b*p" + std::to_string(300 + row.copies - 1) + "x800YB"))
            << Shown(bytes);
    }
}

// The fore colour picks the pattern on a monochrome page.
TEST_F(DeviceTextTest, ColoursSelectTheirPattern)
{
    OpenPage();
    SetPdev(SettingId::ColorMode, 0);
    if (pdev_->matrix == nullptr) {   // the grey patterns are cut from the threshold matrix
        pdev_->matrix = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, 16));
        for (int i = 0; i < 16; ++i)
            pdev_->matrix[i] = static_cast<BYTE>(i * 16 + 8);
        pdev_->matrixWidth = pdev_->matrixHeight = 4;
    }
    FONTOBJ* courier = DeviceFont(1);
    const struct {
        ULONG color;
        std::string pattern;
    } rows[] = {{0xFFFFFF, "\x1b*v1T"}, {0x808080, "\x1b*v4T"}, {0, "\x1b*v0T"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.color);
        BRUSHOBJ fore{};
        fore.iSolidColor = row.color;
        const std::string bytes = Drawn([&] { return Out(String({u"C", {300, 900}}, courier), courier, nullptr, &fore); });
        EXPECT_NE(std::string::npos, bytes.find(row.pattern)) << Shown(bytes);
    }
}

// A TrueType face with no substitute goes out as glyph bitmaps: one PCL raster image of
// the string's box per glyph, 3 x 2 solid glyphs at x 300 and 304 in an 8 x 2 box.
TEST_F(DeviceTextTest, TrueTypeTextGoesOutAsGlyphBitmaps)
{
    OpenPage();
    auto source = std::make_shared<testsupport::CellFontSource>(u"Arial", 3, 2);
    host::FontRequest request;
    request.fo.iUniq = 77;
    request.fo.flFontType = FO_TYPE_TRUETYPE;
    request.source = source;
    FONTOBJ* trueType = host::CreateFontObject(request);
    fonts_.push_back(trueType);
    host::StringRequest text;
    text.text = u"TT";
    text.glyphs = {GLYPHPOS{u'T', nullptr, {300, 400}}, GLYPHPOS{u'T', nullptr, {304, 400}}};
    text.flAccel = SO_HORIZONTAL;
    text.rclBkGround = RECTL{300, 398, 308, 400};
    strings_.push_back(host::CreateStringObject(text, trueType));
    BRUSHOBJ black{};
    const std::string sent = Drawn([&] { return Out(strings_.back(), trueType, nullptr, &black); });
    EXPECT_STREAM("IW0,0,4760,6816\x1b%0A\x1b*v0T\x1b%0BMC1,184\x1b%0A"
                  "\x1b*p300x398Y\x1b*r2t8s1A\x1b*b5M\x1b*b7W" + std::string("\x00\x00\x01\xE0\x05\x00\x01", 7) +
                      "\x1b*rC"
                      "\x1b*p300x398Y\x1b*r1A\x1b*b5M\x1b*b7W" + std::string("\x00\x00\x01\x0E\x05\x00\x01", 7) +
                      "\x1b*rC",
                  sent);
    // A glyph wider than the box: the image is the box's 5 pixels, the bits past them zero.
    auto wide = std::make_shared<testsupport::CellFontSource>(u"Arial", 8, 1);
    request.fo.iUniq = 79;
    request.source = wide;
    FONTOBJ* wideFont = host::CreateFontObject(request);
    fonts_.push_back(wideFont);
    text.text = u"W";
    text.glyphs = {GLYPHPOS{u'W', nullptr, {300, 400}}};
    text.rclBkGround = RECTL{300, 399, 305, 400};
    strings_.push_back(host::CreateStringObject(text, wideFont));
    EXPECT_STREAM("\x1b*p300x399Y\x1b*r1t5s1A\x1b*b5M\x1b*b4W" +
                      std::string("\x00\x00\x01\xF8", 4) + "\x1b*rC",
                  Drawn([&] { return Out(strings_.back(), wideFont, nullptr, &black); }));
    // Greek text in a resident face goes to glyph bitmaps, which a device face cannot
    // deliver: the string fails and no image goes out.
    host::SetAnsiCodePage(1253);
    FONTOBJ* courier = DeviceFont(1);
    EXPECT_EQ(std::string::npos,
              Drawn([&] { return Out(String({u"G"}, courier), courier, nullptr, &black); }, FALSE).find("\x1b*r"));
    host::SetAnsiCodePage(1252);
}

TEST_F(DeviceTextTest, RasterPathNeverGetsVectorText)
{
    OpenPage();
    FONTOBJ* courier = DeviceFont(1);
    SetPdev(SettingId::RasterMode, 1);
    SetPdev(SettingId::ColorMode, 0);
    EXPECT_EQ("", Drawn([&] { return Out(String({u"R"}, courier), courier); }, FALSE));
    SetPdev(SettingId::ColorMode, 1);
    host::ClearEngineCalls();
    EXPECT_EQ("", Drawn([&] { return Out(String({u"R"}, courier), courier); }));
    const std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("EngTextOut", calls[0].name);
    EXPECT_EQ(u"R", calls[0].text);
    SetPdev(SettingId::RasterMode, 0);
}

// Positions come in batches when GDI hands no GLYPHPOS array.
TEST_F(DeviceTextTest, BatchedPositionsPrintLikeAWholeArray)
{
    OpenPage();
    FONTOBJ* courier = DeviceFont(1);
    Text text{u"abcde", {300, 1100}};
    const std::string whole = Drawn([&] { return Out(String(text, courier), courier); });
    text.batch = 2;
    text.origin.y = 1100;
    const std::string batched = Drawn([&] { return Out(String(text, courier), courier); });
    EXPECT_NE(std::string::npos, whole.find("\x1b*p300x1100Ya"));
    EXPECT_EQ(std::string("\x1b*p300x1100Ya\x1b*p350x1100Yb\x1b*p400x1100Yc\x1b*p450x1100Yd\x1b*p500x1100Ye"),
              batched) << Shown(batched);
}
}  // namespace

namespace {

// Glyph bitmaps land in the glyph boxes GDI gave: two 30 x 40 solid cells at x 600 and 660
// on the baseline y 1200, beside a resident-font string printed at x 600.
TEST_F(DeviceTextTest, PageReaderFindsGlyphBitmapsInTheirBoxes)
{
    OpenPage();
    auto source = std::make_shared<testsupport::CellFontSource>(u"Arial", 30, 40);
    host::FontRequest request;
    request.fo.iUniq = 78;
    request.fo.flFontType = FO_TYPE_TRUETYPE;
    request.source = source;
    FONTOBJ* trueType = host::CreateFontObject(request);
    fonts_.push_back(trueType);
    host::StringRequest text;
    text.text = u"AB";
    text.glyphs = {GLYPHPOS{u'A', nullptr, {600, 1200}}, GLYPHPOS{u'B', nullptr, {660, 1200}}};
    text.flAccel = SO_HORIZONTAL;
    text.rclBkGround = RECTL{600, 1150, 700, 1210};
    strings_.push_back(host::CreateStringObject(text, trueType));
    BRUSHOBJ black{};
    ASSERT_TRUE(Out(strings_.back(), trueType, nullptr, &black));
    FONTOBJ* courier = DeviceFont(1);
    ASSERT_TRUE(Out(String({u"H", {600, 2000}}, courier), courier));
    ASSERT_EQ(1, EndPage(hdc_));
    pageOpen_ = false;
    ASSERT_GT(EndDoc(hdc_), 0);
    documentOpen_ = false;
    page_reader::ReaderOptions options;
    options.dpi = 600;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(JobBytes(), options);
    EXPECT_EQ(std::string::npos, page_reader::UnknownText(read).find("raster")) << page_reader::UnknownText(read);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PrintedPage& page = read.pages[0];
    ASSERT_FALSE(page.texts.empty());
    const int left = static_cast<int>(std::lround(page.texts.back().xInches * 600));
    const int top = 1160 + 100;   // the frame starts at the top margin, a sixth of an inch down
    const page_reader::PageBitmap& bits = page.bitmap;
    const uint32_t white = 0xFFFFFF;
    EXPECT_EQ(30u * 40u, page_reader::CountOtherThan(bits, white, left, top, left + 30, top + 40)) << "first cell";
    EXPECT_EQ(30u * 40u, page_reader::CountOtherThan(bits, white, left + 60, top, left + 90, top + 40)) << "second";
    EXPECT_EQ(0u, page_reader::CountOtherThan(bits, white, left + 30, top, left + 60, top + 40)) << "the gap";
    EXPECT_EQ(0u, page_reader::CountOtherThan(bits, white, left - 10, top - 10, left + 100, top)) << "above";
    EXPECT_EQ(0u, page_reader::CountOtherThan(bits, white, left - 10, top + 40, left + 100, top + 60)) << "below";
}

// The page reader finds a page's device-font strings where they were printed: PCL text at
// its cursor, labels at the pen, with the label state in force.
TEST_F(DeviceTextTest, PageReaderFindsTheStringsAtTheirPositions)
{
    OpenPage();
    FONTOBJ* courier = DeviceFont(1);
    ASSERT_TRUE(Out(String({u"Hi all", {600, 1200}}, courier), courier));
    CLIPOBJ* clip = RectClip(RECTL{0, 0, 700, 3000});
    ASSERT_TRUE(Out(String({u"Cut", {600, 2400}}, courier), courier, clip));
    EngDeleteClip(clip);
    ASSERT_EQ(1, EndPage(hdc_));
    pageOpen_ = false;
    ASSERT_GT(EndDoc(hdc_), 0);
    documentOpen_ = false;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(JobBytes());
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PrintedPage& page = read.pages[0];
    ASSERT_FALSE(page.texts.empty());

    // The frame starts at the top margin, a sixth of an inch down: pixel y 1200 is 2 1/6
    // inches down, 2400 4 1/6.
    EXPECT_EQ("Hiall", page_reader::TextAlong(page, 2.0 + 1.0 / 6));
    const double left = page.texts[0].xInches;
    EXPECT_NEAR(50 / 600.0, page.texts[1].xInches - left, 1e-6) << "one advance further";
    bool labels = false;
    for (const page_reader::PrintedText& text : page.texts) {
        if (!text.label)
            continue;
        labels = true;
        EXPECT_EQ(4099, text.typeface);
        EXPECT_EQ(629, text.symbolSet);
        EXPECT_NEAR(4.0 + 1.0 / 6, text.yInches, 1e-6);
        if (text.text == "C") {
            EXPECT_NEAR(left, text.xInches, 1e-6) << "labels and PCL text share the page";
        }
    }
    EXPECT_TRUE(labels);
    std::string cut;
    for (const page_reader::PrintedText& text : page.texts)
        if (text.label)
            cut += text.text;
    EXPECT_EQ("Cut", cut);
}

}  // namespace

namespace {

// A double-byte face on a code-page 932 system: label mode 1 once, the text in two-byte codes;
// the single-byte face after it goes back to mode 0.
TEST_F(DeviceTextTest, LabelModeChangesWithTheFace)
{
    host::SetAnsiCodePage(932);
    OpenPage();
    ASSERT_EQ(12u, pdev_->fontCount);
    FONTOBJ* mincho = DeviceFont(10, 0.1f, 0, 5);
    const std::string kanji = Drawn([&] { return Out(String({u"\u65E5\u672C", {300, 1300}}, mincho), mincho); });
    EXPECT_NE(std::string::npos, kanji.find("LM1;")) << Shown(kanji);
    EXPECT_NE(std::string::npos, kanji.find("\x1b&t31P")) << Shown(kanji);
    EXPECT_NE(std::string::npos, kanji.find("SD1,619,")) << Shown(kanji);
    EXPECT_NE(std::string::npos, kanji.find("\x1b*p300x1300Y\x93\xFA")) << Shown(kanji);
    FONTOBJ* courier = DeviceFont(1, 0.1f, 0, 6);
    const std::string latin = Drawn([&] { return Out(String({u"A", {300, 1400}}, courier), courier); });
    EXPECT_NE(std::string::npos, latin.find("LM0;")) << Shown(latin);
    EXPECT_NE(std::string::npos, latin.find("\x1b&t0P")) << Shown(latin);
    const std::string again = Drawn([&] { return Out(String({u"B", {300, 1500}}, courier), courier); });
    EXPECT_EQ(std::string::npos, again.find("LM")) << "LM only on a change";
    host::SetAnsiCodePage(1252);
}

}  // namespace
