// Halftone matrix of a PDEV and DrvDitherColor's body. The levels are computed in signed
// 64-bit arithmetic and clamped, so a mirrored or falling tone curve never wraps.
#include "render/device/halftone.h"

#include <algorithm>

#include "common/services/memory.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"

namespace {

// Levels are carried at 255 times their value, so level 1 enters the map as 255 and level 254 as
// 64770. The extra factor keeps a fraction for CurveLevel to interpolate with.
constexpr LONGLONG kFull = 65025;   // 255 x 255
constexpr WORD kDoublingDpi = 1200;
constexpr WORD kDoublingModeFlag = 0x1;

// Plain division truncates toward zero and would round a falling slope upwards: -373 / 255 gives
// -1, the floor gives -2. The correction applies only when there is a remainder and the signs
// differ.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b)
{
    const LONGLONG q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The brightness/contrast map of level k (x = 255 k) onto 0 .. 65025.
LONGLONG MappedLevel(LONGLONG b, LONGLONG c, LONGLONG x)
{
    // The map is four straight pieces that meet at their ends: (255 - c) b at x = bp c, 255 b at x
    // = 255 bp, and 255 b + bp c at x = 65025 - b c. With b = c = 128 the first piece returns x
    // unchanged. Changing one piece alone breaks the joins.
    const LONGLONG bp = 255 - b;
    LONGLONG m = 0;
    // For x of zero or more this test passes only when bp * c is above zero, so the division that
    // follows has a non-zero divisor.
    if (x < bp * c)
        m = (255 - c) * b * x / (bp * c);
    else if (x < 255 * bp)
        m = c == 255 ? 0 : b * c * (x - bp * c) / ((255 - c) * bp) + (255 - c) * b;
    else if (x >= kFull - b * c)
        m = c == 0 ? 255 * b : 255 * (b + c) + (255 - c) * bp * (x + b * c - kFull) / (b * c) - b * c;
    else
        m = c == 255 ? kFull : bp * c * (x - 255 * bp) / ((255 - c) * b) + 255 * b;
    return std::clamp<LONGLONG>(m, 0, kFull);
}

// The tone curve at m / 255, interpolated; with invert, the curve mirrored through its
// middle (T[255] - T[255 - v]), whose slope between two entries keeps its sign.
LONGLONG CurveLevel(const BYTE* t, LONGLONG m, bool invert)
{
    // Splits m into a table index and a remainder of 0 to 254. With t[10] = 20, t[11] = 30 and m =
    // 2600, q is 10 and f is 50, so the level is 20 + (500 + 127) / 255 = 22; the 127 rounds to
    // nearest.
    const LONGLONG q = m / 255;
    const LONGLONG f = m - 255 * q;
    LONGLONG level = 0;
    // Stops before t[q + 1] or t[254 - q] would leave the 256 entries.
    if (q >= 255)
        level = t[255];
    else if (invert)
        level = t[255] - t[255 - q] + FloorDiv((t[255 - q] - t[254 - q]) * f + 127, 255);
    else
        level = t[q] + FloorDiv((t[q + 1] - t[q]) * f + 127, 255);
    return std::clamp<LONGLONG>(level, 0, 255);
}

bool IsLandscape(const PDEV* pdev)
{
    return pdev->devmode != nullptr && pdev->devmode->dmOrientation == DMORIENT_LANDSCAPE;
}

// The pattern's thresholds with every byte written twice along the row; NULL without memory.
BYTE* DoubledThresholds(const HalftonePattern& pattern)
{
    const DWORD width = pattern.width;
    // The caller frees this copy with MemFree. A row of 5 9 becomes 5 5 9 9, and the height stays
    // as it was.
    auto* copy = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(width) * 2 * pattern.height));
    if (copy == nullptr)
        return nullptr;
    for (DWORD y = 0; y < pattern.height; ++y)
        for (DWORD x = 0; x < width; ++x)
            copy[y * width * 2 + 2 * x] = copy[y * width * 2 + 2 * x + 1] = pattern.thresholds[y * width + x];
    return copy;
}

}  // namespace

void BuildThresholdMatrix(DWORD brightness, DWORD contrast, const BYTE* toneCurve, DWORD sourceWidth,
                          DWORD sourceHeight, const BYTE* source, DWORD destWidth, DWORD destHeight,
                          ThresholdMatrix* dest, BOOL invert, DWORD rotation)
{
    if (contrast > 255 || brightness > 255 || toneCurve == nullptr || source == nullptr || dest == nullptr)
        return;
    const bool turned = rotation == kMatrixTurned;
    const DWORD placedWidth = turned ? sourceHeight : sourceWidth;
    const DWORD placedHeight = turned ? sourceWidth : sourceHeight;
    if (destWidth < placedWidth || destHeight < placedHeight)
        return;
    const SIZE_T cells = static_cast<SIZE_T>(destWidth) * destHeight;
    // Zero marks a cell that has no level yet, which works because the levels start at 1.
    std::fill_n(dest, cells, BYTE{0});
    // Levels rise, so the first one that reaches a source cell is the one kept; later passes skip
    // cells already set. Running the loop downwards would store the last matching level instead.
    for (LONGLONG k = 1; k <= 254; ++k) {
        const LONGLONG t = CurveLevel(toneCurve, MappedLevel(brightness, contrast, 255 * k), invert != FALSE);
        for (DWORD i = 0; i < sourceHeight; ++i) {
            for (DWORD j = 0; j < sourceWidth; ++j) {
                // In a turned pattern of 2 rows and 3 columns, source cell (0, 2) lands in row 2,
                // column 1, which is index 2 * 2 + 1 = 5.
                const SIZE_T at = turned ? static_cast<SIZE_T>(j) * destWidth + (sourceHeight - 1 - i)
                                         : static_cast<SIZE_T>(i) * destWidth + j;
                if (dest[at] == 0 && source[static_cast<SIZE_T>(i) * sourceWidth + j] <= t)
                    dest[at] = static_cast<BYTE>(k);
            }
        }
    }
    // Cells that no level reached become 255, and so do cells outside the placed pattern. With no
    // zero left, grey 0 is below every threshold and grey 255 below none.
    std::replace(dest, dest + cells, BYTE{0}, BYTE{255});
}

