// Regions of polygons, tests of regions, and regions painted on a DC: the pixels a polygon's fill
// covers (the engine's coverage), and FillRgn, PaintRgn and FrameRgn as PatBlt through the DC's
// clip narrowed to the region for the one call.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/engine_blits.h"
#include "host/gdi/engine_coverage.h"
#include "host/gdi/gdi_object_table.h"

#include <utility>

using namespace host::internal;

namespace {

// The covered pixels of a 1-bit coverage as a region, row by row.
Region RegionOfCoverage(const Coverage& coverage)
{
    // The coverage surface counts its pixels from (0, 0) at the box's upper left, so box.left and
    // box.top are added to get region coordinates.
    Region region;
    if (coverage.Empty())
        return region;
    const RECTL& box = coverage.Box();
    const SURFOBJ& so = *coverage.Surface();
    for (LONG y = 0; y < box.bottom - box.top; ++y) {
        Region row;
        LONG x = 0;
        const LONG width = box.right - box.left;
        while (x < width) {
            // The width test comes first, so no pixel beyond the row is read. With box.left = 10,
            // the bits 0110 give start = 1 and x = 3, the span [11, 13).
            while (x < width && ReadPixel(so, 1, x, y) == 0)
                ++x;
            const LONG start = x;
            while (x < width && ReadPixel(so, 1, x, y) != 0)
                ++x;
            // Blank pixels at the end of a row leave x equal to start, which is no run.
            if (x > start)
                row = CombineRegions(row, RectRegion(RECTL{box.left + start, box.top + y, box.left + x, box.top + y + 1}),
                                     RegionOp::Or);
        }
        if (!row.rects.empty())
            region = CombineRegions(region, row, RegionOp::Or);
    }
    return region;
}

// ROP3 of a ROP2 with the pattern in the pen's place: the same table for either source bit.
DWORD Rop3OfRop2(int rop2)
{
    // ROP2 codes count from 1. R2_COPYPEN is 13, so table is binary 1100 and the result bits 4 to
    // 7, or 0xF0, as in PATCOPY; R2_XORPEN is 7, which gives 0x5A, as in PATINVERT.
    const int table = rop2 - 1;  // bit (2 * pen + page) gives the result
    DWORD rop3 = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int pattern = (bit >> 2) & 1;
        const int page = bit & 1;
        if (((table >> (pattern * 2 + page)) & 1) != 0)
            rop3 |= 1u << bit;
    }
    // The ROP3 index belongs in bits 16 to 23; the low word is left zero.
    return rop3 << 16;
}

// PatBlt of the region's box with `rop`, the clip narrowed to the region meanwhile; `brush`
// selected for the call when given.
BOOL PaintThrough(HDC hdc, const Region& region, HBRUSH brush, DWORD rop)
{
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    // Nothing to paint counts as success, but only after the DC was found good.
    if (region.rects.empty())
        return TRUE;
    DrawingState& state = *locked.state;
    std::optional<Region> saved = state.clip;
    // With no clip set the region alone becomes the clip. The PatBlt below covers the whole
    // bounding box, so it is this clip that gives the painting its shape.
    state.clip = saved ? CombineRegions(*saved, region, RegionOp::And) : region;
    HGDIOBJ previous = brush != nullptr ? SelectObject(hdc, brush) : nullptr;
    const RECTL box = RegionBounds(region);
    // A brush that could not be selected stops the painting, which would otherwise use the brush
    // the DC had before.
    const BOOL painted = (brush == nullptr || previous != nullptr) &&
                         PatBlt(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, rop);
    if (previous != nullptr)
        SelectObject(hdc, previous);
    // Reached whether or not PatBlt succeeded, so the narrowed clip does not outlast the call.
    state.clip = std::move(saved);
    return painted;
}

// The part of the region within w pixels of its left or right edge, or h of its top or bottom.
Region FrameOf(const Region& region, int w, int h)
{
    // A pixel stays in inner only if the region also covers the pixels up to w to its left and
    // right and up to h above and below. For columns [0, 10) and w = 2 inner is [2, 8), so the
    // frame is columns 0, 1, 8 and 9. With w = h = 0 the frame is empty.
    Region inner = region;
    // Each distance is tried, not just w, because a narrow hole would be stepped over: with w = 3
    // and a hole at column 5, column 4 is ruled out by the shift of 1, not by that of 3.
    for (int d = 1; d <= w; ++d) {
        inner = CombineRegions(inner, OffsetRegion(region, d, 0), RegionOp::And);
        inner = CombineRegions(inner, OffsetRegion(region, -d, 0), RegionOp::And);
    }
    for (int d = 1; d <= h; ++d) {
        inner = CombineRegions(inner, OffsetRegion(region, 0, d), RegionOp::And);
        inner = CombineRegions(inner, OffsetRegion(region, 0, -d), RegionOp::And);
    }
    return CombineRegions(region, inner, RegionOp::Diff);
}

void NoteRegion(DrawingCall& log, const Region& region)
{
    if (log) {
        const RECTL box = RegionBounds(region);
        log->rect = RECT{box.left, box.top, box.right, box.bottom};
    }
}

}  // namespace

