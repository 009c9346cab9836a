// The vector blit rules: what of BitBlt, CopyBits and the stretches the printer draws
// itself (brush fills through the clip, images through the image senders, printer-side
// scaling) and what goes back to the engine.
#include "render/graphics/graphics_bodies.h"

#include <algorithm>
#include <iterator>

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/image_senders.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/region_fills.h"
#include "render/graphics/tiled_stretch.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"

namespace {

// Decides for blits, copies and stretches whether the printer or the engine draws them, and sends
// the printer's share. VectorBitBlt takes fills and images, VectorCopyBits takes images and the
// engine's read-back, and both stretches let PrinterScales choose between printer-side scaling,
// planned by PlanStretch, and the tiled engine stretch. The PDEV's blit fields link the calls: the
// ROP4 and XOR origin kept by RecordBlit influence how a later XOR goes out, and the destination
// size is stored before an image sender runs.
constexpr ROP4 kSrcCopyOnly = 0xCCAA;     // source where the mask is set, else the target
constexpr ROP4 kSrcAnd = 0x8888;
constexpr ROP4 kSrcInvert = 0x6666;
constexpr ROP4 kSrcPaint = 0xEEEE;
constexpr DWORD kSrcCopy = 0xCC;
// The pattern-through-mask ROP4s the printer draws although their bytes differ.
constexpr ROP4 kMaskedPatterns[] = {0xAAFA, 0xAAA0, 0xAAF0};
// A brush fill on a small target goes rectangle by rectangle, not as a clip path.
constexpr LONG kClipPathMinSide = 16;
constexpr ULONG kMixNotFound = 13;
constexpr ULONG kDeviceSizeMode = 1;
constexpr ULONG kSourceSizeMode = 3;
constexpr LONGLONG kDecipointTenthsPerInch = 7200;

bool IsDevice(const SURFOBJ* pso)
{
    return pso != nullptr && pso->iType == STYPE_DEVICE;
}

// A ROP4 packs two ROP3 codes: the low byte applies where the mask is set, the high byte where it
// is clear. 0xAAF0 gives 0xF0 here and 0xAA from Background.
BYTE Foreground(ROP4 rop4)
{
    return static_cast<BYTE>(rop4 & 0xFF);
}

BYTE Background(ROP4 rop4)
{
    return static_cast<BYTE>((rop4 >> 8) & 0xFF);
}

// Equal bytes mean the mask makes no difference, as in 0xCCCC. Of the ROP4s whose bytes differ,
// only the listed ones pass.
bool PrinterTakesRop(ROP4 rop4)
{
    if (Foreground(rop4) == Background(rop4))
        return true;
    return std::find(std::begin(kMaskedPatterns), std::end(kMaskedPatterns), rop4) != std::end(kMaskedPatterns);
}

bool MonoJob(const PDEV* pdev)
{
    return GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Mono);
}

// Searches the table in reverse, from ROP3 to mix. A ROP3 that is not in it yields 13 and no
// error, so two such bytes make MixOfRop4 return 0x0D0D.
ULONG MixPosition(BYTE rop3)
{
    for (ULONG i = 0; i < kMixToRop3Entries; ++i)
        if (MixToRop3[i] == rop3)
            return i;
    return kMixNotFound;
}

MIX MixOfRop4(ROP4 rop4)
{
    return MixPosition(Background(rop4)) << 8 | MixPosition(Foreground(rop4));
}

// iSolidColor is 0xFFFFFFFF for a brush that is not solid. Only such a brush is realised here, and
// only while pvRbrush is still empty.
PVOID RealisedBrush(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return nullptr;
    if (pbo->iSolidColor == 0xFFFFFFFF && pbo->pvRbrush == nullptr)
        return BRUSHOBJ_pvGetRbrush(pbo);
    return pbo->pvRbrush;
}

// A pattern too large for one pattern download is sent as an image instead.
bool LargePattern(const PVOID rbrush)
{
    const auto* brush = static_cast<const DeviceBrush*>(rbrush);
    if (brush == nullptr || brush->pattern == nullptr)
        return false;
    // Three bytes a pixel, counted in 64 bits so that large sides do not overflow; a negative side
    // counts as 0. A 64 x 64 pattern takes 12288 bytes.
    return static_cast<ULONGLONG>(std::max(brush->width, LONG{0})) * static_cast<ULONGLONG>(std::max(brush->height, LONG{0})) *
               3 >
           kPatternBlockBytes;
}

