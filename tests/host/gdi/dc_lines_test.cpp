// Lines on a printer DC reach the driver as GDI passes them: one DrvStrokePath per call, the
// points in FIX, the pen's LINEATTRS and colour, the MIX of the ROP2, the clip of the drawing.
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

class DcLinesTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ASSERT_NE(nullptr, CreateDc());
    }
};

TEST_F(DcLinesTest, LineToStrokesFromTheCurrentPositionAndMovesIt)
{
    // Starts at (-1, -1) so that the zero read back must have been written by MoveToEx.
    POINT previous{-1, -1};
    ASSERT_TRUE(MoveToEx(hdc_, 10, 20, &previous));
    EXPECT_EQ(0, previous.x) << "a new DC starts at (0, 0)";
    ASSERT_TRUE(LineTo(hdc_, 30, 40));
    ASSERT_TRUE(LineTo(hdc_, 30, 10));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    const Call& first = calls[0];
    EXPECT_EQ("DrvStrokePath", first.name);
    EXPECT_EQ(Text({{kBegin | PD_ENDSUBPATH, {Px(10, 20), Px(30, 40)}}}), Text(first.path));
    EXPECT_EQ(static_cast<FLONG>(PO_ALL_INTEGERS), first.pathFlags) << "a solid one-pixel line on whole pixels";
    EXPECT_EQ(1u, first.curves);
    // FIX counts sixteenths of a pixel: x 10 gives 160, and x 30 gives 480. The right edge is
    // exclusive, hence 481.
    EXPECT_EQ(160, first.bounds.xLeft);
    EXPECT_EQ(481, first.bounds.xRight);
    EXPECT_EQ(0u, first.brushColor) << "the stock black pen";
    // The shift binds tighter than the OR, so this is the same ROP2 code in the low and the next
    // byte: 13 gives 0x0D0D.
    EXPECT_EQ(static_cast<ULONG>(R2_COPYPEN | R2_COPYPEN << 8), first.mix);
    EXPECT_EQ(static_cast<ULONG>(GX_IDENTITY), first.xformKind);
    EXPECT_EQ(DC_TRIVIAL, first.dComplexity);
    ASSERT_TRUE(first.line.has_value());
    EXPECT_EQ(0u, first.line->fl);
    EXPECT_EQ(1, first.line->elWidth.l);
    EXPECT_EQ(0u, first.line->cstyle);
    EXPECT_EQ(0, first.brushOrigin->x);
    // The second line begins at (30, 40) with no MoveToEx between, which shows that LineTo left
    // the position at its end point.
    EXPECT_EQ(Text({{kBegin | PD_ENDSUBPATH, {Px(30, 40), Px(30, 10)}}}), Text(calls[1].path));
}

// One pen and the line attributes expected from it. A width of 0 selects the cosmetic checks,
// which read style steps as integers; any other width selects the geometric ones, which read
// floats and also compare join and endCap. Those two fields are therefore not compared in cosmetic
// rows.
struct PenCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must stay captureless. The pen is
    // created only when the row runs, and the test deletes it.
    HPEN (*make)();
    FLONG fl;
    ULONG join;
    ULONG endCap;
    float width;                 // geometric width; 0 for a cosmetic pen
    std::vector<LONG> cosmetic;  // style steps
    std::vector<float> geometric;
    // COLORREF order, red in the low byte: RGB(255, 0, 0) is 0x0000FF and RGB(0, 0, 255) is
    // 0xFF0000.
    ULONG color;
    bool drawn;
};

LOGBRUSH Solid(COLORREF color)
{
    return LOGBRUSH{BS_SOLID, color, 0};
}

