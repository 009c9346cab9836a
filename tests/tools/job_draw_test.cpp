// zbn36print: sheet positions to device pixels, and a drawn page's commands as the calls an
// application makes, seen where the driver receives them (the host's recording stand-in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/standin_printer.h"
#include "tools/zbn36print/job_draw.h"
#include "tools/zbn36print/job_file.h"

namespace {

using ddi_standin::Call;

// --- the mapping

TEST(JobDrawMapping, TenthsRoundHalfUpOnBothSidesOfZero)
{
    // Expected pixels are tenths * dpi / 254, since an inch holds 254 tenths of a millimetre,
    // rounded to the nearest pixel with exact halves going towards positive infinity. At 127 dpi
    // one tenth is exactly half a pixel: 1 gives 0.5 and becomes 1, -1 gives -0.5 and becomes 0,
    // -3 gives -1.5 and becomes -1. The negative rows matter because C++ division truncates
    // towards zero: adding half and dividing would turn -1 at 300 dpi into (-300 + 127) / 254 = 0
    // instead of -1.
    const struct {
        LONG tenths;
        int dpi;
        LONG pixels;
    } rows[] = {
        {0, 300, 0},
        {1, 300, 1},          // 1.18
        {-1, 300, -1},        // -1.18
        {2, 300, 2},          // 2.36
        {4, 300, 5},          // 4.72
        {1, 127, 1},          // 0.5 rounds up
        {-1, 127, 0},         // -0.5 rounds up too
        {3, 127, 2},          // 1.5
        {-3, 127, -1},        // -1.5
        {2540, 300, 3000},    // 254 mm: ten inches
        {2540, 600, 6000},
        {2540, 1200, 12000},
        {2100, 600, 4961},    // A4's width: 4960.6
        {100000, 1200, 472441},
        {-100000, 1200, -472441},   // -472440.94
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.tenths) + " at " + std::to_string(row.dpi));
        EXPECT_EQ(row.pixels, TenthsToPixels(row.tenths, row.dpi));
    }
}

TEST(JobDrawMapping, SheetPositionsLessThePrintableOffset)
{
    // The numbers are horizontal dpi, vertical dpi and the x and y offset of the printable area in
    // device pixels. They differ between the axes so that a swapped axis shows in the results.
    const SheetMapping mapping{600, 300, 100, 50};
    const POINT corner = SheetToDevice(mapping, POINT{0, 0});
    EXPECT_EQ(-100, corner.x);   // the sheet's corner lies in the unprintable margin
    EXPECT_EQ(-50, corner.y);
    // One inch is 254 tenths, so x is 600 - 100 = 500 and y is 300 - 50 = 250. The offset comes
    // off after the conversion because it is already in pixels.
    const POINT inch = SheetToDevice(mapping, POINT{254, 254});
    EXPECT_EQ(500, inch.x);
    EXPECT_EQ(250, inch.y);

    // A pen width is a length, so the offsets play no part in it. Here it follows the horizontal
    // 600 dpi: at the vertical 300 dpi the 1 mm pen would come to 12, not 24.
    EXPECT_EQ(0, PenPixels(mapping, 0));       // the cosmetic pen
    EXPECT_EQ(2, PenPixels(mapping, 1));       // 2.36
    EXPECT_EQ(24, PenPixels(mapping, 10));     // 1 mm at 600 dpi: 23.6
    // 1 * 100 / 254 is 0.39 and would round to 0, the value that stands for the cosmetic pen, so a
    // width above zero is held at one pixel or more.
    EXPECT_EQ(1, PenPixels(SheetMapping{100, 100, 0, 0}, 1));   // 0.39 pixels still draws
}

// --- the page on the stand-in: one tenth is one pixel, the printable area starts at (5, 7)

constexpr SheetMapping kMapping{254, 254, 5, 7};

// Writes recorded paths as one string that a table row can hold. POINTFIX coordinates count
// sixteenths of a pixel, so dividing by 16 gives whole pixels and drops the fraction. A "|" closes
// each batch, which makes the split into figures part of the comparison. No batches give an empty
// string.
std::string Points(const std::vector<host::PathBatch>& batches)
{
    std::string text;
    for (const host::PathBatch& batch : batches) {
        for (const POINTFIX& p : batch.points)
            text += std::to_string(p.x / 16) + "," + std::to_string(p.y / 16) + " ";
        text += "|";
    }
    return text;
}

