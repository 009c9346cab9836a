// Imposition and device coordinates: cell walks and order codes, the rotate flags of an
// N-up job, binding codes and gutter, page and duplex origins, the PCL orientation of a
// sheet, the image-shift margins, TransformToDevice, and the colour, brush, transform,
// multiple and stretch helpers, as tables over a live PDEV's state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/output/device_brush.h"
#include "render/output/imposition.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

// Renders the first cells steps of a walk as "(column,row)" pairs in visiting order, so a single
// string comparison checks both the positions and their sequence. The walk number and the grid
// counts are passed on unchecked, which lets the tests below hand in invalid ones.
std::string Walk(UINT walk, UINT columns, UINT rows, UINT cells)
{
    std::string text;
    for (UINT i = 0; i < cells; ++i) {
        // The 99 seeds lie outside the small grids used here, so an output left unwritten shows up
        // in the text instead of passing for cell 0.
        UINT column = 99, row = 99;
        CellWalkPosition(walk, columns, rows, i, &column, &row);
        text += "(" + std::to_string(column) + "," + std::to_string(row) + ")";
    }
    return text;
}

TEST(CellWalks, EveryWalkOnAThreeByTwoGrid)
{
    // Indexed by walk number, whose bits can be read off the rows: 1 runs along a column before
    // changing column, 2 starts at the right edge, 4 starts at the bottom. Walk 5 = 4 + 1
    // therefore begins at (0,1), goes up to (0,0), and then moves on to column 1.
    const char* expected[8] = {
        "(0,0)(1,0)(2,0)(0,1)(1,1)(2,1)",   // left to right, then down
        "(0,0)(0,1)(1,0)(1,1)(2,0)(2,1)",   // down, then right
        "(2,0)(1,0)(0,0)(2,1)(1,1)(0,1)",   // right to left, then down
        "(2,0)(2,1)(1,0)(1,1)(0,0)(0,1)",   // down, then left
        "(0,1)(1,1)(2,1)(0,0)(1,0)(2,0)",   // left to right, then up
        "(0,1)(0,0)(1,1)(1,0)(2,1)(2,0)",   // up, then right
        "(2,1)(1,1)(0,1)(2,0)(1,0)(0,0)",   // right to left, then up
        "(2,1)(2,0)(1,1)(1,0)(0,1)(0,0)",   // up, then left
    };
    for (UINT walk = 0; walk < 8; ++walk) {
        SCOPED_TRACE(walk);
        EXPECT_EQ(expected[walk], Walk(walk, 3, 2, 6));
    }
    // Invalid input falls back to the top left cell. An unknown walk stays there for the second
    // index too, where a valid walk would have moved on. The two zero counts are paired with the
    // walk that runs in that direction first: walk 1 along rows, walk 0 along columns.
    EXPECT_EQ("(0,0)(0,0)", Walk(8, 3, 2, 2));   // no such walk
    EXPECT_EQ("(0,0)", Walk(1, 3, 0, 1));        // no rows
    EXPECT_EQ("(0,0)", Walk(0, 0, 2, 1));
}

TEST(NupOrderCodes, OnlyValidCodesIndexTheTables)
{
    // The mapping is one way, not a swap: 1 gives 8, but 8 gives 64. Results 16 and 64 are
    // themselves outside the valid codes 1, 2, 4 and 8, so feeding a result back in gives 0. The
    // large and negative inputs check that the code is validated before it is used to pick an
    // entry.
    const struct {
        INT code;
        INT other;
    } others[] = {{1, 8}, {2, 16}, {4, 2}, {8, 64}, {0, 0}, {3, 0}, {5, 0}, {9, 0}, {16, 0}, {-1, 0}, {1 << 20, 0}};
    for (const auto& row : others)
        EXPECT_EQ(row.other, OtherOrientationCode(row.code)) << row.code;

    const struct {
        INT code;
        // The selector is the column of the table. The cell origin test further down shows where
        // it comes from: with order 2, mirroring portrait picks walk 5, which is selector 1, and
        // mirroring landscape picks walk 3, which is selector 2.
        UINT walks[4];   // mirror selector 0..3
    } walks[] = {{1, {0, 3, 2, 6}}, {2, {1, 5, 3, 7}}, {4, {2, 6, 0, 4}}, {8, {3, 7, 1, 5}}};
    for (const auto& row : walks) {
        for (UINT m = 0; m < 4; ++m)
            EXPECT_EQ(row.walks[m], NupOrderWalk(row.code, m)) << row.code << " mirror " << m;
    }
    // Codes that are not in the table give walk 0, the plain order, even with a mirror selector
    // set. 16 and 64 matter here because OtherOrientationCode produces them, so they can reach
    // this lookup in a real job.
    for (INT code : {0, 3, 16, 64, 128, 65536, -8})
        EXPECT_EQ(0u, NupOrderWalk(code, 1)) << code;
    // Selector 4 is one past the last column and must also end in walk 0, although the order code
    // is valid.
    EXPECT_EQ(0u, NupOrderWalk(2, 4));
}

TEST(LeastCommonMultiple, IncludingZeros)
{
    // A zero on either side, or on both, gives 0, so a caller that divides by the result has to
    // check it first. The pairs 4, 6 and 6, 4 check that the order of the arguments makes no
    // difference.
    const struct {
        LONG a, b, lcm;
    } rows[] = {{4, 6, 12}, {6, 4, 12}, {7, 7, 7}, {1, 9, 9}, {12, 18, 36}, {0, 0, 0}, {0, 5, 0}, {5, 0, 0},
                {300, 600, 600}, {16, 24, 48}};
    for (const auto& row : rows)
        EXPECT_EQ(row.lcm, LeastCommonMultiple(row.a, row.b)) << row.a << ", " << row.b;
}

