// BRUSHOBJ as a driver meets it: solid brushes in device colours; a hatch realised through the
// driver's DrvRealizeBrush once, with GDI's 8 x 8 pattern, its mask and the colour translation.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What one DrvRealizeBrush call was handed, kept for checks after the call has returned. The
// pointers are compared for identity; pattern, mask and colours are read out during the call, so
// no check depends on those surfaces outliving it.
struct Realization {
    BRUSHOBJ* pbo;
    SURFOBJ* target;
    ULONG iHatch;
    SIZEL size;
    ULONG format;
    std::vector<BYTE> pattern;  // first byte of each row, top down
    std::vector<BYTE> mask;
    ULONG xlate0;
    ULONG xlate1;
    ULONG entries;
};
// The callback has no parameter for test state, so its log and its orders live at file scope, and
// SetUp resets them before each test.
std::vector<Realization> g_realizations;
BOOL g_realizeAnswer = TRUE;
ULONG g_realizeBytes = 8;

// One byte holds a whole row here because the patterns are 8 pixels wide at 1 bit each; a wider
// pattern would be cut to its first 8 pixels.
std::vector<BYTE> Rows(const SURFOBJ* so)
{
    std::vector<BYTE> rows;
    // lDelta is signed and multiplied at pointer width, so the step works for rows stored in
    // either direction.
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
        rows.push_back(*(static_cast<const BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta));
    return rows;
}

// Plays the driver's part. It logs before it looks at g_realizeAnswer, so refused and failed
// attempts count in g_realizations too.
BOOL APIENTRY RecordRealize(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                            ULONG iHatch)
{
    g_realizations.push_back(Realization{pbo, psoTarget, iHatch, psoPattern->sizlBitmap, psoPattern->iBitmapFormat,
                                         Rows(psoPattern), Rows(psoMask), XLATEOBJ_iXlate(pxlo, 0),
                                         XLATEOBJ_iXlate(pxlo, 1), pxlo->cEntries});
    if (!g_realizeAnswer)
        return FALSE;
    // A failed allocation is passed on as a refused realisation.
    return BRUSHOBJ_pvAllocRbrush(pbo, g_realizeBytes) != nullptr;
}

class EngineBrushesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        g_realizations.clear();
        g_realizeAnswer = TRUE;
        g_realizeBytes = 8;
        // Counted before the target exists, so that TearDown can compare after deleting it and
        // notice whatever a test left behind.
        liveBefore_ = host::LiveGdiObjects();
        target_ = reinterpret_cast<HSURF>(EngCreateBitmap({16, 16}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        so_ = EngLockSurface(target_);
    }
    void TearDown() override
    {
        EngUnlockSurface(so_);
        EngDeleteSurface(target_);
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
        host::ResetHost();
    }
    size_t liveBefore_ = 0;
    HSURF target_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

TEST_F(EngineBrushesTest, SolidBrushesCarryTheirDeviceColourAndNeedNoRealisation)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    // The same red under two palettes: with none, red sits in the low byte as in RGB(); the
    // PAL_BGR palette moves it to the high byte, 0xFF0000.
    const struct {
        HPALETTE palette;
        ULONG device;
    } rows[] = {{nullptr, 0x0000FF}, {bgr, 0xFF0000}};
    for (const auto& row : rows) {
        BRUSHOBJ* pbo = host::CreateBrushForTest(red, so_, RecordRealize, RGB(255, 255, 255), row.palette);
        ASSERT_NE(nullptr, pbo);
        EXPECT_EQ(row.device, pbo->iSolidColor);
        EXPECT_EQ(0x0000FFu, BRUSHOBJ_ulGetBrushColor(pbo)) << "the application's RGB";
        EXPECT_EQ(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
        host::DeleteBrushForTest(pbo);
    }
    EXPECT_TRUE(g_realizations.empty());
    EngDeletePalette(bgr);
    DeleteObject(red);
}

TEST_F(EngineBrushesTest, AHatchIsRealisedOnceWithItsPatternMaskAndColours)
{
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    BRUSHOBJ* pbo = host::CreateBrushForTest(hatch, so_, RecordRealize, RGB(255, 255, 0));
    ASSERT_NE(nullptr, pbo);
    // 0xFFFFFFFF marks a brush with no single colour, which tells a driver to ask for a
    // realisation.
    EXPECT_EQ(0xFFFFFFFFu, pbo->iSolidColor);
    EXPECT_EQ(0xFFFFFFFFu, BRUSHOBJ_ulGetBrushColor(pbo));
    // Creating the brush realises nothing; the first BRUSHOBJ_pvGetRbrush does.
    EXPECT_EQ(nullptr, pbo->pvRbrush);
    void* first = BRUSHOBJ_pvGetRbrush(pbo);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, pbo->pvRbrush);
    EXPECT_EQ(first, BRUSHOBJ_pvGetRbrush(pbo));
    ASSERT_EQ(1u, g_realizations.size()) << "DrvRealizeBrush once per brush";
    const Realization& r = g_realizations[0];
    EXPECT_EQ(pbo, r.pbo);
    EXPECT_EQ(so_, r.target);
    EXPECT_EQ(static_cast<ULONG>(HS_CROSS), r.iHatch);
    EXPECT_EQ(8, r.size.cx);
    EXPECT_EQ(8, r.size.cy);
    EXPECT_EQ(static_cast<ULONG>(BMF_1BPP), r.format);
    // RGB() puts red lowest, so the blue hatch reads 0xFF0000 and the yellow background 0x00FFFF.
    EXPECT_EQ(0xFF0000u, r.xlate0) << "index 0: the hatch's colour in the device's RGB";
    EXPECT_EQ(0x00FFFFu, r.xlate1) << "index 1: the background";
    EXPECT_EQ(2u, r.entries);
    // Clear bits are the lines, since index 0 is the hatch's colour: row 0 is all line, and 0x7F
    // clears just the leftmost pixel.
    const std::vector<BYTE> cross = {0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
    EXPECT_EQ(cross, r.pattern);
    // The mask is the pattern inverted. The ~ widens to int, so the cast brings ~0x7F back to
    // 0x80.
    for (size_t y = 0; y < 8; ++y)
        EXPECT_EQ(static_cast<BYTE>(~cross[y]), r.mask[y]) << "mask 1 where the lines are, row " << y;
    host::DeleteBrushForTest(pbo);
    DeleteObject(hatch);
}

TEST_F(EngineBrushesTest, TheSixHatchPatterns)
{
    // A 0 bit is a line. HS_FDIAGONAL moves its clear bit one pixel right per row, HS_BDIAGONAL
    // one left, and HS_DIAGCROSS is both ANDed: 0x7F & 0xFE = 0x7E in row 0.
    const struct {
        int style;
        std::vector<BYTE> rows;
    } rows[] = {
        {HS_HORIZONTAL, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {HS_VERTICAL, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
        {HS_FDIAGONAL, {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE}},
        {HS_BDIAGONAL, {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}},
        {HS_CROSS, {0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
        {HS_DIAGCROSS, {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        g_realizations.clear();
        HBRUSH hatch = CreateHatchBrush(row.style, 0);
        BRUSHOBJ* pbo = host::CreateBrushForTest(hatch, so_, RecordRealize);
        ASSERT_NE(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
        ASSERT_EQ(1u, g_realizations.size());
        EXPECT_EQ(row.rows, g_realizations[0].pattern);
        host::DeleteBrushForTest(pbo);
        DeleteObject(hatch);
    }
}

TEST_F(EngineBrushesTest, ARefusedRealisationIsAskedForAgain)
{
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, 0);
    BRUSHOBJ* pbo = host::CreateBrushForTest(hatch, so_, RecordRealize);
    // A null answer is not remembered: refusal, failed allocation and success each reach the
    // callback, which makes the three entries counted below.
    g_realizeAnswer = FALSE;
    EXPECT_EQ(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
    g_realizeAnswer = TRUE;
    // Fails a single allocation; the request after it succeeds without any reset.
    host::InjectFailure("BRUSHOBJ_pvAllocRbrush");
    EXPECT_EQ(nullptr, BRUSHOBJ_pvGetRbrush(pbo)) << "no memory for the realisation";
    EXPECT_NE(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
    EXPECT_EQ(3u, g_realizations.size());
    host::DeleteBrushForTest(pbo);
    DeleteObject(hatch);
}

TEST_F(EngineBrushesTest, ForeignBrushesAreRefused)
{
    // Built on the stack rather than by the engine. Its fields look like an unrealised hatch, yet
    // the calls must turn it away without reaching the callback.
    BRUSHOBJ foreign{0xFFFFFFFF, nullptr, 0};
    EXPECT_EQ(nullptr, BRUSHOBJ_pvGetRbrush(&foreign));
    EXPECT_EQ(nullptr, BRUSHOBJ_pvAllocRbrush(&foreign, 16));
    EXPECT_EQ(0xFFFFFFFFu, BRUSHOBJ_ulGetBrushColor(&foreign));
    EXPECT_EQ(nullptr, host::CreateBrushForTest(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), so_, RecordRealize));
    EXPECT_TRUE(g_realizations.empty());
}

}  // namespace
