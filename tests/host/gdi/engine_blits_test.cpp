// EngBitBlt and EngCopyBits draw into bitmaps: every ternary raster operation, a mask choosing
// between two, the clip's rectangles, overlapping copies, colour translation and sources that
// reach past their bitmap.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The handle is needed to delete the surface and the locked SURFOBJ to reach its bits, so both are
// kept until teardown.
struct Bitmap {
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
};

class EngineBlitsTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    void TearDown() override
    {
        // Each surface is unlocked before it is deleted, and the host is reset only when none is
        // left.
        for (Bitmap& bitmap : bitmaps_) {
            EngUnlockSurface(bitmap.so);
            EngDeleteSurface(bitmap.handle);
        }
        host::ResetHost();
    }
    // The fixture owns the surface, so tests must not free the pointer they get. Several tests
    // leave pixels unwritten and expect them to be 0, so they rely on a new bitmap being zeroed.
    // Passing 0 for fl makes the bitmap bottom-up.
    SURFOBJ* Make(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN)
    {
        Bitmap bitmap;
        bitmap.handle = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, fl, nullptr));
        bitmap.so = EngLockSurface(bitmap.handle);
        bitmaps_.push_back(bitmap);
        return bitmap.so;
    }
    // lDelta is negative in a bottom-up bitmap, where pvScan0 points at the top row near the end
    // of the bits. Row 0 is therefore the top row in both layouts.
    static BYTE* Row(SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }
    // Copies cx bytes from each row, so the padding at the end of a scan line stays out of the
    // comparison. This fits 8 bits per pixel alone, where a pixel is a byte.
    static std::vector<BYTE> Bytes8(SURFOBJ* so)
    {
        std::vector<BYTE> bytes;
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            bytes.insert(bytes.end(), Row(so, y), Row(so, y) + so->sizlBitmap.cx);
        return bytes;
    }
    // Numbers the pixels row by row from the given value: a 4 by 2 bitmap filled from 1 holds 1 to
    // 4 on top and 5 to 8 below.
    static void Fill8(SURFOBJ* so, BYTE first)
    {
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            for (LONG x = 0; x < so->sizlBitmap.cx; ++x)
                Row(so, y)[x] = static_cast<BYTE>(first + y * so->sizlBitmap.cx + x);
    }
    std::vector<Bitmap> bitmaps_;
};

// With source 0xCC, pattern 0xF0 and destination 0xAA every code's result is the code itself.
TEST_F(EngineBlitsTest, EveryRop3CombinesSourcePatternAndDestination)
{
    SURFOBJ* target = Make(256, 1, BMF_8BPP);
    SURFOBJ* source = Make(1, 1, BMF_8BPP);
    Row(source, 0)[0] = 0xCC;
    BRUSHOBJ brush{};
    // Across the eight bits, the three values run through the eight combinations of pattern,
    // source and destination. Bit 5, for example, has 1, 0 and 1, which is binary 101 or 5, and a
    // ROP3 code keeps its answer for that combination in its own bit 5.
    brush.iSolidColor = 0xF0;
    POINTL at{0, 0};
    for (ULONG rop = 0; rop < 256; ++rop) {
        // Every code has its own pixel, set to the destination value just before its blit.
        Row(target, 0)[rop] = 0xAA;
        RECTL dest{LONG(rop), 0, LONG(rop) + 1, 1};
        ASSERT_TRUE(EngBitBlt(target, source, nullptr, nullptr, nullptr, &dest, &at, nullptr, &brush, nullptr,
                              rop | (rop << 8)))
            << rop;
    }
    // Reading back after the last blit also catches a blit that spoiled a pixel to its left.
    for (ULONG rop = 0; rop < 256; ++rop)
        EXPECT_EQ(rop, Row(target, 0)[rop]) << rop;
}

TEST_F(EngineBlitsTest, MaskBitOneTakesTheForegroundOperation)
{
    SURFOBJ* target = Make(8, 1, BMF_8BPP);
    SURFOBJ* source = Make(8, 1, BMF_8BPP);
    SURFOBJ* mask = Make(16, 1, BMF_1BPP);
    memset(Row(target, 0), 0x11, 8);
    memset(Row(source, 0), 0x77, 8);
    Row(mask, 0)[0] = 0x0F;  // from mask x 4: 1111 1010
    Row(mask, 0)[1] = 0xA5;
    RECTL dest{0, 0, 8, 1};
    POINTL at{0, 0};
    // Reading starts at the mask's fifth bit and goes on into its second byte, so a mask offset
    // that was ignored or rounded to a byte would give another pattern.
    POINTL maskAt{4, 0};
    // SRCCOPY where the mask is 1, DSTINVERT where it is 0.
    ASSERT_TRUE(EngBitBlt(target, source, mask, nullptr, nullptr, &dest, &at, &maskAt, nullptr, nullptr, 0x55CC));
    EXPECT_EQ((std::vector<BYTE>{0x77, 0x77, 0x77, 0x77, 0x77, 0xEE, 0x77, 0xEE}), Bytes8(target));

    RECTL none{0, 0, 8, 1};
    // With no mask there is nothing to choose between two different halves, so the call fails.
    EXPECT_FALSE(EngBitBlt(target, source, nullptr, nullptr, nullptr, &none, &at, nullptr, nullptr, nullptr, 0x55CC));
}

