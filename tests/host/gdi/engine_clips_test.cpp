// CLIPOBJ as GDI builds it for a drawing and as a driver enumerates it: complexities against the
// drawing's bounds, the four directions, batches by buffer and limit, cLimit, EngCreateClip.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns a list into one string, so that a single EXPECT_EQ checks count, order and coordinates and
// prints both lists on a mismatch; RECTL has no comparison of its own. {0, 0, 50, 10} becomes
// "(0,0,50,10)".
std::string Text(const std::vector<RECTL>& rects)
{
    std::string text;
    for (const RECTL& r : rects)
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + ")";
    return text;
}

// Unites the rectangles into a region the caller must delete. It starts from an empty region
// because CombineRgn needs an existing region to write to.
HRGN RegionOf(const std::vector<RECTL>& rects)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECTL& r : rects) {
        HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    return region;
}

// Laid out like the buffer CLIPOBJ_bEnum fills, a count followed by rectangles, so &batch.c serves
// as the buffer's address. Eight places are more than the four rectangles enumerated here.
struct Batch {
    ULONG c;
    RECTL arcl[8];
};

class EngineClipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        liveBefore_ = host::LiveGdiObjects();
    }
    void TearDown() override
    {
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
        host::ResetHost();
    }
    size_t liveBefore_ = 0;
};

// Two rectangles with a gap from x = 50 to 59, and five, one more than FC_RECT4 can describe.
const std::vector<RECTL> kTwoApart = {{0, 0, 50, 10}, {60, 0, 100, 10}};
const std::vector<RECTL> kFive = {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}, {60, 0, 70, 10}, {80, 0, 90, 10}};

// iFComplexity follows the whole region, while iDComplexity and the bounds follow the part that
// meets draw. When visible is false there is no CLIPOBJ, and the last three fields go unread.
struct ComplexityCase {
    std::vector<RECTL> region;
    RECTL draw;
    bool visible;
    BYTE dComplexity;
    BYTE fComplexity;
    RECTL bounds;
};
// DC_TRIVIAL means the drawing is not cut at all, DC_RECT that one rectangle of it is left: {50,
// 50, 150, 150} against a region ending at 100 leaves {50, 50, 100, 100}. Right and bottom edges
// are exclusive, so a drawing starting at x = 100 sees nothing.
const ComplexityCase kComplexityCases[] = {
    {{{0, 0, 100, 100}}, {10, 10, 20, 20}, true, DC_TRIVIAL, FC_RECT, {10, 10, 20, 20}},
    {{{0, 0, 100, 100}}, {0, 0, 100, 100}, true, DC_TRIVIAL, FC_RECT, {0, 0, 100, 100}},  // exactly the region
    {{{0, 0, 100, 100}}, {50, 50, 150, 150}, true, DC_RECT, FC_RECT, {50, 50, 100, 100}},
    {{{0, 0, 100, 100}}, {-5, 0, 10, 10}, true, DC_RECT, FC_RECT, {0, 0, 10, 10}},
    {{{0, 0, 100, 100}}, {100, 0, 110, 10}, false, 0, 0, {}},  // touches the right edge only
    {kTwoApart, {0, 0, 100, 10}, true, DC_COMPLEX, FC_RECT4, {0, 0, 100, 10}},
    {kTwoApart, {0, 0, 40, 10}, true, DC_TRIVIAL, FC_RECT4, {0, 0, 40, 10}},
    {kTwoApart, {40, 0, 55, 10}, true, DC_RECT, FC_RECT4, {40, 0, 50, 10}},  // the gap's side holds nothing
    {kTwoApart, {50, 0, 60, 10}, false, 0, 0, {}},                             // wholly in the gap
    {kFive, {0, 0, 90, 10}, true, DC_COMPLEX, FC_COMPLEX, {0, 0, 90, 10}},
};

TEST_F(EngineClipsTest, ComplexityFollowsThePartThatMeetsTheDrawing)
{
    for (size_t i = 0; i < std::size(kComplexityCases); ++i) {
        SCOPED_TRACE(i);
        const ComplexityCase& row = kComplexityCases[i];
        HRGN region = RegionOf(row.region);
        CLIPOBJ* clip = host::CreateClipForTest(region, row.draw);
        // Deleted before the clip is examined, so the clip has to stand without the region handle.
        DeleteObject(region);
        EXPECT_EQ(row.visible, clip != nullptr);
        if (clip == nullptr)
            continue;
        EXPECT_EQ(row.dComplexity, clip->iDComplexity);
        EXPECT_EQ(row.fComplexity, clip->iFComplexity);
        EXPECT_EQ(TC_RECTANGLES, clip->iMode);
        EXPECT_EQ(Text({row.bounds}), Text({clip->rclBounds}));
        host::DeleteClipForTest(clip);
    }
}

