// PATHOBJ as a driver enumerates it: batches of one run each, split by the batch limit without
// parting a curve's points or a subpath's start from its first segment; flags, counts and bounds.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/path_text.h"

namespace {

using path_text::Text;
using path_text::kBegin;

// Builds paths through the PATHOBJ calls and compares what enumeration gives back with batches
// written out by hand. A test moves, adds lines or curves through the fixture's helpers, and then
// either reads the whole path with host::ReadPath or steps through it with PATHOBJ_vEnumStart and
// PATHOBJ_bEnum. The batch limit is set on the host and not on the path, so one path can be read
// under several limits. Batches are compared as text to make a mismatch readable.
POINTFIX P(LONG x, LONG y)
{
    return POINTFIX{x, y};
}

// "flags:x,y x,y|..." for a readable failure.

class EnginePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        // Counted before the path is made, so deleting the path in TearDown has to bring the count
        // back to exactly this value.
        liveBefore_ = host::LiveGdiObjects();
        path_ = EngCreatePath();
        ASSERT_NE(nullptr, path_);
    }
    void TearDown() override
    {
        EngDeletePath(path_);
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
        host::ResetHost();
    }
    // A failed ASSERT_TRUE returns from this helper only: the test is marked failed, but its body
    // runs on.
    void Lines(std::vector<POINTFIX> points) { ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, points.data(), ULONG(points.size()))); }
    void Curves(std::vector<POINTFIX> points)
    {
        ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path_, points.data(), ULONG(points.size())));
    }
    size_t liveBefore_ = 0;
    PATHOBJ* path_ = nullptr;
};

// A batch limit and the batches that reading the test's path must give under it.
struct SplitCase {
    ULONG limit;
    std::vector<host::PathBatch> batches;
};

