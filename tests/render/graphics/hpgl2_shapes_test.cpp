// What an application's drawing on a printer DC of the installed package sends as HP-GL/2:
// GDI (the host) builds the paths, clips, brushes and line attributes and calls the
// driver's hooked entries; each shape's bytes are compared with the stream it must give.
// The page is A4 at 600 dpi: the frame is 4760 x 6816 pixels, HP-GL/2 y = 6816 - pixel y.
// Hatched and pattern brushes are realised and fill with the downloaded pattern 256; until the
// palette and pattern writers send their commands, a colour fill sends no colour of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

class HpglShapesTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        if (hdc_ != nullptr && pageOpen_)
            EndPage(hdc_);
        pageOpen_ = false;
        LivePdevTest::TearDown();
    }

    // A page of a fresh vector job on a printer DC with these settings.
    void OpenPage(const std::vector<SettingRow>& rows)
    {
        Close();
        host::ClearPrintJobs();
        std::vector<SettingRow> all = {{SettingId::RasterMode, 0}};
        all.insert(all.end(), rows.begin(), rows.end());
        ASSERT_NE(nullptr, OpenDcWith(all));
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"shapes";
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        documentOpen_ = true;
        ASSERT_GT(StartPage(hdc_), 0);
        pageOpen_ = true;
        ASSERT_EQ(4760, pdev_->flow.frameExtent.cx);
        ASSERT_EQ(6816, pdev_->flow.frameExtent.cy);
        // The object palette in force, as the page's first object leaves it (its bytes:
        // PclWritersTest), so that each case shows its own commands.
        pdev_->output.palette = 5;
        pdev_->output.penColors[5][0] = 0xFFFFFF;
        pdev_->output.penColors[5][1] = 0;
    }
    // Everything the job holds so far, the spool buffer's bytes included.
    std::string Sent() { return JobBytes() + Pending(); }
    // The bytes one drawing adds. Its first HP-GL/2 may take back the switch to PCL that
    // ended the page set-up, so what it adds starts where the streams first differ.
    std::string Drawn(const std::function<void(HDC)>& draw)
    {
        const std::string before = Sent();
        draw(hdc_);
        const std::string after = Sent();
        size_t same = 0;
        while (same < before.size() && same < after.size() && before[same] == after[same])
            ++same;
        return after.substr(same);
    }

    bool pageOpen_ = false;
};

// Drawing calls of one shape with the DC's objects made for it and freed after.
using Draw = std::function<void(HDC)>;

// Grey 128 as user pattern 128 of the printer's 16 x 16 matrix at 600 dpi, in PCL.
const std::string kGreyPattern = std::string("\x1b%0A\x1b*c128G\x1b*c44W\x14\x00\x01\x00\x00\x10\x00\x10\x02X\x02X", 29) +
                                 std::string(30, '\xFF') + std::string(2, '\x00') + "\x1b%0B";

// An 8 x 8 brush as downloaded pattern 256 (colour object, 300 dpi), in PCL.
std::string BrushPattern(const std::string& rows)
{
    return std::string("\x1b%0A\x1b*c256G\x1b*c20W\x15\x00\x01\x00\x00\x08\x00\x08\x01,\x01,", 29) + rows +
           "\x1b%0B";
}

const POINT kQuad[] = {{100, 100}, {200, 100}, {200, 300}, {150, 400}};