WINHOSTAPI HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode)
{
    HOST_FAULT_SITE("CreatePolygonRgn");
    std::vector<POINTFIX> points;
    // The null and count tests come before the conversion, which takes the count as unsigned. At
    // least two points also means that points[1] below exists.
    if (pptl == nullptr || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING) ||
        !ToFixPoints(pptl, static_cast<size_t>(cPoint), &points)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PathShape shape;
    shape.MoveTo(points[0]);
    shape.LineTo(&points[1], points.size() - 1);
    shape.CloseFigure();
    OwnedPath path = MakePath(std::move(shape), 0);
    if (path == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The fill is limited to the range that region coordinates may have.
    const RECTL limit{-kMaxRegionCoordinate, -kMaxRegionCoordinate, kMaxRegionCoordinate, kMaxRegionCoordinate};
    Coverage coverage;
    if (!FillCoverage(&path->po, iMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE, limit, &coverage)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A polygon that covers no pixel is not an error here: it is passed on as an empty region.
    return static_cast<HRGN>(AddRegion(RegionOfCoverage(coverage)));
}

WINHOSTAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y)
{
    HOST_FAULT_SITE("PtInRegion");
    const std::optional<Region> region = RegionOf(hrgn);
    // The point is tested as a rectangle of one pixel. The range tests must come first, as x + 1
    // would overflow for the largest int. A bad handle gives FALSE without setting last-error.
    return region && InRegionRange(x) && InRegionRange(y) && RegionContains(*region, RECTL{x, y, x + 1, y + 1});
}

WINHOSTAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    HOST_FAULT_SITE("GetRgnBox");
    const std::optional<Region> region = RegionOf(hrgn);
    if (!region || lprc == nullptr) {
        // A bad handle is reported ahead of a null lprc when both are wrong.
        SetLastError(region ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return ERROR;
    }
    const RECTL box = RegionBounds(*region);
    *lprc = RECT{box.left, box.top, box.right, box.bottom};
    // An empty region succeeds with an all-zero box and NULLREGION, which differs from ERROR.
    return RegionType(*region);
}

WINHOSTAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y)
{
    HOST_FAULT_SITE("OffsetRgn");
    std::optional<Region> region = RegionOf(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    const RECTL box = RegionBounds(*region);
    // Checking the four outer edges covers every rectangle inside them. An empty region has no
    // edges to check, so any offset is accepted. A refusal comes before anything is moved, leaving
    // the region as it was.
    if (!region->rects.empty() &&
        (!InRegionRange(box.left + static_cast<LONGLONG>(x)) || !InRegionRange(box.right + static_cast<LONGLONG>(x)) ||
         !InRegionRange(box.top + static_cast<LONGLONG>(y)) || !InRegionRange(box.bottom + static_cast<LONGLONG>(y)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    Region moved = OffsetRegion(*region, x, y);
    // Read before the move below, which gives the rectangles away.
    const int type = RegionType(moved);
    SetRegionOf(hrgn, std::move(moved));
    return type;
}

WINHOSTAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    HOST_FAULT_SITE("FillRgn");
    DrawingCall log(hdc, host::DrawingKind::FillRgn);
    const std::optional<Region> region = RegionOf(hrgn);
    // The type test turns down a null or foreign handle, so PaintThrough does not take a null hbr
    // to mean the DC's own brush.
    if (!region || GetObjectType(hbr) != OBJ_BRUSH) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    NoteRegion(log, *region);
    return PaintThrough(hdc, *region, hbr, PATCOPY);
}

WINHOSTAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn)
{
    HOST_FAULT_SITE("PaintRgn");
    DrawingCall log(hdc, host::DrawingKind::PaintRgn);
    const std::optional<Region> region = RegionOf(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    NoteRegion(log, *region);
    // Held until the return, while PaintThrough locks the same DC again, so the lock must allow
    // one thread to take it twice.
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    // No brush is passed, so the DC's selected one paints, combined with the page by the DC's
    // ROP2. FillRgn and FrameRgn use PATCOPY whatever the ROP2 is.
    return PaintThrough(hdc, *region, nullptr, Rop3OfRop2(locked.state->rop2));
}

WINHOSTAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h)
{
    HOST_FAULT_SITE("FrameRgn");
    DrawingCall log(hdc, host::DrawingKind::FrameRgn);
    const std::optional<Region> region = RegionOf(hrgn);
    if (!region || GetObjectType(hbr) != OBJ_BRUSH) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // FrameOf combines regions twice per pixel of w and of h, so this limit bounds it at 16384
    // combinations. It also keeps the shifted copies, at most 4096 beyond the region range, well
    // within LONG.
    if (w < 0 || h < 0 || w > 4096 || h > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    NoteRegion(log, *region);
    if (log)
        log->points = {POINT{w, h}};
    // The log above notes the box of the whole region, while only its frame is painted.
    return PaintThrough(hdc, FrameOf(*region, w, h), hbr, PATCOPY);
}
