// The bodies of the hooked drawing calls: each finds the PDEV, limits the clip to the
// surface under driver scaling, gives the blits a page-trimmed clip, and hands the call
// to the routine of its output path and colour mode.
#include <algorithm>

#include "common/database/definition_views.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/blit_clip.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/tiled_stretch.h"
#include "render/output/imposition.h"

namespace {

// Routes each hooked drawing call by output path and colour mode, read afresh from the PDEV for
// that call. The blits and stretches fall back to the engine when no PDEV is found; otherwise they
// limit the clip bounds, choose a routine and run it inside BlitThroughPageClip, which sets up the
// trimmed clip and hands it back afterwards. The path and paint calls work on the engine's clip
// directly and switch on Route: Vector goes to the driver's vector routines, RasterColor to the
// engine, and RasterMono to a driver routine or a FALSE that leaves the work to GDI.
enum class Route { Vector, RasterColor, RasterMono };

// False for a null surface as well as for bitmaps, so callers may read the surface's handles once
// this has answered true.
bool IsDeviceSurface(const SURFOBJ* pso)
{
    return pso != nullptr && pso->iType == STYPE_DEVICE;
}

// Both read at every call: a PDEV reset may change them between calls.
Route RouteOf(const PDEV* pdev)
{
    // The output path is tested first, so Route::Vector says nothing about colour; code that needs
    // both asks ColorJob as well.
    if (GetOutputPath(pdev) == OutputPath::Vector)
        return Route::Vector;
    return GetPdevSetting(pdev, SettingId::ColorMode) != 0 ? Route::RasterColor : Route::RasterMono;
}

// Answers for the vector path too, where the route alone does not tell colour from monochrome. The
// stretches depend on this.
bool ColorJob(const PDEV* pdev)
{
    return GetPdevSetting(pdev, SettingId::ColorMode) != 0;
}

// The printer must support scaling by the driver and the setting must ask for it; either one alone
// changes nothing.
bool DriverScales(PDEV* pdev)
{
    return GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::DriverScaling) != 0 &&
           GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0;
}

// Under driver scaling the engine's clip bounds may reach past the surface; they are
// limited to it in place (GDI's object of this call only).
void ClampClipBounds(PDEV* pdev, const SURFOBJ* target, CLIPOBJ* pco)
{
    // A missing PDEV, clip or target is accepted and leaves the bounds alone, so callers need not
    // test first.
    if (pdev == nullptr || pco == nullptr || target == nullptr || !DriverScales(pdev))
        return;
    const SIZEL size = target->sizlBitmap;
    RECTL& bounds = pco->rclBounds;
    // Only the upper limits are enforced. On a surface 4800 wide, bounds of 100 to 5000 become 100
    // to 4800, and bounds of 4900 to 5000 become 4800 to 4800, which is empty. Negative values
    // stay as they are.
    bounds.left = std::min(bounds.left, size.cx);
    bounds.right = std::min(bounds.right, size.cx);
    bounds.top = std::min(bounds.top, size.cy);
    bounds.bottom = std::min(bounds.bottom, size.cy);
}

bool HasImageShift(const PDEV* pdev)
{
    return pdev->imageShiftX != 0 || pdev->imageShiftY != 0;
}

// One blit through the page-trimmed clip: `draw` gets that clip. A target wholly off the
// page draws nothing and answers FALSE, or TRUE with an image shift (the shifted page
// may leave it off on purpose); a clip that cannot be made is a failure.
template <typename Draw>
BOOL BlitThroughPageClip(PDEV* pdev, const RECTL* target, CLIPOBJ* pco, Draw draw)
{
    RECTL save{};
    BOOL createFailed = FALSE;
    // A null clip argument asks for a new clip. save and createFailed are filled for this call
    // only, and save has to reach the second call unchanged.
    CLIPOBJ* clip = SetUpBlitClip(pdev, target, pco, nullptr, &save, &createFailed);
    // No clip has two meanings here, and createFailed tells them apart. A failure wins over an
    // image shift, so it answers FALSE even on a shifted page.
    if (clip == nullptr)
        return createFailed || !HasImageShift(pdev) ? FALSE : TRUE;
    const BOOL result = draw(clip);
    // The closing half of the pair: it gets the same target and pco along with the clip and save
    // from the first call. It must follow the drawing whether that succeeded or not, which is why
    // the result is held until after it.
    SetUpBlitClip(pdev, target, pco, clip, &save);
    return result;
}

}  // namespace

