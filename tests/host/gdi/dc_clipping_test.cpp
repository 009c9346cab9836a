// A printer DC's clip region as the driver receives it: the CLIPOBJ of each drawing, its
// complexities, bounds and rectangles in batches, for rectangle, combined and elliptic clips.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ddi_standin::Call;

// RECTL has no comparison operator, and text makes a failed expectation readable: one rectangle
// becomes "(150,150,200,200)". An empty list gives an empty string.
std::string Text(const std::vector<RECTL>& rects)
{
    std::string text;
    for (const RECTL& r : rects)
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + ")";
    return text;
}

class DcClippingTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ASSERT_NE(nullptr, CreateDc());
        SelectObject(hdc_, GetStockObject(NULL_PEN));  // fills only: the drawing's bounds are the shape's
    }
    // The clip a filled rectangle of these pixels gets.
    Call FillClip(LONG left, LONG top, LONG right, LONG bottom)
    {
        // Drops earlier calls, so the first one recorded belongs to this rectangle.
        ClearCalls();
        // Right and bottom are the last pixels to fill, while Rectangle takes edges just past
        // them: 250 and 50 become 251 and 51, and these are the limits seen in the clip
        // rectangles.
        EXPECT_TRUE(Rectangle(hdc_, left, top, right + 1, bottom + 1));
        const std::vector<Call> calls = Calls();
        // When the driver was not called the result is a default Call, so tests for "nothing
        // drawn" look at Calls() instead.
        return calls.empty() ? Call{} : calls[0];
    }
};

TEST_F(DcClippingTest, ARectangleClipMakesDrawingsTrivialInsideAndRectangularAcross)
{
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(hdc_, 100, 100, 200, 200));
    const Call inside = FillClip(120, 120, 180, 180);
    EXPECT_EQ("DrvFillPath", inside.name);
    EXPECT_EQ(DC_TRIVIAL, inside.dComplexity);
    const Call across = FillClip(150, 150, 300, 300);
    EXPECT_EQ(DC_RECT, across.dComplexity);
    EXPECT_EQ(FC_RECT, across.fComplexity);
    // The drawing spans 150 to 301 and the clip 100 to 200, with right and bottom exclusive; what
    // they share is 150 to 200 in both directions.
    EXPECT_EQ(Text({{150, 150, 200, 200}}), Text({across.clipBounds}));
    EXPECT_EQ(Text({{150, 150, 200, 200}}), Text(across.clipRects));
    FillClip(300, 300, 400, 400);
    EXPECT_TRUE(Calls().empty()) << "wholly outside: nothing reaches the driver";
    // This clip is met with the one already set, 100 to 200, and the two share no pixel.
    EXPECT_EQ(NULLREGION, IntersectClipRect(hdc_, 0, 0, 50, 50));
    FillClip(0, 0, 50, 50);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(hdc_, nullptr));
    EXPECT_EQ(DC_TRIVIAL, FillClip(0, 0, 50, 50).dComplexity);
}

TEST_F(DcClippingTest, WithoutAClipThePageEdgeDecides)
{
    // The fixture's null pen would draw no line at all.
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    const struct {
        POINT to;
        BYTE complexity;
    } rows[] = {
        {{999, 0}, DC_TRIVIAL},   // the last pixel of the 1000-pixel page
        {{1000, 0}, DC_RECT},     // one past it
        {{0, 799}, DC_TRIVIAL},
        {{0, 800}, DC_RECT},
    };
    for (const auto& row : rows) {
        // One coordinate of each row is 0, so the sum names the row.
        SCOPED_TRACE(row.to.x + row.to.y);
        ClearCalls();
        MoveToEx(hdc_, 0, 0, nullptr);
        ASSERT_TRUE(LineTo(hdc_, row.to.x, row.to.y));
        ASSERT_EQ(1u, Calls().size());
        EXPECT_EQ(row.complexity, Calls()[0].dComplexity);
        // Bounds are exclusive at right and bottom and stop at the page: a line to x = 999 and one
        // to x = 1000 both give {0, 0, 1000, 1}, but the second lost a pixel and so is DC_RECT.
        EXPECT_EQ(Text({{0, 0, std::min<LONG>(row.to.x, 999) + 1, std::min<LONG>(row.to.y, 799) + 1}}),
                  Text({Calls()[0].clipBounds}));
    }
}

