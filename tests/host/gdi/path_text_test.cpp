// Text inside a path bracket: a TrueType run adds its glyphs' outlines to the path (nothing is
// drawn at the call), so FillPath fills the letters; a turned font turns the outlines.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ddi_standin::Call;

class PathTextTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ASSERT_NE(nullptr, CreateDc());
    }

    // The bounds of the filled path of "IO" at (100, 100) in a 40-pixel Arial of this angle.
    RECTFX FilledBounds(LONG escapement, size_t* calls)
    {
        LOGFONTW lf{};
        lf.lfHeight = -40;
        lf.lfEscapement = lf.lfOrientation = escapement;
        lf.lfOutPrecision = OUT_TT_PRECIS;
        const char16_t face[] = u"Arial";
        std::copy(std::begin(face), std::end(face), lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(hdc_, font);
        ClearCalls();
        EXPECT_TRUE(BeginPath(hdc_));
        EXPECT_TRUE(ExtTextOutW(hdc_, 100, 100, 0, nullptr, u"IO", 2, nullptr));
        EXPECT_TRUE(EndPath(hdc_));
        *calls = Calls().size();
        EXPECT_TRUE(FillPath(hdc_));
        SelectObject(hdc_, old);
        DeleteObject(font);
        const std::vector<Call> made = Calls();
        EXPECT_EQ(1u, made.size());
        if (made.empty())
            return RECTFX{};
        EXPECT_EQ("DrvFillPath", made.back().name);
        EXPECT_GT(made.back().curves, 0u);   // the O's arcs
        return made.back().bounds;
    }
};

TEST_F(PathTextTest, GlyphOutlinesJoinThePath)
{
    size_t before = 99;
    const RECTFX flat = FilledBounds(0, &before);
    EXPECT_EQ(0u, before) << "nothing is drawn inside the bracket";
    // Top-left reference: the letters lie right of and below (100, 100), within the cell.
    EXPECT_GE(flat.xLeft / 16, 100);
    EXPECT_GE(flat.yTop / 16, 100);
    EXPECT_LE(flat.yBottom / 16, 100 + 45);
    EXPECT_GT(flat.xRight - flat.xLeft, flat.yBottom - flat.yTop);   // "IO" is wider than tall

    const RECTFX up = FilledBounds(900, &before);   // reads upward from the reference point
    EXPECT_LE(up.yBottom / 16, 100 + 1);
    EXPECT_GT(up.yBottom - up.yTop, up.xRight - up.xLeft);
}

}  // namespace
