// Which DDI call GDI makes for a drawing: only hooked calls reach the driver, and only as its
// GCAPS allow; a declined call comes again with its curves flattened, then splits or goes to the
// engine; a banding surface gets the page's drawing once per band; a hatch is realised once.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ddi_standin::Call;
using ddi_standin::Config;

// Names keep the recorded order and any repeats, so comparing them with a list checks both the
// sequence and the number of calls.
std::vector<std::string> Names(const std::vector<Call>& calls)
{
    std::vector<std::string> names;
    for (const Call& call : calls)
        names.push_back(call.name);
    return names;
}

std::vector<std::string> EngineNames()
{
    std::vector<std::string> names;
    for (const host::EngineCall& call : host::EngineCalls())
        names.push_back(call.name);
    return names;
}

// A path comes in batches with their own flags. One bezier batch among line batches is enough to
// make the path curved; a path with no batches counts as straight.
bool HasCurves(const std::vector<host::PathBatch>& path)
{
    for (const host::PathBatch& batch : path)
        if ((batch.flags & PD_BEZIERS) != 0)
            return true;
    return false;
}

using Strings = std::vector<std::string>;

class DdiDrawingTest : public StandInPrinterTest {
protected:
    // One of each kind: a line, a bezier, a filled and stroked rectangle, a fill, a blit.
    void DrawEachKind()
    {
        // MoveToEx just sets the current position, so the four calls after it are the ones that
        // draw, and tests can expect four names in this order.
        MoveToEx(hdc_, 10, 10, nullptr);
        EXPECT_TRUE(LineTo(hdc_, 100, 10));
        EXPECT_TRUE(Rectangle(hdc_, 10, 10, 60, 60));
        // With the null pen the ellipse has no outline and becomes a plain fill instead of a
        // stroke and fill. The old pen goes back afterwards so that later drawings in the same DC
        // still have one.
        HGDIOBJ pen = SelectObject(hdc_, GetStockObject(NULL_PEN));
        EXPECT_TRUE(Ellipse(hdc_, 10, 10, 60, 60));
        SelectObject(hdc_, pen);
        EXPECT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    }
};

TEST_F(DdiDrawingTest, UnhookedCallsGoToTheEngine)
{
    Config config;
    // No hook bit is set, so none of the four drawings may reach the driver. The engine must then
    // get them with the device's own surface as the target.
    config.hooks = 0;
    ASSERT_NE(nullptr, CreateDc(config));
    DrawEachKind();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ((Strings{"EngStrokePath", "EngStrokeAndFillPath", "EngFillPath", "EngBitBlt"}), EngineNames());
    const std::vector<host::EngineCall> calls = host::EngineCalls();
    EXPECT_EQ(host::DeviceSurfaceOf(hdc_), calls[0].target->hsurf);
    // LineTo becomes a path of two points: the current position (10,10) and the end (100,10).
    EXPECT_EQ(2u, calls[0].pathBatches[0].points.size());
    // A MIX holds two ROP2 codes, the foreground in the low byte and the background in the next.
    // The default R2_COPYPEN is 13, or 0x0D, so both bytes are 0x0D.
    EXPECT_EQ(0x0D0Du, calls[1].rop);
    EXPECT_EQ(static_cast<ULONG>(FP_ALTERNATEMODE), calls[2].mode);
    EXPECT_TRUE(HasCurves(calls[2].pathBatches)) << "the engine draws curves itself";
    // A ROP4 is built the same way from two ROP3 codes. PATCOPY's code is 0xF0, and without a mask
    // both halves are equal.
    EXPECT_EQ(0xF0F0u, calls[3].rop);
    EXPECT_EQ(5, calls[3].dest->right);
    host::SetEngineResult(FALSE);
    EXPECT_FALSE(LineTo(hdc_, 0, 0)) << "the engine's answer is the call's";
}

TEST_F(DdiDrawingTest, HookedEntriesTheDriverDoesNotGiveAreTheEnginesOwn)
{
    Config config;
    // The hooks stay at their default here; what is missing is the driver's functions. The result
    // must match that of a surface with no hooks.
    config.drawingEntries = false;
    ASSERT_NE(nullptr, CreateDc(config));
    DrawEachKind();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ((Strings{"EngStrokePath", "EngStrokeAndFillPath", "EngFillPath", "EngBitBlt"}), EngineNames());
}