const PenCase kPens[] = {
    {"solid 0", [] { return CreatePen(PS_SOLID, 0, RGB(255, 0, 0)); }, 0, 0, 0, 0, {}, {}, 0x0000FF, true},
    {"solid 1", [] { return CreatePen(PS_SOLID, 1, RGB(0, 0, 255)); }, 0, 0, 0, 0, {}, {}, 0xFF0000, true},
    {"dash", [] { return CreatePen(PS_DASH, 0, 0); }, LA_STYLED, 0, 0, 0, {6, 2}, {}, 0, true},
    {"dot", [] { return CreatePen(PS_DOT, 1, 0); }, LA_STYLED, 0, 0, 0, {1, 1}, {}, 0, true},
    {"dashdot", [] { return CreatePen(PS_DASHDOT, 0, 0); }, LA_STYLED, 0, 0, 0, {3, 2, 1, 2}, {}, 0, true},
    {"wide dash draws solid", [] { return CreatePen(PS_DASH, 5, 0); }, LA_GEOMETRIC, JOIN_ROUND, ENDCAP_ROUND, 5,
     {}, {}, 0, true},
    {"null", [] { return CreatePen(PS_NULL, 0, 0); }, 0, 0, 0, 0, {}, {}, 0, false},
    {"cosmetic ext", [] {
         const LOGBRUSH b = Solid(RGB(0, 128, 0));
         return ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &b, 0, nullptr);
     },
     LA_STYLED, 0, 0, 0, {1, 1}, {}, 0x008000, true},
    {"geometric square miter", [] {
         const LOGBRUSH b = Solid(0);
         return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 12, &b, 0, nullptr);
     },
     LA_GEOMETRIC, JOIN_MITER, ENDCAP_SQUARE, 12, {}, {}, 0, true},
    {"geometric flat bevel dash", [] {
         const LOGBRUSH b = Solid(0);
         return ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 4, &b, 0, nullptr);
     },
     LA_GEOMETRIC | LA_STYLED, JOIN_BEVEL, ENDCAP_BUTT, 4, {}, {12, 4}, 0, true},
    {"geometric dashdot", [] {
         const LOGBRUSH b = Solid(0);
         return ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT, 2, &b, 0, nullptr);
     },
     LA_GEOMETRIC | LA_STYLED, JOIN_ROUND, ENDCAP_ROUND, 2, {}, {6, 2, 2, 2}, 0, true},
};

TEST_F(DcLinesTest, PensBecomeLineAttributes)
{
    for (const PenCase& row : kPens) {
        SCOPED_TRACE(row.name);
        ClearCalls();
        HPEN pen = row.make();
        ASSERT_NE(nullptr, pen);
        HGDIOBJ previous = SelectObject(hdc_, pen);
        const POINT points[] = {{100, 100}, {200, 150}, {300, 100}};
        EXPECT_TRUE(Polyline(hdc_, points, 3));
        // The pen has to leave the DC before DeleteObject, which fails on a pen that is still
        // selected.
        SelectObject(hdc_, previous);
        EXPECT_TRUE(DeleteObject(pen));
        const std::vector<Call> calls = Calls();
        // With the null pen Polyline still succeeds, but no call may reach the driver.
        ASSERT_EQ(row.drawn ? 1u : 0u, calls.size());
        if (!row.drawn)
            continue;
        const Call& call = calls[0];
        ASSERT_TRUE(call.line.has_value());
        EXPECT_EQ(row.fl, call.line->fl);
        EXPECT_EQ(row.color, call.brushColor);
        EXPECT_EQ(10.0f, call.line->eMiterLimit);
        EXPECT_EQ(0, call.line->elStyleState.l);
        // elWidth and the style entries are unions of a LONG and a float, so the pen's kind
        // decides which member may be read. A cosmetic width is the integer 1, even for a pen
        // created with width 0.
        if (row.width == 0) {
            EXPECT_EQ(1, call.line->elWidth.l);
            ASSERT_EQ(row.cosmetic.size(), call.style.size());
            for (size_t i = 0; i < row.cosmetic.size(); ++i)
                EXPECT_EQ(row.cosmetic[i], call.style[i].l) << i;
        } else {
            EXPECT_EQ(row.width, call.line->elWidth.e);
            EXPECT_EQ(row.join, call.line->iJoin);
            EXPECT_EQ(row.endCap, call.line->iEndCap);
            ASSERT_EQ(row.geometric.size(), call.style.size());
            for (size_t i = 0; i < row.geometric.size(); ++i)
                EXPECT_EQ(row.geometric[i], call.style[i].e) << i;
        }
        EXPECT_EQ(call.style.size(), call.line->cstyle);
        const bool solidThin = row.width == 0 && row.cosmetic.empty();
        // The points are whole pixels in every row, yet the flag is expected only for thin solid
        // pens; styled and geometric pens get 0.
        EXPECT_EQ(solidThin ? static_cast<FLONG>(PO_ALL_INTEGERS) : 0u, call.pathFlags);
        EXPECT_EQ(Text({{kBegin | PD_ENDSUBPATH, {Px(100, 100), Px(200, 150), Px(300, 100)}}}), Text(call.path));
        // Curves counts segments rather than points: three points make two.
        EXPECT_EQ(2u, call.curves);
    }
}