// Joins the names in recorded order, so one comparison checks which calls came, how many there
// were and in what order. No calls give "", which the row with both a null pen and a null brush
// expects.
std::string Names(const std::vector<Call>& calls)
{
    std::string text;
    for (const Call& call : calls)
        text += (text.empty() ? "" : " ") + call.name;
    return text;
}

class JobDrawTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // hdc_ without checking it.
        ASSERT_NE(nullptr, CreateDc());
    }

    // Draws "page" + `lines` on the stand-in; the calls it made.
    std::vector<Call> Draw(const std::string& lines, JobMessage* error = nullptr)
    {
        JobFile job;
        JobMessage parsed;
        EXPECT_TRUE(ParseJobFile("page\n" + lines, &job, &parsed)) << parsed.line << ": " << parsed.text;
        // The EXPECT above does not leave the function, so a job without pages must return here
        // before drawnPages[0] is read.
        if (job.drawnPages.empty())
            return {};
        // Drops what an earlier Draw or the creation of the DC recorded, so the result holds this
        // page's calls alone.
        ClearCalls();
        JobMessage failure;
        JobMessage* out = error != nullptr ? error : &failure;
        const BOOL drawn = DrawJobPage(hdc_, kMapping, job.drawnPages[0], out);
        // Passing an error pointer says that the page is expected to fail; without one, drawing
        // must succeed. Either mismatch is reported with the message the page left.
        EXPECT_EQ(error == nullptr, drawn != FALSE) << out->line << ": " << out->text;
        return Calls();
    }
};

TEST_F(JobDrawTest, ShapesGoWhereTheSheetPositionsMapAndTakeTheirCalls)
{
    // With one tenth to the pixel, a position only loses the offset (5, 7): 15 27 becomes 10,20. A
    // rect of 15 27 115 127 covers 10,20 to 110,120, but GDI leaves out the right and bottom
    // edges, so its corners run to 109 and 119, starting at the top right and going
    // counterclockwise. The pen and brush pick the call: both give DrvStrokeAndFillPath, one alone
    // its stroke or fill, neither no call.
    const struct {
        const char* lines;
        const char* calls;
        const char* points;   // of the last call, in whole pixels
    } rows[] = {
        {"line 15 27 35 47", "DrvStrokePath", "10,20 30,40 |"},
        {"polyline 5 7 15 17 25 7", "DrvStrokePath", "0,0 10,10 20,0 |"},
        {"polygon 5 7 15 17 25 7", "DrvStrokeAndFillPath", "0,0 10,10 20,0 |"},
        {"polybezier 5 7 15 17 25 17 35 7", "DrvStrokePath", "0,0 10,10 20,10 30,0 |"},
        {"rect 15 27 115 127", "DrvStrokeAndFillPath", "109,20 10,20 10,119 109,119 |"},
        {"brush null\nrect 15 27 115 127", "DrvStrokePath", "109,20 10,20 10,119 109,119 |"},
        {"pen 0 #000000 null\nrect 15 27 115 127", "DrvFillPath", "109,20 10,20 10,119 109,119 |"},
        {"pen 0 #000000 null\nbrush null\nrect 15 27 115 127", "", ""},
        {"line -95 -93 1005 807", "DrvStrokePath", "-100,-100 1000,800 |"},   // off the page: GDI clips it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        const std::vector<Call> calls = Draw(row.lines);
        EXPECT_EQ(row.calls, Names(calls));
        // The row with null pen and null brush records nothing, and back() on an empty vector is
        // undefined.
        if (!calls.empty()) {
            EXPECT_EQ(row.points, Points(calls.back().path));
        }
    }
}

