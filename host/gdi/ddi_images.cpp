// An image drawing becomes the DDI call Windows makes for it: a plain copy is DrvCopyBits, any
// other unstretched ROP DrvBitBlt, a stretched copy DrvStretchBlt and a stretch with another ROP
// DrvStretchBltROP, each when the surface hooks it. A stretch the driver does not hook GDI makes
// itself into a bitmap of the target's size (EngStretchBlt), then blits that; what is not hooked
// at all the engine draws. The source comes with an XLATEOBJ from its palette to the device's.
#include "host/gdi/dc_drawing.h"

#include "host/gdi/driver_library.h"
#include "host/gdi/engine_clips.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/image_surfaces.h"
#include "host/gdi/printer_dc.h"
#include "host/testing.h"

#include <algorithm>

namespace {

using namespace host::internal;

constexpr ROP4 kSourceCopy = 0xCCCC;

bool UsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

RECTL Ordered(const RECTL& r)
{
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

// The DC's colour adjustment: Windows's defaults, as no application here changes them.
COLORADJUSTMENT DefaultAdjustment()
{
    return COLORADJUSTMENT{sizeof(COLORADJUSTMENT), 0, ILLUMINANT_DEVICE_DEFAULT, 20000, 20000, 20000, 0, 10000,
                           0, 0, 0, 0};
}

struct ImageCall {
    PrinterDc& dc;
    SURFOBJ* so;
    FLONG hooks;
    const DriverEntries& drv;
    CLIPOBJ* pco;
    BRUSHOBJ* pbo;
    POINTL* brushOrigin;
    SURFOBJ* mask;
    POINTL* maskAt;
    ROP4 rop4;
};

BOOL Answered(BOOL result)
{
    return result != static_cast<BOOL>(DDI_ERROR) && result != FALSE;
}

// An unstretched blit of `src` at `from` onto `dest` (well ordered).
BOOL Unstretched(const ImageCall& c, SURFOBJ* src, XLATEOBJ* pxlo, RECTL dest, POINTL from)
{
    if (c.rop4 == kSourceCopy && c.mask == nullptr) {
        if ((c.hooks & HOOK_COPYBITS) != 0) {
            LogDdiCall("DrvCopyBits");
            return Answered(c.drv.copyBits(c.so, src, c.pco, pxlo, &dest, &from));
        }
        if ((c.hooks & HOOK_BITBLT) == 0)
            return EngCopyBits(c.so, src, c.pco, pxlo, &dest, &from);
    }
    if ((c.hooks & HOOK_BITBLT) == 0)
        return EngBitBlt(c.so, src, c.mask, c.pco, pxlo, &dest, &from, c.maskAt, c.pbo, c.brushOrigin, c.rop4);
    LogDdiCall("DrvBitBlt");
    return Answered(c.drv.bitBlt(c.so, src, c.mask, c.pco, pxlo, &dest, &from, c.maskAt, c.pbo, c.brushOrigin,
                                 c.rop4));
}

// GDI's own stretch of the source into a bitmap of the target's size, then blitted unstretched.
BOOL StretchThenBlit(const ImageCall& c, const ImageSurface& image, const PaletteDesc& device, RECTL dest,
                     RECTL source, ULONG mode)
{
    const RECTL ordered = Ordered(dest);
    std::shared_ptr<ImageSurface> temporary =
        MakeRgbImage(ordered.right - ordered.left, ordered.bottom - ordered.top);
    OwnedXlate toRgb = MakeXlate(image.palette, temporary != nullptr ? temporary->palette : PaletteDesc{});
    if (temporary == nullptr || toRgb == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    RECTL into{dest.left - ordered.left, dest.top - ordered.top, dest.right - ordered.left,
               dest.bottom - ordered.top};
    POINTL origin{0, 0};
    if (!EngStretchBlt(temporary->so, image.so, nullptr, nullptr, &toRgb->xo, nullptr, &origin, &into, &source,
                       nullptr, mode))
        return FALSE;
    OwnedXlate toDevice = MakeXlate(temporary->palette, device);
    if (toDevice == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return Unstretched(c, temporary->so, &toDevice->xo, ordered, POINTL{0, 0});
}

}  // namespace

namespace host::internal {

BOOL ExecuteImage(PrinterDc& dc, const DrawOp& op, const Region& clip, SURFOBJ* so, POINTL origin)
{
    const ImageSurface& image = *op.image;
    RECTL dest{op.rect.left - origin.x, op.rect.top - origin.y, op.rect.right - origin.x, op.rect.bottom - origin.y};
    const RECTL bounds = Ordered(dest);
    if (bounds.left == bounds.right || bounds.top == bounds.bottom ||
        CombineRegions(clip, RectRegion(bounds), RegionOp::And).rects.empty())
        return TRUE;
    const auto foreground = static_cast<BYTE>(op.rop4 & 0xFF);
    const auto background = static_cast<BYTE>((op.rop4 >> 8) & 0xFF);
    const bool pattern = UsesPattern(foreground) || UsesPattern(background);
    if (pattern && op.brush.style == BS_NULL && op.mask == nullptr)
        return TRUE;  // a hollow brush paints nothing
    OwnedClip pco = MakeClip(clip, bounds);
    OwnedBrush pbo = pattern ? BrushOfOp(dc, so, op) : OwnedBrush();
    const PaletteDesc device = SurfacePalette(dc);
    OwnedXlate xlate = MakeXlate(image.palette, device);
    if (pco == nullptr || (pattern && pbo == nullptr) || xlate == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    POINTL brushOrigin{-origin.x, -origin.y};
    POINTL maskAt = op.maskAt;
    const ImageCall call{dc,
                         so,
                         host::SurfaceHooks(so->hsurf),
                         dc.library->entries,
                         &pco->co,
                         pbo != nullptr ? &pbo->bo : nullptr,
                         &brushOrigin,
                         op.mask != nullptr ? op.mask->so : nullptr,
                         op.mask != nullptr ? &maskAt : nullptr,
                         op.rop4};
    RECTL source = op.source;
    const bool stretched = dest.left > dest.right || dest.top > dest.bottom ||
                           dest.right - dest.left != source.right - source.left ||
                           dest.bottom - dest.top != source.bottom - source.top;
    if (!stretched)
        return Unstretched(call, image.so, &xlate->xo, dest, POINTL{source.left, source.top});
    const auto mode = static_cast<ULONG>(op.stretchMode);
    COLORADJUSTMENT adjustment = DefaultAdjustment();
    POINTL halftoneOrigin{-origin.x, -origin.y};
    if (op.rop4 == kSourceCopy && (call.hooks & HOOK_STRETCHBLT) != 0) {
        LogDdiCall("DrvStretchBlt");
        return Answered(call.drv.stretchBlt(so, image.so, nullptr, call.pco, &xlate->xo, &adjustment, &halftoneOrigin,
                                            &dest, &source, nullptr, mode));
    }
    if (op.rop4 != kSourceCopy && op.mask == nullptr && (call.hooks & HOOK_STRETCHBLTROP) != 0) {
        LogDdiCall("DrvStretchBltROP");
        return Answered(call.drv.stretchBltROP(so, image.so, nullptr, call.pco, &xlate->xo, &adjustment,
                                               &halftoneOrigin, &dest, &source, nullptr, mode, call.pbo, op.rop4));
    }
    return StretchThenBlit(call, image, device, dest, source, mode);
}

}  // namespace host::internal