TEST_F(DdiDrawingTest, WithoutBezierCapsCurvesArriveFlattened)
{
    Config config;
    config.caps = ddi_standin::kAllCaps & ~GCAPS_BEZIERS;
    ASSERT_NE(nullptr, CreateDc(config));
    // The two middle points are control points. By symmetry the curve is highest at its middle,
    // where y is 3/8 of 100 twice, that is 75.
    const POINT curve[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    ASSERT_TRUE(PolyBezier(hdc_, curve, 4));
    const std::vector<Call> calls = Calls();
    // A single call shows that the curve was flattened before the driver was first asked, not
    // after a refusal.
    ASSERT_EQ(1u, calls.size());
    EXPECT_FALSE(HasCurves(calls[0].path));
    EXPECT_EQ(0u, calls[0].pathFlags & PO_BEZIERS);
    ASSERT_EQ(1u, calls[0].path.size());
    const std::vector<POINTFIX>& points = calls[0].path[0].points;
    EXPECT_GT(points.size(), 8u) << "many short lines";
    EXPECT_EQ(0, points.front().x);
    // Path points are 28.4 fixed point, 16 units to a pixel, so the end at x 100 is 1600.
    EXPECT_EQ(1600, points.back().x);
    EXPECT_EQ(0, points.back().y);
    // The peak of 75 pixels is 75 * 16 = 1200. A flattening that ran through the control points
    // would reach 1600 and fail here.
    for (const POINTFIX& p : points)
        EXPECT_LE(p.y, 1200) << "the curve stays below its control points' 3/4";
}

TEST_F(DdiDrawingTest, ADeclinedCallComesAgainFlattenedThenGoesToTheEngine)
{
    Config config;
    config.declineCurves = true;
    ASSERT_NE(nullptr, CreateDc(config));
    ASSERT_TRUE(Ellipse(hdc_, 0, 0, 100, 50));
    std::vector<Call> calls = Calls();
    // Two calls: the path with its curves, which the driver declines, then the same drawing as
    // lines, which it accepts. That is why the engine has nothing to do.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("DrvStrokeAndFillPath", calls[0].name);
    EXPECT_TRUE(HasCurves(calls[0].path));
    EXPECT_NE(0u, calls[0].pathFlags & PO_ELLIPSE);
    EXPECT_EQ("DrvStrokeAndFillPath", calls[1].name);
    EXPECT_FALSE(HasCurves(calls[1].path));
    EXPECT_EQ(0u, calls[1].pathFlags & PO_ELLIPSE) << "a flattened path is only lines";
    EXPECT_TRUE(host::EngineCalls().empty());

    config = Config{};
    config.strokeResult = FALSE;
    // The first DC has to go before CreateDc puts a new one in hdc_. The list expected below holds
    // just the new line, so the ellipse's calls are no longer on record.
    DeleteDC(hdc_);
    ASSERT_NE(nullptr, CreateDc(config));
    ASSERT_TRUE(LineTo(hdc_, 10, 10));
    EXPECT_EQ((Strings{"DrvStrokePath"}), Names(Calls())) << "no curves: no second try";
    EXPECT_EQ((Strings{"EngStrokePath"}), EngineNames());
}

TEST_F(DdiDrawingTest, ADeclinedStrokeAndFillBecomesAFillAndAStroke)
{
    Config config;
    config.strokeAndFillResult = FALSE;
    ASSERT_NE(nullptr, CreateDc(config));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(hdc_, red);
    // R2_MASKPEN is 9, so the mix is 0x0909. A value other than the default shows that the mix is
    // carried into both halves of the split.
    SetROP2(hdc_, R2_MASKPEN);
    ASSERT_TRUE(Rectangle(hdc_, 0, 0, 10, 10));
    const std::vector<Call> calls = Calls();
    // A rectangle has no curves, so there is no flattened retry between the refusal and the split.
    // The fill comes before the stroke, so the outline ends up on top of it.
    ASSERT_EQ((Strings{"DrvStrokeAndFillPath", "DrvFillPath", "DrvStrokePath"}), Names(calls));
    EXPECT_EQ(0x0000FFu, calls[1].brushColor);
    EXPECT_EQ(0x0909u, calls[1].mix);
    // The stroke takes the pen's colour, here the default black, while the fill above took the red
    // brush.
    EXPECT_EQ(0u, calls[2].brushColor);
    EXPECT_EQ(0x0909u, calls[2].mix);
    EXPECT_EQ(calls[0].path.size(), calls[2].path.size());
    // A brush that is still selected into a DC can't be deleted, so a stock brush takes its place
    // first.
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(DdiDrawingTest, AnErrorIsNotHandedOn)
{
    Config config;
    // DDI_ERROR has every bit set, so as a BOOL it is -1 and not FALSE. A plain test for non-zero
    // would take it for success; it must end the call as a failure, without a try by the engine.
    config.strokeResult = static_cast<BOOL>(DDI_ERROR);
    config.bitBltResult = FALSE;
    ASSERT_NE(nullptr, CreateDc(config));
    EXPECT_FALSE(LineTo(hdc_, 10, 10));
    EXPECT_FALSE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY)) << "a blit the driver refuses fails";
    EXPECT_EQ((Strings{"DrvStrokePath", "DrvBitBlt"}), Names(Calls()));
    EXPECT_TRUE(host::EngineCalls().empty());
}

