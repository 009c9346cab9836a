// Engine stretching in tiles. Each axis is cut in equal steps on the smaller of its two
// extents (the source when the axis is enlarged), and the other rectangle's edges follow
// in proportion, rounded to the nearest pixel.
#include "render/graphics/tiled_stretch.h"

#include <algorithm>
#include <cstdlib>

#include "render/device/pdev.h"

namespace {

// Destination pixels for one tile when the surface has no PDEV: 524288, or 1024 by 512.
constexpr DWORD kDefaultBudget = 0x80000;

// One axis of the destination and source rectangles.
struct Axis {
    // A start may lie beyond its end when the rectangle is mirrored, so extents here are signed.
    LONG destStart;
    LONG destEnd;
    LONG srcStart;
    LONG srcEnd;
    // At least 1, as TileEnd divides by it.
    ULONG count;
    bool negateRounding;   // the plain variant rounds backwards along a backwards destination
};

// One tile on one axis: 0 marks the edge where it begins and 1 the edge where it ends, in drawing
// direction, so 0 may be the larger.
struct Span {
    LONG dest0, dest1;
    LONG src0, src1;
};

LONGLONG Magnitude(LONGLONG value)
{
    return value < 0 ? -value : value;
}

// The ends may come in either order, but std::clamp requires the lower bound first.
LONG ClampInto(LONGLONG value, LONG start, LONG end)
{
    const LONG low = std::min(start, end);
    const LONG high = std::max(start, end);
    return static_cast<LONG>(std::clamp<LONGLONG>(value, low, high));
}

// The far edges of tile k (0-based) on both rectangles.
void TileEnd(const Axis& axis, ULONG k, LONG* destEdge, LONG* srcEdge)
{
    const LONGLONG destExtent = static_cast<LONGLONG>(axis.destEnd) - axis.destStart;
    const LONGLONG srcExtent = static_cast<LONGLONG>(axis.srcEnd) - axis.srcStart;
    // Cutting the smaller extent gives each tile at least one whole pixel there, as long as there
    // are no more tiles than pixels. On a tie the destination is cut.
    const bool cutSource = Magnitude(srcExtent) < Magnitude(destExtent);
    const LONGLONG cutStart = cutSource ? axis.srcStart : axis.destStart;
    const LONGLONG cutExtent = cutSource ? srcExtent : destExtent;
    const LONGLONG otherStart = cutSource ? axis.destStart : axis.srcStart;
    const LONGLONG otherExtent = cutSource ? destExtent : srcExtent;

    // Multiplying before dividing spreads the remainder and brings the last cut exactly to the
    // end: 10 pixels in 3 tiles are cut at 3, 6 and 10.
    const LONGLONG step = (static_cast<LONGLONG>(k) + 1) * Magnitude(cutExtent) / axis.count;
    const LONGLONG cutEdge = cutStart + (cutExtent < 0 ? -step : step);
    LONGLONG otherEdge = otherStart + otherExtent;
    // An empty extent cannot be divided by, so the other edge then stays at its full end.
    if (cutExtent != 0) {
        LONGLONG rounding = (cutExtent + 1) / 2;
        if (axis.negateRounding)
            rounding = -rounding;
        // For a source of 0 to 10 and a destination of 0 to 25, the cut at 3 gives (3 * 25 + 5) /
        // 10 = 8, which is 7.5 rounded.
        otherEdge = otherStart + ((cutEdge - cutStart) * otherExtent + rounding) / cutExtent;
    }
    // Rounding can step outside the rectangle: a cut extent of 1 against 5 gives (5 + 1) / 1 = 6,
    // which is brought back to 5.
    const LONG cut = ClampInto(cutEdge, static_cast<LONG>(cutStart), static_cast<LONG>(cutStart + cutExtent));
    const LONG other =
        ClampInto(otherEdge, static_cast<LONG>(otherStart), static_cast<LONG>(otherStart + otherExtent));
    *destEdge = cutSource ? other : cut;
    *srcEdge = cutSource ? cut : other;
}

// A tile begins where the previous one ended, so rounding leaves neither gap nor overlap between
// neighbours. previous is not read for tile 0.
Span TileSpan(const Axis& axis, ULONG k, const Span& previous)
{
    Span span{};
    span.dest0 = k == 0 ? axis.destStart : previous.dest1;
    span.src0 = k == 0 ? axis.srcStart : previous.src1;
    TileEnd(axis, k, &span.dest1, &span.src1);
    return span;
}

// The whole tiling of both variants; `stretch` draws one tile (or the whole) through the
// engine with the caller's clip and COLORONCOLOR.
template <typename Stretch>
BOOL StretchInTiles(SURFOBJ* psoDest, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, bool negateRounding,
                    Stretch stretch)
{
    const PDEV* pdev = PdevFromSurface(psoDest);
    const DWORD budget = pdev != nullptr ? pdev->division : kDefaultBudget;
    // Copies are needed because the loop overwrites the caller's rectangles for each tile. After a
    // tiled stretch they, and the mask point, still hold the last tile attempted.
    const RECTL dest = *prclDest;
    const RECTL src = *prclSrc;
    TileCounts counts =
        CountTiles(Magnitude(static_cast<LONGLONG>(dest.right) - dest.left),
                   Magnitude(static_cast<LONGLONG>(dest.bottom) - dest.top), budget);
    // A source narrower than the cut would give empty tiles.
    if (counts.cx > 1 && Magnitude(static_cast<LONGLONG>(src.right) - src.left) < counts.cx)
        counts.cx = 1;
    if (counts.cy > 1 && Magnitude(static_cast<LONGLONG>(src.bottom) - src.top) < counts.cy)
        counts.cy = 1;
    // One tile needs no arithmetic: the rectangles go to the engine just as they came.
    if (counts.cx == 1 && counts.cy == 1)
        return stretch();

    // Each axis is judged by itself, so a stretch mirrored only across reverses the rounding only
    // across.
    const Axis across{dest.left, dest.right, src.left, src.right, counts.cx, negateRounding && dest.right < dest.left};
    const Axis down{dest.top, dest.bottom, src.top, src.bottom, counts.cy, negateRounding && dest.bottom < dest.top};
    const POINTL mask = pptlMask != nullptr ? *pptlMask : POINTL{};
    bool failed = false;
    Span row{};
    for (ULONG y = 0; y < counts.cy; ++y) {
        row = TileSpan(down, y, row);
        // Every row starts its columns afresh, while row carries the lower edge on to the next y.
        Span column{};
        for (ULONG x = 0; x < counts.cx; ++x) {
            column = TileSpan(across, x, column);
            *prclDest = RECTL{column.dest0, row.dest0, column.dest1, row.dest1};
            *prclSrc = RECTL{column.src0, row.src0, column.src1, row.src1};
            // The mask has the scale of the source, so its point moves by the tile's source offset
            // from the saved origin.
            if (pptlMask != nullptr)
                *pptlMask = POINTL{mask.x + column.src0 - src.left, mask.y + row.src0 - src.top};
            // A failed tile ends its row; the next rows are still drawn.
            if (!stretch()) {
                failed = true;
                break;
            }
        }
    }
    return failed ? FALSE : TRUE;
}

bool IsDeviceSurface(const SURFOBJ* pso)
{
    return pso != nullptr && pso->iType == STYPE_DEVICE;
}

}  // namespace

