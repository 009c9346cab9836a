// The engine's string and font objects: batch and whole-array enumeration, glyph
// bits on demand, the font's transform, metrics and file, and foreign objects.
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "tests/support/cell_font_source.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TextObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    void TearDown() override
    {
        // The string was created with the font, so it is deleted before the font.
        host::DeleteStringObject(string_);
        host::DeleteFontObject(font_);
    }
    // Builds the font first and then a string on it. A batch of 0 asks for the whole array at
    // once, any other value for that many glyphs at a time. Each glyph handle is its character
    // plus one, so 'A' (65) gets 66, and the glyphs stand 10 apart from x = 100 at y = 200.
    void Make(ULONG batch, ULONG glyphMode, std::u16string text = u"ABCDE")
    {
        host::FontRequest font;
        font.fo.iUniq = 7;
        font.fo.flFontType = FO_TYPE_TRUETYPE;
        // Doubles both axes without moving the origin, which the transform test relies on.
        font.xform = XFORML{2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
        // A synthetic font whose cells are 10 wide and 12 high, the sizes the bitmap checks
        // expect.
        font.source = std::make_shared<testsupport::CellFontSource>(u"Cell", 10, 12);
        font_ = host::CreateFontObject(font);
        host::StringRequest request;
        request.text = text;
        for (size_t i = 0; i < text.size(); ++i)
            request.glyphs.push_back(GLYPHPOS{HGLYPH(text[i]) + 1, nullptr, POINTL{LONG(100 + 10 * i), 200}});
        request.batch = batch;
        request.glyphMode = glyphMode;
        request.codePage = 1250;
        string_ = host::CreateStringObject(request, font_);
    }
    FONTOBJ* font_ = nullptr;
    STROBJ* string_ = nullptr;
};

TEST_F(TextObjectsTest, WholeArrayComesInOneBatch)
{
    Make(0, FO_GLYPHBITS);
    ASSERT_NE(nullptr, string_->pgp);
    EXPECT_EQ(5u, string_->cGlyphs);
    EXPECT_EQ(1250u, STROBJ_dwGetCodePage(string_));
    ULONG count = 0;
    GLYPHPOS* pos = nullptr;
    STROBJ_vEnumStart(string_);
    // FALSE means that no batch follows this one, not that the call failed: the count and
    // positions it gave are valid.
    EXPECT_FALSE(STROBJ_bEnum(string_, &count, &pos));
    EXPECT_EQ(5u, count);
    // The enumeration hands out the string's own array when all glyphs come at once.
    EXPECT_EQ(string_->pgp, pos);
    ASSERT_NE(nullptr, pos[2].pgdf);
    EXPECT_EQ(10, pos[2].pgdf->pgb->sizlBitmap.cx);
    EXPECT_EQ(0xFF, pos[2].pgdf->pgb->aj[0]);
}

TEST_F(TextObjectsTest, BatchesCarryTheirPositionsAndEndOnTheLast)
{
    Make(2, FO_HGLYPHS);
    // With batches there is no whole array to point to, and the positions are reached only through
    // the enumeration.
    EXPECT_EQ(nullptr, string_->pgp);
    std::vector<LONG> xs;
    std::vector<ULONG> sizes;
    ULONG count = 0;
    GLYPHPOS* pos = nullptr;
    STROBJ_vEnumStart(string_);
    BOOL more = TRUE;
    // The batch is used before the result is tested, since the last one arrives together with
    // FALSE. Five glyphs in twos give counts of 2, 2 and 1, and stopping on FALSE first would lose
    // the fifth glyph.
    while (more) {
        more = STROBJ_bEnum(string_, &count, &pos);
        sizes.push_back(count);
        for (ULONG i = 0; i < count; ++i) {
            xs.push_back(pos[i].ptl.x);
            EXPECT_EQ(nullptr, pos[i].pgdf);  // FO_HGLYPHS: no bits
        }
    }
    EXPECT_EQ((std::vector<ULONG>{2, 2, 1}), sizes);
    EXPECT_EQ((std::vector<LONG>{100, 110, 120, 130, 140}), xs);
    STROBJ_vEnumStart(string_);  // a restart gives the first batch again
    EXPECT_TRUE(STROBJ_bEnumPositionsOnly(string_, &count, &pos));
    EXPECT_EQ(100, pos[0].ptl.x);
}

TEST_F(TextObjectsTest, GlyphsTransformMetricsAndFile)
{
    Make(0, FO_HGLYPHS);
    // The same character plus one that Make uses for its glyph handles.
    HGLYPH hg = 'A' + 1;
    PVOID data = nullptr;
    EXPECT_EQ(1u, FONTOBJ_cGetGlyphs(font_, FO_GLYPHBITS, 1, &hg, &data));
    ASSERT_NE(nullptr, data);
    const auto* glyph = static_cast<GLYPHDATA*>(data);
    EXPECT_EQ(hg, glyph->hg);
    // The advance is in sixteenths of a pixel: the cell's width of 10 times 16 is 160.
    EXPECT_EQ(160, glyph->fxD);
    ASSERT_NE(nullptr, glyph->gdf.pgb);
    EXPECT_EQ(12, glyph->gdf.pgb->sizlBitmap.cy);
    HGLYPH none = 0;
    // No glyph has handle 0. The call must also clear the pointer, which still holds the data of
    // the successful call above.
    EXPECT_EQ(0u, FONTOBJ_cGetGlyphs(font_, FO_GLYPHBITS, 1, &none, &data));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, FONTOBJ_cGetGlyphs(font_, FO_PATHOBJ, 1, &hg, &data));

    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font_);
    ASSERT_NE(nullptr, xo);
    POINTL in{0, 100}, out{};
    EXPECT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &in, &out));
    // XF_LTOFX gives device coordinates in sixteenths: 100 doubled by the font's transform is 200,
    // and 200 times 16 is 3200.
    EXPECT_EQ(3200, out.y);
    ASSERT_NE(nullptr, FONTOBJ_pifi(font_));
    EXPECT_EQ(1000, FONTOBJ_pifi(font_)->fwdUnitsPerEm);
    // Starts at a value that is not zero, so the check below proves the call wrote the size.
    ULONG size = 99;
    EXPECT_EQ(nullptr, FONTOBJ_pvTrueTypeFontFile(font_, &size));  // the cell source has no file
    EXPECT_EQ(0u, size);
    FONTINFO info{};
    FONTOBJ_vGetInfo(font_, sizeof(info), &info);
    EXPECT_EQ(sizeof(FONTINFO), info.cjThis);
    EXPECT_EQ(0u, info.flCaps);
}

TEST(TextObjectsForeign, ObjectsTheEngineDidNotMakeAnswerNothing)
{
    // Zeroed structures on the stack, which the engine never created. The calls must notice this
    // and answer with zero, FALSE or null.
    STROBJ so{};
    FONTOBJ fo{};
    // Count and pointer start with values that are not empty, so the checks show that the failed
    // call clears both.
    ULONG count = 5;
    GLYPHPOS* pos = reinterpret_cast<GLYPHPOS*>(1);
    EXPECT_FALSE(STROBJ_bEnum(&so, &count, &pos));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, pos);
    EXPECT_EQ(0u, STROBJ_dwGetCodePage(&so));
    EXPECT_EQ(nullptr, FONTOBJ_pxoGetXform(&fo));
    EXPECT_EQ(nullptr, FONTOBJ_pifi(&fo));
    HGLYPH hg = 1;
    PVOID data = nullptr;
    EXPECT_EQ(0u, FONTOBJ_cGetGlyphs(&fo, FO_GLYPHBITS, 1, &hg, &data));
}

}  // namespace
