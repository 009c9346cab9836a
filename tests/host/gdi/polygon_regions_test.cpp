// Polygon regions (the pixels whose centres lie inside, by fill mode), hit-testing, and the region
// fills PaintRgn (the DC's brush and mix mode), FillRgn and FrameRgn, read back from a DIB section.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class PolygonRegions : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        liveBefore_ = host::LiveGdiObjects();
    }
    void TearDown() override { EXPECT_EQ(liveBefore_, host::LiveGdiObjects()); }
    size_t liveBefore_ = 0;
};

// A five-pointed star drawn in one stroke: its centre is wound twice.
const POINT kStar[] = {{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}};

TEST_F(PolygonRegions, FillModeDecidesTheStarsCentreAndPixelCentresDecideTheEdges)
{
    HRGN winding = CreatePolygonRgn(kStar, 5, WINDING);
    HRGN alternate = CreatePolygonRgn(kStar, 5, ALTERNATE);
    ASSERT_NE(nullptr, winding);
    ASSERT_NE(nullptr, alternate);
    struct Case {
        int x, y;
        BOOL winding, alternate;
    } cases[] = {
        {50, 50, TRUE, FALSE},  // the pentagon in the middle
        {50, 10, TRUE, TRUE},   // the top point
        {10, 36, TRUE, TRUE},   // the left point
        {50, 85, FALSE, FALSE}, // between the two lower points
        {0, 0, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.winding, PtInRegion(winding, c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.alternate, PtInRegion(alternate, c.x, c.y)) << c.x << "," << c.y;
    }
    DeleteObject(winding);
    DeleteObject(alternate);

    // A right triangle: the hypotenuse keeps the pixels whose centres lie on its inner side.
    const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN region = CreatePolygonRgn(triangle, 3, WINDING);
    EXPECT_TRUE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 7, 1));    // centre (7.5, 1.5): inside x + y < 10
    EXPECT_FALSE(PtInRegion(region, 8, 1));   // centre (8.5, 1.5) lies on the edge: outside
    EXPECT_FALSE(PtInRegion(region, 10, 0));  // the right end is not covered
    EXPECT_FALSE(PtInRegion(region, 0, 10));
    EXPECT_EQ(COMPLEXREGION, OffsetRgn(region, 100, 0));
    EXPECT_TRUE(PtInRegion(region, 100, 0));
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    DeleteObject(region);

    EXPECT_EQ(nullptr, CreatePolygonRgn(kStar, 1, WINDING));
    EXPECT_EQ(nullptr, CreatePolygonRgn(kStar, 5, 7));
    EXPECT_EQ(nullptr, CreatePolygonRgn(nullptr, 3, WINDING));
}

TEST_F(PolygonRegions, PaintRgnMixesTheBrushAndFrameRgnDrawsTheInsideEdge)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 12, -12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, surface);
    auto* pixels = static_cast<uint32_t*>(bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previousBitmap = SelectObject(dc, surface);
    for (int i = 0; i < 144; ++i)
        pixels[i] = 0x00FFFFFF;

    HRGN square = CreateRectRgn(2, 2, 10, 10);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The checkerboard a selection is darkened with: every other pixel turns black under R2_MASKPEN.
    const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH checker = CreatePatternBrush(pattern);
    HGDIOBJ previousBrush = SelectObject(dc, checker);
    const bool mixes = SetROP2(dc, R2_MASKPEN) != 0;
    ASSERT_TRUE(PaintRgn(dc, square));
    int black_ = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10;
            if ((pixels[y * 12 + x] & 0xFFFFFF) == 0) {
                ++black_;
                EXPECT_TRUE(inside) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(32, black_) << "half of the 64 pixels";
    if (mixes)
        EXPECT_EQ(R2_MASKPEN, SetROP2(dc, R2_COPYPEN)) << "the mix mode is the DC's own";

    for (int i = 0; i < 144; ++i)
        pixels[i] = 0x00FFFFFF;
    ASSERT_TRUE(FrameRgn(dc, square, black, 2, 2));
    EXPECT_EQ(0u, pixels[2 * 12 + 2] & 0xFFFFFF);
    EXPECT_EQ(0u, pixels[3 * 12 + 3] & 0xFFFFFF) << "two pixels thick";
    EXPECT_EQ(0x00FFFFFFu, pixels[4 * 12 + 4] & 0xFFFFFF) << "the inside stays";
    EXPECT_EQ(0u, pixels[9 * 12 + 9] & 0xFFFFFF);
    EXPECT_EQ(0x00FFFFFFu, pixels[1 * 12 + 1] & 0xFFFFFF) << "nothing outside";
    EXPECT_FALSE(FrameRgn(dc, square, black, 0, 2));

    ASSERT_TRUE(FillRgn(dc, square, black));
    EXPECT_EQ(0u, pixels[5 * 12 + 5] & 0xFFFFFF);

    SelectObject(dc, previousBrush);
    SelectObject(dc, previousBitmap);
    DeleteObject(checker);
    DeleteObject(pattern);
    DeleteObject(square);
    DeleteDC(dc);
    DeleteObject(surface);
}

}  // namespace
