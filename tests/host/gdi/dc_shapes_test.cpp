// Filled shapes and PatBlt on a printer DC: the closed figures GDI builds (rectangles without
// their right and bottom edges, ellipses of four curves), which pen and brush they go with, the
// fill mode, and PatBlt's rectangle, ROP4 and brush.
#include "tests/support/path_text.h"
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using path_text::Text;
using path_text::Px;
using path_text::kBegin;

using ddi_standin::Call;

constexpr FLONG kClosed = kBegin | PD_ENDSUBPATH | PD_CLOSEFIGURE;

class DcShapesTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ASSERT_NE(nullptr, CreateDc());
    }
};

TEST_F(DcShapesTest, ARectangleIsAClosedFigureWithoutItsRightAndBottomEdges)
{
    // The corners are sorted to (10, 10) and (20, 30), then the right and bottom edges drop out:
    // 20 - 1 = 19 and 30 - 1 = 29. The figure starts at the top right and goes round by the top
    // left.
    ASSERT_TRUE(Rectangle(hdc_, 20, 30, 10, 10)) << "corners in any order";
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    const Call& call = calls[0];
    EXPECT_EQ("DrvStrokeAndFillPath", call.name);
    EXPECT_EQ(Text({{kClosed, {Px(19, 10), Px(10, 10), Px(10, 29), Px(19, 29)}}}), Text(call.path));
    EXPECT_EQ(4u, call.curves) << "three lines and the closing one";
    EXPECT_EQ(static_cast<FLONG>(PO_ALL_INTEGERS), call.pathFlags);
    EXPECT_EQ(0u, call.brushColor) << "the black pen strokes";
    EXPECT_EQ(0xFFFFFFu, call.fillColor) << "the white brush fills";
    EXPECT_EQ(static_cast<FLONG>(FP_ALTERNATEMODE), call.options);
    // R2_COPYPEN is 0x0D, held once for the foreground and once for the background.
    EXPECT_EQ(0x0D0Du, call.mix);
}

TEST_F(DcShapesTest, ThePenAndBrushChooseTheCall)
{
    const struct {
        int pen;
        int brush;
        const char* call;
    } rows[] = {
        {BLACK_PEN, WHITE_BRUSH, "DrvStrokeAndFillPath"},
        {NULL_PEN, GRAY_BRUSH, "DrvFillPath"},
        {WHITE_PEN, NULL_BRUSH, "DrvStrokePath"},
        {NULL_PEN, NULL_BRUSH, nullptr},
    };
    for (const auto& row : rows) {
        // Stock indices are below 100, so the sum names the pair: BLACK_PEN 7 with WHITE_BRUSH 0
        // gives 700.
        SCOPED_TRACE(row.pen * 100 + row.brush);
        ClearCalls();
        SelectObject(hdc_, GetStockObject(row.pen));
        SelectObject(hdc_, GetStockObject(row.brush));
        ASSERT_TRUE(Rectangle(hdc_, 0, 0, 50, 50));
        const std::vector<Call> calls = Calls();
        // With neither pen nor brush the call still succeeds but the driver hears nothing, so
        // there is no calls[0] to look at.
        ASSERT_EQ(row.call != nullptr ? 1u : 0u, calls.size());
        if (row.call == nullptr)
            continue;
        EXPECT_EQ(row.call, calls[0].name);
        // When only one of the two is drawn, its colour arrives in brushColor: the brush's for a
        // fill, the pen's for a stroke.
        if (row.brush == GRAY_BRUSH) {
            EXPECT_EQ(0x808080u, calls[0].brushColor);
        }
        if (row.pen == WHITE_PEN) {
            EXPECT_EQ(0xFFFFFFu, calls[0].brushColor);
        }
    }
}

TEST_F(DcShapesTest, PolygonsCloseTheirFiguresAndFillInTheDcsMode)
{
    const POINT points[] = {{0, 0}, {100, 0}, {50, 80}, {200, 200}, {250, 200}, {225, 250}};
    const INT counts[] = {3, 3};
    ASSERT_TRUE(Polygon(hdc_, points, 3));
    // The setter answers the previous mode, which proves the default; the first polygon has
    // already been drawn with it.
    EXPECT_EQ(ALTERNATE, SetPolyFillMode(hdc_, WINDING));
    ASSERT_TRUE(PolyPolygon(hdc_, points, counts, 2));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(Text({{kClosed, {Px(0, 0), Px(100, 0), Px(50, 80)}}}), Text(calls[0].path));
    EXPECT_EQ(static_cast<FLONG>(FP_ALTERNATEMODE), calls[0].options);
    EXPECT_EQ(Text({{kClosed, {Px(0, 0), Px(100, 0), Px(50, 80)}}, {kClosed, {Px(200, 200), Px(250, 200), Px(225, 250)}}}),
              Text(calls[1].path));
    EXPECT_EQ(static_cast<FLONG>(FP_WINDINGMODE), calls[1].options);
    // Each triangle counts two lines and its closing one, so two make 6.
    EXPECT_EQ(6u, calls[1].curves);

    // A figure of one point refuses the whole call, although the first figure is valid; the log
    // stays at two calls.
    const INT bad[] = {3, 1};
    EXPECT_FALSE(PolyPolygon(hdc_, points, bad, 2));
    EXPECT_FALSE(Polygon(hdc_, points, 1));
    EXPECT_EQ(0, SetPolyFillMode(hdc_, 3));
    EXPECT_EQ(2u, Calls().size());
}

