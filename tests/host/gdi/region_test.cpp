// Regions as banded rectangle lists: CreateRectRgn, CreateEllipticRgn and CombineRgn, each result
// read back as its rectangles, with the edges where rectangles touch, merge or vanish.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rects = std::vector<RECTL>;

// Rectangle lists are compared as text, so a failed check prints both lists in full. {0, 0, 10, 5}
// becomes "(0,0,10,5)" and an empty list becomes the empty string. The order of the rectangles
// counts as well as their values.
std::string Text(const Rects& rects)
{
    std::string text;
    for (const RECTL& r : rects)
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + ")";
    return text;
}

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        liveBefore_ = host::LiveGdiObjects();
    }
    // The count taken after the reset in SetUp must be reached again here, so a test that leaves a
    // region or pen undeleted fails even when its own checks pass.
    void TearDown() override { EXPECT_EQ(liveBefore_, host::LiveGdiObjects()); }
    size_t liveBefore_ = 0;
};

// One row: the two operands, the mode, the region type CombineRgn must return and the rectangles
// it must leave. The rectangles stand in banded order, top to bottom and then left to right, with
// right and bottom edges exclusive.
struct CombineCase {
    RECTL a;
    RECTL b;
    int mode;
    int type;
    Rects rects;
};
// For the first pair the edges at y = 0, 5, 10 and 15 cut the result into three bands. Under
// RGN_XOR the middle band loses x 5 to 10, which both squares cover, and so splits into 0 to 5 and
// 10 to 15. Under RGN_OR the same band is one piece, 0 to 15. Neighbouring bands join only when
// their x ranges are alike.
const CombineCase kCombineCases[] = {
    {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
    {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
    {{0, 0, 10, 10},
     {5, 5, 15, 15},
     RGN_XOR,
     COMPLEXREGION,
     {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
    {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
    {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
    {{0, 0, 10, 10}, {10, 0, 20, 10}, RGN_OR, SIMPLEREGION, {{0, 0, 20, 10}}},   // side by side: one rectangle
    {{0, 0, 10, 10}, {0, 10, 10, 20}, RGN_OR, SIMPLEREGION, {{0, 0, 10, 20}}},   // stacked: the bands merge
    {{0, 0, 10, 10}, {10, 10, 20, 20}, RGN_AND, NULLREGION, {}},                 // corners touch: nothing shared
    {{0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION, {}},
    {{0, 0, 10, 10}, {2, 2, 8, 8}, RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 2}, {0, 2, 2, 8}, {8, 2, 10, 8}, {0, 8, 10, 10}}},
    {{-10, -10, 0, 0}, {-5, -20, 5, -5}, RGN_OR, COMPLEXREGION, {{-5, -20, 5, -10}, {-10, -10, 5, -5}, {-10, -5, 0, 0}}},
};

TEST_F(RegionTest, CombineGivesBandedRectangles)
{
    for (size_t i = 0; i < std::size(kCombineCases); ++i) {
        SCOPED_TRACE(i);
        const CombineCase& row = kCombineCases[i];
        HRGN a = CreateRectRgn(row.a.left, row.a.top, row.a.right, row.a.bottom);
        HRGN b = CreateRectRgn(row.b.left, row.b.top, row.b.right, row.b.bottom);
        // CombineRgn writes into a region that already exists, so an empty one is made first to
        // receive the result.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        ASSERT_TRUE(a && b && out);
        EXPECT_EQ(row.type, CombineRgn(out, a, b, row.mode));
        // The returned type alone would not tell one COMPLEXREGION from another, so the stored
        // rectangles are compared too.
        EXPECT_EQ(Text(row.rects), Text(host::RegionRects(out)));
        EXPECT_TRUE(DeleteObject(a) && DeleteObject(b) && DeleteObject(out));
    }
}

TEST_F(RegionTest, CombineMayWriteOverAnOperand)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 0, 30, 10);
    // The first operand is also the destination, so its old rectangles must be read before the
    // result replaces them. The gap from x = 10 to 20 keeps two rectangles in one band, hence
    // COMPLEXREGION.
    EXPECT_EQ(COMPLEXREGION, CombineRgn(a, a, b, RGN_OR));
    EXPECT_EQ(Text({{0, 0, 10, 10}, {20, 0, 30, 10}}), Text(host::RegionRects(a)));
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(RegionTest, RectanglesAreOrderedAndEmptyOnesHoldNothing)
{
    // Each axis is put in order by itself: {10, 20, 0, 5} has left 10 and right 0, top 20 and
    // bottom 5, and becomes {0, 5, 10, 20}. A box of no width is still a valid region, only one
    // without rectangles.
    const struct {
        RECTL given;
        Rects rects;
    } rows[] = {
        {{10, 20, 0, 5}, {{0, 5, 10, 20}}},
        {{5, 5, 5, 10}, {}},
        {{5, 5, 6, 6}, {{5, 5, 6, 6}}},
        {{-3, -3, -1, -2}, {{-3, -3, -1, -2}}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        HRGN r = CreateRectRgn(rows[i].given.left, rows[i].given.top, rows[i].given.right, rows[i].given.bottom);
        // Holds for the empty box too: emptiness is a state of the region and not a failure to
        // create it.
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(Text(rows[i].rects), Text(host::RegionRects(r)));
        DeleteObject(r);
    }
}

TEST_F(RegionTest, EllipsesBecomeRowsOfThePixelsTheyCover)
{
    // The rows agree with asking whether a pixel's centre lies in the ellipse. In the 4 by 4 box
    // the centre of pixel (0, 0) is 1.5 from the middle on both axes, 4.5 squared against a
    // squared radius of 4, so it is out. Pixel (1, 0) gives 0.25 + 2.25 = 2.5 and is in. Rows 1
    // and 2 are alike and form one rectangle.
    const struct {
        RECTL box;
        Rects rects;
    } rows[] = {
        {{0, 0, 4, 4}, {{1, 0, 3, 1}, {0, 1, 4, 3}, {1, 3, 3, 4}}},
        {{-4, -4, 0, 0}, {{-3, -4, -1, -3}, {-4, -3, 0, -1}, {-3, -1, -1, 0}}},  // the same disc left and up
        {{4, 4, 0, 0}, {{1, 0, 3, 1}, {0, 1, 4, 3}, {1, 3, 3, 4}}},              // the box put in order
        {{0, 0, 1, 1}, {{0, 0, 1, 1}}},
        {{0, 0, 6, 2}, {{0, 0, 6, 2}}},  // both rows alike: one band
        {{0, 0, 0, 5}, {}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        HRGN r = CreateEllipticRgn(rows[i].box.left, rows[i].box.top, rows[i].box.right, rows[i].box.bottom);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(Text(rows[i].rects), Text(host::RegionRects(r)));
        DeleteObject(r);
    }
}

TEST_F(RegionTest, AnEllipseIsSymmetricAndInsideItsBox)
{
    HRGN r = CreateEllipticRgn(100, 50, 301, 130);
    const Rects rects = host::RegionRects(r);
    // Stops here on an empty list, since front() and back() below need at least one rectangle.
    ASSERT_FALSE(rects.empty());
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(100 + 301, rects[i].left + rects[i].right);  // centred on x = 200.5
        EXPECT_GE(rects[i].left, 100);
        EXPECT_LE(rects[i].right, 301);
        // The rectangle as far from the end as this one is from the start. Its bottom must lie as
        // far above y = 130 as this top lies below y = 50, so the two sum to 180. This pairing
        // relies on one rectangle for each band.
        const RECTL& mirror = rects[rects.size() - 1 - i];
        EXPECT_EQ(50 + 130, rects[i].top + mirror.bottom);
    }
    EXPECT_EQ(50, rects.front().top);
    EXPECT_EQ(130, rects.back().bottom);
    DeleteObject(r);
}

TEST_F(RegionTest, BadArgumentsAreRefused)
{
    // 2 to the power 27 is the first coordinate refused, and one less is still accepted, with
    // either sign.
    constexpr int kBeyond = 1 << 27;
    // A value the call would not set by itself, so the check below proves that the refusal wrote
    // its own error.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, CreateRectRgn(0, 0, kBeyond, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(nullptr, CreateEllipticRgn(-kBeyond, 0, 1, 1));
    HRGN widest = CreateRectRgn(-(kBeyond - 1), 0, kBeyond - 1, 1);
    EXPECT_NE(nullptr, widest) << "the last values in range";
    DeleteObject(widest);

    HRGN a = CreateRectRgn(0, 0, 1, 1);
    // A live GDI object of the wrong kind: the handle is valid, so only a check of its type can
    // refuse it as a region.
    HRGN pen = reinterpret_cast<HRGN>(CreatePen(PS_SOLID, 0, 0));
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(ERROR, CombineRgn(a, a, pen, RGN_OR));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // Zero and RGN_COPY + 1 lie just outside the range of modes, which runs from RGN_AND to
    // RGN_COPY.
    EXPECT_EQ(ERROR, CombineRgn(a, a, a, 0));
    EXPECT_EQ(ERROR, CombineRgn(a, a, a, RGN_COPY + 1));
    // Also shows that the refused calls above, which all named this region as destination, left it
    // usable.
    EXPECT_EQ(SIMPLEREGION, CombineRgn(a, a, nullptr, RGN_COPY)) << "RGN_COPY needs no second region";
    EXPECT_EQ(OBJ_REGION, GetObjectType(a));
    DeleteObject(a);
    DeleteObject(pen);
}

}  // namespace