void WithObjects(HDC dc, HGDIOBJ pen, HGDIOBJ brush, const std::function<void()>& draw)
{
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    draw();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// Two rectangles as the clip; the shape is drawn through it.
void WithTwoRectClip(HDC dc, const RECT& a, const RECT& b, const std::function<void()>& draw)
{
    HRGN region = CreateRectRgn(a.left, a.top, a.right, a.bottom);
    HRGN second = CreateRectRgn(b.left, b.top, b.right, b.bottom);
    CombineRgn(region, region, second, RGN_OR);
    SelectClipRgn(dc, region);
    draw();
    SelectClipRgn(dc, nullptr);
    DeleteObject(second);
    DeleteObject(region);
}

struct ShapeRow {
    const char* name;
    std::vector<SettingRow> settings;
    Draw draw;
    std::string expected;
};

std::vector<ShapeRow> ShapeRows()
{
    return {
        {"line", {}, [](HDC dc) {
             MoveToEx(dc, 100, 200, nullptr);
             LineTo(dc, 300, 250);
         },
         "MC1,240IW0,0,4760,6816PW0.039PU100,6616PEO\xC5" "d\xC0;"},
        {"polyline", {}, [](HDC dc) { Polyline(dc, kQuad, 4); },
         "MC1,240IW0,0,4760,6816PW0.039PU100,6716PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2;"},
        {"polygon even-odd", {}, [](HDC dc) {
             WithObjects(dc, GetStockObject(BLACK_PEN), GetStockObject(BLACK_BRUSH), [dc] {
                 SetPolyFillMode(dc, ALTERNATE);
                 Polygon(dc, kQuad, 4);
             });
         },
         "IW0,0,4760,6816PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240FT1FP0PW0.039EP"},
        {"polygon winding", {}, [](HDC dc) {
             WithObjects(dc, GetStockObject(BLACK_PEN), GetStockObject(BLACK_BRUSH), [dc] {
                 SetPolyFillMode(dc, WINDING);
                 Polygon(dc, kQuad, 4);
             });
         },
         "IW0,0,4760,6816PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240FT1FP1PW0.039EP"},
        {"Bezier", {}, [](HDC dc) {
             const POINT curve[] = {{100, 100}, {150, 50}, {250, 150}, {300, 100}};
             PolyBezier(dc, curve, 4);
         },
         "MC1,240IW0,0,4760,6816PW0.039PU100,6716PDBZ150,6766,250,6666,300,6716"},
        {"rectangle of a thin pen", {}, [](HDC dc) {
             WithObjects(dc, GetStockObject(BLACK_PEN), GetStockObject(NULL_BRUSH),
                         [dc] { Rectangle(dc, 100, 100, 400, 300); });
         },
         "MC1,240IW0,0,4760,6816PW0.039PU100,6716RR300,-1PU100,6716RR1,-200PU100,6517RR300,-1PU399,6716RR1,-200"},
        {"rectangle of a wide pen", {}, [](HDC dc) {
             HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
             WithObjects(dc, wide, GetStockObject(NULL_BRUSH), [dc] { Rectangle(dc, 100, 100, 400, 300); });
             DeleteObject(wide);
         },
         "MC1,240IW0,0,4760,6816LA1,4,2,4,3,10PW0.211PU399,6716PEV\xC8\xBF\xBFN\xC5U\xC8\xBF\xBFM\xC5;"},
        {"ellipse", {}, [](HDC dc) {
             WithObjects(dc, GetStockObject(BLACK_PEN), GetStockObject(BLACK_BRUSH),
                         [dc] { Ellipse(dc, 100, 100, 400, 300); });
         },
         "IW0,0,4760,6816IP169,11035,675,11372;SC0,2,0,2;PU1,1PM0CI1PM2IP0,0,1016,1016;SC0,600,0,600;MC1,240FT1FP0PW0.039EP"},
        {"round rectangle", {}, [](HDC dc) {
             WithObjects(dc, GetStockObject(BLACK_PEN), GetStockObject(BLACK_BRUSH),
                         [dc] { RoundRect(dc, 100, 100, 400, 300, 40, 40); });
         },
         "IW0,0,4760,6816PU399,6696PM0PDBZ399,6708,390,6716,379,6716PEF\xC7\xBF;BZ108,6716,100,6708,100,6696PE\xBF~\xC3;BZ100,6526,108,6517,120,6517PEE\xC7\xBF;BZ390,6517,399,6526,399,6537PE\xBF}\xC3;PM2MC1,240FT1FP0PW0.039EP"},
        {"hatched fill", {}, [](HDC dc) {
             HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
             WithObjects(dc, GetStockObject(NULL_PEN), hatch, [dc] { Polygon(dc, kQuad, 4); });
             DeleteObject(hatch);
         },
         "IW0,0,4760,6816PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240" +
             BrushPattern("\xFF\x80\x80\x80\x80\x80\x80\x80") + "FT22,256FP0"},
        {"pattern fill", {}, [](HDC dc) {
             struct {
                 BITMAPINFOHEADER header;
                 RGBQUAD colors[2];
                 DWORD rows[8];
             } dib{{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
                   {{0, 0, 0, 0}, {255, 255, 255, 0}},
                   {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
             HBRUSH pattern = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
             WithObjects(dc, GetStockObject(NULL_PEN), pattern, [dc] { Polygon(dc, kQuad, 4); });
             DeleteObject(pattern);
         },
         "IW0,0,4760,6816PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240" +
             BrushPattern("\xAAU\xAAU\xAAU\xAAU") + "FT22,256FP0"},
        {"solid colour fill", {}, [](HDC dc) {
             HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
             WithObjects(dc, GetStockObject(NULL_PEN), red, [dc] { Polygon(dc, kQuad, 4); });
             DeleteObject(red);
         },
         "IW0,0,4760,6816PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240PC1,255,0,0FT1FP0"},
        {"grey fill as a grey pattern", {{SettingId::GrayAsBlack, 1}}, [](HDC dc) {
             HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
             WithObjects(dc, GetStockObject(NULL_PEN), grey, [dc] { Polygon(dc, kQuad, 4); });
             DeleteObject(grey);
         },
         "IW0,0,4760,6816PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240" + kGreyPattern + "FT22,128FP0"},
        {"grey line as screened vectors", {{SettingId::GrayAsBlack, 1}}, [](HDC dc) {
             HPEN grey = CreatePen(PS_SOLID, 0, RGB(128, 128, 128));
             WithObjects(dc, grey, GetStockObject(NULL_BRUSH), [dc] {
                 MoveToEx(dc, 100, 200, nullptr);
                 LineTo(dc, 300, 250);
             });
             DeleteObject(grey);
         },
         "MC1,240IW0,0,4760,6816PW0.039" + kGreyPattern + "SV22,128PU100,6616PEO\xC5" "d\xC0;"},
        {"fill on a complex clip", {}, [](HDC dc) {
             WithTwoRectClip(dc, {0, 0, 200, 200}, {120, 250, 500, 500}, [dc] {
                 WithObjects(dc, GetStockObject(NULL_PEN), GetStockObject(BLACK_BRUSH),
                             [dc] { Polygon(dc, kQuad, 4); });
             });
         },
         "PU100,6716PM0PEG\xC2\xBF\xBFP\xC5" "d\xC0H\xC2" "d\xC0W\xC8;PM2MC1,240FT1IW100,6615,201,6716FP0IW120,6414,202,6566FP0"},
        {"line on a complex clip", {}, [](HDC dc) {
             WithTwoRectClip(dc, {0, 0, 200, 200}, {250, 250, 500, 500}, [dc] {
                 MoveToEx(dc, 100, 100, nullptr);
                 LineTo(dc, 400, 400);
             });
         },
         "MC1,240IW0,0,4760,6816PW0.039PU100,6716PM0PEW\xC8X\xC8X\xC8W\xC8;PM2IW100,6616,200,6716EPIW250,6415,401,6566EP"},
    };
}

TEST_F(HpglShapesTest, EachShapeGivesItsHpgl2)
{
    for (const ShapeRow& row : ShapeRows()) {
        SCOPED_TRACE(row.name);
        OpenPage(row.settings);
        if (HasFatalFailure())
            return;
        const std::string drawn = Drawn(row.draw);
        EXPECT_STREAM(row.expected, drawn);
    }
}

TEST_F(HpglShapesTest, AnEllipseOutlineOnAComplexClipIsTracedThroughTheClip)
{
    OpenPage({});
    const std::string drawn = Drawn([](HDC dc) {
        WithTwoRectClip(dc, {0, 0, 200, 200}, {250, 250, 500, 500}, [dc] {
            WithObjects(dc, GetStockObject(BLACK_PEN), GetStockObject(NULL_BRUSH),
                        [dc] { Ellipse(dc, 100, 100, 400, 300); });
        });
    });
    // GDI gives the curves again as lines; no circle in a frame of its own, which would
    // leave the clip behind: the traced outline is edged once in each clip rectangle.
    EXPECT_EQ(std::string::npos, drawn.find("CI1")) << VisibleBytes(drawn);
    EXPECT_EQ(0u, drawn.find("MC1,240IW0,0,4760,6816PW0.039PU399,6617PM0PE")) << VisibleBytes(drawn);
    const std::string tail = ";PM2IW100,6616,200,6716EPIW250,6516,400,6566EP";
    ASSERT_GE(drawn.size(), tail.size());
    EXPECT_EQ(tail, drawn.substr(drawn.size() - tail.size()));
}

}  // namespace
