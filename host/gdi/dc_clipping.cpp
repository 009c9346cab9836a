// A printer DC's clip region, in device coordinates. Without one the DC draws on its whole
// area, which is also what RGN_OR, RGN_XOR and RGN_DIFF combine with then.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"
#include "host/testing.h"

using namespace host::internal;

namespace host::internal {

// Keeps the clip in the DC's DrawingState as an optional region. The clip calls lock the DC,
// combine the caller's rectangle or region with the current clip, or with DeviceRegion where none
// is set, and store the result through SetClip, which also gives the return value. A refused call
// returns ERROR before SetClip, so the old clip stays in force.
Region DeviceRegion(const PrinterDc& dc)
{
    // A banding surface's own size doesn't describe the page, so the page size comes from gdiInfo,
    // as it does when there is no surface object.
    if (!host::IsBandingSurface(dc.pdev.surface))
        if (const SURFOBJ* so = SurfaceObjectOf(dc.pdev.surface))
            return RectRegion(RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
    return RectRegion(RECTL{0, 0, static_cast<LONG>(dc.pdev.gdiInfo.ulHorzRes),
                            static_cast<LONG>(dc.pdev.gdiInfo.ulVertRes)});
}

}  // namespace host::internal

namespace {

// No clip counts as SIMPLEREGION because the unclipped area is one rectangle.
int SetClip(DrawingState& state, std::optional<Region> clip)
{
    state.clip = std::move(clip);
    return state.clip ? RegionType(*state.clip) : SIMPLEREGION;
}

}  // namespace

WINHOSTAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    HOST_FAULT_SITE("IntersectClipRect");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return ERROR;
    if (!InRegionRange(left) || !InRegionRange(top) || !InRegionRange(right) || !InRegionRange(bottom)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    DrawingState& state = *locked.state;
    const Region current = state.clip ? *state.clip : DeviceRegion(*locked.dc);
    return SetClip(state, CombineRegions(current, RectRegion(RECTL{left, top, right, bottom}), RegionOp::And));
}

WINHOSTAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn)
{
    HOST_FAULT_SITE("SelectClipRgn");
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

WINHOSTAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    HOST_FAULT_SITE("ExtSelectClipRgn");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return ERROR;
    // A null region has a meaning only with RGN_COPY, where it removes the clip.
    if (mode < RGN_AND || mode > RGN_COPY || (hrgn == nullptr && mode != RGN_COPY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    DrawingState& state = *locked.state;
    if (hrgn == nullptr)
        return SetClip(state, std::nullopt);  // RGN_COPY of no region: no clip at all
    const std::optional<Region> region = RegionOf(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    if (mode == RGN_COPY)
        return SetClip(state, *region);
    // The order must follow the RGN_ constants: RGN_AND (1) picks index 0 and RGN_DIFF (4) index
    // 3. RGN_COPY (5) would index past the end, so it has to return above.
    static constexpr RegionOp kOps[] = {RegionOp::And, RegionOp::Or, RegionOp::Xor, RegionOp::Diff};
    const Region current = state.clip ? *state.clip : DeviceRegion(*locked.dc);
    return SetClip(state, CombineRegions(current, *region, kOps[mode - RGN_AND]));
}