TEST_F(EngineBlitsTest, OnlyTheClipsRectanglesChange)
{
    SURFOBJ* target = Make(6, 3, BMF_8BPP);
    HRGN region = CreateRectRgn(0, 0, 2, 3);
    HRGN right = CreateRectRgn(4, 1, 6, 2);
    // The region is now columns 0 and 1 over the full height, plus columns 4 and 5 in the middle
    // row. It is no longer one rectangle, which the complex clip below depends on.
    CombineRgn(region, region, right, RGN_OR);
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, 6, 3});
    ASSERT_EQ(DC_COMPLEX, clip->iDComplexity);
    BRUSHOBJ brush{};
    brush.iSolidColor = 9;
    // The rectangle starts at column 1, so column 0 stays 0 although the clip allows it: a pixel
    // must lie in both.
    RECTL dest{1, 0, 6, 3};
    ASSERT_TRUE(EngBitBlt(target, nullptr, nullptr, clip, nullptr, &dest, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    EXPECT_EQ((std::vector<BYTE>{0, 9, 0, 0, 0, 0,  //
                                 0, 9, 0, 0, 9, 9,  //
                                 0, 9, 0, 0, 0, 0}),
              Bytes8(target));
    host::DeleteClipForTest(clip);
    DeleteObject(region);
    DeleteObject(right);
}

TEST_F(EngineBlitsTest, OverlappingCopyReadsTheSourceBeforeWriting)
{
    struct Case {
        POINTL from;
        RECTL dest;
        std::vector<BYTE> expected;
    };
    // The bitmap holds 1 to 4 over 5 to 8. The cases shift it right, left and down by one. In the
    // first, writing left to right without care would spread the 1 along the row as 1, 1, 1, 1
    // instead of 1, 1, 2, 3.
    const Case cases[] = {
        {{0, 0}, {1, 0, 4, 2}, {1, 1, 2, 3, 5, 5, 6, 7}},
        {{1, 0}, {0, 0, 3, 2}, {2, 3, 4, 4, 6, 7, 8, 8}},
        {{0, 0}, {0, 1, 4, 2}, {1, 2, 3, 4, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SURFOBJ* bitmap = Make(4, 2, BMF_8BPP, 0);  // bottom-up
        Fill8(bitmap, 1);
        POINTL from = c.from;
        RECTL dest = c.dest;
        ASSERT_TRUE(EngCopyBits(bitmap, bitmap, nullptr, nullptr, &dest, &from));
        EXPECT_EQ(c.expected, Bytes8(bitmap)) << c.from.x << "," << c.from.y;
    }
}

TEST_F(EngineBlitsTest, SourcePastItsBitmapDrawsOnlyWhatItHas)
{
    SURFOBJ* target = Make(4, 4, BMF_8BPP);
    SURFOBJ* source = Make(2, 2, BMF_8BPP);
    Fill8(source, 1);
    // The rectangle also reaches a pixel past the target on each side. The source point belongs to
    // its corner at (-1,-1), not to the first visible pixel, so a target pixel x reads source
    // column x - 1, and y reads row y.
    RECTL dest{-1, -1, 5, 5};
    POINTL from{-2, -1};  // source (0,0) lands at target (1,0)
    ASSERT_TRUE(EngCopyBits(target, source, nullptr, nullptr, &dest, &from));
    EXPECT_EQ((std::vector<BYTE>{0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes8(target));
    // Adding the rectangle's six columns to this x passes the 32-bit range. The source has no
    // pixel there, and a copy with nothing to draw still succeeds.
    POINTL far{INT32_MAX, INT32_MIN};
    EXPECT_TRUE(EngCopyBits(target, source, nullptr, nullptr, &dest, &far));
}

TEST_F(EngineBlitsTest, SourceGoesThroughTheXlate)
{
    ULONG entries[2] = {0x00FF0000, 0x000000FF};
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    XLATEOBJ* xlate = host::CreateXlateForTest(indexed, bgr);
    SURFOBJ* target = Make(2, 1, BMF_24BPP);
    SURFOBJ* source = Make(2, 1, BMF_1BPP);
    Row(source, 0)[0] = 0x40;  // pixels 0, 1
    RECTL dest{0, 0, 2, 1};
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(target, source, nullptr, xlate, &dest, &at));
    // The expected colours come from the translation itself, so the test checks that the copy uses
    // it and not what the palettes make of each entry. The two must differ, or a copy that ignored
    // the index could pass.
    const ULONG first = XLATEOBJ_iXlate(xlate, 0);
    const ULONG second = XLATEOBJ_iXlate(xlate, 1);
    ASSERT_NE(first, second);
    const BYTE* row = Row(target, 0);
    // A 24-bit pixel is stored with its low byte first, and the second pixel starts at byte 3.
    EXPECT_EQ(first, ULONG(row[0] | row[1] << 8 | row[2] << 16));
    EXPECT_EQ(second, ULONG(row[3] | row[4] << 8 | row[5] << 16));
    host::DeleteXlateForTest(xlate);
    EngDeletePalette(indexed);
    EngDeletePalette(bgr);
}

TEST_F(EngineBlitsTest, WhatTheEngineCannotDrawKeepsTheAnswer)
{
    SURFOBJ* target = Make(2, 1, BMF_8BPP);
    BRUSHOBJ unrealized{};
    // This value says the brush isn't solid, but there is no realisation to draw from. The engine
    // leaves the target alone and still gives its set answer, TRUE.
    unrealized.iSolidColor = 0xFFFFFFFF;
    RECTL dest{0, 0, 2, 1};
    EXPECT_TRUE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &unrealized, nullptr,
                          0xF0F0));
    EXPECT_EQ((std::vector<BYTE>{0, 0}), Bytes8(target));
    // Now the brush could be drawn, but a refusing engine must return FALSE and leave the pixels
    // as they were. Both blits are still recorded.
    host::SetEngineResult(FALSE);
    BRUSHOBJ solid{};
    solid.iSolidColor = 5;
    EXPECT_FALSE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &solid, nullptr,
                           0xF0F0));
    EXPECT_EQ((std::vector<BYTE>{0, 0}), Bytes8(target));
    EXPECT_EQ(2u, host::EngineCalls().size());
}