TEST_F(JobDrawTest, EllipsesAndRoundRectsSpanTheirBoxes)
{
    for (const char* lines : {"ellipse 15 27 115 77", "roundrect 15 27 115 77 20 10"}) {
        SCOPED_TRACE(lines);
        const std::vector<Call> calls = Draw(lines);
        ASSERT_EQ("DrvStrokeAndFillPath", Names(calls));
        EXPECT_EQ(10, calls[0].bounds.xLeft / 16);
        EXPECT_EQ(20, calls[0].bounds.yTop / 16);
        // The bounds are in sixteenths of a pixel, and the right and bottom values lie just past
        // the shape. Taking one sixteenth off first makes any right edge from 1745 to 1760 read as
        // pixel 109, the last one inside the box from 10 to 110.
        EXPECT_EQ(109, (calls[0].bounds.xRight - 1) / 16);
        EXPECT_EQ(69, (calls[0].bounds.yBottom - 1) / 16);
        EXPECT_GT(calls[0].curves, 4u) << "curved corners";
    }
}

TEST_F(JobDrawTest, PensBrushesAndModesReachTheDriver)
{
    // Each row pairs job lines with a check of the calls they lead to. The lambdas capture
    // nothing, so they convert to plain function pointers, and an ASSERT inside one returns from
    // that lambda only: the loop goes on with the next row. Colours are expected as COLORREF, red
    // in the lowest byte, so #123456 reads 0x563412.
    const struct {
        const char* lines;
        void (*check)(const std::vector<Call>& calls);
    } rows[] = {
        {"pen 0 #FF0000\nline 5 7 25 7",
         [](const std::vector<Call>& calls) {
             ASSERT_TRUE(calls[0].line.has_value());
             EXPECT_EQ(0u, calls[0].line->fl & LA_GEOMETRIC) << "width 0: cosmetic";
             // elWidth is a union: a cosmetic line keeps its width in the integer member l, a
             // geometric line in the float member e, which the wider pens below read.
             EXPECT_EQ(1, calls[0].line->elWidth.l);
             EXPECT_EQ(0x0000FFu, calls[0].brushColor);   // RGB(255, 0, 0)
         }},
        {"pen 0 #000000 dot\nline 5 7 25 7",
         [](const std::vector<Call>& calls) {
             EXPECT_EQ(static_cast<FLONG>(LA_STYLED), calls[0].line->fl);
         }},
        {"pen 10 #00FF00 dash\nline 5 7 25 7",
         [](const std::vector<Call>& calls) {
             // A pen from CreatePen turns solid when it is wider than one pixel, so both flags
             // together show that the wide dashed pen was made in another way.
             EXPECT_EQ(static_cast<FLONG>(LA_GEOMETRIC | LA_STYLED), calls[0].line->fl) << "a wide pen keeps its dashes";
             EXPECT_EQ(10.0f, calls[0].line->elWidth.e);
             EXPECT_EQ(static_cast<ULONG>(JOIN_ROUND), calls[0].line->iJoin);
             EXPECT_EQ(0x00FF00u, calls[0].brushColor);
         }},
        {"pen 3 #000000\nline 5 7 25 7",
         [](const std::vector<Call>& calls) {
             EXPECT_EQ(static_cast<FLONG>(LA_GEOMETRIC), calls[0].line->fl);
             EXPECT_EQ(3.0f, calls[0].line->elWidth.e);
         }},
        {"brush #123456\npen 0 #000000 null\nrect 5 7 25 27",
         [](const std::vector<Call>& calls) { EXPECT_EQ(0x563412u, calls[0].brushColor); }},
        {"brush hatch bdiagonal #0000FF\nrect 5 7 25 27",
         [](const std::vector<Call>& calls) {
             ASSERT_EQ(2u, calls.size());
             // A driver asks for the realized brush while it handles a drawing call, so the
             // realization may be recorded before or after that call. The check accepts both
             // orders.
             const bool realizedFirst = calls[0].name == "DrvRealizeBrush";
             const Call& realize = calls[realizedFirst ? 0 : 1];
             EXPECT_EQ("DrvRealizeBrush", realize.name);
             EXPECT_EQ(static_cast<ULONG>(HS_BDIAGONAL), realize.hatch);
             EXPECT_NE(nullptr, calls[realizedFirst ? 1 : 0].fillRealization);
         }},
        {"fillmode winding\npolygon 5 7 25 7 25 27",
         [](const std::vector<Call>& calls) { EXPECT_EQ(static_cast<FLONG>(FP_WINDINGMODE), calls[0].options); }},
        {"fillmode alternate\npolygon 5 7 25 7 25 27",
         [](const std::vector<Call>& calls) { EXPECT_EQ(static_cast<FLONG>(FP_ALTERNATEMODE), calls[0].options); }},
        {"rop2 xorpen\nline 5 7 25 7",
         [](const std::vector<Call>& calls) { EXPECT_EQ(static_cast<ULONG>(R2_XORPEN | R2_XORPEN << 8), calls[0].mix); }},
        {"rop2 maskpen\nline 5 7 25 7",
         [](const std::vector<Call>& calls) { EXPECT_EQ(static_cast<ULONG>(R2_MASKPEN | R2_MASKPEN << 8), calls[0].mix); }},
        {"rop2 mergepen\nline 5 7 25 7",
         [](const std::vector<Call>& calls) {
             EXPECT_EQ(static_cast<ULONG>(R2_MERGEPEN | R2_MERGEPEN << 8), calls[0].mix);
         }},
        {"rop2 notcopypen\nrop2 copypen\nline 5 7 25 7",
         [](const std::vector<Call>& calls) {
             // The later rop2 line replaces the earlier one. A mix holds the foreground mode in
             // its low byte and the background mode in the next, so the same mode is expected
             // twice.
             EXPECT_EQ(static_cast<ULONG>(R2_COPYPEN | R2_COPYPEN << 8), calls[0].mix);
         }},
        {"fillrect 15 27 115 127 #FF0000",
         [](const std::vector<Call>& calls) {
             ASSERT_EQ(1u, calls.size());
             EXPECT_EQ("DrvBitBlt", calls[0].name);
             EXPECT_EQ(10, calls[0].target.left);
             EXPECT_EQ(20, calls[0].target.top);
             // The target's right and bottom are exclusive, so they are the mapped corners
             // themselves, 115 - 5 = 110 and 127 - 7 = 120, not the 109 and 119 of an outlined
             // rect.
             EXPECT_EQ(110, calls[0].target.right);
             EXPECT_EQ(120, calls[0].target.bottom);
             EXPECT_EQ(0xF0F0u, calls[0].mix) << "PATCOPY";
             EXPECT_EQ(0x0000FFu, calls[0].brushColor);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        const std::vector<Call> calls = Draw(row.lines);
        // The checks read calls[0] without a test of their own.
        ASSERT_FALSE(calls.empty());
        row.check(calls);
    }
}

TEST_F(JobDrawTest, ClipsIntersectUntilNone)
{
    // The null pen leaves one fill call per page, so the clip it carries can be read from
    // calls[0].
    const char* fill = "\npen 0 #000000 null\nrect 5 7 305 307";   // (0, 0) to (300, 300) in pixels
    std::vector<Call> calls = Draw(std::string("clip rect 105 107 205 207") + fill);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(DC_RECT, calls[0].dComplexity);
    EXPECT_EQ(100, calls[0].clipBounds.left);
    EXPECT_EQ(200, calls[0].clipBounds.bottom);

    // The second clip covers 150 to 300 in x; cut with the first, which covers 100 to 200, it
    // leaves 150 to 200.
    calls = Draw(std::string("clip rect 105 107 205 207\nclip rect 155 7 305 307") + fill);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(150, calls[0].clipBounds.left) << "the second clip narrows the first";
    EXPECT_EQ(200, calls[0].clipBounds.right);

    calls = Draw(std::string("clip ellipse 5 7 105 107") + fill);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(DC_COMPLEX, calls[0].dComplexity);
    EXPECT_EQ(0, calls[0].clipBounds.left);
    EXPECT_EQ(100, calls[0].clipBounds.right);

    calls = Draw(std::string("clip ellipse 5 7 105 107\nclip none") + fill);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(DC_TRIVIAL, calls[0].dComplexity);

    // The squares cover 0 to 10 and 100 to 110 and share nothing. Draw is called without an error
    // pointer, so the page must still count as drawn.
    calls = Draw(std::string("clip rect 5 7 15 17\nclip rect 105 107 115 117") + fill);
    EXPECT_TRUE(calls.empty()) << "disjoint clips leave nothing to draw";
}

TEST_F(JobDrawTest, PathsDrawOnceWithTheirFigures)
{
    const struct {
        const char* draw;
        const char* call;
    } rows[] = {
        {"strokepath", "DrvStrokePath"},
        {"fillpath", "DrvFillPath"},
        {"strokeandfillpath", "DrvStrokeAndFillPath"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.draw);
        // The bracket gathers an open line and a closed rectangle, and the drawing command must
        // pass both in one driver call, as two batches.
        const std::vector<Call> calls =
            Draw(std::string("beginpath\nline 5 7 25 7\nrect 105 107 125 127\nendpath\n") + row.draw);
        ASSERT_EQ(row.call, Names(calls));
        EXPECT_EQ("0,0 20,0 |119,100 100,100 100,119 119,119 |", Points(calls[0].path));
    }
}

// Each page starts from the DC's first state, whatever the page before it left.
TEST_F(JobDrawTest, EveryPageStartsFromTheFirstState)
{
    // Changes pen, brush, fill mode, raster mode and clip, and uses a path, so that a setting
    // surviving into the next page shows up below. The clip leaves a square of 10 pixels, which
    // would cut into the polygon.
    Draw("pen 10 #FF0000 dash\nbrush hatch cross #00FF00\nfillmode winding\nrop2 xorpen\nclip rect 5 7 15 17\n"
         "beginpath\nline 5 7 15 7\nendpath\nstrokepath");
    const std::vector<Call> calls = Draw("polygon 5 7 25 7 25 27");
    ASSERT_EQ("DrvStrokeAndFillPath", Names(calls));
    EXPECT_EQ(0u, calls[0].brushColor) << "black pen";
    EXPECT_EQ(0xFFFFFFu, calls[0].fillColor) << "white brush";
    EXPECT_EQ(static_cast<FLONG>(FP_ALTERNATEMODE), calls[0].options);
    EXPECT_EQ(static_cast<ULONG>(R2_COPYPEN | R2_COPYPEN << 8), calls[0].mix);
    EXPECT_EQ(DC_TRIVIAL, calls[0].dComplexity);
    EXPECT_EQ(0u, calls[0].line->fl);
}

TEST_F(JobDrawTest, ThePageDeletesWhatItMade)
{
    // Counted after SetUp, so the DC's own objects are in both numbers. GDI does not delete a pen
    // or brush that is still selected, so the count returns to this value only if the page puts
    // the first objects back before deleting its own.
    const size_t before = host::LiveGdiObjects();
    Draw("pen 10 #FF0000\npen 0 #00FF00 dot\nbrush #0000FF\nbrush hatch cross #000000\nbrush null\n"
         "brush #FFFFFF\nclip ellipse 5 7 105 107\nfillrect 5 7 15 17 #000000\nrect 5 7 25 27");
    EXPECT_EQ(before, host::LiveGdiObjects());
}

// A call that fails ends the page at its line, with what failed; nothing it made stays.
TEST_F(JobDrawTest, AFailedCallNamesItsLine)
{
    const struct {
        const char* name;
        void (*configure)(ddi_standin::Config* config);
        const char* lines;
        int line;
        const char* text;
    } rows[] = {
        {"stroke", [](ddi_standin::Config* c) { c->strokeResult = static_cast<BOOL>(DDI_ERROR); },
         "pen 0 #000000\nline 5 7 25 7", 3, "LineTo failed"},
        {"polyline", [](ddi_standin::Config* c) { c->strokeResult = static_cast<BOOL>(DDI_ERROR); },
         "brush #FF0000\npolyline 5 7 25 7 25 27", 3, "Polyline failed"},
        {"fill", [](ddi_standin::Config* c) { c->fillResult = static_cast<BOOL>(DDI_ERROR); },
         "pen 0 #000000 null\nbrush hatch cross #000000\npolygon 5 7 25 7 25 27", 4, "Polygon failed"},
        {"stroke and fill", [](ddi_standin::Config* c) { c->strokeAndFillResult = static_cast<BOOL>(DDI_ERROR); },
         "pen 10 #000000\nellipse 5 7 25 27", 3, "Ellipse failed"},
        {"path", [](ddi_standin::Config* c) { c->strokeAndFillResult = static_cast<BOOL>(DDI_ERROR); },
         "beginpath\nrect 5 7 15 17\nendpath\nstrokeandfillpath", 5, "StrokeAndFillPath failed"},
        {"blit", [](ddi_standin::Config* c) { c->bitBltResult = FALSE; }, "brush #000000\nfillrect 5 7 15 17 #00FF00",
         3, "FillRect failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp already made a DC with the default behaviour; each row replaces it with one whose
        // driver fails as configured.
        DeleteDC(hdc_);
        ddi_standin::Config config;
        row.configure(&config);
        ASSERT_NE(nullptr, CreateDc(config));
        // Taken after CreateDc, so the new DC does not count as something the page left behind.
        const size_t before = host::LiveGdiObjects();
        JobMessage error;
        Draw(row.lines, &error);
        EXPECT_EQ(row.line, error.line);
        // rfind with position 0 matches at the start only, which makes this a prefix test; the
        // error number after it is left open.
        EXPECT_EQ(0u, error.text.rfind(std::string(row.text) + " (last error ", 0)) << error.text;
        EXPECT_EQ(before, host::LiveGdiObjects());
    }
}

}  // namespace

namespace {

// Text commands on a stand-in that hooks text and offers Courier.
class JobTextTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ddi_standin::Config config;
        config.hooks |= HOOK_TEXTOUT;
        config.deviceFonts = {ddi_standin::DeviceFont{u"Courier"}};
        // Read once while the DC is created, so a derived fixture has to set textResult_ before it
        // calls this SetUp.
        config.textResult = textResult_;
        ASSERT_NE(nullptr, CreateDc(config));
    }

    // Unlike JobDrawTest's Draw, this one expects success throughout and returns just the text
    // calls. The full record stays in Calls() for a test that needs the other drawing too.
    std::vector<Call> Draw(const std::string& lines, std::vector<JobMessage>* warnings = nullptr)
    {
        JobFile job;
        JobMessage parsed;
        EXPECT_TRUE(ParseJobFile("page\n" + lines, &job, &parsed)) << parsed.line << ": " << parsed.text;
        ClearCalls();
        JobMessage failure;
        EXPECT_TRUE(DrawJobPage(hdc_, kMapping, job.drawnPages[0], &failure, warnings)) << failure.text;
        std::vector<Call> texts;
        for (const Call& call : Calls())
            if (call.name == "DrvTextOut")
                texts.push_back(call);
        return texts;
    }

    BOOL textResult_ = TRUE;
};

TEST_F(JobTextTest, TextTakesItsFontColourBackgroundAndTopLeftCorner)
{
    // 12 points at 254 dpi: an em of 42 pixels, Courier's ascent 34 and advance 25 of them.
    std::vector<Call> texts = Draw("font \"Courier\" 12\ntextcolor #FF0000\nbkmode transparent\ntext 15 27 \"ab\"");
    ASSERT_EQ(1u, texts.size());
    const Call& call = texts[0];
    EXPECT_EQ(u"ab", call.text);
    ASSERT_EQ(2u, call.glyphs.size());
    EXPECT_EQ(10, call.glyphs[0].ptl.x);
    // Glyph positions lie on the baseline, so the top-left corner at y 20 puts them one ascent
    // lower, at 54. The second glyph follows one advance to the right, 10 + 25 = 35.
    EXPECT_EQ(20 + 34, call.glyphs[0].ptl.y);
    EXPECT_EQ(35, call.glyphs[1].ptl.x);
    EXPECT_EQ(0x0000FFu, call.brushColor);
    EXPECT_FALSE(call.opaque.has_value());
    EXPECT_EQ(1u, call.iFace);

    texts = Draw("font \"Courier\" 12 bold angle 900\nbkmode opaque #00FF00\ntext 15 27 \"a\"");
    ASSERT_EQ(1u, texts.size());
    EXPECT_NE(0u, texts[0].fontType & FO_SIM_BOLD);
    // At 900 tenths of a degree the baseline runs up the page and the ascent points left, so the
    // baseline moves 34 pixels right of the point and y stays at 20.
    EXPECT_EQ(10 + 34, texts[0].glyphs[0].ptl.x) << "turned up: the top-left corner stays at the point";
    EXPECT_EQ(20, texts[0].glyphs[0].ptl.y);
    ASSERT_TRUE(texts[0].opaque.has_value());
    EXPECT_EQ(0x00FF00u, texts[0].opaqueColor);

    texts = Draw("text 15 27 \"x\"");
    ASSERT_EQ(1u, texts.size());
    EXPECT_TRUE(texts[0].opaque.has_value()) << "each page starts opaque white, black text";
    EXPECT_EQ(0xFFFFFFu, texts[0].opaqueColor);
    EXPECT_EQ(0u, texts[0].brushColor);
}

class JobRefusedTextTest : public JobTextTest {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which copies the value into the driver's
        // configuration.
        textResult_ = FALSE;
        JobTextTest::SetUp();
    }
};