// Fills under the caller's clip, with a temporary rectangular clip standing for the target. A 15 x
// 200 target goes by rectangles, a 16 x 16 one by path. The temporary clip and the path are owned
// here and released before returning; if no path can be had, the result stays FALSE.
BOOL FillThroughClip(SURFOBJ* psoTrg, CLIPOBJ* pcoBlit, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    CLIPOBJ* rect = EngCreateClip();
    if (rect == nullptr)
        return FALSE;
    rect->iDComplexity = DC_RECT;
    rect->rclBounds = *prclTrg;
    const MIX mix = MixOfRop4(rop4);
    BOOL result = FALSE;
    if (prclTrg->right - prclTrg->left < kClipPathMinSide || prclTrg->bottom - prclTrg->top < kClipPathMinSide) {
        result = FillClipRects(psoTrg, prclTrg, pcoBlit, rect, pbo, pptlBrush, mix);
    } else {
        PATHOBJ* path = CLIPOBJ_ppoGetPath(pcoBlit);
        if (path != nullptr) {
            result = FillClipPath(psoTrg, prclTrg, path, rect, pbo, pptlBrush, mix);
            EngDeletePath(path);
        }
    }
    EngDeleteClip(rect);
    return result;
}

void SetDestinationSize(PDEV* pdev, const RECTL* rect)
{
    pdev->blit.destinationSize = {1, rect->right - rect->left, rect->bottom - rect->top};
}

// The engine's read-back of the device surface: a page without bits reads as white where
// the engine would see black, so the ROP it carries out leaves the printed page alone.
BOOL AnswerReadBack(SURFOBJ* psoDest, CLIPOBJ* pco, const RECTL* prclDest)
{
    if (psoDest == nullptr || psoDest->iBitmapFormat != BMF_24BPP || psoDest->pvScan0 == nullptr)
        return FALSE;
    if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL)
        return FALSE;
    // The clamps keep the writing inside the bitmap: a rectangle that is too large is cut, and a
    // reversed one gives no rows or no pixels.
    const LONG rows = std::clamp(prclDest->bottom - prclDest->top, LONG{0}, psoDest->sizlBitmap.cy);
    const LONG pixels = std::clamp(prclDest->right - prclDest->left, LONG{0}, psoDest->sizlBitmap.cx);
    auto* row = static_cast<BYTE*>(psoDest->pvScan0);
    for (LONG y = 0; y < rows; ++y, row += psoDest->lDelta) {
        for (LONG x = 0; x < pixels; ++x) {
            BYTE* pixel = row + x * 3;
            const BYTE value = (pixel[0] | pixel[1] | pixel[2]) == 0 ? 0xFF : 0x00;
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    }
    return TRUE;
}

bool Backwards(const RECTL* rect)
{
    return rect->left > rect->right || rect->top > rect->bottom;
}

// Takes an upright, unmasked image under a clip that is not complex. It must keep or gain size in
// both directions unless it has 1 bit per pixel: 100 x 100 to 300 x 200 qualifies, to 300 x 50
// only at 1 bit.
bool PrinterScales(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, RECTL* prclDest,
                   RECTL* prclSrc)
{
    if (!IsDevice(psoDest) || psoSrc == nullptr || psoMask != nullptr || prclDest == nullptr || prclSrc == nullptr)
        return false;
    if (Backwards(prclDest) || Backwards(prclSrc))
        return false;
    if (pcoBlit != nullptr && pcoBlit->iDComplexity == DC_COMPLEX)
        return false;
    const bool enlarges = prclDest->right - prclDest->left >= prclSrc->right - prclSrc->left &&
                          prclDest->bottom - prclDest->top >= prclSrc->bottom - prclSrc->top;
    return enlarges || psoSrc->iBitmapFormat == BMF_1BPP;
}

// What the printer-side stretch sends: the visible part at source resolution.
struct StretchPlan {
    RECTL visible;       // x0, y0 and the source-sized far corner
    // Kept apart from visible, whose far corner counts source pixels, so that VectorStretchBlt can
    // tell when the image data reaches beyond the place it fills.
    POINTL visibleEnd;   // the destination's visible far corner
    POINTL source;
    DWORD width10;       // the visible size in tenths of a decipoint
    DWORD height10;
    LONG dpi;
    bool nothingVisible;
};