BYTE DitherGrey(DWORD rgb)
{
    // The weights add up to 256, so white stays 255 after the shift; pure red gives 77 * 255 >> 8
    // = 76.
    const DWORD red = rgb & 0xFF;
    const DWORD green = (rgb >> 8) & 0xFF;
    const DWORD blue = (rgb >> 16) & 0xFF;
    return static_cast<BYTE>((77 * red + 151 * green + 28 * blue) >> 8);
}

BOOL SetupHalftoneMatrix(PDEV* pdev)
{
    if (pdev == nullptr || pdev->halftone == nullptr)
        return FALSE;
    const HalftonePattern* pattern = pdev->halftone;
    const DWORD cells = static_cast<DWORD>(pattern->width) * pattern->height;
    // Bounds the reads of the threshold array here, since DoubledThresholds and
    // BuildThresholdMatrix trust the given size.
    if (cells == 0 || cells > sizeof(pattern->thresholds))
        return FALSE;
    // Without memory for the doubled copy the pattern stays single: a matrix twice as wide
    // as its source would leave half its cells at the last level.
    BYTE* doubled = nullptr;
    if (pdev->dpi == kDoublingDpi && (pdev->modeFlags & kDoublingModeFlag) != 0)
        doubled = DoubledThresholds(*pattern);
    const BYTE* source = doubled != nullptr ? doubled : pattern->thresholds;
    const DWORD sourceWidth = doubled != nullptr ? pattern->width * 2u : pattern->width;
    const DWORD sourceHeight = pattern->height;
    const bool landscape = IsLandscape(pdev);
    const DWORD width = landscape ? sourceHeight : sourceWidth;
    const DWORD height = landscape ? sourceWidth : sourceHeight;

    // Releases the matrix of an earlier call first. If the allocation below fails, the PDEV is
    // left with no matrix and zero sizes.
    FreeHalftoneMatrix(pdev);
    auto* matrix = static_cast<ThresholdMatrix*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(width) * height));
    if (matrix == nullptr) {
        if (doubled != nullptr)
            MemFree(doubled);
        return FALSE;
    }
    pdev->matrix = matrix;
    pdev->matrixWidth = width;
    pdev->matrixHeight = height;

    const BOOL invert = GetPdevSetting(pdev, SettingId::NegativeImage) != 0 ? TRUE : FALSE;
    // Must run before the two settings are read. With contrast 255 and brightness 0 every level
    // maps to 0, so a cell ends as 1 or 255 only. The changed values stay in the PDEV's settings.
    if (GetPdevSetting(pdev, SettingId::SolidBlackWhite) != 0) {
        SetPdevSetting(pdev, SettingId::Contrast, 255);
        SetPdevSetting(pdev, SettingId::Brightness, 0);
    }
    const auto brightness = static_cast<DWORD>(GetPdevSetting(pdev, SettingId::Brightness));
    const auto contrast = static_cast<DWORD>(GetPdevSetting(pdev, SettingId::Contrast));
    // A negative setting becomes a huge DWORD in the cast and skips the build.
    if (brightness < 256)
        BuildThresholdMatrix(brightness, contrast, pattern->toneCurve, sourceWidth, sourceHeight, source, width,
                             height, matrix, invert, landscape ? kMatrixTurned : kMatrixUpright);
    if (doubled != nullptr)
        MemFree(doubled);
    return TRUE;
}

void FreeHalftoneMatrix(PDEV* pdev)
{
    // The comparison needs pdev->halftone still in place; clearing it first would make a shared
    // threshold array look like an owned block.
    if (pdev->matrix != nullptr &&
        (pdev->halftone == nullptr || pdev->matrix != pdev->halftone->thresholds))
        MemFree(pdev->matrix);
    pdev->matrix = nullptr;
    pdev->matrixWidth = 0;
    pdev->matrixHeight = 0;
}

ULONG DoDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul)
{
    PDEV* pdev = PdevFromHandle(dhpdev);
    if (pdev == nullptr || GetOutputPath(pdev) == OutputPath::Vector || pdev->matrix == nullptr || pul == nullptr)
        return DCR_SOLID;   // the engine picks the nearest colour
    const DWORD width = pdev->matrixWidth;
    const DWORD height = pdev->matrixHeight;
    // Rows are padded to whole DWORDs: 40 monochrome pixels take 8 bytes, and 16 pixels of 24 bits
    // take 48. The caller's buffer must hold this stride times the matrix height.
    const DWORD stride = iMode == DM_MONOCHROME ? (width + 31) / 32 * 4 : (24 * width + 31) / 32 * 4;
    auto* rows = reinterpret_cast<BYTE*>(pul);
    std::fill_n(rows, static_cast<SIZE_T>(stride) * height, BYTE{0});
    const BYTE grey = DitherGrey(rgb);
    for (DWORD y = 0; y < height; ++y) {
        BYTE* row = rows + static_cast<SIZE_T>(y) * stride;
        for (DWORD x = 0; x < width; ++x)
            if (grey < pdev->matrix[y * width + x])
                row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    return DCR_DRIVER;
}