// Adds one cut at a time to the axis whose tiles are longer, down on a tie, which keeps tiles near
// square. For 2000 by 1000 and a budget of 524288: 2 by 1 leaves 1000000, then 2 by 2 leaves
// 500000, which fits.
TileCounts CountTiles(ULONGLONG width, ULONGLONG height, ULONGLONG budget)
{
    TileCounts counts{1, 1};
    if (width * height <= budget)
        return counts;
    do {
        if (width / counts.cx > height / counts.cy)
            ++counts.cx;
        else
            ++counts.cy;
    } while (width / counts.cx * height / counts.cy > budget);
    return counts;
}

BOOL TiledStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                     POINTL* pptlMask, ULONG iMode)
{
    // Off the device surface the call passes through unchanged, with the caller's mode and
    // pcoBlit; the tiles use pco instead.
    if (!IsDeviceSurface(psoDest))
        return EngStretchBlt(psoDest, psoSrc, psoMask, pcoBlit, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                             iMode);
    // The lambda captures by reference and reads the rectangles and mask through the same pointers
    // that StretchInTiles rewrites, so each call draws the current tile.
    return StretchInTiles(psoDest, prclDest, prclSrc, pptlMask, true, [&] {
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                             COLORONCOLOR);
    });
}

BOOL TiledStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                        POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    if (!IsDeviceSurface(psoDest))
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pcoBlit, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                                iMode, pbo, rop4);
    // Unlike the plain variant, this one does not reverse the rounding on a mirrored destination,
    // hence false.
    return StretchInTiles(psoDest, prclDest, prclSrc, pptlMask, false, [&] {
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                                COLORONCOLOR, pbo, rop4);
    });
}