// Edges beyond the surface come back to it; each source edge moves in proportion along the
// source's own span, wherever that span starts.
TEST(ClipStretchDestination, EdgesPulledBackInProportion)
{
    // With a 100 by 100 surface the last valid edge is 100. A destination starting exactly there
    // has nothing visible and counts as wholly outside.
    const SIZEL surface = {100, 100};
    // Worked example: a destination of 0 to 200 is cut at 100, which keeps half its height, so a
    // source of 100 to 140 keeps half its span of 40 and ends at 120. Scaling the edge itself
    // instead of the span would give 70. In flipped and mirrored rows the top or left edge is the
    // large one, so that edge moves. A rejected call must leave both rectangles as they were.
    const struct {
        const char* name;
        RECTL dst, src;
        BOOL result;
        RECTL dstAfter, srcAfter;
    } rows[] = {
        {"inside", {10, 10, 90, 90}, {0, 0, 40, 40}, TRUE, {10, 10, 90, 90}, {0, 0, 40, 40}},
        {"wholly right of the surface", {100, 10, 150, 90}, {0, 0, 40, 40}, FALSE, {100, 10, 150, 90}, {0, 0, 40, 40}},
        {"wholly below", {10, 120, 90, 200}, {0, 0, 40, 40}, FALSE, {10, 120, 90, 200}, {0, 0, 40, 40}},
        {"bottom half cut, source from 0", {0, 0, 50, 200}, {0, 0, 10, 40}, TRUE, {0, 0, 50, 100}, {0, 0, 10, 20}},
        {"bottom half cut, source from 100", {0, 0, 50, 200}, {0, 100, 10, 140}, TRUE, {0, 0, 50, 100},
         {0, 100, 10, 120}},
        {"right edge, source from 30", {60, 0, 140, 50}, {30, 0, 70, 10}, TRUE, {60, 0, 100, 50}, {30, 0, 50, 10}},
        {"flipped: top below the surface", {0, 200, 50, 0}, {0, 60, 10, 20}, TRUE, {0, 100, 50, 0}, {0, 40, 10, 20}},
        {"mirrored: left beyond the surface", {140, 0, 60, 50}, {50, 0, 10, 10}, TRUE, {100, 0, 60, 50},
         {30, 0, 10, 10}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The call edits both rectangles in place, so it works on copies and the table row stays
        // intact for the comparison.
        RECTL dst = row.dst, src = row.src;
        EXPECT_EQ(row.result, ClipStretchDestination(surface, &dst, &src));
        // A RECTL is four LONGs with no padding, so comparing the bytes is the same as comparing
        // the four edges. The stream output names the edges when they differ.
        EXPECT_EQ(0, std::memcmp(&row.dstAfter, &dst, sizeof(dst)))
            << dst.left << "," << dst.top << "," << dst.right << "," << dst.bottom;
        EXPECT_EQ(0, std::memcmp(&row.srcAfter, &src, sizeof(src)))
            << src.left << "," << src.top << "," << src.right << "," << src.bottom;
    }
    // With either pointer null there is no pair to keep in proportion: the call succeeds and clips
    // nothing. The same rectangle serves as destination and then as source, so the check of 500 at
    // the end covers both calls.
    RECTL dst = {0, 0, 500, 500};
    EXPECT_TRUE(ClipStretchDestination(surface, &dst, nullptr));
    EXPECT_TRUE(ClipStretchDestination(surface, nullptr, &dst));
    EXPECT_EQ(500, dst.right);
}

// --- on a PDEV

std::vector<BYTE> MakeBrush(DWORD format, LONG width, LONG height, DWORD stride, const std::vector<BYTE>& bits,
                            const std::vector<DWORD>& palette = {})
{
    // One block holds the DeviceBrush header, then stride x height bytes of rows, then four bytes
    // for each palette entry. The vector starts zeroed, so bytes that a short bits list does not
    // cover read as 0. A 2-pixel, 8-bit row with stride 4 has two such padding bytes.
    std::vector<BYTE> block(sizeof(DeviceBrush) + stride * height + 4 * palette.size());
    DeviceBrush brush{};
    brush.format = format;
    brush.width = width;
    brush.height = height;
    brush.rowStride = stride;
    brush.paletteCount = static_cast<DWORD>(palette.size());
    // The offset counts from the start of the block, not from the end of the header. It is filled
    // in even without a palette, so paletteCount is what tells whether entries exist.
    brush.paletteOffset = static_cast<DWORD>(sizeof(DeviceBrush) + stride * height);
    std::memcpy(block.data(), &brush, sizeof(brush));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes, so both copies are guarded. The length is capped at stride x height, so surplus bits
    // cannot run into the palette.
    if (!bits.empty())
        std::memcpy(block.data() + sizeof(brush), bits.data(), std::min<size_t>(bits.size(), stride * height));
    if (!palette.empty())
        std::memcpy(block.data() + brush.paletteOffset, palette.data(), 4 * palette.size());
    return block;
}

// Views the block as a brush without copying. The pointer is good only while the vector lives and
// is not resized, so callers keep the block in a variable or a table row for as long as they use
// the brush.
const DeviceBrush* AsBrush(const std::vector<BYTE>& block)
{
    return reinterpret_cast<const DeviceBrush*>(block.data());
}

// Fixture for the tests that need a live PDEV. They write settings, DEVMODE fields and geometry
// directly, call one imposition function, and read the results back from the PDEV's imposition and
// flow state, so each case has to start from known values.
class ImpositionTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        // The expected pixel values below are worked out for 600 dpi, such as the 236-pixel gutter
        // and the 8-pixel frame. Another resolution would break them for no real reason, so the
        // setup stops here instead.
        ASSERT_EQ(600, pdev_->dpi);
        g_ = &pdev_->geometry;
        // The turned coordinates are measured from this page size: a point at x = 100 lands at
        // 4000 - 100 = 3900 after a quarter turn, and one at y = 200 at 6000 - 200 = 5800 after a
        // half turn.
        g_->physicalPageWidth = 4000;
        g_->physicalPageHeight = 6000;
    }
    // A PDEV state of the vector path's first page: portrait, simplex, no N-up.
    void Plain()
    {
        // Table loops call this before each row because the PDEV keeps its state between rows. It
        // does not cover everything: N-up counts and orders, mirroring, the binding settings, the
        // manual duplex page count, the paper source, the scale and the image shift keep their
        // last values. A test that changes one of those sets it again for each row or puts it back
        // itself.
        SetPdev({{SettingId::RasterMode, 0},
                 {SettingId::LayoutKind, 0},
                 {SettingId::ScaleByDriver, 0},
                 {SettingId::ManualDuplex, 0},
                 {SettingId::DuplexFirstSide, 0}});
        pdev_->devmode->dmOrientation = DMORIENT_PORTRAIT;
        pdev_->devmode->dmDuplex = DMDUP_SIMPLEX;
        // Clearing the flags also removes JobFlag::Rotated, which rows set but do not take back.
        // Without this a later unrotated row would still be turned.
        pdev_->jobFlags = 0;
        pdev_->rotate180 = 0;
        pdev_->rotate90 = 0;
        // A fresh state resets the gutter, the order and binding codes, the code remembered for
        // the sheet and the shift results in one go. Tests that plant any of these must therefore
        // do so after calling Plain.
        pdev_->imposition = ImpositionState{};
        g_->landscape = FALSE;
        g_->layoutFlags = 0;
        g_->impositionFlags = 0;
        g_->printableOffset = POINTL{0, 0};
        g_->centringOffset = 0;
        pdev_->flow.cellsOnSheet = 0;
        pdev_->flow.nupSheetOrientation = 0;
        pdev_->flow.pageRotation = 0;
        pdev_->flow.totalRotation = 0;
        pdev_->flow.pageOrigin = POINTL{0, 0};
    }
    PdevGeometry* g_ = nullptr;
};

