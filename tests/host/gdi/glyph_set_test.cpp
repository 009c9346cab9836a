// EngComputeGlyphSet as a driver's font code uses it: one block whose runs
// map Unicode to the code page's byte values.
#include "host/testing.h"

#include <winddi_glyphs.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the glyph sets computed for ranges of code-page bytes, where each glyph handle is the
// byte value and each run covers consecutive Unicode values. A set is a single allocation holding
// header, runs and handle arrays, so one EngFreeMem through the owning pointer releases it all.
// The tests compute a set, check its layout with a shared helper where the whole structure
// matters, and then look characters up by walking the runs. The last test covers refused ranges
// and a forced failure.
struct FreeGlyphSet {
    void operator()(FD_GLYPHSET* set) const { EngFreeMem(set); }
};
using GlyphSet = std::unique_ptr<FD_GLYPHSET, FreeGlyphSet>;

GlyphSet Compute(INT codePage, INT first, INT count)
{
    return GlyphSet(EngComputeGlyphSet(codePage, first, count));
}

// The HGLYPH of a Unicode value, or -1 when the set lacks it.
long long GlyphOf(const FD_GLYPHSET& set, WCHAR wc)
{
    // The runs lie one after another from awcrun on, so they are reached through a pointer to the
    // first one rather than by indexing the declared array.
    for (ULONG r = 0; r < set.cRuns; ++r) {
        const WCRUN& run = (&set.awcrun[0])[r];
        // Both operands widen to int before the addition, so a run ending at 0xFFFF does not wrap
        // round. The offset into the run is also the index into phg.
        if (wc >= run.wcLow && wc < run.wcLow + run.cGlyphs) {
            return run.phg[wc - run.wcLow];
        }
    }
    return -1;
}

// Runs sorted, maximal and disjoint; every phg array inside the block; counts add up.
void ExpectWellFormed(const FD_GLYPHSET& set)
{
    const auto* begin = reinterpret_cast<const BYTE*>(&set);
    ULONG glyphs = 0;
    for (ULONG r = 0; r < set.cRuns; ++r) {
        SCOPED_TRACE(r);
        const WCRUN& run = (&set.awcrun[0])[r];
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_GT(run.cGlyphs, 0);
        if (r > 0) {
            const WCRUN& before = (&set.awcrun[0])[r - 1];
            // The comparison is strict because touching runs must be merged: after a run of 0x60
            // glyphs from 0x20, which ends before 0x80, the next may start at 0x81 at the
            // earliest.
            EXPECT_LT(before.wcLow + before.cGlyphs, run.wcLow) << "runs overlap or should have been one";
        }
        const auto* phg = reinterpret_cast<const BYTE*>(run.phg);
        EXPECT_GE(phg, begin + offsetof(FD_GLYPHSET, awcrun) + set.cRuns * sizeof(WCRUN));
        EXPECT_LE(phg + run.cGlyphs * sizeof(HGLYPH), begin + set.cjThis);
        glyphs += run.cGlyphs;
    }
    EXPECT_EQ(set.cGlyphsSupported, glyphs);
    // The size must match exactly, with no padding between or after the parts.
    EXPECT_EQ(offsetof(FD_GLYPHSET, awcrun) + set.cRuns * sizeof(WCRUN) + glyphs * sizeof(HGLYPH), set.cjThis);
    EXPECT_EQ(static_cast<FLONG>(GS_8BIT_HANDLES), set.flAccel);
}

class GlyphSetTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
};

