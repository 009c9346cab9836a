// XLATEOBJ between engine palettes and GDI's XFORMOBJ: tables for indexed sources, direct colours
// through their masks, nearest entries into indexed targets; the palette queries; the transform.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the engine's colour translation and coordinate transforms through the DDI calls a
// driver would make. Palettes come from a fixture helper that remembers each handle, so a test can
// make them inline and leave their deletion to teardown. Translation and transform objects are not
// remembered: a test deletes them itself. Teardown frees the palettes first and then compares the
// count of live GDI objects with the one taken after the reset, so an object that is still counted
// fails the test that left it.
class EngineXlateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        liveBefore_ = host::LiveGdiObjects();
    }
    void TearDown() override
    {
        for (HPALETTE palette : palettes_)
            EngDeletePalette(palette);
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
    }
    HPALETTE Palette(ULONG mode, std::vector<ULONG> colors = {}, FLONG r = 0, FLONG g = 0, FLONG b = 0)
    {
        // An empty list goes in as a null pointer with a count of 0, the form used for palettes
        // described by mode or masks alone.
        HPALETTE palette = EngCreatePalette(mode, ULONG(colors.size()), colors.empty() ? nullptr : colors.data(), r, g, b);
        palettes_.push_back(palette);
        return palette;
    }
    size_t liveBefore_ = 0;
    std::vector<HPALETTE> palettes_;
};