TEST_F(JobRefusedTextTest, ARefusedTextIsAWarningOfItsLine)
{
    std::vector<JobMessage> warnings;
    Draw("font \"Courier\" 12\ntext 15 27 \"ab\"\nline 0 0 10 10", &warnings);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(3, warnings[0].line);
    EXPECT_EQ("TextOutW failed (last error 0): the driver did not print this text", warnings[0].text);
    EXPECT_EQ("DrvTextOut DrvStrokePath", Names(Calls())) << "the page goes on";
}

// image and patblt: StretchDIBits of the whole picture into the box (mirrored when the box runs
// backwards), in the page's COLORONCOLOR mode; PatBlt with the current brush.
class JobImageTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ddi_standin::Config config;
        config.hooks = ddi_standin::kDrawingHooks | ddi_standin::kImageHooks;
        ASSERT_NE(nullptr, CreateDc(config));
    }
};

TEST_F(JobImageTest, ImagesStretchIntoTheirBoxesAndPatternBlitsTakeTheBrush)
{
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile("page\nimage 15 27 55 47 \"a.bmp\" srcand\nimage 55 27 15 47 \"a.bmp\"\n"
                             "brush #FF0000\npatblt 15 27 25 37 patinvert",
                             &job, &error))
        << error.text;
    // A 4-by-2 picture of 24 bits, as the reader leaves it: header, then bottom-up rows.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    std::vector<BYTE> dib(reinterpret_cast<const BYTE*>(&header), reinterpret_cast<const BYTE*>(&header + 1));
    // A row is 4 pixels of 3 bytes, 12 in all and already a multiple of four, so two rows need 24
    // bytes without padding.
    dib.resize(dib.size() + 24, 0);
    // Rows are stored bottom-up, so the top row starts after the first 12 bytes, and red is the
    // third byte of a pixel stored blue, green, red.
    dib[sizeof(header) + 12 + 2] = 0xFF;  // the top row's first pixel red
    job.drawnPages[0].commands[0].pattern = dib;
    job.drawnPages[0].commands[1].pattern = dib;
    ClearCalls();
    ASSERT_TRUE(DrawJobPage(hdc_, kMapping, job.drawnPages[0], &error)) << error.text;
    const std::vector<Call> calls = Calls();
    // The image with srcand needs the call that takes a raster operation; the plain copy goes to
    // DrvStretchBlt, and patblt, having no source, to DrvBitBlt.
    ASSERT_EQ("DrvStretchBltROP DrvStretchBlt DrvBitBlt", Names(calls));
    EXPECT_EQ(10, calls[0].target.left);
    EXPECT_EQ(20, calls[0].target.top);
    EXPECT_EQ(50, calls[0].target.right);
    EXPECT_EQ(40, calls[0].target.bottom);
    EXPECT_EQ(0x8888u, calls[0].mix);
    EXPECT_EQ(4, calls[0].sourceRect->right);
    EXPECT_EQ(2, calls[0].sourceRect->bottom);
    EXPECT_EQ(static_cast<ULONG>(COLORONCOLOR), calls[0].stretchMode);
    // The second box runs from x 55 to 15, so the target keeps left 50 greater than right 10; the
    // reversed order is what tells the driver to mirror.
    EXPECT_EQ(50, calls[1].target.left) << "mirrored";
    EXPECT_EQ(10, calls[1].target.right);
    EXPECT_EQ(0x0000FFu, calls[1].sourceRow[0]);
    EXPECT_EQ(0x5A5Au, calls[2].mix);
    EXPECT_EQ(0x0000FFu, calls[2].brushColor);
}

}  // namespace