TEST_F(EnginePathsTest, LineRunsSplitAtTheLimit)
{
    PATHOBJ_bMoveTo(path_, P(0, 0));
    Lines({P(16, 0), P(32, 0), P(48, 0), P(64, 0)});
    // A limit of 0 means no limit. The start point and the first line's end stay together, so a
    // limit of 1 still gives 2 points in the first batch and then 1 in each of the next three; a
    // limit of 2 gives 2, 2 and 1. The first batch alone carries kBegin and the last alone
    // PD_ENDSUBPATH.
    const SplitCase rows[] = {
        {0, {{kBegin | PD_ENDSUBPATH, {P(0, 0), P(16, 0), P(32, 0), P(48, 0), P(64, 0)}}}},
        {2, {{kBegin, {P(0, 0), P(16, 0)}}, {0, {P(32, 0), P(48, 0)}}, {PD_ENDSUBPATH, {P(64, 0)}}}},
        {1, {{kBegin, {P(0, 0), P(16, 0)}}, {0, {P(32, 0)}}, {0, {P(48, 0)}}, {PD_ENDSUBPATH, {P(64, 0)}}}},
        {4, {{kBegin, {P(0, 0), P(16, 0), P(32, 0), P(48, 0)}}, {PD_ENDSUBPATH, {P(64, 0)}}}},
        {5, {{kBegin | PD_ENDSUBPATH, {P(0, 0), P(16, 0), P(32, 0), P(48, 0), P(64, 0)}}}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        host::SetPathBatchLimit(rows[i].limit);
        // The same path is read once per row, so a read has to start from the beginning and leave
        // the path unchanged.
        EXPECT_EQ(Text(rows[i].batches), Text(host::ReadPath(path_)));
    }
}

TEST_F(EnginePathsTest, CurvesAreNeverCutInsideTheirThreePoints)
{
    PATHOBJ_bMoveTo(path_, P(0, 0));
    Curves({P(1, 1), P(2, 2), P(3, 3), P(4, 4), P(5, 5), P(6, 6)});
    constexpr FLONG kCurve = PD_BEZIERS;
    // The path has 1 + 3 + 3 = 7 points. A limit of 4 holds the start and one curve. A limit of 6
    // has room for only 2 of the second curve's 3 points, so it splits at the same place. A limit
    // of 2 is too small for one curve and is exceeded rather than cutting it.
    const SplitCase rows[] = {
        {0, {{kBegin | kCurve | PD_ENDSUBPATH, {P(0, 0), P(1, 1), P(2, 2), P(3, 3), P(4, 4), P(5, 5), P(6, 6)}}}},
        {4, {{kBegin | kCurve, {P(0, 0), P(1, 1), P(2, 2), P(3, 3)}}, {kCurve | PD_ENDSUBPATH, {P(4, 4), P(5, 5), P(6, 6)}}}},
        {2, {{kBegin | kCurve, {P(0, 0), P(1, 1), P(2, 2), P(3, 3)}}, {kCurve | PD_ENDSUBPATH, {P(4, 4), P(5, 5), P(6, 6)}}}},
        {6, {{kBegin | kCurve, {P(0, 0), P(1, 1), P(2, 2), P(3, 3)}}, {kCurve | PD_ENDSUBPATH, {P(4, 4), P(5, 5), P(6, 6)}}}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        host::SetPathBatchLimit(rows[i].limit);
        EXPECT_EQ(Text(rows[i].batches), Text(host::ReadPath(path_)));
    }
    // The flags and the count describe the path, not its batches: six curve points are two curves,
    // whatever limit was set last.
    EXPECT_EQ(static_cast<FLONG>(PO_BEZIERS), path_->fl);
    EXPECT_EQ(2u, path_->cCurves);
}

TEST_F(EnginePathsTest, EachRunOfAFigureIsABatchAndTheLastEndsTheSubpath)
{
    PATHOBJ_bMoveTo(path_, P(0, 0));
    Lines({P(16, 0), P(16, 16)});
    Curves({P(8, 24), P(0, 24), P(0, 16)});
    // Closing adds no point to the batches; it shows as PD_CLOSEFIGURE on the figure's last batch,
    // while cCurves does count the closing line.
    ASSERT_TRUE(PATHOBJ_bCloseFigure(path_));
    PATHOBJ_bMoveTo(path_, P(100, 100));
    Lines({P(200, 100)});
    const std::vector<host::PathBatch> expected = {
        {kBegin, {P(0, 0), P(16, 0), P(16, 16)}},
        {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, {P(8, 24), P(0, 24), P(0, 16)}},
        {kBegin | PD_ENDSUBPATH, {P(100, 100), P(200, 100)}},
    };
    EXPECT_EQ(Text(expected), Text(host::ReadPath(path_)));
    EXPECT_EQ(5u, path_->cCurves) << "two lines, a curve, the closing line, a line";
}

TEST_F(EnginePathsTest, EnumerationReportsWhetherMoreFollowsAndEndsEmpty)
{
    PATHDATA data{};
    PATHOBJ_vEnumStart(path_);
    EXPECT_FALSE(PATHOBJ_bEnum(path_, &data)) << "an empty path";
    EXPECT_EQ(0u, data.count);
    PATHOBJ_bMoveTo(path_, P(0, 0));
    PATHOBJ_bMoveTo(path_, P(5, 5));  // a lone move leaves no figure
    Lines({P(6, 6)});
    PATHOBJ_bMoveTo(path_, P(7, 7));
    Lines({P(8, 8)});
    // Enumeration is started afresh because the earlier one began and ended on the empty path.
    PATHOBJ_vEnumStart(path_);
    EXPECT_TRUE(PATHOBJ_bEnum(path_, &data));
    EXPECT_EQ(2u, data.count);
    EXPECT_EQ(5, data.pptfx[0].x);
    // FALSE means that no batch follows, not that this one is empty: the last batch arrives with
    // FALSE and 2 points. A loop must therefore use the data before it acts on the result.
    EXPECT_FALSE(PATHOBJ_bEnum(path_, &data));
    EXPECT_EQ(2u, data.count);
    EXPECT_FALSE(PATHOBJ_bEnum(path_, &data)) << "past the end";
    EXPECT_EQ(0u, data.count);
}

TEST_F(EnginePathsTest, BoundsExcludeTheRightAndBottomEdges)
{
    // Nonzero values beforehand show that the call itself writes the zeros.
    RECTFX bounds{1, 2, 3, 4};
    PATHOBJ_vGetBounds(path_, &bounds);
    EXPECT_EQ(0, bounds.xLeft | bounds.yTop | bounds.xRight | bounds.yBottom) << "empty: all zero";
    PATHOBJ_bMoveTo(path_, P(-40, 30));
    Lines({P(-8, -16), P(-24, 50)});
    PATHOBJ_vGetBounds(path_, &bounds);
    EXPECT_EQ(-40, bounds.xLeft);
    EXPECT_EQ(-16, bounds.yTop);
    // The largest x is -8 and the largest y 50; each edge lies one fixed-point unit further, a
    // sixteenth of a pixel, not a whole one.
    EXPECT_EQ(-7, bounds.xRight);
    EXPECT_EQ(51, bounds.yBottom);
}

TEST_F(EnginePathsTest, ObjectsTheEngineDidNotMakeAreRefused)
{
    // The flags and count look plausible, so only the object's origin can give it away. The data
    // starts with a count of 7 to show that the refused call clears it.
    PATHOBJ foreign{PO_BEZIERS, 3};
    PATHDATA data{7, 7, nullptr};
    EXPECT_FALSE(PATHOBJ_bEnum(&foreign, &data));
    EXPECT_EQ(0u, data.count);
    POINTFIX p = P(1, 1);
    EXPECT_FALSE(PATHOBJ_bMoveTo(&foreign, p));
    EXPECT_FALSE(PATHOBJ_bPolyLineTo(&foreign, &p, 1));
    EngDeletePath(&foreign);  // ignored
    EXPECT_TRUE(host::ReadPath(&foreign).empty());
    POINTFIX two[2] = {P(1, 1), P(2, 2)};
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path_, two, 2)) << "not whole curves";
    // Injected this late because SetUp needs its own EngCreatePath to succeed.
    host::InjectFailure("EngCreatePath");
    EXPECT_EQ(nullptr, EngCreatePath());
}

}  // namespace