TEST_F(EngineXlateTest, ColoursTranslateBetweenPalettes)
{
    const HPALETTE rgb = Palette(PAL_RGB);
    const HPALETTE bgr = Palette(PAL_BGR);
    const HPALETTE rgb565 = Palette(PAL_BITFIELDS, {}, 0xF800, 0x07E0, 0x001F);
    const HPALETTE indexed = Palette(PAL_INDEXED, {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    // PAL_RGB keeps red in the low byte, so 0x123456 is red 0x56, green 0x34, blue 0x12, and
    // PAL_BGR swaps the outer bytes to 0x563412. A masked field is scaled to 8 bits with rounding:
    // blue 16 of 31 becomes 132, or 0x84 in the top byte. RGB(250, 10, 10) differs from entry 1 by
    // 5, 10 and 10, far less than from the other entries.
    const struct {
        HPALETTE from;
        HPALETTE to;
        FLONG flags;
        ULONG in;
        ULONG out;
    } rows[] = {
        {rgb, rgb, XO_TRIVIAL, 0x123456, 0x123456},
        {rgb, bgr, 0, 0x123456, 0x563412},
        {bgr, rgb, 0, 0x563412, 0x123456},
        {rgb565, rgb, 0, 0xF800, 0x0000FF},       // red at full strength
        {rgb565, rgb, 0, 0x07E0, 0x00FF00},
        {rgb565, rgb, 0, 0x0010, 0x840000},       // 16 / 31 of 255 is 131.6: 132
        {rgb, rgb565, 0, 0x00FF00, 0x07E0},
        {indexed, rgb, XO_TABLE, 3, 0xFF0000},
        {indexed, rgb, XO_TABLE, 4, 0},           // past the table
        {rgb, indexed, 0, RGB(250, 10, 10), 1},   // nearest entry
        {rgb, indexed, 0, RGB(20, 20, 20), 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        XLATEOBJ* xlate = host::CreateXlateForTest(rows[i].from, rows[i].to);
        ASSERT_NE(nullptr, xlate);
        EXPECT_EQ(rows[i].flags, xlate->flXlate);
        EXPECT_EQ(rows[i].out, XLATEOBJ_iXlate(xlate, rows[i].in));
        host::DeleteXlateForTest(xlate);
    }
    // Without a translation object the colour comes back unchanged.
    EXPECT_EQ(0x123u, XLATEOBJ_iXlate(nullptr, 0x123)) << "no translation";
}

TEST_F(EngineXlateTest, AnIndexedSourceGivesItsTableAndPalettes)
{
    const HPALETTE indexed = Palette(PAL_INDEXED, {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)});
    const HPALETTE bgr = Palette(PAL_BGR);
    XLATEOBJ* xlate = host::CreateXlateForTest(indexed, bgr);
    ASSERT_NE(nullptr, xlate);
    EXPECT_EQ(static_cast<USHORT>(PAL_INDEXED), xlate->iSrcType);
    EXPECT_EQ(static_cast<USHORT>(PAL_BGR), xlate->iDstType);
    ASSERT_EQ(3u, xlate->cEntries);
    // The table already holds target colours: RGB(4, 5, 6) is 0x060504 in PAL_RGB order and
    // 0x040506 once turned to BGR.
    EXPECT_EQ(0x040506u, xlate->pulXlate[1]);
    EXPECT_EQ(3u, XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, 0, nullptr)) << "a count without a buffer";
    // The 0xCC fill shows which slots a query wrote; asking for two of the three entries must
    // leave slot 2 alone.
    ULONG entries[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(2u, XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, 2, entries));
    EXPECT_EQ(RGB(4, 5, 6), entries[1]);
    EXPECT_EQ(0xCCu, entries[2]) << "nothing past the count asked for";
    // Mask queries return three values, red, green and blue, so the buffer needs at least three
    // slots.
    EXPECT_EQ(3u, XLATEOBJ_cGetPalette(xlate, XO_DESTBITFIELDS, 4, entries));
    EXPECT_EQ(0xFF0000u, entries[0]) << "BGR's red mask";
    EXPECT_EQ(0u, XLATEOBJ_cGetPalette(xlate, XO_SRCBITFIELDS, 4, entries)) << "an indexed palette has no masks";
    EXPECT_EQ(0u, XLATEOBJ_cGetPalette(xlate, 99, 4, entries));
    host::DeleteXlateForTest(xlate);
}

TEST_F(EngineXlateTest, TransformsAreClassifiedAndApplied)
{
    // Members run eM11, eM12, eM21, eM22, eDx, eDy. The last row maps (x, y) to (-y, x), a quarter
    // turn, which is neither a pure scale nor an offset.
    const struct {
        XFORML m;
        ULONG kind;
    } rows[] = {
        {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
        {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
        {{2, 0, 0, 3, 0, 0}, GX_SCALE},
        {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        XFORMOBJ* xform = host::CreateXformForTest(row.m);
        XFORML got{};
        EXPECT_EQ(row.kind, XFORMOBJ_iGetXform(xform, &got));
        // The general row has eM12 = 1 and eM21 = -1, so swapped off-diagonal members would show
        // here.
        EXPECT_EQ(row.m.eM21, got.eM21);
        host::DeleteXformForTest(xform);
    }
    // Scaling comes before the offset: (1, 1) gives 2 + 10 = 12 and 3 + 20 = 23, and x = -4 gives
    // -8 + 10 = 2.
    XFORMOBJ* scale = host::CreateXformForTest(XFORML{2, 0, 0, 3, 10, 20});
    POINTL in[2] = {{1, 1}, {-4, 2}};
    POINTL out[2] = {};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(scale, XF_LTOL, 2, in, out));
    EXPECT_EQ(12, out[0].x);
    EXPECT_EQ(23, out[0].y);
    EXPECT_EQ(2, out[1].x);
    ASSERT_TRUE(XFORMOBJ_bApplyXform(scale, XF_LTOFX, 1, in, out));
    EXPECT_EQ(12 * 16, out[0].x) << "to FIX";
    // FIX values carry four fraction bits, hence the factor 16. The inverse takes the offset off
    // before dividing: (12 - 10) / 2 = 1 and (23 - 20) / 3 = 1.
    POINTFIX fix[1] = {{12 * 16, 23 * 16}};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(scale, XF_INV_FXTOL, 1, fix, out));
    EXPECT_EQ(1, out[0].x) << "back from FIX through the inverse";
    EXPECT_EQ(1, out[0].y);
    host::DeleteXformForTest(scale);
    // A zeroed object that the engine did not create is refused with DDI_ERROR.
    XFORMOBJ foreign{};
    EXPECT_EQ(DDI_ERROR, XFORMOBJ_iGetXform(&foreign, nullptr));
}

}  // namespace