// Rounds to the nearest source pixel, but never below 1: 100 of 300 destination pixels over a
// source of 50 is 5150 / 300 = 17. destination must be above 0, which PlanStretch checks first.
LONG VisibleSource(LONG visible, LONG destination, LONG source)
{
    return std::max(LONG{1}, static_cast<LONG>((static_cast<LONGLONG>(visible) * source + destination / 2) / destination));
}

LONG SourceOrigin(LONG sourceStart, LONG offset, LONG destination, LONG source, LONG bitmapSide)
{
    // Rounds up only past the half, and not beyond the bitmap's last pixel. Offset 100 of 300 over
    // a source of 50 gives 16 with 200 left over, more than 150, so 17.
    const LONGLONG scaled = static_cast<LONGLONG>(offset) * source;
    LONG origin = sourceStart + static_cast<LONG>(scaled / destination);
    if (scaled % destination > destination / 2 && origin < bitmapSide - 1)
        ++origin;
    return origin;
}

// Called with from < to only, so the size is never negative.
DWORD Tenths(LONGLONG scale, LONG from, LONG to, LONG dpi)
{
    // Each edge is scaled by itself, so neighbouring pieces meet. At 500 permille, 1 to 4 gives 2
    // and 4 to 7 gives 1, together the 3 of 1 to 7; scaling the two lengths would give 1 + 1. At
    // 600 dpi a size of 2 is 24 tenths.
    const LONGLONG size = scale * to / 1000 - scale * from / 1000;
    return static_cast<DWORD>(std::max(size, LONGLONG{0}) * kDecipointTenthsPerInch / dpi);
}

// Finds the part of the destination inside the clip's bounds, its size on paper and the source
// pixels behind it. prclSrc is cut to the bitmap in place, so the caller's rectangle changes;
// prclDest stays as it was.
StretchPlan PlanStretch(PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pcoBlit, RECTL* prclDest, RECTL* prclSrc)
{
    StretchPlan plan{};
    RECTL visible = *prclDest;
    if (pcoBlit != nullptr && pcoBlit->iDComplexity != DC_TRIVIAL) {
        visible.left = std::max(visible.left, pcoBlit->rclBounds.left);
        visible.top = std::max(visible.top, pcoBlit->rclBounds.top);
        visible.right = std::min(visible.right, pcoBlit->rclBounds.right);
        visible.bottom = std::min(visible.bottom, pcoBlit->rclBounds.bottom);
    }
    const LONG dw = prclDest->right - prclDest->left;
    const LONG dh = prclDest->bottom - prclDest->top;
    plan.dpi = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    // Checked before the sizes are taken unsigned: nothing visible is nothing to send.
    if (visible.right <= visible.left || visible.bottom <= visible.top || dw <= 0 || dh <= 0 || plan.dpi <= 0) {
        plan.nothingVisible = true;
        return plan;
    }
    const LONGLONG scale =
        GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0 ? pdev->scalePermille : kFullScalePermille;
    plan.width10 = Tenths(scale, visible.left, visible.right, plan.dpi);
    plan.height10 = Tenths(scale, visible.top, visible.bottom, plan.dpi);

    // The horizontal mapping keeps the source width the caller gave; the vertical one
    // takes the height cut to the bitmap.
    const LONG sw = prclSrc->right - prclSrc->left;
    prclSrc->left = std::max(prclSrc->left, LONG{0});
    prclSrc->top = std::max(prclSrc->top, LONG{0});
    const LONG cx = psoSrc->sizlBitmap.cx;
    const LONG cy = psoSrc->sizlBitmap.cy;
    if (prclSrc->right - prclSrc->left > cx)
        prclSrc->right = prclSrc->left + cx;
    if (prclSrc->bottom - prclSrc->top > cy)
        prclSrc->bottom = prclSrc->top + cy;
    const LONG sh = prclSrc->bottom - prclSrc->top;

    LONG swVisible = VisibleSource(visible.right - visible.left, dw, sw);
    LONG shVisible = VisibleSource(visible.bottom - visible.top, dh, sh);
    plan.source.x = SourceOrigin(prclSrc->left, visible.left - prclDest->left, dw, sw, cx);
    plan.source.y = SourceOrigin(prclSrc->top, visible.top - prclDest->top, dh, sh, cy);
    if (plan.source.x + swVisible > cx)
        --swVisible;
    if (plan.source.y + shVisible > cy)
        --shVisible;
    plan.visible = {visible.left, visible.top, visible.left + swVisible, visible.top + shVisible};
    plan.visibleEnd = {visible.right, visible.bottom};
    return plan;
}