// Two bands of two rectangles: a b / c d.
const std::vector<RECTL> kGrid = {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {20, 20, 30, 30}};

TEST_F(EngineClipsTest, DirectionsOrderBandsAndTheirRectangles)
{
    HRGN region = RegionOf(kGrid);
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, 30, 30});
    DeleteObject(region);
    ASSERT_NE(nullptr, clip);
    const RECTL a = kGrid[0], b = kGrid[1], c = kGrid[2], d = kGrid[3];
    // A direction orders twice: up or down picks the order of the bands, left or right the order
    // inside each band. CD_LEFTDOWN therefore gives b, a from the upper band before d, c from the
    // lower.
    const struct {
        ULONG direction;
        std::vector<RECTL> order;
    } rows[] = {
        {CD_RIGHTDOWN, {a, b, c, d}},
        {CD_LEFTDOWN, {b, a, d, c}},
        {CD_RIGHTUP, {c, d, a, b}},
        {CD_LEFTUP, {d, c, b, a}},
        {CD_ANY, {a, b, c, d}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.direction);
        EXPECT_EQ(4u, CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, row.direction, 0));
        Batch batch{};
        // FALSE means nothing remains after this batch, not that the batch is empty; its four
        // rectangles still have to be used.
        EXPECT_FALSE(CLIPOBJ_bEnum(clip, sizeof(batch), &batch.c));
        EXPECT_EQ(Text(row.order), Text(std::vector<RECTL>(batch.arcl, batch.arcl + batch.c)));
    }
    host::DeleteClipForTest(clip);
}

TEST_F(EngineClipsTest, WithoutAllOnlyWhatMeetsTheBoundsIsGivenCutToThem)
{
    HRGN region = RegionOf(kGrid);
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{5, 5, 25, 25});
    DeleteObject(region);
    ASSERT_NE(nullptr, clip);
    // The bounds cut each rectangle of the grid: {0, 0, 10, 10} against {5, 5, 25, 25} leaves {5,
    // 5, 10, 10}.
    EXPECT_EQ(4u, CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0));
    EXPECT_EQ(Text({{5, 5, 10, 10}, {20, 5, 25, 10}, {5, 20, 10, 25}, {20, 20, 25, 25}}), Text(host::ReadClip(clip)));
    clip->rclBounds = RECTL{0, 0, 10, 30};  // a driver may narrow the bounds in place
    EXPECT_EQ(Text({{0, 0, 10, 10}, {0, 20, 10, 30}}), Text(host::ReadClip(clip)));
    // The narrowed bounds hold two rectangles, but with bAll TRUE they are not consulted and the
    // count is four again.
    EXPECT_EQ(4u, CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0)) << "the whole region";
    host::DeleteClipForTest(clip);
}