TEST_F(EngineBlitsTest, StretchTakesTheNearestSourcePixel)
{
    struct Case {
        RECTL dest;
        RECTL from;
        ULONG mode;
        std::vector<BYTE> expected;
    };
    // The source is 1, 2 over 3, 4. In the first case two target columns share a source column. In
    // the third, the single row's centre falls exactly between the source rows, and the result is
    // 3, 4 and not a combination of both rows. In the fourth, source column 2 doesn't exist, so
    // the target's right half stays 0.
    const Case cases[] = {
        {{0, 0, 4, 2}, {0, 0, 2, 2}, COLORONCOLOR, {1, 1, 2, 2, 3, 3, 4, 4}},
        {{4, 0, 0, 2}, {0, 0, 2, 2}, COLORONCOLOR, {2, 2, 1, 1, 4, 4, 3, 3}},   // mirrored
        {{0, 0, 2, 1}, {0, 0, 2, 2}, BLACKONWHITE, {3, 4, 0, 0, 0, 0, 0, 0}},   // a tie takes the later row
        {{0, 0, 4, 2}, {1, 0, 3, 2}, COLORONCOLOR, {2, 2, 0, 0, 4, 4, 0, 0}},   // past the source's right
        {{0, 0, 4, 2}, {0, 0, 2, 2}, HALFTONE, {1, 1, 2, 2, 3, 3, 4, 4}},       // no channels to average: nearest
    };
    SURFOBJ* source = Make(2, 2, BMF_8BPP, 0);
    Fill8(source, 1);
    for (const Case& c : cases) {
        // A fresh target for each case, so that the zeros expected outside the drawn part aren't
        // left over from the case before.
        SURFOBJ* target = Make(4, 2, BMF_8BPP);
        RECTL dest = c.dest;
        RECTL from = c.from;
        ASSERT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr,
                                  c.mode));
        EXPECT_EQ(c.expected, Bytes8(target)) << c.dest.left << " " << c.mode;
    }
    SURFOBJ* target = Make(4, 2, BMF_8BPP);
    // These extents are 4294967295 pixels, more than a signed 32-bit difference can hold, and the
    // source is mirrored as well. The test asks just for a successful return.
    RECTL huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    RECTL from{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    EXPECT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &huge, &from, nullptr,
                              COLORONCOLOR));
}