TEST_F(DcLinesTest, TheDriverMayMeetALineInSeveralBatches)
{
    // Five points at two per batch split into 2, 2 and 1. Only the first batch carries the begin
    // flags and only the last PD_ENDSUBPATH, so the middle one has no flags, and it all remains
    // one DrvStrokePath call.
    host::SetPathBatchLimit(2);
    const POINT points[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    ASSERT_TRUE(Polyline(hdc_, points, 5));
    ASSERT_EQ(1u, Calls().size());
    EXPECT_EQ(Text({{kBegin, {Px(0, 0), Px(10, 0)}}, {0, {Px(20, 0), Px(30, 0)}}, {PD_ENDSUBPATH, {Px(40, 0)}}}),
              Text(Calls()[0].path));
}

TEST_F(DcLinesTest, Rop2BecomesBothHalvesOfTheMix)
{
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_MASKPEN, R2_MERGEPEN, R2_NOTCOPYPEN, R2_BLACK, R2_WHITE};
    for (int rop : rops) {
        SCOPED_TRACE(rop);
        ClearCalls();
        ASSERT_NE(0, SetROP2(hdc_, rop));
        // The previous pass left the position at (50, 0); without this move the next line would
        // have no length.
        MoveToEx(hdc_, 0, 0, nullptr);
        ASSERT_TRUE(LineTo(hdc_, 50, 0));
        ASSERT_EQ(1u, Calls().size());
        EXPECT_EQ(static_cast<ULONG>(rop | rop << 8), Calls()[0].mix);
    }
    // The loop ended on R2_WHITE, so that is the mode returned here; reordering the array changes
    // this expectation.
    EXPECT_EQ(R2_WHITE, SetROP2(hdc_, R2_COPYPEN)) << "the previous value";
    // Valid modes run from 1 to 16, so 17 and 0 lie just outside either end, and SetROP2 reports
    // failure as 0.
    EXPECT_EQ(0, SetROP2(hdc_, 17));
    EXPECT_EQ(0, SetROP2(hdc_, 0));
}

TEST_F(DcLinesTest, BeziersArriveAsTriplesAfterTheirStart)
{
    // One start point plus three per curve: 7 = 1 + 2 * 3, hence two curves. The control points at
    // y = -20 lie above the page, which is why a clip rectangle is expected.
    const POINT points[] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}, {50, -20}, {70, -20}, {80, 0}};
    ASSERT_TRUE(PolyBezier(hdc_, points, 7));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(Text({{kBegin | PD_BEZIERS | PD_ENDSUBPATH,
                     {Px(0, 0), Px(10, 20), Px(30, 20), Px(40, 0), Px(50, -20), Px(70, -20), Px(80, 0)}}}),
              Text(calls[0].path));
    EXPECT_EQ(static_cast<FLONG>(PO_BEZIERS | PO_ALL_INTEGERS), calls[0].pathFlags);
    EXPECT_EQ(2u, calls[0].curves);
    EXPECT_EQ(DC_RECT, calls[0].dComplexity) << "the curve's hull reaches above the page";
}

TEST_F(DcLinesTest, WrongCountsAndCoordinatesAreRefused)
{
    const POINT points[] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
    // The sentinel shows that the error code was set by the refused call and not left over from
    // earlier.
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(Polyline(hdc_, points, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(Polyline(hdc_, nullptr, 2));
    EXPECT_FALSE(PolyBezier(hdc_, points, 3));
    // Neither 3 nor 5 has the form 1 + 3n that PolyBezier needs.
    EXPECT_FALSE(PolyBezier(hdc_, points, 5));
    // In FIX, 1 << 27 pixels is 2^31, one more than a LONG holds. The negative counterpart below
    // is refused as well, although -2^31 would just fit.
    EXPECT_FALSE(MoveToEx(hdc_, 1 << 27, 0, nullptr));
    EXPECT_FALSE(LineTo(hdc_, 0, -(1 << 27)));
    EXPECT_TRUE(Calls().empty());
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(LineTo(reinterpret_cast<HDC>(0x44FFFFFF), 1, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