TEST_F(EngineClipsTest, BatchesHoldWhatTheBufferAndTheLimitAllow)
{
    HRGN region = RegionOf(kGrid);
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, 30, 30});
    DeleteObject(region);
    ASSERT_NE(nullptr, clip);
    // A RECTL takes 16 bytes and the count 4, so 52 bytes hold three rectangles and 68 hold four,
    // while 67 still hold three. A limit of 0 leaves the buffer size to decide; otherwise the
    // smaller of the two wins.
    const struct {
        ULONG cj;
        ULONG limit;
        std::vector<ULONG> counts;
    } rows[] = {
        {sizeof(ULONG) + 3 * sizeof(RECTL), 0, {3, 1}},
        {sizeof(ULONG) + 4 * sizeof(RECTL), 0, {4}},
        {sizeof(ULONG) + 4 * sizeof(RECTL) - 1, 0, {3, 1}},  // a rectangle that does not fit whole waits
        {sizeof(Batch), 1, {1, 1, 1, 1}},
        {sizeof(Batch), 3, {3, 1}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        host::SetClipBatchLimit(rows[i].limit);
        // The rows share one clip, and the previous row ran it to its end, so the enumeration has
        // to be started again.
        CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
        std::vector<ULONG> counts;
        std::vector<RECTL> all;
        Batch batch{};
        BOOL more = TRUE;
        // The batch is taken before the answer is tested, because the last rectangles arrive
        // together with FALSE.
        while (more) {
            more = CLIPOBJ_bEnum(clip, rows[i].cj, &batch.c);
            counts.push_back(batch.c);
            all.insert(all.end(), batch.arcl, batch.arcl + batch.c);
        }
        EXPECT_EQ(rows[i].counts, counts);
        EXPECT_EQ(Text(kGrid), Text(all));
    }
    host::SetClipBatchLimit(0);
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    // The count starts at 99 so that the 0 read back proves the call wrote it. The answer is TRUE
    // because all four rectangles are still waiting.
    Batch batch{99, {}};
    EXPECT_TRUE(CLIPOBJ_bEnum(clip, sizeof(ULONG), &batch.c)) << "room for the count only";
    EXPECT_EQ(0u, batch.c);
    // One byte less cannot hold even the count, and the call fails.
    EXPECT_FALSE(CLIPOBJ_bEnum(clip, sizeof(ULONG) - 1, &batch.c));
    host::DeleteClipForTest(clip);
}

TEST_F(EngineClipsTest, TheCountIsWithheldBeyondTheLimit)
{
    HRGN region = RegionOf(kGrid);
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, 30, 30});
    DeleteObject(region);
    ASSERT_NE(nullptr, clip);
    // Four rectangles exceed a limit of 3 and give 0xFFFFFFFF instead of a count; a limit of
    // exactly 4 is still met. The tests above pass 0 and get the count, so 0 sets no limit.
    EXPECT_EQ(0xFFFFFFFFu, CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 3));
    EXPECT_EQ(4u, CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 4));
    EXPECT_EQ(4u, host::ReadClip(clip).size()) << "the enumeration itself is whole";
    host::DeleteClipForTest(clip);
}

TEST_F(EngineClipsTest, TheDriversOwnClipIsItsBounds)
{
    CLIPOBJ* clip = EngCreateClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(DC_TRIVIAL, clip->iDComplexity);
    // The driver fills in complexity and bounds itself, and with no region behind the clip the
    // enumeration yields those bounds as its one rectangle.
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = RECTL{3, 4, 30, 40};
    EXPECT_EQ(1u, CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0));
    EXPECT_EQ(Text({{3, 4, 30, 40}}), Text(host::ReadClip(clip)));
    EXPECT_EQ(liveBefore_ + 1, host::LiveGdiObjects()) << "kept until EngDeleteClip";
    EngDeleteClip(clip);
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());

    host::InjectFailure("EngCreateClip");
    EXPECT_EQ(nullptr, EngCreateClip());
    // A zeroed CLIPOBJ the engine never made: deleting it does nothing and enumerating it finds no
    // rectangles.
    CLIPOBJ foreign{};
    EngDeleteClip(&foreign);  // ignored
    EXPECT_EQ(0u, CLIPOBJ_cEnumStart(&foreign, TRUE, CT_RECTANGLES, CD_ANY, 0));
}

TEST_F(EngineClipsTest, TheRegionAsAPathHasAClosedFigurePerRectangle)
{
    HRGN region = RegionOf(kTwoApart);
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, 100, 10});
    DeleteObject(region);
    ASSERT_NE(nullptr, clip);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    ASSERT_NE(nullptr, path);
    const std::vector<host::PathBatch> batches = host::ReadPath(path);
    ASSERT_EQ(2u, batches.size());
    // Each rectangle arrives as one batch that both opens and closes its figure, so the four flags
    // appear together.
    const FLONG closed = PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE;
    EXPECT_EQ(closed, batches[0].flags);
    ASSERT_EQ(4u, batches[1].points.size());
    // Path coordinates are in sixteenths of a pixel, so x = 60 reads 960. Points 0 and 2 are
    // opposite corners of the second rectangle.
    EXPECT_EQ(60 * 16, batches[1].points[0].x);
    EXPECT_EQ(100 * 16, batches[1].points[2].x);
    EXPECT_EQ(10 * 16, batches[1].points[2].y);
    // The path is a separate object from the clip, and each needs its own deletion.
    EngDeletePath(path);
    host::DeleteClipForTest(clip);
}

}  // namespace