// The routines receive both clips, the page-trimmed one first and then the engine's own pco, whose
// bounds may already have been limited. Keep that order when adding a routine, since both have the
// same type and the compiler will not notice a swap.
BOOL DoBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
              POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    PDEV* pdev = IsDeviceSurface(psoTrg) ? PdevFromHandle(psoTrg->dhpdev) : nullptr;
    if (pdev == nullptr)
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    ClampClipBounds(pdev, psoTrg, pco);
    // Fixed before the clip is set up. Colour and monochrome raster share RasterBitBlt, so only
    // Vector is told apart below.
    const Route route = RouteOf(pdev);
    // The lambda runs inside this call and is not stored, so capturing the arguments by reference
    // is enough.
    return BlitThroughPageClip(pdev, prclTrg, pco, [&](CLIPOBJ* clip) {
        if (route == Route::Vector)
            return VectorBitBlt(psoTrg, psoSrc, psoMask, clip, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                rop4);
        return RasterBitBlt(psoTrg, psoSrc, psoMask, clip, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                            rop4);
    });
}

// Either surface may belong to the driver, so both are tested, where the other blits look only at
// the target. When both do, the source's PDEV decides the route while the clip is still limited to
// the destination's size.
BOOL DoCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc)
{
    // The source wins: the engine's read-back of the device surface copies from it.
    PDEV* pdev = nullptr;
    // The source is looked up through dhsurf and the destination through dhpdev, so this relies on
    // the device surface carrying the PDEV handle in dhsurf as well.
    if (IsDeviceSurface(psoSrc))
        pdev = PdevFromHandle(reinterpret_cast<DHPDEV>(psoSrc->dhsurf));
    else if (IsDeviceSurface(psoDest))
        pdev = PdevFromHandle(psoDest->dhpdev);
    // Neither surface is the driver's: nothing here to print, the engine copies.
    if (pdev == nullptr)
        return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    ClampClipBounds(pdev, psoDest, pco);
    const Route route = RouteOf(pdev);
    return BlitThroughPageClip(pdev, prclDest, pco, [&](CLIPOBJ* clip) {
        if (route == Route::Vector)
            return VectorCopyBits(psoDest, psoSrc, clip, pco, pxlo, prclDest, pptlSrc);
        return RasterCopyBits(psoDest, psoSrc, clip, pco, pxlo, prclDest, pptlSrc);
    });
}

// Chooses between letting the printer scale the image and scaling it in tiles. When
// ClipStretchDestination answers false, the call reports success before a page clip exists, so
// nothing has to be handed back.
BOOL DoStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                  ULONG iMode)
{
    PDEV* pdev = IsDeviceSurface(psoDest) ? PdevFromHandle(psoDest->dhpdev) : nullptr;
    if (pdev == nullptr)
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                             iMode);
    // Works on the clip bounds only; the destination and source rectangles are dealt with by the
    // next step.
    ClampClipBounds(pdev, psoDest, pco);
    // What lies off the scaled surface is dropped with its part of the source.
    if (DriverScales(pdev) && !ClipStretchDestination(psoDest->sizlBitmap, prclDest, prclSrc))
        return TRUE;
    // Both conditions are needed: a monochrome job on the vector path takes the tiled routine,
    // just as the raster routes do.
    const bool printerScales = RouteOf(pdev) == Route::Vector && ColorJob(pdev);
    return BlitThroughPageClip(pdev, prclDest, pco, [&](CLIPOBJ* clip) {
        if (printerScales)
            return VectorStretchBlt(psoDest, psoSrc, psoMask, clip, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                    pptlMask, iMode);
        return TiledStretchBlt(psoDest, psoSrc, psoMask, clip, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                               pptlMask, iMode);
    });
}