TEST_F(DcShapesTest, AnEllipseIsOneFigureOfFourCurvesMarkedAsAnEllipse)
{
    ASSERT_TRUE(Ellipse(hdc_, 0, 0, 21, 11));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    const Call& call = calls[0];
    EXPECT_EQ(static_cast<FLONG>(PO_ELLIPSE), call.pathFlags & (PO_ELLIPSE | PO_BEZIERS));
    // Without its right and bottom edges the box is 20 by 10 pixels, or 320 by 160 units, with its
    // centre at (160, 80). Control points lie about 0.5523 of a radius from the axis: 160 * 0.5523
    // is about 88, giving 72 and 248; 80 * 0.5523 is about 44, giving 36 and 124.
    const std::vector<POINTFIX> expected = {
        {320, 80}, {320, 36}, {248, 0},   {160, 0},   {72, 0},    {0, 36},  {0, 80},
        {0, 124},  {72, 160}, {160, 160}, {248, 160}, {320, 124}, {320, 80},
    };
    EXPECT_EQ(Text({{kClosed | PD_BEZIERS, expected}}), Text(call.path));
    EXPECT_EQ(5u, call.curves) << "four curves and the (empty) closing line";
}

TEST_F(DcShapesTest, ARoundRectangleJoinsQuarterCurvesWithLines)
{
    ASSERT_TRUE(RoundRect(hdc_, 0, 0, 101, 51, 20, 10));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    // The box is 1600 by 800 units and the corner radii 160 by 80. A batch holds one kind of
    // segment and goes on from the last point of the batch before, so just the first carries a
    // start point. Four curves, three lines and the closing line make the 8 curves below.
    const std::vector<host::PathBatch> expected = {
        {kBegin | PD_BEZIERS, {{1600, 80}, {1600, 36}, {1528, 0}, {1440, 0}}},
        {0, {{160, 0}}},
        {PD_BEZIERS, {{72, 0}, {0, 36}, {0, 80}}},
        {0, {{0, 720}}},
        {PD_BEZIERS, {{0, 764}, {72, 800}, {160, 800}}},
        {0, {{1440, 800}}},
        {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{1528, 800}, {1600, 764}, {1600, 720}}},
    };
    EXPECT_EQ(Text(expected), Text(calls[0].path));
    EXPECT_EQ(static_cast<FLONG>(PO_BEZIERS), calls[0].pathFlags);
    EXPECT_EQ(8u, calls[0].curves);
}

TEST_F(DcShapesTest, PatBltIsABitBltOfTheBrush)
{
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    // The low byte of the ROP4 applies to the foreground and the high byte to the background.
    // PATCOPY is F0 in both, but a transparent hatch takes AA, which leaves the destination alone,
    // for its gaps.
    const struct {
        HGDIOBJ brush;
        int bkMode;
        DWORD rop;
        bool brushGiven;
        ULONG rop4;
    } rows[] = {
        {GetStockObject(WHITE_BRUSH), OPAQUE, PATCOPY, true, 0xF0F0},
        {GetStockObject(WHITE_BRUSH), TRANSPARENT, PATCOPY, true, 0xF0F0},
        {GetStockObject(BLACK_BRUSH), OPAQUE, PATINVERT, true, 0x5A5A},
        {hatch, OPAQUE, PATCOPY, true, 0xF0F0},
        {hatch, TRANSPARENT, PATCOPY, true, 0xAAF0},  // the gaps keep the page
        {hatch, OPAQUE, DSTINVERT, false, 0x5555},
        {hatch, OPAQUE, BLACKNESS, false, 0x0000},
        {GetStockObject(WHITE_BRUSH), OPAQUE, WHITENESS, false, 0xFFFF},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        ClearCalls();
        SelectObject(hdc_, rows[i].brush);
        SetBkMode(hdc_, rows[i].bkMode);
        // A negative width extends to the left: 10 and -5 cover x from 5 to 10, and height 30
        // covers y from 20 to 50.
        ASSERT_TRUE(PatBlt(hdc_, 10, 20, -5, 30, rows[i].rop));
        const std::vector<Call> calls = Calls();
        const Call* blt = nullptr;
        for (const Call& call : calls)
            if (call.name == "DrvBitBlt")
                blt = &call;
        ASSERT_NE(nullptr, blt);
        EXPECT_EQ(5, blt->target.left);
        EXPECT_EQ(20, blt->target.top);
        EXPECT_EQ(10, blt->target.right);
        EXPECT_EQ(50, blt->target.bottom);
        EXPECT_EQ(rows[i].rop4, blt->mix);
        EXPECT_EQ(rows[i].brushGiven, blt->brushGiven);
        EXPECT_EQ(DC_TRIVIAL, blt->dComplexity);
    }
    // The hatch has to leave the DC first, as a selected object cannot be deleted.
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

TEST_F(DcShapesTest, NothingToPaintDrawsNothing)
{
    SelectObject(hdc_, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(hdc_, 0, 0, 10, 10, PATCOPY)) << "a hollow brush";
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(PatBlt(hdc_, 0, 0, 0, 10, PATCOPY));
    EXPECT_TRUE(Rectangle(hdc_, 5, 5, 5, 20));
    EXPECT_TRUE(PatBlt(hdc_, 2000, 0, 10, 10, PATCOPY)) << "off the page";
    EXPECT_TRUE(Ellipse(hdc_, -100, -100, -50, -50));
    EXPECT_TRUE(Calls().empty());
    // 2^27 pixels times 16 is 2^31, one more than a LONG holds, so this fails instead of quietly
    // drawing nothing like the calls above.
    EXPECT_FALSE(Rectangle(hdc_, 0, 0, 1 << 27, 1));
}

}  // namespace
