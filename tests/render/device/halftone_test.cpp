// The threshold matrix (levels, doubling, the landscape turn, the mirrored tone curve) and
// DrvDitherColor's patterns on a library PDEV of the installed package.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "render/device/ddi_bodies.h"
#include "render/device/halftone.h"
#include "render/device/pdev.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

std::vector<BYTE> Identity()
{
    std::vector<BYTE> curve(256);
    std::iota(curve.begin(), curve.end(), 0);
    return curve;
}

// A source whose cells run 0 .. 255 in steps, so every level has cells to take.
std::vector<BYTE> Ramp(DWORD cells)
{
    std::vector<BYTE> source(cells);
    for (DWORD i = 0; i < cells; ++i)
        source[i] = static_cast<BYTE>(i * 255 / (cells - 1));
    return source;
}

std::vector<BYTE> Build(DWORD b, DWORD c, const std::vector<BYTE>& source, DWORD w, DWORD h, BOOL invert,
                        DWORD rotation = kMatrixUpright)
{
    const std::vector<BYTE> curve = Identity();
    std::vector<BYTE> matrix(static_cast<size_t>(w) * h, 0xAB);
    const DWORD dw = rotation == kMatrixTurned ? h : w;
    const DWORD dh = rotation == kMatrixTurned ? w : h;
    BuildThresholdMatrix(b, c, curve.data(), w, h, source.data(), dw, dh, matrix.data(), invert, rotation);
    return matrix;
}

size_t Distinct(const std::vector<BYTE>& v)
{
    return std::set<BYTE>(v.begin(), v.end()).size();
}

TEST(ThresholdMatrix, LevelsFollowBrightnessContrastAndCurve)
{
    const std::vector<BYTE> source = Ramp(64);
    // Brightness 127 and contrast 127 map each level onto itself: cell value v takes level v (at least 1).
    const std::vector<BYTE> plain = Build(127, 127, source, 8, 8, FALSE);
    for (size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::max<int>(1, source[i]), plain[i], 1);
    }
    // Solid black and white: one split, so every cell is level 1 or 255... or at most two values.
    EXPECT_LE(Distinct(Build(0, 255, source, 8, 8, FALSE)), 2u);
}

// The mirrored curve never wraps: with the identity it stays rising, within 0..255, not constant.
TEST(ThresholdMatrix, MirroredCurveStaysInRange)
{
    const std::vector<BYTE> source = Ramp(64);
    const std::vector<BYTE> inverted = Build(127, 127, source, 8, 8, TRUE);
    EXPECT_GT(Distinct(inverted), 32u);
    for (size_t i = 1; i < source.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(inverted[i - 1], inverted[i]) << "levels fall with the source thresholds";
    }
    // A falling data curve interpolates downwards without wrapping either.
    std::vector<BYTE> falling(256);
    for (int i = 0; i < 256; ++i)
        falling[i] = static_cast<BYTE>(255 - i);
    std::vector<BYTE> matrix(64);
    BuildThresholdMatrix(127, 127, falling.data(), 8, 8, source.data(), 8, 8, matrix.data(), FALSE, kMatrixUpright);
    EXPECT_GT(Distinct(matrix), 1u);
}

TEST(ThresholdMatrix, RefusedArgumentsLeaveTheDestinationAlone)
{
    const std::vector<BYTE> curve = Identity();
    const std::vector<BYTE> source = Ramp(16);
    struct Case {
        DWORD b, c, dw, dh, rotation;
        bool curve, source;
    } const kCases[] = {
        {0, 256, 4, 4, kMatrixUpright, true, true},    // contrast above 255
        {256, 0, 4, 4, kMatrixUpright, true, true},    // brightness above 255
        {0, 0, 4, 4, kMatrixUpright, false, true},     // no curve
        {0, 0, 4, 4, kMatrixUpright, true, false},     // no source
        {0, 0, 3, 4, kMatrixUpright, true, true},      // narrower than the source
        {0, 0, 8, 1, kMatrixTurned, true, true},       // the turned 8 x 2 source is 2 wide, 8 high
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        std::vector<BYTE> dest(64, 0xAB);
        const DWORD sw = k.rotation == kMatrixTurned ? 8 : 4;
        const DWORD sh = k.rotation == kMatrixTurned ? 2 : 4;
        BuildThresholdMatrix(k.b, k.c, k.curve ? curve.data() : nullptr, sw, sh, k.source ? source.data() : nullptr,
                             k.dw, k.dh, dest.data(), FALSE, k.rotation);
        EXPECT_EQ(std::vector<BYTE>(64, 0xAB), dest);
    }
}

// A non-square source turns into a matrix sized by the turn: source (row i, column j) lands
// at row j, column h - 1 - i, and nothing is written past the matrix.
TEST(ThresholdMatrix, TurnedSourceIsPlacedByColumns)
{
    const DWORD w = 8, h = 2;
    std::vector<BYTE> source(w * h, 255);
    source[0 * w + 5] = 0;    // row 0, column 5: the one cell of level 1
    std::vector<BYTE> dest(w * h + 4, 0xCD);
    const std::vector<BYTE> curve = Identity();
    BuildThresholdMatrix(127, 127, curve.data(), w, h, source.data(), h, w, dest.data(), FALSE, kMatrixTurned);
    EXPECT_EQ(1, dest[5 * h + (h - 1 - 0)]);
    EXPECT_EQ(1, std::count(dest.begin(), dest.begin() + w * h, 1));
    EXPECT_EQ(std::vector<BYTE>(4, 0xCD), std::vector<BYTE>(dest.end() - 4, dest.end()));
}