TEST_F(DdiDrawingTest, FillsAndWideLinesNeedTheirCaps)
{
    Config config;
    // These caps cover alternate fills but neither winding fills nor geometric wide lines. Of the
    // three drawings below, the driver therefore gets the first and the engine the other two.
    config.caps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL;
    ASSERT_NE(nullptr, CreateDc(config));
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(hdc_, 0, 0, 10, 10));
    SetPolyFillMode(hdc_, WINDING);
    ASSERT_TRUE(Rectangle(hdc_, 0, 0, 10, 10));
    // A pen 8 units wide is a geometric one, unlike the thin default pen, so its line needs a cap
    // of its own.
    HPEN wide = CreatePen(PS_SOLID, 8, 0);
    SelectObject(hdc_, wide);
    MoveToEx(hdc_, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(hdc_, 50, 50));
    EXPECT_EQ((Strings{"DrvFillPath"}), Names(Calls()));
    EXPECT_EQ((Strings{"EngFillPath", "EngStrokePath"}), EngineNames());
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

TEST_F(DdiDrawingTest, ABandingSurfaceGetsThePageOncePerBand)
{
    Config config;
    config.bandHeight = 300;
    ASSERT_NE(nullptr, CreateDc(config));
    MoveToEx(hdc_, 10, 100, nullptr);
    // The call still succeeds, although nothing is kept: the page started below must not contain
    // this line.
    EXPECT_TRUE(LineTo(hdc_, 10, 700)) << "outside a page: no band will draw it";
    DOCINFOW doc{sizeof(DOCINFOW), u"bands", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc_, &doc), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    MoveToEx(hdc_, 10, 100, nullptr);
    ASSERT_TRUE(LineTo(hdc_, 10, 700));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 20, 20, PATCOPY));
    EXPECT_TRUE(Calls().empty()) << "kept for the bands";
    ASSERT_GT(EndPage(hdc_), 0);
    const std::vector<Call> calls = Calls();
    // Playback goes band by band, with the drawings in their original order within a band. The
    // line from y 100 to 700 crosses the bands at 0, 300 and 600; the blit ends at y 20, so it
    // appears in the first band alone.
    ASSERT_EQ((Strings{"DrvStrokePath", "DrvBitBlt", "DrvStrokePath", "DrvStrokePath"}), Names(calls));
    // The band top expected for each call above. Zero stands twice because the first band gets
    // both the line and the blit.
    const LONG bands[] = {0, 0, 300, 600};
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bands[i], calls[i].band.y);
        EXPECT_EQ(-bands[i], calls[i].brushOrigin->y) << "patterns stay aligned to the page";
        EXPECT_GE(calls[i].clipBounds.top, 0);
        EXPECT_LE(calls[i].clipBounds.bottom, 300) << "each band is its own surface";
    }
    // In the band that starts at 300, the line's start at y 100 lies 200 pixels above the surface,
    // so it is -200 * 16 = -3200. Points outside the band are passed on as they are and the clip
    // cuts them off.
    EXPECT_EQ((100 - 300) * 16, calls[2].path[0].points[0].y) << "page pixels moved to the band's";
    EXPECT_EQ(DC_RECT, calls[2].dComplexity);
    ClearCalls();
    ASSERT_GT(StartPage(hdc_), 0);
    ASSERT_GT(EndPage(hdc_), 0);
    EXPECT_TRUE(Calls().empty()) << "a new page starts empty";
    ASSERT_GT(EndDoc(hdc_), 0);
}