TEST_F(DcClippingTest, ACombinedClipIsEnumeratedInBatches)
{
    HRGN region = CreateRectRgn(0, 0, 100, 20);
    HRGN second = CreateRectRgn(0, 40, 100, 60);
    HRGN third = CreateRectRgn(200, 40, 300, 60);
    CombineRgn(region, region, second, RGN_OR);
    CombineRgn(region, region, third, RGN_OR);
    EXPECT_EQ(COMPLEXREGION, SelectClipRgn(hdc_, region));
    CombineRgn(region, region, region, RGN_DIFF);  // the DC keeps its own copy
    const Call call = FillClip(0, 0, 299, 99);
    EXPECT_EQ(DC_COMPLEX, call.dComplexity);
    EXPECT_EQ(FC_RECT4, call.fComplexity);
    // The drawing reaches down to 100, but the lowest rectangle of the region ends at 60.
    EXPECT_EQ(Text({{0, 0, 300, 60}}), Text({call.clipBounds}));
    EXPECT_EQ(3u, call.clipCount);
    EXPECT_EQ((std::vector<ULONG>{2, 1}), call.clipBatches) << "the stand-in's buffer holds two";
    // Rectangles come from top to bottom, and from left to right within the same rows.
    EXPECT_EQ(Text({{0, 0, 100, 20}, {0, 40, 100, 60}, {200, 40, 300, 60}}), Text(call.clipRects));
    const Call part = FillClip(50, 10, 250, 50);
    EXPECT_EQ(DC_COMPLEX, part.dComplexity);
    // Each rectangle is cut to the drawing, which spans 50 to 251 across and 10 to 51 down.
    EXPECT_EQ(Text({{50, 10, 100, 20}, {50, 40, 100, 51}, {200, 40, 251, 51}}), Text(part.clipRects));
    for (HRGN r : {region, second, third})
        DeleteObject(r);
}

TEST_F(DcClippingTest, AnEllipticClipGivesTheRowsOfItsPixels)
{
    HRGN ellipse = CreateEllipticRgn(0, 0, 4, 4);
    EXPECT_EQ(COMPLEXREGION, ExtSelectClipRgn(hdc_, ellipse, RGN_COPY));
    DeleteObject(ellipse);
    const Call call = FillClip(0, 0, 9, 9);
    EXPECT_EQ(DC_COMPLEX, call.dComplexity);
    // Row 0 covers pixels 1 and 2, rows 1 and 2 cover 0 to 3, and row 3 is like row 0. The two
    // equal middle rows come as one rectangle.
    EXPECT_EQ(Text({{1, 0, 3, 1}, {0, 1, 4, 3}, {1, 3, 3, 4}}), Text(call.clipRects));
}

TEST_F(DcClippingTest, ModesCombineWithTheCurrentClipOrTheWholePage)
{
    HRGN hole = CreateRectRgn(100, 0, 200, 800);
    EXPECT_EQ(COMPLEXREGION, ExtSelectClipRgn(hdc_, hole, RGN_DIFF)) << "the page without the hole";
    EXPECT_EQ(Text({{0, 0, 100, 800}, {200, 0, 1000, 800}}), Text(FillClip(0, 0, 999, 799).clipRects));
    // Adding the hole back leaves one rectangle, the whole page, so a drawing on the page is
    // trivial again.
    EXPECT_EQ(SIMPLEREGION, ExtSelectClipRgn(hdc_, hole, RGN_OR));
    EXPECT_EQ(DC_TRIVIAL, FillClip(0, 0, 999, 799).dComplexity);
    EXPECT_EQ(SIMPLEREGION, ExtSelectClipRgn(hdc_, hole, RGN_AND));
    // The clip is the hole itself after RGN_AND, and the exclusive or of a region with itself is
    // empty.
    EXPECT_EQ(NULLREGION, ExtSelectClipRgn(hdc_, hole, RGN_XOR));
    EXPECT_EQ(SIMPLEREGION, ExtSelectClipRgn(hdc_, nullptr, RGN_COPY)) << "no clip at all";

    // A value that no call here sets shows that the error below comes from the failed call.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(ERROR, ExtSelectClipRgn(hdc_, nullptr, RGN_AND));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(ERROR, ExtSelectClipRgn(hdc_, hole, 0));
    EXPECT_EQ(ERROR, SelectClipRgn(hdc_, reinterpret_cast<HRGN>(GetStockObject(BLACK_PEN))));
    EXPECT_EQ(DC_TRIVIAL, FillClip(0, 0, 999, 799).dComplexity) << "a failed call leaves the clip";
    // For a region SelectObject returns its complexity, not the object selected before.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SIMPLEREGION), SelectObject(hdc_, hole)) << "selecting a region clips";
    EXPECT_EQ(DC_RECT, FillClip(0, 0, 999, 799).dComplexity);
    DeleteObject(hole);
}

}  // namespace
