// Drawing on the raster path: the device surface GDI draws on stands for the band bitmap.
// On the 1-bit mono band the driver's blitters draw what they evaluate; the rest goes to
// the engine on the band bitmap, its blits in tiles within the "Division" pixel budget.
#include <algorithm>

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/band_blit.h"
#include "render/graphics/blit_clip.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/mix_rop.h"

namespace {

constexpr ULONG kNoSolidColor = 0xFFFFFFFF;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr WORD kStampCode = 0xA0A0;     // P AND D both halves: existing ink stays
constexpr WORD kCopyCode = 0x0404;      // SRCCOPY both halves
constexpr ROP4 kStampRop4 = 0xA0A0;
constexpr ULONG kClipBatch = 50;

bool IsDevice(const SURFOBJ* pso)
{
    return pso != nullptr && pso->iType == STYPE_DEVICE;
}

PDEV* PdevOfDevice(SURFOBJ* pso)
{
    if (!IsDevice(pso))
        return nullptr;
    PDEV* pdev = PdevFromHandle(pso->dhpdev);
    return pdev != nullptr ? pdev : PdevFromHandle(reinterpret_cast<DHPDEV>(pso->dhsurf));
}

// The band bitmap in place of the PDEV's device surface; any other surface as it is.
SURFOBJ* BandFor(PDEV* pdev, SURFOBJ* pso)
{
    return IsDevice(pso) && pdev != nullptr && pdev->surfaces.bandSurfObj != nullptr ? pdev->surfaces.bandSurfObj
                                                                                       : pso;
}

bool Stamping(const PDEV* pdev)
{
    return pdev != nullptr && HasJobFlag(pdev, JobFlag::Stamp);
}

struct ClipBatch {
    ULONG c;
    RECTL arcl[kClipBatch];
};

RECTL Intersection(const RECTL& a, const RECTL& b)
{
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// Every piece of the target the clip shows, with the source and mask points moved to it;
// `draw` gets each piece and the first that fails ends the walk with FALSE.
template <typename Draw>
BOOL ForEachPiece(CLIPOBJ* pco, const RECTL& target, const POINTL& source, const POINTL& mask, Draw draw)
{
    auto piece = [&](const RECTL& clip) {
        RECTL out{};
        POINTL s = source, m = mask;
        if (!IntersectRectWithOffset(&out, &target, &clip, &s, &m))
            return TRUE;
        return draw(out, s, m);
    };
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL)
        return draw(target, source, mask);
    if (pco->iDComplexity == DC_RECT)
        return piece(pco->rclBounds);
    if (pco->iDComplexity != DC_COMPLEX)
        return FALSE;
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, kClipBatch);
    BOOL more = TRUE;
    while (more) {
        ClipBatch batch{};
        more = CLIPOBJ_bEnum(pco, sizeof(batch), &batch.c);
        for (ULONG i = 0; i < std::min(batch.c, kClipBatch); ++i)
            if (!piece(Intersection(batch.arcl[i], pco->rclBounds)))
                return FALSE;
    }
    return TRUE;
}

// The band blitter over every clip piece.
BOOL DrawPieces(SURFOBJ* band, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL& target,
                const POINTL* sourcePoint, const POINTL* maskPoint, BRUSHOBJ* pbo, POINTL* brushOrigin, WORD code)
{
    const POINTL s = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
    const POINTL m = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
    return ForEachPiece(pco, target, s, m, [&](RECTL rect, POINTL sp, POINTL mp) {
        return Blt1bpp(band, source, mask, pxlo, &rect, &sp, &mp, pbo, brushOrigin, code);
    });
}

ULONGLONG Span(LONG from, LONG to)
{
    return to > from ? static_cast<ULONGLONG>(static_cast<LONGLONG>(to) - from) : 0;
}

