// The engine's drawing calls record what they were given and answer the test's result; a failure
// injected for one name fails only the call due.
#include "host/testing.h"

#include <gtest/gtest.h>

namespace {

// Makes Eng* drawing calls on one locked 64x64 24-bpp surface and reads the records back through
// host::EngineCalls(). Each test sets up its arguments, makes its calls and then checks the
// records in call order. The forced result, the injected failure and the call list live in the
// host, not in the fixture, so the host is reset on both sides of a test to keep its settings out
// of the next one.
class EngineFallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        surface_ = reinterpret_cast<HSURF>(EngCreateBitmap({64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        so_ = EngLockSurface(surface_);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the SURFOBJ belongs to the surface, so it is unlocked before
        // the surface is deleted.
        EngUnlockSurface(so_);
        EngDeleteSurface(surface_);
        host::ResetHost();
    }
    HSURF surface_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

TEST_F(EngineFallbacksTest, PathCallsRecordThePathClipBrushAndLine)
{
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, POINTFIX{16, 16});
    // POINTFIX is 28.4 fixed point, so 16 units are one pixel and the line runs from pixel (1, 1)
    // to (10, 2).
    POINTFIX to{160, 32};
    PATHOBJ_bPolyLineTo(path, &to, 1);
    HRGN region = CreateRectRgn(0, 0, 8, 64);
    // The region is 8 wide and the bounds 11, so the recorded clip's right edge is min(8, 11) = 8,
    // and what is left is a single rectangle.
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, 11, 3});
    HBRUSH black = CreateSolidBrush(0);
    BRUSHOBJ* brush = host::CreateBrushForTest(black, so_, nullptr);
    FLOAT_LONG dash[2];
    // Without LA_GEOMETRIC the line is cosmetic, so the dash lengths and the width are integers in
    // the union's l member, not floats.
    dash[0].l = 6;
    dash[1].l = 2;
    LINEATTRS line{LA_STYLED, JOIN_ROUND, ENDCAP_ROUND, {}, 10.0f, 2, dash, {}};
    line.elWidth.l = 1;
    POINTL origin{3, 4};
    EXPECT_TRUE(EngStrokePath(so_, path, clip, nullptr, brush, &origin, &line, 0x0D0D));
    // Set after the stroke, so only the fill answers FALSE. The fill is recorded all the same,
    // which is why two records are expected.
    host::SetEngineResult(FALSE);
    EXPECT_FALSE(EngFillPath(so_, path, clip, brush, &origin, 0x0707, FP_WINDINGMODE));

    const std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(2u, calls.size());
    const host::EngineCall& stroke = calls[0];
    EXPECT_EQ("EngStrokePath", stroke.name);
    EXPECT_EQ(so_, stroke.target);
    EXPECT_EQ(path, stroke.path);
    ASSERT_EQ(1u, stroke.pathBatches.size());
    EXPECT_EQ(2u, stroke.pathBatches[0].points.size());
    EXPECT_EQ(DC_RECT, stroke.clipComplexity);
    EXPECT_EQ(8, stroke.clipBounds.right);
    ASSERT_EQ(1u, stroke.clipRects.size());
    EXPECT_EQ(brush, stroke.brush);
    EXPECT_EQ(0u, stroke.brushColor);
    ASSERT_TRUE(stroke.line.has_value());
    EXPECT_EQ(static_cast<FLONG>(LA_STYLED), stroke.line->fl);
    ASSERT_EQ(2u, stroke.lineStyle.size());
    EXPECT_EQ(6, stroke.lineStyle[0].l);
    EXPECT_EQ(3, stroke.brushOrigin->x);
    EXPECT_EQ(0x0D0Du, stroke.rop);
    EXPECT_EQ("EngFillPath", calls[1].name);
    EXPECT_EQ(static_cast<ULONG>(FP_WINDINGMODE), calls[1].mode);
    EXPECT_EQ(0x0707u, calls[1].rop);

    // The object made from a handle goes before the handle: the BRUSHOBJ before its HBRUSH, the
    // CLIPOBJ before its region.
    host::DeleteBrushForTest(brush);
    DeleteObject(black);
    host::DeleteClipForTest(clip);
    DeleteObject(region);
    EngDeletePath(path);
}

TEST_F(EngineFallbacksTest, BlitsRecordTheirRectanglesAndPoints)
{
    RECTL dest{1, 2, 30, 40};
    RECTL source{0, 0, 10, 10};
    POINTL mask{5, 6};
    POINTL at{7, 8};
    EXPECT_TRUE(EngBitBlt(so_, so_, nullptr, nullptr, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_TRUE(EngStretchBltROP(so_, so_, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source, &mask,
                                 COLORONCOLOR, nullptr, 0xCCCC));
    EXPECT_TRUE(EngCopyBits(so_, so_, nullptr, nullptr, &dest, &at));
    const std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("EngBitBlt", calls[0].name);
    EXPECT_EQ(40, calls[0].dest->bottom);
    EXPECT_EQ(7, calls[0].sourcePoint->x);
    // A null mask pointer is recorded as an absent value, which keeps it distinct from a mask
    // point of (0, 0).
    EXPECT_FALSE(calls[0].maskPoint.has_value());
    EXPECT_EQ(0xCCCCu, calls[0].rop);
    EXPECT_EQ("EngStretchBltROP", calls[1].name);
    EXPECT_EQ(10, calls[1].sourceRect->right);
    EXPECT_EQ(6, calls[1].maskPoint->y);
    EXPECT_EQ(static_cast<ULONG>(COLORONCOLOR), calls[1].mode);
    EXPECT_EQ("EngCopyBits", calls[2].name);
    host::ClearEngineCalls();
    EXPECT_TRUE(host::EngineCalls().empty());
}

TEST_F(EngineFallbacksTest, AnInjectedFailureFailsOnlyTheCallDue)
{
    RECTL dest{0, 0, 8, 8};
    RECTL source{0, 0, 4, 4};
    // The number picks which call of that name fails: the first passes, the second fails, and the
    // third passes again because the failure is used up.
    host::InjectFailure("EngStretchBlt", 2);
    const BOOL expected[] = {TRUE, FALSE, TRUE};
    for (BOOL answer : expected)
        EXPECT_EQ(answer, EngStretchBlt(so_, so_, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source,
                                        nullptr, COLORONCOLOR));
    EXPECT_TRUE(EngPaint(so_, nullptr, nullptr, nullptr, 0x0D0D));
    // Three stretches and one paint make 4, so the failed stretch is counted as well.
    EXPECT_EQ(4u, host::EngineCalls().size());
}

}  // namespace