TEST_F(GlyphSetTest, WindowsLatin1AllBytes)
{
    GlyphSet set = Compute(1252, 0, 256);
    ASSERT_NE(nullptr, set);
    ExpectWellFormed(*set);
    // 1252 leaves at most the five bytes 0x81 0x8D 0x8F 0x90 0x9D without a character.
    EXPECT_GE(set->cGlyphsSupported, 251u);
    EXPECT_LE(set->cGlyphsSupported, 256u);
    // Handles follow the byte, not the Unicode value: U+0178 sits at byte 0x9F in 1252. Characters
    // outside the code page must be absent.
    const struct {
        WCHAR unicode;
        long long glyph;
    } cases[] = {
        {u'\0', 0x00}, {u' ', 0x20}, {u'A', 0x41}, {u'\x7F', 0x7F},
        {u'\x20AC', 0x80},  // euro sign
        {u'\x201A', 0x82}, {u'\x2122', 0x99}, {u'\x0178', 0x9F}, {u'\x00A0', 0xA0},
        {u'\x00E9', 0xE9}, {u'\x00FF', 0xFF},
        {u'\x0100', -1}, {u'\x3042', -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unicode));
        EXPECT_EQ(c.glyph, GlyphOf(*set, c.unicode));
    }
}

TEST_F(GlyphSetTest, AnsiCodePageWhenZero)
{
    host::SetAnsiCodePage(1252);
    // Byte 0x80 is the euro sign in 1252, so finding U+20AC shows that code page 0 resolved to the
    // ANSI page set above.
    GlyphSet set = Compute(0, 0x80, 1);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1u, set->cRuns);
    EXPECT_EQ(u'\x20AC', set->awcrun[0].wcLow);
    EXPECT_EQ(0x80u, set->awcrun[0].phg[0]);
}

TEST_F(GlyphSetTest, PrintableAsciiIsOneRun)
{
    // The 0x60 bytes from 0x20 end at 0x7F, and 1252 maps them to the same Unicode values, so
    // nothing splits the run.
    GlyphSet set = Compute(1252, 0x20, 0x60);
    ASSERT_NE(nullptr, set);
    ExpectWellFormed(*set);
    ASSERT_EQ(1u, set->cRuns);
    EXPECT_EQ(u' ', set->awcrun[0].wcLow);
    EXPECT_EQ(0x60, set->awcrun[0].cGlyphs);
    for (int i = 0; i < 0x60; ++i) {
        EXPECT_EQ(static_cast<HGLYPH>(0x20 + i), set->awcrun[0].phg[i]);
    }
}

TEST_F(GlyphSetTest, ShiftJisLeavesOutLeadBytes)
{
    GlyphSet set = Compute(932, 0, 256);
    ASSERT_NE(nullptr, set);
    ExpectWellFormed(*set);
    EXPECT_EQ(0xB1, GlyphOf(*set, u'\xFF71'));  // half-width katakana A
    EXPECT_EQ(0x41, GlyphOf(*set, u'A'));
    for (ULONG r = 0; r < set->cRuns; ++r) {
        for (USHORT g = 0; g < set->awcrun[r].cGlyphs; ++g) {
            // A lead byte is only half of a character and has no Unicode value alone, so none may
            // appear as a handle.
            const HGLYPH code = (&set->awcrun[0])[r].phg[g];
            EXPECT_FALSE((code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC)) << "lead byte " << code;
        }
    }
}

TEST_F(GlyphSetTest, RefusedRangesAndTheFailureSwitch)
{
    // A range needs a positive count, a start of at least 0 and an end within 256: 0xFF + 2 is 257
    // and fails, while 0xFF + 1 is accepted below.
    const struct {
        INT first;
        INT count;
    } refused[] = {{0, 0}, {0, -1}, {-1, 2}, {0, 257}, {0xFF, 2}, {0x100, 1}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.first << "+" << r.count);
        EXPECT_EQ(nullptr, Compute(1252, r.first, r.count));
    }
    EXPECT_NE(nullptr, Compute(1252, 0xFF, 1));

    host::FailGlyphSets(true);
    // The marker value shows whether the failing call set an error code of its own.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, Compute(1252, 0, 256));
    EXPECT_NE(0xDEADBEEF, GetLastError());
    // The reset also turns the failure switch off, as the next call proves.
    host::ResetHost();
    EXPECT_NE(nullptr, Compute(1252, 0, 256));
}

}  // namespace
