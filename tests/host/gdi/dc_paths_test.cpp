// Path brackets on a printer DC: the figures recorded between BeginPath and EndPath, drawn once by
// StrokePath, FillPath (which closes open figures) or StrokeAndFillPath, then gone.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ddi_standin::Call;

std::string Text(const std::vector<host::PathBatch>& batches)
{
    std::string text;
    for (const host::PathBatch& batch : batches) {
        text += std::to_string(batch.flags) + ":";
        for (const POINTFIX& p : batch.points)
            text += std::to_string(p.x / 16) + "," + std::to_string(p.y / 16) + " ";
        text += "|";
    }
    return text;
}

// Driver paths use 28.4 fixed point: pixel 10 becomes 160, and Text divides by 16 to get 10 back.
POINTFIX Px(LONG x, LONG y)
{
    return POINTFIX{x * 16, y * 16};
}

constexpr FLONG kBegin = PD_BEGINSUBPATH | PD_RESETSTYLE;
constexpr FLONG kEnd = PD_ENDSUBPATH;

class DcPathsTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ASSERT_NE(nullptr, CreateDc());
    }
    // Two figures: an open one from the current position (10, 10), and a closed triangle.
    void RecordFigures()
    {
        // The move comes before BeginPath, so the first figure can get its start at (10, 10) only
        // from the DC's current position.
        MoveToEx(hdc_, 10, 10, nullptr);
        ASSERT_TRUE(BeginPath(hdc_));
        LineTo(hdc_, 50, 10);
        LineTo(hdc_, 50, 50);
        const POINT triangle[] = {{100, 100}, {200, 100}, {150, 180}};
        Polygon(hdc_, triangle, 3);
        ASSERT_TRUE(EndPath(hdc_));
        EXPECT_TRUE(Calls().empty()) << "nothing is drawn while recording";
    }
};

TEST_F(DcPathsTest, EachDrawingCallOfAPathDrawsItsFiguresOnce)
{
    const struct {
        BOOL (*draw)(HDC);
        const char* call;
        FLONG firstEnd;  // the open figure's end: closed by filling
    } rows[] = {
        {StrokePath, "DrvStrokePath", kEnd},
        {FillPath, "DrvFillPath", kEnd | PD_CLOSEFIGURE},
        {StrokeAndFillPath, "DrvStrokeAndFillPath", kEnd | PD_CLOSEFIGURE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        // RecordFigures expects an empty log, which the previous row's draw would otherwise have
        // filled.
        ClearCalls();
        RecordFigures();
        ASSERT_TRUE(row.draw(hdc_));
        const std::vector<Call> calls = Calls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(row.call, calls[0].name);
        // For StrokePath the open figure's flags are 1 | 4 | 2, so its text begins "7:10,10
        // 50,10"; the two filling calls add 8 for the closed end, which makes 15.
        EXPECT_EQ(Text({{kBegin | row.firstEnd, {Px(10, 10), Px(50, 10), Px(50, 50)}},
                        {kBegin | kEnd | PD_CLOSEFIGURE, {Px(100, 100), Px(200, 100), Px(150, 180)}}}),
                  Text(calls[0].path));
        // A marker value: the error read below must then have been set by the failed draw.
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(row.draw(hdc_)) << "the path is gone";
        EXPECT_EQ(static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE), GetLastError());
    }
}

TEST_F(DcPathsTest, MovesStartFiguresAndShapesKeepTheirCurvesButNotTheEllipseMark)
{
    ASSERT_TRUE(BeginPath(hdc_));
    MoveToEx(hdc_, 0, 0, nullptr);
    LineTo(hdc_, 10, 0);
    MoveToEx(hdc_, 20, 20, nullptr);
    MoveToEx(hdc_, 30, 30, nullptr);  // a lone move leaves no figure
    LineTo(hdc_, 40, 30);
    Ellipse(hdc_, 0, 0, 33, 33);
    LineTo(hdc_, 40, 40);  // from the current position, not from the ellipse
    ASSERT_TRUE(EndPath(hdc_));
    ASSERT_TRUE(StrokePath(hdc_));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    const std::vector<host::PathBatch>& path = calls[0].path;
    ASSERT_EQ(4u, path.size());
    EXPECT_EQ(Text({{kBegin | kEnd, {Px(0, 0), Px(10, 0)}}, {kBegin | kEnd, {Px(30, 30), Px(40, 30)}}}),
              Text({path[0], path[1]}));
    EXPECT_EQ(kBegin | PD_BEZIERS | kEnd | PD_CLOSEFIGURE, path[2].flags);
    EXPECT_EQ(Text({{kBegin | kEnd, {Px(40, 30), Px(40, 40)}}}), Text({path[3]}));
    // An ellipse among lines makes the whole path a Bezier path but no longer an ellipse.
    EXPECT_EQ(static_cast<FLONG>(PO_BEZIERS), calls[0].pathFlags & (PO_BEZIERS | PO_ELLIPSE));
}

TEST_F(DcPathsTest, BracketsOutOfOrderAreRefused)
{
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(EndPath(hdc_));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE), GetLastError());
    EXPECT_FALSE(StrokePath(hdc_));
    ASSERT_TRUE(BeginPath(hdc_));
    LineTo(hdc_, 5, 5);
    EXPECT_FALSE(FillPath(hdc_)) << "the bracket is still open";
    ASSERT_TRUE(BeginPath(hdc_));  // starts over: the line is discarded
    // Although dropped from the path, the first line moved the current position to (5, 5), so this
    // one starts there.
    LineTo(hdc_, 9, 9);
    ASSERT_TRUE(EndPath(hdc_));
    EXPECT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY)) << "blits draw at once";
    ASSERT_TRUE(StrokePath(hdc_));
    const std::vector<Call> calls = Calls();
    // PatBlt comes first in the log because it neither joins the finished path nor uses it up.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("DrvBitBlt", calls[0].name);
    EXPECT_EQ(Text({{kBegin | kEnd, {Px(5, 5), Px(9, 9)}}}), Text(calls[1].path));
}

}  // namespace