// The way back from Tenths, rounded down: 24 tenths at 600 dpi are 2 pixels. The sender thus gets
// the size the printer was told, with any driver scaling in it.
LONG DeviceUnits(DWORD tenths, LONG dpi)
{
    return static_cast<LONG>(static_cast<LONGLONG>(tenths) * dpi / kDecipointTenthsPerInch);
}

// Keeps what VectorBitBlt needs to recognise an XOR that follows an AND. The origin moves only
// with an XOR, so it survives the blits in between.
void RecordBlit(PDEV* pdev, const RECTL* target, ROP4 rop4)
{
    if (rop4 == kSrcInvert)
        pdev->blit.lastXorOrigin = {target->left, target->top};
    pdev->blit.lastBlitRop4 = rop4;
}

}  // namespace

BOOL VectorBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                  POINTL* pptlBrush, ROP4 rop4)
{
    if (!IsDevice(psoTrg) || !PrinterTakesRop(rop4)) {
        // 0xCCAA without a mask is reported as done with nothing drawn; the other calls turned
        // away here go to the engine under pco.
        if (rop4 == kSrcCopyOnly && psoMask == nullptr)
            return TRUE;
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }
    PDEV* pdev = PdevFromHandle(psoTrg->dhpdev);
    if (pdev == nullptr)
        return FALSE;
    BRUSHOBJ blackness{};
    if (pbo == nullptr && psoSrc == nullptr) {
        // ROP4 0 is blackness and goes on below as a fill with a zeroed solid brush. Any other ROP
        // without brush and source, such as the inversion 0x5555, goes to the engine, with
        // engineRopActive set just for that call.
        if (rop4 != 0) {
            // The engine reads the page back and writes the result under this merge control.
            SetMergeControl(pdev, Foreground(rop4));
            pdev->blit.engineRopActive = 1;
            const BOOL result = EngBitBlt(psoTrg, nullptr, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, nullptr,
                                          pptlBrush, rop4);
            pdev->blit.engineRopActive = 0;
            return result;
        }
        blackness.iSolidColor = 0;
        pbo = &blackness;
    }
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    const PVOID rbrush = RealisedBrush(pbo);
    // Only a brush fill under a complex clip is done here. A large pattern passes on to the image
    // senders below.
    if (psoMask == nullptr && psoSrc == nullptr && pcoBlit != nullptr && pcoBlit->iDComplexity == DC_COMPLEX &&
        !LargePattern(rbrush))
        return FillThroughClip(psoTrg, pcoBlit, prclTrg, pbo, pptlBrush, rop4);

    ROP4 sent = rop4;
    // Where an AND has cleared the pixels to be drawn, OR gives the same as XOR, since 0 XOR s
    // equals 0 OR s. An XOR straight after an AND is therefore sent in colour as 0xEEEE, unless it
    // lies at the previous XOR's origin.
    if (psoMask == nullptr && psoSrc != nullptr && rop4 == kSrcInvert && pdev->blit.lastBlitRop4 == kSrcAnd &&
        (pdev->blit.lastXorOrigin.x != prclTrg->left || pdev->blit.lastXorOrigin.y != prclTrg->top))
        sent = kSrcPaint;
    SetDestinationSize(pdev, prclTrg);
    BOOL result;
    if (MonoJob(pdev))
        result = MonoBltPerClip(psoTrg, psoSrc, psoMask, pcoBlit, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                Foreground(rop4));
    else
        result = ColorBitBlt(psoTrg, psoSrc, psoMask, pcoBlit, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, sent,
                             kDeviceSizeMode);
    // Records the ROP4 asked for, not the one sent: with 0xEEEE the XOR origin would not move.
    RecordBlit(pdev, prclTrg, rop4);
    return result;
}