class HalftoneTest : public LivePdevTest {
protected:
    PDEV* RasterPdev(short orientation = DMORIENT_PORTRAIT)
    {
        Set(SettingId::RasterMode, 1);
        holder_.devmode->dmOrientation = orientation;
        return EnablePdev();
    }
};

// At 1200 dpi with mode bit 0 the 16 x 16 pattern doubles along its rows; a landscape page
// turns the matrix, so it is 16 wide and 32 high.
TEST_F(HalftoneTest, DoublingAndTheLandscapeTurnSizeTheMatrix)
{
    struct Case {
        WORD dpi;
        WORD flags;
        short orientation;
        DWORD width, height;
    } const kCases[] = {
        {600, 1, DMORIENT_PORTRAIT, 16, 16},
        {1200, 0, DMORIENT_PORTRAIT, 16, 16},
        {1200, 1, DMORIENT_PORTRAIT, 32, 16},
        {1200, 1, DMORIENT_LANDSCAPE, 16, 32},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        PDEV* pdev = RasterPdev(k.orientation);
        ASSERT_NE(nullptr, pdev);
        pdev->dpi = k.dpi;
        pdev->modeFlags = k.flags;
        ASSERT_TRUE(SetupHalftoneMatrix(pdev));
        EXPECT_EQ(k.width, pdev->matrixWidth);
        EXPECT_EQ(k.height, pdev->matrixHeight);
        // The built-in pattern's last row is 0 (level 1); doubled and turned it is the first column.
        if (k.orientation == DMORIENT_LANDSCAPE) {
            for (DWORD y = 0; y < k.height; ++y)
                EXPECT_EQ(1, pdev->matrix[y * k.width]) << "row " << y;
        }
        Close();
    }
}

// Solid black and white write their contrast and brightness, and the matrix splits once.
TEST_F(HalftoneTest, SolidBlackWhiteWritesItsSettings)
{
    Set(SettingId::SolidBlackWhite, 1);
    Set(SettingId::Contrast, 10);
    Set(SettingId::Brightness, 100);
    PDEV* pdev = RasterPdev();
    ASSERT_NE(nullptr, pdev);
    EXPECT_EQ(255, GetPdevSetting(pdev, SettingId::Contrast));
    EXPECT_EQ(0, GetPdevSetting(pdev, SettingId::Brightness));
    const std::vector<BYTE> cells(pdev->matrix, pdev->matrix + pdev->matrixWidth * pdev->matrixHeight);
    EXPECT_LE(Distinct(cells), 2u);
}

// DrvDitherColor: strides by mode, bits from the top of each byte, nothing for white, and
// the vector path leaves the colour solid without touching the buffer.
TEST_F(HalftoneTest, DitherPatternsFollowTheMatrix)
{
    PDEV* pdev = RasterPdev();
    ASSERT_NE(nullptr, pdev);
    std::vector<BYTE> matrix(12 * 2, 200);
    matrix[11] = 10;                      // row 0, last column: only a very dark grey inks it
    FreeHalftoneMatrix(pdev);
    pdev->matrix = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, matrix.size()));
    std::copy(matrix.begin(), matrix.end(), pdev->matrix);
    pdev->matrixWidth = 12;
    pdev->matrixHeight = 2;
    struct Case {
        ULONG mode;
        ULONG rgb;
        size_t stride;
        std::vector<BYTE> row0;
    } const kCases[] = {
        {DM_MONOCHROME, 0x000000, 4, {0xFF, 0xF0, 0, 0}},           // black: all 12 bits, partial byte at the top
        {DM_MONOCHROME, 0x404040, 4, {0xFF, 0xE0, 0, 0}},           // grey 64: not the cell of 10
        {DM_MONOCHROME, 0xFFFFFF, 4, {0, 0, 0, 0}},                 // white: nothing
        {DM_DEFAULT, 0x000000, 36, {0xFF, 0xF0, 0, 0}},             // 24-bit stride, same bits
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        std::vector<BYTE> pul(100, 0xEE);
        ASSERT_EQ(static_cast<ULONG>(DCR_DRIVER),
                  DoDitherColor(reinterpret_cast<DHPDEV>(pdev), k.mode, k.rgb, reinterpret_cast<ULONG*>(pul.data())));
        EXPECT_EQ(k.row0, std::vector<BYTE>(pul.begin(), pul.begin() + 4));
        EXPECT_EQ(0xEE, pul[2 * k.stride]) << "wrote past stride x height";
        EXPECT_EQ(0, pul[2 * k.stride - 1]);
    }
    SetPdev(SettingId::RasterMode, 0);
    std::vector<BYTE> pul(100, 0xEE);
    EXPECT_EQ(static_cast<ULONG>(DCR_SOLID),
              DoDitherColor(reinterpret_cast<DHPDEV>(pdev), DM_MONOCHROME, 0, reinterpret_cast<ULONG*>(pul.data())));
    EXPECT_EQ(std::vector<BYTE>(100, 0xEE), pul);
}

}  // namespace