// HALFTONE shrinks by the mean of each channel over the source pixels a target pixel covers.
TEST_F(EngineBlitsTest, HalftoneAveragesTheCoveredPixels)
{
    SURFOBJ* source = Make(4, 2, BMF_24BPP);
    // Each target pixel covers a block of two by two. In the right block the first channel is 10,
    // 30, 50 and 70, with a mean of 160 / 4 = 40; the other two give 50 and 60 in the same way.
    const BYTE rows[2][12] = {{0, 0, 0, 255, 255, 255, 10, 20, 30, 30, 40, 50},
                              {255, 255, 255, 255, 255, 255, 50, 60, 70, 70, 80, 90}};
    for (LONG y = 0; y < 2; ++y)
        memcpy(Row(source, y), rows[y], 12);
    SURFOBJ* target = Make(2, 1, BMF_24BPP);
    RECTL dest{0, 0, 2, 1};
    RECTL from{0, 0, 4, 2};
    ASSERT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr,
                              HALFTONE));
    const std::vector<BYTE> mean(Row(target, 0), Row(target, 0) + 6);
    EXPECT_EQ((std::vector<BYTE>{191, 191, 191, 40, 50, 60}), mean);  // (0+255*3)/4 rounds to 191
    // COLORONCOLOR takes one pixel of the four instead.
    ASSERT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr,
                              COLORONCOLOR));
    // The channel can now be 10, 30, 50 or 70, so a 40 would mean that the pixels had still been
    // averaged.
    EXPECT_NE(40, Row(target, 0)[3]);
}

// A mask stretches with the source: its 0 bits keep the page. EngStretchBltROP stretches, then
// combines with the ROP; a stretch onto its own source reads it whole first.
TEST_F(EngineBlitsTest, MaskedAndRopStretchesDrawThroughStretchedCopies)
{
    SURFOBJ* source = Make(2, 1, BMF_8BPP);
    Row(source, 0)[0] = 0x0F, Row(source, 0)[1] = 0xF0;
    SURFOBJ* mask = Make(2, 1, BMF_1BPP);
    Row(mask, 0)[0] = 0x40;  // the second pixel only
    SURFOBJ* target = Make(4, 1, BMF_8BPP);
    memset(Row(target, 0), 0x33, 4);
    RECTL dest{0, 0, 4, 1};
    RECTL from{0, 0, 2, 1};
    POINTL maskAt{0, 0};
    ASSERT_TRUE(EngStretchBlt(target, source, mask, nullptr, nullptr, nullptr, nullptr, &dest, &from, &maskAt,
                              COLORONCOLOR));
    // Stretched to four pixels the mask reads 0, 0, 1, 1, so the left half keeps 0x33 and the
    // right half takes 0xF0.
    EXPECT_EQ((std::vector<BYTE>{0x33, 0x33, 0xF0, 0xF0}), Bytes8(target));

    BRUSHOBJ brush{};
    brush.iSolidColor = 0x55;
    ASSERT_TRUE(EngStretchBltROP(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr,
                                 COLORONCOLOR, &brush, 0x6060));  // P and (S xor D)
    // The destination is what the masked stretch left behind. On the left 0x0F xor 0x33 is 0x3C,
    // and with 0x55 that leaves 0x14; on the right source and destination are equal, which gives
    // 0.
    EXPECT_EQ((std::vector<BYTE>{0x55 & (0x0F ^ 0x33), 0x55 & (0x0F ^ 0x33), 0x55 & (0xF0 ^ 0xF0), 0}),
              Bytes8(target));
    EXPECT_FALSE(EngStretchBltROP(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr,
                                  COLORONCOLOR, nullptr, 0xF0F0))
        << "a pattern ROP without a brush";

    Row(target, 0)[0] = 1, Row(target, 0)[1] = 2, Row(target, 0)[2] = 3, Row(target, 0)[3] = 4;
    // Source columns 0, 1 and 2 go to columns 2, 1 and 0, and column 3 falls at -1, outside the
    // bitmap. Target column 3 is outside the rectangle and keeps its 4. If column 0 were
    // overwritten with 3 before it was read, column 2 would get 3 instead of 1.
    RECTL self{3, 0, -1, 1};  // mirrored onto itself
    RECTL whole{0, 0, 4, 1};
    ASSERT_TRUE(EngStretchBlt(target, target, nullptr, nullptr, nullptr, nullptr, nullptr, &self, &whole, nullptr,
                              COLORONCOLOR));
    EXPECT_EQ((std::vector<BYTE>{3, 2, 1, 4}), Bytes8(target));
}

}  // namespace