// Tiles across and down so that no tile of a w x h target (the last ones the smaller) has
// more pixels than the budget.
void CountBlitTiles(ULONGLONG w, ULONGLONG h, ULONGLONG budget, ULONGLONG* across, ULONGLONG* down)
{
    *across = 1;
    *down = 1;
    budget = std::max<ULONGLONG>(budget, 1);
    for (;;) {
        const ULONGLONG tw = (w + *across - 1) / *across, th = (h + *down - 1) / *down;
        if (tw * th <= budget || (tw <= 1 && th <= 1))
            return;
        if (tw >= th)
            ++*across;
        else
            ++*down;
    }
}

// EngBitBlt on the band in tiles; the brush origin is taken into band coordinates.
BOOL EngineBlitInTiles(PDEV* pdev, SURFOBJ* band, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       const RECTL& target, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* pbo,
                       POINTL* brushOrigin, ROP4 rop4)
{
    POINTL brush{};
    POINTL* brushAt = nullptr;
    if (brushOrigin != nullptr) {
        brush = POINTL{brushOrigin->x - pdev->surfaces.bandOrigin.x, brushOrigin->y - pdev->surfaces.bandOrigin.y};
        brushAt = &brush;
    }
    const ULONGLONG w = Span(target.left, target.right), h = Span(target.top, target.bottom);
    if (w == 0 || h == 0)
        return TRUE;
    ULONGLONG across = 1, down = 1;
    CountBlitTiles(w, h, pdev->division, &across, &down);
    const ULONGLONG tw = (w + across - 1) / across, th = (h + down - 1) / down;
    for (ULONGLONG ty = 0; ty < h; ty += th) {
        for (ULONGLONG tx = 0; tx < w; tx += tw) {
            RECTL tile{static_cast<LONG>(target.left + static_cast<LONGLONG>(tx)),
                       static_cast<LONG>(target.top + static_cast<LONGLONG>(ty)),
                       static_cast<LONG>(target.left + static_cast<LONGLONG>(std::min(tx + tw, w))),
                       static_cast<LONG>(target.top + static_cast<LONGLONG>(std::min(ty + th, h)))};
            POINTL s{}, m{};
            if (sourcePoint != nullptr)
                s = POINTL{sourcePoint->x + static_cast<LONG>(tx), sourcePoint->y + static_cast<LONG>(ty)};
            if (maskPoint != nullptr)
                m = POINTL{maskPoint->x + static_cast<LONG>(tx), maskPoint->y + static_cast<LONG>(ty)};
            if (!EngBitBlt(band, source, mask, pco, pxlo, &tile, sourcePoint != nullptr ? &s : nullptr,
                           maskPoint != nullptr ? &m : nullptr, pbo, brushAt, rop4))
                return FALSE;
        }
    }
    return TRUE;
}

// A read-back of the 1-bit band into a 24-bit bitmap: ink black, the rest white.
void CorrectReadBack(SURFOBJ* dest, CLIPOBJ* pco, const RECTL& rect)
{
    RECTL r = rect;
    if (pco != nullptr)
        r = Intersection(r, pco->rclBounds);
    r = Intersection(r, RECTL{0, 0, dest->sizlBitmap.cx, dest->sizlBitmap.cy});
    for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* row = static_cast<BYTE*>(dest->pvScan0) + static_cast<LONG_PTR>(y) * dest->lDelta;
        for (LONG x = r.left; x < r.right; ++x) {
            BYTE* pixel = row + 3 * static_cast<SIZE_T>(x);
            const BYTE value = (pixel[0] & 1) != 0 ? 0x00 : 0xFF;
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    }
}

}  // namespace