// A device target is printed on, as mono or colour. A device source with another target is the
// engine reading the page, which AnswerReadBack serves.
BOOL VectorCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pcoBlit, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclDest, POINTL* pptlSrc)
{
    if (IsDevice(psoDest)) {
        PDEV* pdev = PdevFromHandle(psoDest->dhpdev);
        if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
            return FALSE;
        SetDestinationSize(pdev, prclDest);
        if (MonoJob(pdev))
            return MonoBltPerClip(psoDest, psoSrc, nullptr, pcoBlit, pxlo, prclDest, pptlSrc, nullptr, nullptr,
                                  nullptr, kSrcCopy);
        return ColorCopyStretch(psoDest, psoSrc, nullptr, pcoBlit, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                                kSrcCopy, kDeviceSizeMode, 0, 0);
    }
    // Neither surface is the device's: there is no page to print on or read back.
    if (!IsDevice(psoSrc) || prclDest == nullptr)
        return FALSE;
    return AnswerReadBack(psoDest, pco, prclDest);
}

BOOL VectorStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask, ULONG iMode)
{
    if (!PrinterScales(psoDest, psoSrc, psoMask, pcoBlit, prclDest, prclSrc))
        return TiledStretchBlt(psoDest, psoSrc, psoMask, pcoBlit, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                               pptlMask, iMode);
    PDEV* pdev = PdevFromHandle(psoDest->dhpdev);
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    // Has to run before the clip is made trivial below, because it cuts the visible part by that
    // clip's bounds.
    StretchPlan plan = PlanStretch(pdev, psoSrc, pcoBlit, prclDest, prclSrc);
    SetDestinationSize(pdev, prclDest);
    if (plan.nothingVisible)
        return TRUE;
    // Sent at source resolution, the image must not be cut to the smaller destination.
    if (pco != nullptr && pco->iDComplexity == DC_TRIVIAL && pcoBlit != nullptr &&
        (plan.visibleEnd.x < plan.visible.right || plan.visibleEnd.y < plan.visible.bottom))
        pcoBlit->iDComplexity = DC_TRIVIAL;
    // Scaling can shrink the visible part to nothing: at 500 permille, from 2 to 3 has both edges
    // at 1. That is success with nothing sent.
    if (plan.width10 == 0 || plan.height10 == 0)
        return TRUE;
    // The printer scales the raster to this size, so it is told before the image goes out.
    SetRasterDestinationSize(pdev, plan.height10, plan.width10);
    return ColorCopyStretch(psoDest, psoSrc, nullptr, pcoBlit, pxlo, &plan.visible, &plan.source, nullptr, nullptr,
                            nullptr, kSrcCopy, kSourceSizeMode, -DeviceUnits(plan.height10, plan.dpi),
                            DeviceUnits(plan.width10, plan.dpi));
}

BOOL VectorStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pcoBlit, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                         POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    PDEV* pdev = IsDevice(psoDest) ? PdevFromHandle(psoDest->dhpdev) : nullptr;
    // Recorded before the route is chosen, so that tiled stretches count too when a later XOR is
    // judged.
    if (pdev != nullptr && prclDest != nullptr)
        RecordBlit(pdev, prclDest, rop4);
    if (pdev == nullptr || !PrinterScales(psoDest, psoSrc, psoMask, pcoBlit, prclDest, prclSrc))
        return TiledStretchBltROP(psoDest, psoSrc, psoMask, pcoBlit, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                  pptlMask, iMode, pbo, rop4);
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    StretchPlan plan = PlanStretch(pdev, psoSrc, pcoBlit, prclDest, prclSrc);
    SetDestinationSize(pdev, prclDest);
    // Nothing visible and a size scaled to zero are both successes, and return before any raster
    // size is set.
    if (plan.nothingVisible || plan.width10 == 0 || plan.height10 == 0)
        return TRUE;
    SetRasterDestinationSize(pdev, plan.height10, plan.width10);
    return ColorStretchROP(psoDest, psoSrc, nullptr, pcoBlit, pxlo, &plan.visible, &plan.source, nullptr, pbo,
                           pptlHTOrg, rop4, kSourceSizeMode, -DeviceUnits(plan.height10, plan.dpi),
                           DeviceUnits(plan.width10, plan.dpi));
}