// x and y are passed by reference and changed in place, with the scaling applied before the
// rotation.
TEST_F(ImpositionTest, TransformToDeviceScalesThenTurns)
{
    // The last row fixes the order of the steps: (200, 400) at 500 per mille becomes (100, 200),
    // and the quarter turn then gives (200, 4000 - 100) = (200, 3900). Turning first would give
    // (400, 3800) and scale to (200, 1900). The second row shows truncation on both signs: 50.5
    // becomes 50 and -50.5 becomes -50.
    const struct {
        const char* name;
        DWORD permille;    // 0: no driver scaling
        DWORD rotation;    // with JobFlag::Rotated
        bool rotated;
        POINTL in, out;
    } rows[] = {
        {"unchanged", 0, 0, false, {101, -101}, {101, -101}},
        {"500 per mille, toward zero", 500, 0, false, {101, -101}, {50, -50}},
        {"rotated by 0 stays", 0, 0, true, {101, 202}, {101, 202}},
        {"90: (y, printable width - x)", 0, 90, true, {100, 200}, {200, 3900}},
        {"180", 0, 180, true, {100, 200}, {3900, 5800}},
        {"270: (printable height - y, x)", 0, 270, true, {100, 200}, {5800, 100}},
        {"a turn without the rotated flag", 0, 90, false, {100, 200}, {100, 200}},
        {"no quarter turn", 0, 45, true, {100, 200}, {100, 200}},
        {"scaled, then turned", 500, 90, true, {200, 400}, {200, 3900}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plain();
        // The permille value counts only while ScaleByDriver is on, so the rows without scaling
        // leave the setting at the 0 that Plain gave it.
        if (row.permille != 0) {
            SetPdev(SettingId::ScaleByDriver, 1);
            pdev_->scalePermille = row.permille;
        }
        if (row.rotated)
            SetJobFlag(pdev_, JobFlag::Rotated);
        // The angle is stored whether or not the rotated flag is set. The row with 90 and no flag
        // shows that the angle alone does not turn a point.
        pdev_->flow.totalRotation = row.rotation;
        LONG x = row.in.x, y = row.in.y;
        EXPECT_TRUE(TransformToDevice(*pdev_, x, y));
        EXPECT_EQ(row.out.x, x);
        EXPECT_EQ(row.out.y, y);
        // Plain switches driver scaling off but leaves the scale itself alone, so the neutral 1000
        // is put back here.
        pdev_->scalePermille = 1000;
    }
    Plain();
}

TEST_F(ImpositionTest, SetupImpositionOrderCodesAndRotateFlags)
{
    // The document's own orientation supplies the main code, and the other orientation's code
    // comes from OtherOrientationCode. In the first row landscape 4 becomes 8, and 8 maps to 64
    // for portrait. In the third, portrait 2 maps to 16 for landscape. For portrait documents the
    // order also decides the landscape turn: with the 180 setting at 1, order 2 gives 1 and order
    // 1 gives 0.
    const struct {
        const char* name;
        INT layout, columns, rows, portraitCode, landscapeCode, rotate180, rotate90;
        bool nup;
        short orientation;
        BOOL landscapePage;
        INT document, portrait, landscape;   // the codes after
        DWORD front, landscapeRotate;        // rotate180, rotate90 after
    } rows[] = {
        {"2-up landscape document: landscape 4 is 8, portrait its other code", 0, 1, 2, 1, 4, 0, 0, true,
         DMORIENT_LANDSCAPE, TRUE, 8, 64, 8, 0, 0},
        {"landscape page with order 1: the front turn follows the landscape rotation", 0, 2, 2, 1, 1, 0, 1, true,
         DMORIENT_LANDSCAPE, TRUE, 1, 8, 1, 1, 1},
        {"portrait document, order 2: landscape sheets turn with the 180 setting", 0, 2, 2, 2, 1, 1, 0, true,
         DMORIENT_PORTRAIT, FALSE, 2, 2, 16, 1, 1},
        {"portrait document, order 1: landscape sheets turn against it", 0, 2, 2, 1, 1, 1, 1, true,
         DMORIENT_PORTRAIT, FALSE, 1, 1, 8, 1, 0},
        {"a setting value outside the table", 0, 2, 2, 1, 3, 0, 0, true, DMORIENT_LANDSCAPE, TRUE, 3, 0, 3, 0, 0},
        {"without N-up nothing changes", 0, 1, 1, 2, 2, 1, 1, false, DMORIENT_PORTRAIT, FALSE, 77, 77, 77, 5, 5},
        {"a booklet keeps its own", 1, 1, 2, 2, 2, 1, 1, true, DMORIENT_PORTRAIT, FALSE, 77, 77, 77, 5, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plain();
        SetPdev({{SettingId::LayoutKind, row.layout},
                 {SettingId::NupColumns, row.columns},
                 {SettingId::NupRows, row.rows},
                 {SettingId::Rotate180, row.rotate180},
                 {SettingId::LandscapeRotate90, row.rotate90}});
        // A setting may be refused or come back changed, so the landscape code is read back before
        // the row is used. Only the row with code 3 may be skipped; if any other code fails to
        // stick, the expectation on 3 reports it instead of silently dropping the row.
        SetPdev(SettingId::NupOrderPortrait, row.portraitCode);
        // A code outside 1, 2, 4, 8 only where the DEVMODE's range lets it in.
        if (SetPdevSetting(pdev_, SettingId::NupOrderLandscape, row.landscapeCode) == 0 ||
            GetPdevSetting(pdev_, SettingId::NupOrderLandscape) != row.landscapeCode) {
            EXPECT_EQ(3, row.landscapeCode);
            continue;
        }
        pdev_->devmode->dmOrientation = row.orientation;
        g_->landscape = row.landscapePage;
        g_->layoutFlags = row.nup ? kLayoutNup : 0;
        // 77 and 5 are values SetupImposition does not produce in these rows. They prove that it
        // writes its results for an N-up job and leaves all five fields alone without N-up or for
        // a booklet.
        pdev_->imposition.documentOrderCode = pdev_->imposition.portraitOrderCode =
            pdev_->imposition.landscapeOrderCode = 77;
        pdev_->rotate180 = pdev_->rotate90 = 5;
        EXPECT_TRUE(SetupImposition(*pdev_));
        EXPECT_EQ(row.document, pdev_->imposition.documentOrderCode);
        EXPECT_EQ(row.portrait, pdev_->imposition.portraitOrderCode);
        EXPECT_EQ(row.landscape, pdev_->imposition.landscapeOrderCode);
        EXPECT_EQ(row.front, pdev_->rotate180);
        EXPECT_EQ(row.landscapeRotate, pdev_->rotate90);
    }
    // Plain leaves the N-up counts and orders alone, so the grid goes back to a single cell here.
    SetPdev({{SettingId::NupColumns, 1}, {SettingId::NupRows, 1}, {SettingId::NupOrderLandscape, 1}});
    Plain();
}

TEST_F(ImpositionTest, NupCellOriginsFollowTheWalk)
{
    // The order code and the mirror settings choose a walk, and the cell's column and row are then
    // multiplied by the surface size. With walk 5 cell 0 is at column 0, row 1, which gives
    // (0,200). On the landscape page 3 by 1 becomes 1 column by 3 rows, and cell 3, one past the
    // grid, simply continues to y = 600: the index is not limited to the cells on the sheet.
    const struct {
        const char* name;
        INT columns, rows;
        BOOL landscapePage;
        short orientation;
        INT code;          // planted for the orientation
        INT mirrorPortrait, mirrorLandscape;
        const char* origins;   // cells 0..3
    } rows[] = {
        {"order 2: down, then right", 2, 2, FALSE, DMORIENT_PORTRAIT, 2, 0, 0, "(0,0)(0,200)(100,0)(100,200)"},
        {"order 2 mirrored portrait: walk 5", 2, 2, FALSE, DMORIENT_PORTRAIT, 2, 1, 0, "(0,200)(0,0)(100,200)(100,0)"},
        {"mirrored landscape before portrait: walk 3", 2, 2, FALSE, DMORIENT_PORTRAIT, 2, 1, 1,
         "(100,0)(100,200)(0,0)(0,200)"},
        {"a landscape page swaps columns and rows", 3, 1, TRUE, DMORIENT_LANDSCAPE, 1, 0, 0,
         "(0,0)(0,200)(0,400)(0,600)"},
        {"an order code outside 1, 2, 4, 8 walks in the plain order", 2, 2, FALSE, DMORIENT_PORTRAIT, 64, 0, 0,
         "(0,0)(100,0)(0,200)(100,200)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plain();
        SetPdev({{SettingId::NupColumns, row.columns},
                 {SettingId::NupRows, row.rows},
                 {SettingId::MirrorPortrait, row.mirrorPortrait},
                 {SettingId::MirrorLandscape, row.mirrorLandscape}});
        g_->layoutFlags = kLayoutNup;
        g_->landscape = row.landscapePage;
        // The surface is the size of one cell, not of the whole sheet, so 100 and 200 are the
        // column and row steps. Different values keep a mix-up of x and y visible.
        g_->surfaceWidth = 100;
        g_->surfaceHeight = 200;
        // The orientation decides which of the two order codes is read. The code is planted in
        // that field directly because SetupImposition is not run here; the other field stays at
        // the default from Plain.
        pdev_->devmode->dmOrientation = row.orientation;
        (row.orientation == DMORIENT_LANDSCAPE ? pdev_->imposition.landscapeOrderCode
                                               : pdev_->imposition.portraitOrderCode) = row.code;
        std::string origins;
        for (UINT i = 0; i < 4; ++i) {
            // -1 cannot be a real origin here, so an output left unwritten would show in the
            // joined text.
            LONG x = -1, y = -1;
            GetNupCellOrigin(*pdev_, i, &x, &y);
            origins += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
        EXPECT_EQ(row.origins, origins);
    }
    Plain();
    // The 2 by 2 grid is still set at this point, where cell 3 would be at (100,200) in the plain
    // order. The cleared N-up layout flag alone is what sends it to (0,0).
    LONG x = -1, y = -1;
    GetNupCellOrigin(*pdev_, 3, &x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    SetPdev({{SettingId::NupColumns, 1},
             {SettingId::NupRows, 1},
             {SettingId::MirrorPortrait, 0},
             {SettingId::MirrorLandscape, 0}});
}

TEST_F(ImpositionTest, BindingCodesAndGutter)
{
    // The two printing paths, used to set RasterMode: V leaves it at 0, R sets it to 1.
    enum Path { V, R };
    // The codes 1 to 4 go round the sheet, so a half turn adds 2 and wraps: 1 becomes 3, 2 becomes
    // 4. A back side printed first and a turned front each add a half turn, and together they
    // cancel out. Landscape on the vector path adds a quarter turn, backwards (1 to 4) or, with
    // the landscape rotation set, forwards (4 to 1). For example 4 with that rotation becomes 1,
    // and the back side first makes it 3. Positions outside 1 to 4 give code 0.
    const struct {
        Path path;
        BOOL landscape;
        short duplex;
        bool manual;
        INT firstSide;
        DWORD front, landscapeRotate;   // rotate180, rotate90
        INT b, code;
    } rows[] = {
        {V, FALSE, DMDUP_SIMPLEX, false, 0, 0, 0, 1, 1},
        {V, FALSE, DMDUP_VERTICAL, false, 1, 0, 0, 1, 3},      // back side first: turned
        {V, FALSE, DMDUP_VERTICAL, false, 1, 1, 0, 2, 2},      // ... unless the front is turned
        {V, FALSE, DMDUP_SIMPLEX, false, 0, 1, 0, 2, 4},
        {V, FALSE, DMDUP_VERTICAL, true, 1, 0, 0, 3, 3},       // manual duplex: the plain front
        {V, FALSE, DMDUP_VERTICAL, false, 0, 0, 0, 4, 4},
        {V, TRUE, DMDUP_SIMPLEX, false, 0, 0, 0, 1, 4},        // landscape on the vector path
        {V, TRUE, DMDUP_VERTICAL, false, 1, 0, 0, 1, 2},
        {V, TRUE, DMDUP_VERTICAL, false, 1, 0, 1, 4, 3},
        {V, TRUE, DMDUP_SIMPLEX, false, 0, 0, 1, 4, 1},
        {V, TRUE, DMDUP_HORIZONTAL, true, 1, 0, 1, 2, 3},
        {R, TRUE, DMDUP_SIMPLEX, false, 0, 0, 0, 2, 2},        // the raster path keeps the edge
        {R, TRUE, DMDUP_VERTICAL, false, 1, 0, 1, 2, 4},
        {V, FALSE, DMDUP_SIMPLEX, false, 0, 0, 0, 0, 0},
        {V, FALSE, DMDUP_SIMPLEX, false, 0, 0, 0, 5, 0},
        {V, FALSE, DMDUP_SIMPLEX, false, 0, 0, 0, 15, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        Plain();
        // None of the positions in the table has bit 0x10 set, so the returned gutter is 0 for
        // each row whatever margin is stored.
        SetPdev({{SettingId::RasterMode, row.path == R ? 1 : 0},
                 {SettingId::ManualDuplex, row.manual ? 1 : 0},
                 {SettingId::ManualDuplexPages, row.manual ? 4 : 0},
                 {SettingId::DuplexFirstSide, row.firstSide},
                 {SettingId::BindingPosition, row.b}});
        g_->landscape = row.landscape;
        pdev_->devmode->dmDuplex = row.duplex;
        pdev_->rotate180 = row.front;
        pdev_->rotate90 = row.landscapeRotate;
        EXPECT_EQ(0, ComputeBindingPosition(*pdev_));
        EXPECT_EQ(row.code, pdev_->imposition.bindingCode);
    }
    // The gutter: BindingMargin in 0.1 mm, doubled for a booklet.
    Plain();
    // The setting carries two things: the low bits name the edge, and 0x10 switches the margin on.
    // 0x11 is therefore edge 1 with a gutter.
    SetPdev({{SettingId::BindingPosition, 0x11}, {SettingId::BindingMargin, 100}});
    EXPECT_EQ(236, ComputeBindingPosition(*pdev_));   // 100 x 600 / 254
    EXPECT_EQ(1, pdev_->imposition.bindingCode);
    SetPdev(SettingId::LayoutKind, 1);
    // The doubled value comes from 2 x 236, with the same margin still set.
    EXPECT_EQ(472, ComputeBindingPosition(*pdev_));
    // Edge 1 without bit 0x10: the margin of 100 is still stored but no longer produces a gutter.
    SetPdev({{SettingId::LayoutKind, 0}, {SettingId::BindingPosition, 1}});
    EXPECT_EQ(0, ComputeBindingPosition(*pdev_));
    SetPdev({{SettingId::RasterMode, 0}, {SettingId::ManualDuplexPages, 0}, {SettingId::BindingMargin, 0}});
}

// A = gutter 50, B = centring offset 7, printable offset (30, 40).
TEST_F(ImpositionTest, PageOrigins)
{
    // In the row names M is the origin for the binding code itself and F or G the one for the
    // opposite side. The expected values give M(1) = (50,7), M(2) = (7,50), M(3) = (0,7) and M(4)
    // = (7,0), while F(3) = (50,7) and G(2) = (7,0). The printable offset is then added to x
    // alone: page 1 with binding 1 is 50 + 30 = 80. Landscape on the vector path adds 40 instead,
    // which gives 90.
    const struct {
        const char* name;
        short duplex;
        // Five pages are split 2 and 3, so pages 1 and 2 are the first half and page 3 starts the
        // second. The odd total also gives the manual feed rows a last page without a back side,
        // which is treated differently from the odd pages before it.
        INT manualPages;   // 0: no manual duplex
        short source;
        BOOL landscape;
        DWORD front;
        INT q;
        DWORD page;
        POINTL origin;
    } rows[] = {
        {"duplex A4, binding 1: page 1 at the gutter", DMDUP_VERTICAL, 0, 1, FALSE, 0, 1, 1, {80, 7}},
        {"... page 2 without it", DMDUP_VERTICAL, 0, 1, FALSE, 0, 1, 2, {30, 7}},
        {"simplex, binding 2", DMDUP_SIMPLEX, 0, 1, FALSE, 0, 2, 2, {37, 50}},
        {"landscape on the vector path takes the offset's y", DMDUP_VERTICAL, 0, 1, TRUE, 0, 3, 2, {90, 7}},
        {"no binding", DMDUP_VERTICAL, 0, 1, FALSE, 0, 0, 1, {30, 0}},
        {"manual duplex from the upper tray: second half on the front", DMDUP_VERTICAL, 5, 1, FALSE, 0, 1, 3, {80, 7}},
        {"... first half on the back", DMDUP_VERTICAL, 5, 1, FALSE, 0, 1, 1, {30, 7}},
        {"... a turned front swaps them", DMDUP_VERTICAL, 5, 259, FALSE, 1, 1, 1, {80, 7}},
        {"manual feed: odd pages before the last go F", DMDUP_VERTICAL, 5, 4, FALSE, 0, 3, 1, {80, 7}},
        {"... the last page M", DMDUP_VERTICAL, 5, 4, FALSE, 0, 3, 5, {30, 7}},
        {"... even pages M", DMDUP_VERTICAL, 5, 4, FALSE, 0, 3, 2, {30, 7}},
        {"short-edge manual duplex, landscape: first half G", DMDUP_HORIZONTAL, 5, 1, TRUE, 0, 2, 2, {47, 0}},
        {"... second half M", DMDUP_HORIZONTAL, 5, 1, TRUE, 0, 2, 3, {47, 50}},
        {"short-edge manual feed, turned portrait front: odd M", DMDUP_HORIZONTAL, 5, 4, FALSE, 1, 4, 3, {37, 0}},
        {"... even G", DMDUP_HORIZONTAL, 5, 4, FALSE, 1, 4, 4, {37, 50}},
        {"another source keeps the origin, the offset still added", DMDUP_VERTICAL, 5, 7, FALSE, 0, 1, 1,
         {1030, 1000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plain();
        SetPdev({{SettingId::ManualDuplex, row.manualPages != 0 ? 1 : 0},
                 {SettingId::ManualDuplexPages, row.manualPages}});
        pdev_->devmode->dmDuplex = row.duplex;
        pdev_->devmode->dmDefaultSource = row.source;
        g_->landscape = row.landscape;
        g_->printableOffset = POINTL{30, 40};
        g_->centringOffset = 7;
        pdev_->imposition.gutterWidth = 50;
        pdev_->imposition.bindingCode = row.q;
        pdev_->rotate180 = row.front;
        // A planted origin shows whether the function replaces it or adds to it. For a source it
        // does not handle, the old (1000, 1000) survives and the offset still goes on top, giving
        // 1030.
        pdev_->flow.pageOrigin = POINTL{1000, 1000};
        EXPECT_TRUE(ComputePageOrigin(*pdev_, row.page));
        EXPECT_EQ(row.origin.x, pdev_->flow.pageOrigin.x);
        EXPECT_EQ(row.origin.y, pdev_->flow.pageOrigin.y);
    }
    SetPdev({{SettingId::ManualDuplex, 0}, {SettingId::ManualDuplexPages, 0}});
}

// The steps in the first half build on each other: the first cell stores its binding code for the
// sheet, and later calls depend on that stored value, so their order matters.
TEST_F(ImpositionTest, NupAndBookletOrigins)
{
    Plain();
    g_->layoutFlags = kLayoutNup;
    g_->printableOffset = POINTL{30, 40};
    g_->centringOffset = 7;
    pdev_->imposition.gutterWidth = 50;
    pdev_->imposition.bindingCode = 1;
    // No cell is on the sheet yet, so this call counts as the first cell and records binding code
    // 1 in sheetBindingCode.
    ComputePageOrigin(*pdev_, 1);
    EXPECT_EQ(88, pdev_->flow.pageOrigin.x);   // M(1) + offset + the 8-pixel frame at 600 dpi
    // y gets the centring offset and the frame, 7 + 8 = 15, but not the printable offset.
    EXPECT_EQ(15, pdev_->flow.pageOrigin.y);
    EXPECT_EQ(1, pdev_->imposition.sheetBindingCode);

    // A later cell takes the sheet's binding code back.
    pdev_->flow.cellsOnSheet = 1;
    // Code 4 stands for a page that computed a different edge in the middle of a sheet. The sheet
    // has one physical binding edge, so the remembered 1 must replace it.
    pdev_->imposition.bindingCode = 4;
    ComputePageOrigin(*pdev_, 1);
    EXPECT_EQ(1, pdev_->imposition.bindingCode);

    // A landscape sheet begun by a portrait page with order 1 turns the code.
    pdev_->flow.cellsOnSheet = 0;
    // All three conditions are needed for the turn: a landscape sheet, a portrait page that began
    // it, and order code 1. The half turn takes binding 1 to 3, which moves the gutter away from
    // the origin, so x is 0 + 30 + 8 = 38.
    g_->layoutFlags = kLayoutNup | kLayoutLandscapeSheet;
    pdev_->flow.nupSheetOrientation = DMORIENT_PORTRAIT;
    pdev_->imposition.documentOrderCode = 1;
    ComputePageOrigin(*pdev_, 1);
    EXPECT_EQ(3, pdev_->imposition.bindingCode);
    EXPECT_EQ(38, pdev_->flow.pageOrigin.x);   // M(3) = (0, B)
    EXPECT_EQ(15, pdev_->flow.pageOrigin.y);

    // Booklet: gutter and offset by the page's rotation, nothing added.
    const struct {
        BOOL landscape;
        DWORD rotation;
        POINTL origin;
    } booklets[] = {{FALSE, 0, {7, 50}}, {FALSE, 90, {50, 7}}, {TRUE, 0, {50, 7}}, {TRUE, 270, {7, 50}}};
    for (const auto& row : booklets) {
        SCOPED_TRACE(row.rotation);
        Plain();
        SetPdev(SettingId::LayoutKind, 1);
        g_->landscape = row.landscape;
        g_->printableOffset = POINTL{30, 40};
        g_->centringOffset = 7;
        pdev_->imposition.gutterWidth = 50;
        pdev_->flow.pageRotation = row.rotation;
        ComputePageOrigin(*pdev_, 2);
        EXPECT_EQ(row.origin.x, pdev_->flow.pageOrigin.x);
        EXPECT_EQ(row.origin.y, pdev_->flow.pageOrigin.y);
    }
    SetPdev(SettingId::LayoutKind, 0);
}

TEST_F(ImpositionTest, DuplexOriginsMoveTheHpglOrigin)
{
    // The HP-GL origin leaves out the printable offset: x is 80 - 30 = 50 in the first row. For
    // bindings 2 and 4 the gutter in y also changes sides, so page 1 with binding 2 has its page
    // origin at y = 50 and its HP-GL origin at y = 0, and page 2 has them the other way round.
    const struct {
        INT q;
        DWORD page;
        POINTL origin, hpgl;
    } rows[] = {
        {1, 1, {80, 7}, {50, 7}}, {1, 2, {30, 7}, {0, 7}},   {2, 1, {37, 50}, {7, 0}}, {2, 2, {37, 0}, {7, 50}},
        {3, 1, {30, 7}, {0, 7}},  {3, 2, {80, 7}, {50, 7}},  {4, 1, {37, 0}, {7, 50}}, {4, 2, {37, 50}, {7, 0}},
        {0, 1, {30, 0}, {0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "binding " << row.q << ", page " << row.page);
        Plain();
        pdev_->devmode->dmDuplex = DMDUP_VERTICAL;
        g_->printableOffset = POINTL{30, 40};
        g_->centringOffset = 7;
        pdev_->imposition.gutterWidth = 50;
        pdev_->imposition.bindingCode = row.q;
        // With -1 planted, the row without a binding proves that (0,0) is really written and not
        // just left over.
        pdev_->imposition.hpglOrigin = POINTL{-1, -1};
        // The last argument marks the back side, which here is the even page.
        EXPECT_TRUE(ComputeDuplexOrigin(*pdev_, row.page, (row.page & 1) == 0));
        EXPECT_EQ(row.origin.x, pdev_->flow.pageOrigin.x);
        EXPECT_EQ(row.origin.y, pdev_->flow.pageOrigin.y);
        EXPECT_EQ(row.hpgl.x, pdev_->imposition.hpglOrigin.x);
        EXPECT_EQ(row.hpgl.y, pdev_->imposition.hpglOrigin.y);
    }
}

// The result is the value of the PCL orientation command: 0 portrait, 1 landscape, 2 reverse
// portrait, 3 reverse landscape. A half turn therefore changes the value by 2.
TEST_F(ImpositionTest, PclOrientationOfTheSheet)
{
    // As in the binding test, V leaves RasterMode at 0 and R sets it to 1.
    enum Path { V, R };
    // An unturned landscape page is 3, and the landscape rotation makes it 1. Manual duplex turns
    // some pages by half on top of that. With five pages and short-edge binding, the first half
    // (pages 1 and 2) is turned, so a front already at 2 goes to 0. With manual feed on the vector
    // path the odd pages before the last are turned: landscape 1 becomes 3, portrait 0 becomes 2.
    // The raster path keeps the unturned value for them.
    const struct {
        const char* name;
        Path path;
        INT manualPages;   // 0: none
        short source;
        short duplex;
        BOOL landscape;
        DWORD front, landscapeRotate;
        DWORD page;
        BYTE orientation;
    } rows[] = {
        {"portrait", V, 0, 1, DMDUP_SIMPLEX, FALSE, 0, 0, 1, 0},
        {"portrait turned", V, 0, 1, DMDUP_SIMPLEX, FALSE, 1, 0, 1, 2},
        {"landscape", V, 0, 1, DMDUP_SIMPLEX, TRUE, 0, 0, 1, 3},
        {"landscape the other way", V, 0, 1, DMDUP_SIMPLEX, TRUE, 0, 1, 1, 1},
        {"short-edge manual duplex, turned front: second half 2", V, 5, 1, DMDUP_HORIZONTAL, FALSE, 1, 0, 3, 2},
        {"... first half 0", V, 5, 1, DMDUP_HORIZONTAL, FALSE, 1, 0, 2, 0},
        {"... unturned front first half 2", V, 5, 259, DMDUP_HORIZONTAL, FALSE, 0, 0, 2, 2},
        {"... landscape second half 3", V, 5, 1, DMDUP_HORIZONTAL, TRUE, 0, 0, 4, 3},
        {"manual feed, landscape, vector: odd page 3", V, 5, 4, DMDUP_VERTICAL, TRUE, 0, 1, 1, 3},
        {"... the last page 1", V, 5, 4, DMDUP_VERTICAL, TRUE, 0, 1, 5, 1},
        {"... even pages 1", V, 5, 4, DMDUP_VERTICAL, TRUE, 0, 1, 2, 1},
        {"... raster: odd page 1", R, 5, 4, DMDUP_VERTICAL, TRUE, 0, 1, 3, 1},
        {"manual feed, portrait unturned, vector: odd 2, even 0", V, 5, 4, DMDUP_VERTICAL, FALSE, 0, 0, 1, 2},
        {"... even 0", V, 5, 4, DMDUP_VERTICAL, FALSE, 0, 0, 4, 0},
        {"... raster: odd 0", R, 5, 4, DMDUP_VERTICAL, FALSE, 0, 0, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plain();
        SetPdev({{SettingId::RasterMode, row.path == R ? 1 : 0},
                 {SettingId::ManualDuplex, row.manualPages != 0 ? 1 : 0},
                 {SettingId::ManualDuplexPages, row.manualPages}});
        pdev_->devmode->dmDefaultSource = row.source;
        pdev_->devmode->dmDuplex = row.duplex;
        g_->landscape = row.landscape;
        pdev_->rotate180 = row.front;
        pdev_->rotate90 = row.landscapeRotate;
        EXPECT_EQ(row.orientation, GetPclOrientation(*pdev_, row.page));
    }
    SetPdev({{SettingId::RasterMode, 0}, {SettingId::ManualDuplex, 0}, {SettingId::ManualDuplexPages, 0}});

    // A landscape N-up sheet begun by a portrait page with order 1 is upside down.
    Plain();
    // The same three conditions turn the binding code from 1 to 3 in the N-up origin test. Both
    // results must change together, or the gutter would end up on the wrong edge of the turned
    // sheet.
    g_->layoutFlags = kLayoutNup | kLayoutLandscapeSheet;
    pdev_->flow.nupSheetOrientation = DMORIENT_PORTRAIT;
    pdev_->imposition.documentOrderCode = 1;
    EXPECT_EQ(2, GetPclOrientation(*pdev_, 1));

    // Booklet sides by (first side + page) and the sheet; poster by the tile's turn.
    const struct {
        INT reversed, firstSide;
        bool landscapeSheet;
        BOOL landscape;
        DWORD page;
        BYTE orientation;
    } booklets[] = {
        {1, 0, false, FALSE, 1, 2}, {1, 0, false, TRUE, 2, 1}, {0, 0, false, FALSE, 1, 2},
        {0, 1, false, FALSE, 1, 0}, {0, 0, true, TRUE, 1, 3},  {0, 0, true, TRUE, 2, 1},
    };
    for (const auto& row : booklets) {
        SCOPED_TRACE(testing::Message() << "booklet reversed " << row.reversed << " side " << row.firstSide << " page "
                                        << row.page);
        Plain();
        SetPdev({{SettingId::LayoutKind, 1},
                 {SettingId::BookletReversed, row.reversed},
                 {SettingId::DuplexFirstSide, row.firstSide}});
        g_->layoutFlags = row.landscapeSheet ? kLayoutLandscapeSheet : 0;
        g_->landscape = row.landscape;
        EXPECT_EQ(row.orientation, GetPclOrientation(*pdev_, row.page));
    }
    Plain();
    SetPdev({{SettingId::LayoutKind, 2}, {SettingId::BookletReversed, 0}});
    // A turned tile makes a portrait page count as landscape, so it takes 3 or 1 from the
    // landscape rotation set below.
    g_->impositionFlags = kImpositionTileRotation;
    EXPECT_EQ(3, GetPclOrientation(*pdev_, 1));   // a turned tile on a portrait page
    pdev_->rotate90 = 1;
    EXPECT_EQ(1, GetPclOrientation(*pdev_, 1));
    g_->impositionFlags = 0;
    // rotate90 is still 1 here. Without the turned tile the page is portrait again, so the half
    // turn of the front decides and the landscape rotation has no effect.
    pdev_->rotate180 = 1;
    EXPECT_EQ(2, GetPclOrientation(*pdev_, 1));
    SetPdev(SettingId::LayoutKind, 0);

    // The model variant turns paper 71 by half, and 72 unless its type flag says not to.
    Plain();
    PlantInfo(PrinterInfoId::ModelVariant, 1);
    // The page is an unturned portrait one, which gives 0 on its own. The 2 therefore comes from
    // the paper size together with the model variant, and paper 9 below shows that the variant
    // alone turns nothing.
    pdev_->devmode->dmPaperSize = 71;
    EXPECT_EQ(2, GetPclOrientation(*pdev_, 1));
    pdev_->devmode->dmPaperSize = 9;
    EXPECT_EQ(0, GetPclOrientation(*pdev_, 1));
    // The planted printer information is not part of what Plain resets, so it is cleared by hand.
    PlantInfo(PrinterInfoId::ModelVariant, 0);
}

TEST_F(ImpositionTest, ImageShiftTurnsWithTheSheetAndThePage)
{
    // A quarter turn maps the shift (x, y) to (-y, x), so (10, 20) becomes (-20, 10). A half turn
    // negates both values, and 270 maps to (y, -x), so (10, -30) becomes (-30, -10). A shift that
    // keeps the cell on the page leaves the margins at 0. Where a cell crosses the edge, the two
    // margins of that direction differ by the surface size: 5 and 205 for the height of 200, -20
    // and -120 for the width of 100.
    const struct {
        const char* name;
        POINTL shift;
        DWORD orientationSent, firstSheet;
        DWORD rotation;
        bool rotated;
        BOOL fixed;
        POINTL cell;
        POINTL offset;
        LONG margins[4];
    } rows[] = {
        {"no shift clears everything", {0, 0}, 1, 0, 90, true, FALSE, {5, 5}, {0, 0}, {0, 0, 0, 0}},
        {"a sheet a quarter turn from the first", {10, 20}, 1, 0, 90, false, TRUE, {0, 0}, {-20, 10},
         {-20, 0, -20, 0}},
        {"fixed ignores the page rotation", {10, 20}, 0, 0, 180, true, TRUE, {0, 0}, {10, 20}, {0, 0, 0, 0}},
        {"a page turned 90 without the rotated flag: the turned shift", {10, 20}, 0, 0, 90, false, FALSE, {0, 0},
         {-20, 10}, {-20, 0, -20, 0}},
        {"rotated 90: the cell lies across the extent", {10, 20}, 0, 0, 90, true, FALSE, {995, 0}, {-20, 10},
         {0, 5, 0, 205}},
        {"rotated 180, past the right edge", {10, 20}, 0, 0, 180, true, FALSE, {1010, 0}, {-10, -20},
         {-20, 0, -120, 0}},
        {"rotated 270, above the top", {10, -30}, 0, 0, 270, true, FALSE, {0, 0}, {-30, -10},
         {-30, 0, -30, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plain();
        pdev_->imageShiftX = row.shift.x;
        pdev_->imageShiftY = row.shift.y;
        // The sheet's turn is the difference between the orientation last sent and that of the
        // first sheet, not either value alone. 1 against 0 is a quarter turn, and equal values
        // leave the shift as it was set.
        pdev_->output.pageSetupByte = static_cast<BYTE>(row.orientationSent);
        pdev_->flow.firstSheetOrientation = row.firstSheet;
        pdev_->flow.totalRotation = row.rotation;
        if (row.rotated)
            SetJobFlag(pdev_, JobFlag::Rotated);
        // The cell origin, surface size and extent are not reset by Plain, so each row sets them
        // in full.
        pdev_->flow.cellOrigin = row.cell;
        g_->surfaceWidth = 100;
        g_->surfaceHeight = 200;
        pdev_->imposition.shiftExtent = SIZEL{1000, 2000};
        // 77 in all four margins makes sure that the zeros expected in the table are written by
        // the call, including in the row without a shift.
        for (LONG& m : pdev_->imposition.shiftMargins)
            m = 77;
        ComputeImageShiftMargins(*pdev_, row.fixed);
        EXPECT_EQ(row.offset.x, pdev_->imposition.shiftOffset.x);
        EXPECT_EQ(row.offset.y, pdev_->imposition.shiftOffset.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row.margins[i], pdev_->imposition.shiftMargins[i]) << "m" << i + 1;
    }
    // A booklet's odd sheets are shifted the other way.
    Plain();
    SetPdev(SettingId::LayoutKind, 1);
    pdev_->imageShiftX = 10;
    pdev_->imageShiftY = 20;
    pdev_->output.pageSetupByte = 0;
    pdev_->flow.firstSheetOrientation = 0;
    // A sheet count of 1 is the odd case, where both parts of the shift change sign. The fixed
    // mode and the equal orientations keep any other turn out of the result.
    pdev_->flow.sheetCount = 1;
    ComputeImageShiftMargins(*pdev_, TRUE);
    EXPECT_EQ(-10, pdev_->imposition.shiftOffset.x);
    EXPECT_EQ(-20, pdev_->imposition.shiftOffset.y);
    SetPdev(SettingId::LayoutKind, 0);
    // The sheet count and the shift are put back here because Plain does not touch them.
    pdev_->flow.sheetCount = 0;
    pdev_->imageShiftX = pdev_->imageShiftY = 0;
    pdev_->jobFlags = 0;
}

TEST_F(ImpositionTest, ColorModeCodes)
{
    Plain();
    SetPdev({{SettingId::ColorAdjustOn, 0}, {SettingId::ColorMatching, 0}});
    // The codes for a job without colour adjustment, which later checks use as the base. Classes 1
    // and 4 share one code, as do 5 and 6, so the class cannot be recovered from the code.
    const struct {
        BYTE objectClass;
        DWORD code;
    } plain[] = {{0, 0x201FF}, {1, 0x0806}, {2, 0x0106}, {3, 0x0406}, {4, 0x0806}, {5, 0x0105}, {6, 0x0105}};
    for (const auto& row : plain) {
        // Starting from 0, which is not an expected code, exposes a call that reports success
        // without writing its output.
        DWORD code = 0;
        EXPECT_TRUE(GetColorModeCode(*pdev_, row.objectClass, &code));
        EXPECT_EQ(row.code, code) << int(row.objectClass);
    }
    DWORD code = 0;
    // Matching 2 with adjustment on replaces the code of class 3, while matching 1 below gives it
    // the same 0x0406 as without adjustment. The setting pair matters, not the adjustment switch
    // alone.
    SetPdev({{SettingId::ColorAdjustOn, 1}, {SettingId::ColorMatching, 2}});
    GetColorModeCode(*pdev_, 3, &code);
    EXPECT_EQ(0x104FFu, code);   // the monochrome route
    SetPdev(SettingId::ColorMatching, 1);
    GetColorModeCode(*pdev_, 3, &code);
    EXPECT_EQ(0x0406u, code);    // adjusted without the controller: the class's own mode
    GetColorModeCode(*pdev_, 0, &code);
    EXPECT_EQ(0x201FFu, code);
}

TEST_F(ImpositionTest, GreyObjectsUnderGrayAsBlack)
{
    Plain();
    SetPdev({{SettingId::ColorMode, 1}, {SettingId::GrayAsBlack, 1}});
    // Both patterns use indexes 0 and 1, so both palette entries are in use. They differ only in
    // the second entry, black against a colour, and that difference alone has to change the
    // result.
    const std::vector<BYTE> greyPattern = MakeBrush(BMF_8BPP, 2, 1, 4, {0, 1}, {0x808080, 0x000000});
    const std::vector<BYTE> colourPattern = MakeBrush(BMF_8BPP, 2, 1, 4, {0, 1}, {0x808080, 0x0000FF});
    // A brush counts as a pattern when its surface pointer is set. The empty SURFOBJ just supplies
    // a non-null address, and the default solidBrush with its null pointer is the opposite case.
    SURFOBJ patternSurface{};
    DeviceBrush solidBrush{};
    // Mode 0 means the object is treated as grey, 1 that it keeps its colour. A solid colour is
    // grey when its three low bytes are equal, apart from black and white. 0xFF404040 passes
    // because the top byte is ignored. In a pattern black may stand beside a grey, and the pattern
    // decides over the colour argument: grey and black give 0 although 0x0000FF is passed.
    const struct {
        const char* name;
        const std::vector<BYTE>* pattern;   // NULL: a solid colour
        const DWORD* solid;
        DWORD color;
        SHORT mode;
    } rows[] = {
        {"mid grey", nullptr, nullptr, 0x808080, 0},
        {"black is no grey", nullptr, nullptr, 0x000000, 1},
        {"white is no grey", nullptr, nullptr, 0xFFFFFF, 1},
        {"nearly grey", nullptr, nullptr, 0x808081, 1},
        {"grey bytes above the colour", nullptr, nullptr, 0xFF404040, 0},
        {"grey and black pattern", &greyPattern, nullptr, 0x0000FF, 0},
        {"a colour in the pattern", &colourPattern, nullptr, 0x808080, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DeviceBrush* brush = nullptr;
        std::vector<BYTE> block;
        if (row.pattern != nullptr) {
            // The pattern pointer is written into a copy, as the shared blocks are const. The copy
            // is declared outside the if because brush points into it until the call below.
            block = *row.pattern;
            reinterpret_cast<DeviceBrush*>(block.data())->pattern = &patternSurface;
            brush = AsBrush(block);
        }
        EXPECT_EQ(row.mode, GetObjectColorMode(*pdev_, brush, row.solid, row.color));
    }
    const DWORD grey = 0x404040;
    EXPECT_EQ(0, GetObjectColorMode(*pdev_, &solidBrush, &grey, 0x0000FF));   // the solid colour given wins
    // Without a solid colour pointer the colour argument is used, and 0x0000FF is not grey.
    EXPECT_EQ(1, GetObjectColorMode(*pdev_, &solidBrush, nullptr, 0x0000FF));
    // From here on the colour stays a mid grey that gave 0 in the table, so the 1 comes from the
    // setting that was changed.
    SetPdev(SettingId::GrayAsBlack, 0);
    EXPECT_EQ(1, GetObjectColorMode(*pdev_, nullptr, nullptr, 0x808080));
    SetPdev({{SettingId::GrayAsBlack, 1}, {SettingId::RasterMode, 1}});
    EXPECT_EQ(1, GetObjectColorMode(*pdev_, nullptr, nullptr, 0x808080));   // the raster path keeps it
    SetPdev(SettingId::RasterMode, 0);
}

TEST_F(ImpositionTest, BrushColoursOfEveryFormat)
{
    Plain();
    // The larger of the two colours comes back in c1, whatever the pixel order: 7 comes before 9
    // in the 8-bit row, yet c1 is 9. If just one colour exists it is in c1, and an unused output
    // is 0xFFFFFFFF. In the stride row the bytes 1, 1 are padding beyond the width of 2; reading
    // them would report a colour that is not in the brush. An index past the table is used as the
    // colour itself, so index 5 stays 5.
    const struct {
        const char* name;
        std::vector<BYTE> brush;
        BOOL found;
        DWORD c1, c2;
    } rows[] = {
        {"1 bit, most significant first, through the table", MakeBrush(BMF_1BPP, 8, 1, 4, {0x0F}, {0x00FF00, 0x0000FF}),
         TRUE, 0x00FF00, 0x0000FF},
        {"1 bit without a table", MakeBrush(BMF_1BPP, 8, 1, 4, {0x0F}), TRUE, 1, 0},
        {"4 bits, high nibble first", MakeBrush(BMF_4BPP, 4, 1, 4, {0x33, 0x35}), TRUE, 5, 3},
        {"8 bits over the row stride", MakeBrush(BMF_8BPP, 2, 2, 4, {7, 7, 1, 1, 9, 7, 0, 0}), TRUE, 9, 7},
        {"8 bits: only values below the table's size are looked up",
         MakeBrush(BMF_8BPP, 2, 1, 4, {1, 5}, {0x10, 0x20}), TRUE, 0x20, 5},
        {"16 bits", MakeBrush(BMF_16BPP, 2, 1, 4, {0x34, 0x12, 0x35, 0x12}), TRUE, 0x1235, 0x1234},
        {"24 bits: B, G, R", MakeBrush(BMF_24BPP, 2, 1, 8, {1, 2, 3, 1, 2, 4}), TRUE, 0x040201, 0x030201},
        {"32 bits", MakeBrush(BMF_32BPP, 2, 1, 8, {1, 2, 3, 4, 1, 2, 3, 5}), TRUE, 0x05030201, 0x04030201},
        {"one colour only", MakeBrush(BMF_8BPP, 3, 1, 4, {6, 6, 6}), FALSE, 6, 0xFFFFFFFF},
        {"no rows", MakeBrush(BMF_8BPP, 3, 0, 4, {}), FALSE, 0xFFFFFFFF, 0xFFFFFFFF},
        {"a compressed format finds nothing", MakeBrush(BMF_8RLE, 2, 1, 4, {1, 2}), FALSE, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DWORD c1 = 0, c2 = 0;
        EXPECT_EQ(row.found, FindBrushColors(*pdev_, AsBrush(row.brush), &c1, &c2));
        EXPECT_EQ(row.c1, c1);
        EXPECT_EQ(row.c2, c2);
    }

    // A 1-bit brush with its table takes the table's two entries and marks which is entry 0.
    const struct {
        std::vector<DWORD> table;
        DWORD c1, c2;
        DWORD indexes[2];
    } twos[] = {{{0x10, 0x20}, 0x20, 0x10, {9, 0}}, {{0x20, 0x10}, 0x20, 0x10, {0, 9}}, {{0x20, 0x20}, 0x20, 0x20, {0, 9}}};
    for (const auto& row : twos) {
        // Every bit is set, so the pixels use entry 1 alone. The call still finds two colours,
        // which shows that the table is read and not the pixels.
        const std::vector<BYTE> brush = MakeBrush(BMF_1BPP, 8, 1, 4, {0xFF}, row.table);
        DWORD c1 = 0, c2 = 0, indexes[2] = {9, 9};
        EXPECT_TRUE(IsTwoColorBrush(*pdev_, AsBrush(brush), &c1, &c2, indexes));
        EXPECT_EQ(row.c1, c1);
        EXPECT_EQ(row.c2, c2);
        EXPECT_EQ(row.indexes[0], indexes[0]);
        EXPECT_EQ(row.indexes[1], indexes[1]);
    }
    const std::vector<BYTE> untabled = MakeBrush(BMF_1BPP, 8, 1, 4, {0xFF});
    DWORD c1 = 0, c2 = 0, indexes[2] = {9, 9};
    // Without a table the pixels decide, and 0xFF holds a single colour. The index array must then
    // stay untouched, as the remaining 9 confirms.
    EXPECT_FALSE(IsTwoColorBrush(*pdev_, AsBrush(untabled), &c1, &c2, indexes));   // one colour: scanned
    EXPECT_EQ(9u, indexes[0]);
}

TEST_F(ImpositionTest, SimpleTransformsOnlyMove)
{
    // Only the four matrix terms are tested against the identity. The move by (5, -7) passes
    // because eDx and eDy play no part, while the shear fails on eM12 alone.
    const struct {
        const char* name;
        XFORML m;
        BOOL simple;
    } rows[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, TRUE},
        {"a move", {1, 0, 0, 1, 5, -7}, TRUE},
        {"a scale", {2, 0, 0, 2, 0, 0}, FALSE},
        {"a quarter turn", {0, 1, -1, 0, 0, 0}, FALSE},
        {"a shear", {1, 0.5f, 0, 1, 0, 0}, FALSE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XFORMOBJ* xform = host::CreateXformForTest(row.m);
        ASSERT_NE(nullptr, xform);
        EXPECT_EQ(row.simple, IsSimpleXform(*pdev_, xform));
        // The matrix terms are stored in the PDEV in the order 11, 12, 21, 22, also when the
        // answer is FALSE, so a caller can read them from there after a refused transform.
        EXPECT_EQ(row.m.eM11, pdev_->imposition.xform[0]);
        EXPECT_EQ(row.m.eM12, pdev_->imposition.xform[1]);
        EXPECT_EQ(row.m.eM21, pdev_->imposition.xform[2]);
        EXPECT_EQ(row.m.eM22, pdev_->imposition.xform[3]);
        host::DeleteXformForTest(xform);
    }
    EXPECT_TRUE(IsSimpleXform(*pdev_, nullptr));   // no transform moves nothing
}

}  // namespace