BOOL RasterBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* /*pco*/,
                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                  POINTL* pptlBrush, ROP4 rop4)
{
    PDEV* pdev = PdevOfDevice(psoTrg);
    SURFOBJ* band = BandFor(pdev, psoTrg);
    if (pdev == nullptr || band == psoTrg || prclTrg == nullptr)
        return EngBitBlt(psoTrg, psoSrc, psoMask, pcoBlit, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    // A blit within the device surface reads the band: the device surface has no bits.
    SURFOBJ* source = psoSrc == psoTrg ? band : BandFor(pdev, psoSrc);
    if (pbo != nullptr && pbo->iSolidColor == kNoSolidColor && pbo->pvRbrush == nullptr)
        BRUSHOBJ_pvGetRbrush(pbo);
    const bool stamp = Stamping(pdev);
    const WORD code = stamp ? kStampCode : RopCodeOfRop4(rop4);
    if (Blt1bpp(band, source, psoMask, pxlo, nullptr, nullptr, nullptr, pbo, pptlBrush, code))
        return DrawPieces(band, source, psoMask, pcoBlit, pxlo, *prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, code);
    return EngineBlitInTiles(pdev, band, source, psoMask, pcoBlit, pxlo, *prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                             stamp ? kStampRop4 : rop4);
}

BOOL RasterCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pcoBlit, CLIPOBJ* /*pco*/, XLATEOBJ* pxlo,
                    RECTL* prclDest, POINTL* pptlSrc)
{
    PDEV* pdev = PdevOfDevice(psoDest);
    if (pdev == nullptr)
        pdev = PdevOfDevice(psoSrc);
    if (pdev == nullptr || prclDest == nullptr ||
        (GetPdevSetting(pdev, SettingId::ColorMode) != 0 && !IsDevice(psoDest)))
        return EngCopyBits(psoDest, psoSrc, pcoBlit, pxlo, prclDest, pptlSrc);
    const bool deviceTarget = IsDevice(psoDest);
    SURFOBJ* dest = BandFor(pdev, psoDest);
    SURFOBJ* source = BandFor(pdev, psoSrc);
    XLATEOBJ* xlate = pxlo != nullptr && (pxlo->flXlate & XO_TRIVIAL) != 0 ? nullptr : pxlo;
    const WORD code = deviceTarget && Stamping(pdev) ? kStampCode : kCopyCode;
    if (deviceTarget && Blt1bpp(dest, source, nullptr, xlate, nullptr, nullptr, nullptr, nullptr, nullptr, code))
        return DrawPieces(dest, source, nullptr, pcoBlit, xlate, *prclDest, pptlSrc, nullptr, nullptr, nullptr, code);
    if (!EngCopyBits(dest, source, pcoBlit, xlate, prclDest, pptlSrc))
        return FALSE;
    if (dest->iBitmapFormat == BMF_24BPP && source != nullptr && source->iBitmapFormat == BMF_1BPP &&
        xlate == nullptr && dest->pvScan0 != nullptr)
        CorrectReadBack(dest, pcoBlit, *prclDest);
    return TRUE;
}

BOOL RasterStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* plineattrs, MIX mix)
{
    SURFOBJ* target = BandFor(PdevOfDevice(pso), pso);
    if (pbo == nullptr)
        return EngStrokePath(target, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    // The band holds ink as 1: black is the bit the engine writes for white.
    const ULONG saved = pbo->iSolidColor;
    if (saved == 0)
        pbo->iSolidColor = kWhite;
    else if (saved == kWhite)
        pbo->iSolidColor = 0;
    else if (pbo->pvRbrush == nullptr)
        pbo->iSolidColor = kNoSolidColor;
    const BOOL result = EngStrokePath(target, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    pbo->iSolidColor = saved;
    return result;
}

BOOL RasterPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    if (pso == nullptr)
        return FALSE;
    RECTL target{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    if (pco != nullptr && pco->rclBounds.top < pco->rclBounds.bottom && pco->rclBounds.left < pco->rclBounds.right)
        target = pco->rclBounds;
    const ROP4 rop4 = Stamping(PdevOfDevice(pso)) ? kStampRop4 : Rop4OfMix(mix);
    return DoBitBlt(pso, nullptr, nullptr, pco, nullptr, &target, nullptr, nullptr, pbo, pptlBrushOrg, rop4);
}