// Follows the same steps as DoStretchBlt and carries the brush and rop4 through unread. A change
// to the order of steps or to the routing there usually belongs here too.
BOOL DoStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    PDEV* pdev = IsDeviceSurface(psoDest) ? PdevFromHandle(psoDest->dhpdev) : nullptr;
    if (pdev == nullptr)
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                                iMode, pbo, rop4);
    ClampClipBounds(pdev, psoDest, pco);
    if (DriverScales(pdev) && !ClipStretchDestination(psoDest->sizlBitmap, prclDest, prclSrc))
        return TRUE;
    const bool printerScales = RouteOf(pdev) == Route::Vector && ColorJob(pdev);
    return BlitThroughPageClip(pdev, prclDest, pco, [&](CLIPOBJ* clip) {
        if (printerScales)
            return VectorStretchBltROP(psoDest, psoSrc, psoMask, clip, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                       pptlMask, iMode, pbo, rop4);
        return TiledStretchBltROP(psoDest, psoSrc, psoMask, clip, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                  pptlMask, iMode, pbo, rop4);
    });
}

// Strokes get no page-trimmed clip; pco goes straight to the routine. All three routes draw here,
// with the engine taking the colour raster case.
BOOL DoStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                  LINEATTRS* plineattrs, MIX mix)
{
    PDEV* pdev = pso != nullptr ? PdevFromHandle(pso->dhpdev) : nullptr;
    ClampClipBounds(pdev, pso, pco);
    switch (RouteOf(pdev)) {
    case Route::Vector:
        return VectorStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    case Route::RasterColor:
        return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    case Route::RasterMono:
        return RasterStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    }
    return FALSE;
}

// A complex clip with winding fill is turned down before the route is looked at, so it applies to
// the vector path as well. The same clip with another fill mode goes on to the switch.
BOOL DoFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                FLONG flOptions)
{
    PDEV* pdev = pso != nullptr ? PdevFromHandle(pso->dhpdev) : nullptr;
    ClampClipBounds(pdev, pso, pco);
    // GDI then fills the region as simpler calls.
    if (pco != nullptr && pco->iFComplexity == FC_COMPLEX && flOptions == FP_WINDINGMODE)
        return FALSE;
    switch (RouteOf(pdev)) {
    case Route::Vector:
        return VectorFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    case Route::RasterColor:
        return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    // Monochrome raster has no fill routine here; FALSE tells GDI to break the path down itself.
    case Route::RasterMono:
        return FALSE;
    }
    return FALSE;
}

// Unlike DoFillPath, this does not turn down complex clips with winding fill; they reach the
// routine of the route.
BOOL DoStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                         LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                         FLONG flOptions)
{
    PDEV* pdev = pso != nullptr ? PdevFromHandle(pso->dhpdev) : nullptr;
    ClampClipBounds(pdev, pso, pco);
    switch (RouteOf(pdev)) {
    case Route::Vector:
        return VectorStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                       flOptions);
    case Route::RasterColor:
        return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                    flOptions);
    // FALSE hands the figure back to GDI, which draws it through simpler calls.
    case Route::RasterMono:
        return FALSE;
    }
    return FALSE;
}

// In a paint call the clip is itself the area to fill, so limiting its bounds narrows what is
// painted. All three routes have a routine here, unlike the fills.
BOOL DoPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    PDEV* pdev = pso != nullptr ? PdevFromHandle(pso->dhpdev) : nullptr;
    ClampClipBounds(pdev, pso, pco);
    switch (RouteOf(pdev)) {
    case Route::Vector:
        return VectorPaint(pso, pco, pbo, pptlBrushOrg, mix);
    case Route::RasterColor:
        return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
    case Route::RasterMono:
        return RasterPaint(pso, pco, pbo, pptlBrushOrg, mix);
    }
    return FALSE;
}
