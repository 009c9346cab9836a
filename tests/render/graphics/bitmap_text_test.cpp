// The 1-bit helpers of the bitmap text on engine bitmaps: the text bitmap's row size, glyph
// rows ORed in at every bit phase, and the clear that takes back exactly what was drawn.
#include <gtest/gtest.h>

#include <vector>

#include "host/testing.h"
#include "render/graphics/bitmap_text.h"
#include "tests/support/host_fixture.h"

namespace {

TEST(BitmapTextStrideTest, EveryPixelOfTheWidthFitsInWholeWords)
{
    const struct {
        LONG width;
        SIZE_T stride;
    } rows[] = {{1, 4}, {8, 4}, {31, 4}, {32, 4}, {33, 8}, {4961, 624}, {4967, 624}, {4968, 624}, {4993, 628}};
    for (const auto& row : rows)
        EXPECT_EQ(row.stride, TextBitmapStride(row.width)) << row.width;
}

// A 1-bit engine bitmap over bits the test owns.
struct Bitmap1 {
    explicit Bitmap1(LONG width, LONG height)
        : stride(static_cast<LONG>(TextBitmapStride(width))), bits(static_cast<size_t>(stride) * height, 0)
    {
        surface = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{width, height}, stride, BMF_1BPP, BMF_TOPDOWN, bits.data()));
        so = EngLockSurface(surface);
    }
    ~Bitmap1()
    {
        EngUnlockSurface(so);
        EngDeleteSurface(surface);
    }
    bool At(LONG x, LONG y) const { return (bits[static_cast<size_t>(y) * stride + x / 8] & (0x80 >> (x & 7))) != 0; }
    LONG stride;
    std::vector<BYTE> bits;
    HSURF surface = nullptr;
    SURFOBJ* so = nullptr;
};

// A glyph of 11 x 3 pixels whose pixel (x, y) is set when (x + y) % 3 == 0.
std::vector<BYTE> PatternGlyph()
{
    constexpr LONG kWidth = 11;
    constexpr LONG kHeight = 3;
    std::vector<BYTE> block(sizeof(GLYPHBITS) + 2 * kHeight, 0);
    auto* glyph = reinterpret_cast<GLYPHBITS*>(block.data());
    glyph->sizlBitmap = SIZEL{kWidth, kHeight};
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x)
            if ((x + y) % 3 == 0)
                glyph->aj[y * 2 + x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
    return block;
}

class BitmapTextBitsTest : public HostTest {};

TEST_F(BitmapTextBitsTest, GlyphRowsLandAtEveryBitPhaseAndClearTakesThemBack)
{
    std::vector<BYTE> block = PatternGlyph();
    auto* glyph = reinterpret_cast<GLYPHBITS*>(block.data());
    const struct {
        RECTL box;      // where the glyph's visible part goes
        POINTL from;    // the glyph pixel at the box's top-left corner
    } rows[] = {
        {{0, 0, 11, 3}, {0, 0}},    // whole, byte aligned
        {{5, 1, 16, 4}, {0, 0}},    // whole, shifted right by 5 bits
        {{13, 2, 20, 4}, {3, 1}},   // cut at the left and top, odd phase both sides
        {{33, 0, 35, 3}, {9, 0}},   // the last two columns in the next word
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box.left);
        Bitmap1 target(40, 6);
        std::fill(target.bits.begin(), target.bits.end(), 0);
        RECTL box = row.box;
        POINTL from = row.from;
        ASSERT_TRUE(BlitGlyphBits(glyph, &box, target.so, &from));
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 40; ++x) {
                const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                const LONG gx = x - box.left + from.x;
                const LONG gy = y - box.top + from.y;
                EXPECT_EQ(inside && (gx + gy) % 3 == 0, target.At(x, y)) << x << "," << y;
            }
        // Bits around the box survive the clear; the box's own bits are all gone.
        std::vector<BYTE> around(target.bits.size(), 0xFF);
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 40; ++x)
                if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                    around[static_cast<size_t>(y) * target.stride + x / 8] &= static_cast<BYTE>(~(0x80 >> (x & 7)));
        std::fill(target.bits.begin(), target.bits.end(), 0xFF);
        ASSERT_TRUE(ClearBits1bpp(target.so, &box));
        EXPECT_EQ(around, target.bits);
    }
}

}  // namespace