TEST_F(DdiDrawingTest, AHatchIsRealisedOnceForItsDeviceAndColours)
{
    ASSERT_NE(nullptr, CreateDc());
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 255, 0));
    SelectObject(hdc_, hatch);
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 50, 50, PATCOPY));
    ASSERT_TRUE(Rectangle(hdc_, 0, 0, 50, 50));
    SetBkColor(hdc_, RGB(0, 0, 0));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 50, 50, PATCOPY));
    const std::vector<Call> calls = Calls();
    // The first blit realises the hatch and the rectangle reuses it. The background colour is part
    // of what was realised, so changing it forces a second realisation although the brush is the
    // same.
    ASSERT_EQ((Strings{"DrvRealizeBrush", "DrvBitBlt", "DrvFillPath", "DrvRealizeBrush", "DrvBitBlt"}), Names(calls));
    EXPECT_EQ(static_cast<ULONG>(HS_DIAGCROSS), calls[0].hatch);
    EXPECT_EQ((std::vector<ULONG>{0x00FF00, 0xFFFFFF}), calls[0].xlate) << "lines, then the white background";
    // This colour value marks a brush that isn't solid, so the driver has to draw with the
    // realisation.
    EXPECT_EQ(0xFFFFFFFFu, calls[1].brushColor);
    ASSERT_NE(nullptr, calls[1].brushRealization);
    EXPECT_EQ(calls[1].brushRealization, calls[2].brushRealization) << "the second drawing arrives realised";
    EXPECT_EQ((std::vector<ULONG>{0x00FF00, 0x000000}), calls[3].xlate) << "a new background: a new realisation";
    EXPECT_NE(calls[1].brushRealization, calls[4].brushRealization);
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(hatch));
}

TEST_F(DdiDrawingTest, TransparentHatchesLeaveTheirGapsAlone)
{
    ASSERT_NE(nullptr, CreateDc());
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, 0);
    const LOGBRUSH hatchedPen{BS_HATCHED, RGB(255, 0, 0), HS_VERTICAL};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &hatchedPen, 0, nullptr);
    ASSERT_NE(nullptr, pen);
    SelectObject(hdc_, hatch);
    SelectObject(hdc_, pen);
    // R2_NOTCOPYPEN is 4, which can be told apart from both the default 13 and R2_NOP, which is
    // 11.
    SetROP2(hdc_, R2_NOTCOPYPEN);
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        ClearCalls();
        SetBkMode(hdc_, mode);
        ASSERT_TRUE(Rectangle(hdc_, 0, 0, 40, 40));
        const std::vector<Call> calls = Calls();
        ASSERT_FALSE(calls.empty());
        // Realisations come before the drawing that needs them, and their number may differ
        // between the two passes, so the test looks at the last call.
        const Call& draw = calls.back();
        EXPECT_EQ("DrvStrokeAndFillPath", draw.name);
        // The low byte stays 0x04 for the hatch lines. With a transparent background the high byte
        // becomes 0x0B, which leaves the destination in the gaps unchanged.
        EXPECT_EQ(mode == OPAQUE ? 0x0404u : 0x0B04u, draw.mix) << "R2_NOP behind a transparent hatch";
        EXPECT_NE(nullptr, draw.brushRealization) << "the pen's hatch";
        EXPECT_NE(nullptr, draw.fillRealization);
    }
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    DeleteObject(hatch);
    DeleteObject(pen);
}

}  // namespace
