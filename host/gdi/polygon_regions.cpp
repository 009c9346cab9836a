// Polygon regions and the region calls of USER-style painting: a polygon covers the pixels whose
// centres lie inside it by its fill mode; PaintRgn fills with the DC's brush and mix mode,
// FillRgn and FrameRgn with a given brush.
#include "host/base/fault_site.h"
#include "host/gdi/engine_blits.h"
#include "host/gdi/gdi_object_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using host::internal::Region;
using host::internal::RegionOp;

// One edge meeting the centre line of a row; the direction matters only to the WINDING fill.
struct Crossing {
    double x;
    int direction;  // +1 downward edge, -1 upward
};

// The spans of one pixel row whose centre line lies at yc.
void AddRowSpans(const POINT* points, int count, int fillMode, LONG row, Region* rows)
{
    // Vertices have whole coordinates and the centre line lies at a half, so it never runs through
    // a vertex and no crossing is counted twice or lost at a corner.
    const double yc = row + 0.5;
    std::vector<Crossing> crossings;
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        // The modulo joins the last point back to the first, so the caller need not repeat the
        // starting point.
        const POINT& b = points[(i + 1) % count];
        // A horizontal edge cannot cross the centre line, and it would divide by zero in the slope
        // below.
        if (a.y == b.y)
            continue;
        const bool down = a.y < b.y;
        const double top = down ? a.y : b.y;
        const double bottom = down ? b.y : a.y;
        if (yc < top || yc >= bottom)
            continue;
        // For the edge (0,0) to (4,8) and row 2, yc is 2.5 and x is 2.5 * 4 / 8 = 1.25. A span
        // starting there begins at pixel 1, as ceil(0.75) is 1.
        const double x = a.x + (yc - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        crossings.push_back({x, down ? 1 : -1});
    }
    // The edges come in polygon order; the walk below needs them from left to right.
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        // ALTERNATE just counts crossings and fills after odd ones. Take two nested squares drawn
        // in the same direction with crossings at 0, 2, 4 and 6: WINDING counts 1, 2, 1 and fills
        // 0 to 6, while ALTERNATE counts 1, 2, 3 and leaves 2 to 4 open.
        winding += fillMode == WINDING ? crossings[i].direction : 1;
        const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
        if (!inside)
            continue;
        // Pixels whose centre x + 0.5 lies in [from, to).
        const LONG left = static_cast<LONG>(std::ceil(crossings[i].x - 0.5));
        // Both ends round the same way, so neighbouring spans meet without a gap or an overlap. A
        // span from 1.2 to 1.4 holds no pixel centre: both ends give 1 and nothing is added.
        const LONG right = static_cast<LONG>(std::ceil(crossings[i + 1].x - 0.5));
        if (right > left)
            *rows = host::internal::CombineRegions(*rows, host::internal::RectRegion(RECTL{left, row, right, row + 1}),
                                                   RegionOp::Or);
    }
}

BOOL FillWithRop(HDC hdc, const Region& region, DWORD rop)
{
    // The first failing PatBlt ends the fill; rectangles painted before it stay painted. An empty
    // region succeeds without drawing.
    for (const RECTL& rect : region.rects) {
        if (!PatBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rop))
            return FALSE;
    }
    return TRUE;
}

BOOL FillWithBrush(HDC hdc, const Region& region, HBRUSH brush)
{
    // The brush is only borrowed by the DC: the previous one goes back whether or not the fill
    // worked. If the selection itself fails, nothing has been drawn and there is nothing to
    // restore.
    HGDIOBJ previous = SelectObject(hdc, brush);
    if (previous == nullptr)
        return FALSE;
    const BOOL filled = FillWithRop(hdc, region, PATCOPY);
    SelectObject(hdc, previous);
    return filled;
}

}  // namespace

WINHOSTAPI HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode)
{
    HOST_FAULT_SITE("CreatePolygonRgn");
    if (pptl == nullptr || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG top = pptl[0].y;
    LONG bottom = pptl[0].y;
    for (int i = 0; i < cPoint; ++i) {
        if (!host::internal::InRegionRange(pptl[i].x) || !host::internal::InRegionRange(pptl[i].y)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        top = std::min(top, pptl[i].y);
        bottom = std::max(bottom, pptl[i].y);
    }
    Region region;
    // `bottom` is exclusive, since the centre of that row lies below the lowest vertex: y from 0
    // to 3 gives rows 0, 1 and 2. A polygon with no height runs no rows and still yields a handle,
    // to an empty region.
    for (LONG row = top; row < bottom; ++row)
        AddRowSpans(pptl, cPoint, iMode, row, &region);
    return static_cast<HRGN>(host::internal::AddRegion(std::move(region)));
}

WINHOSTAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y)
{
    const std::optional<Region> region = host::internal::RegionOf(hrgn);
    if (!region)
        return FALSE;
    for (const RECTL& rect : region->rects) {
        // Right and bottom edges are outside: a rectangle from 0 to 10 holds x = 9 but not x = 10.
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            return TRUE;
    }
    return FALSE;
}

WINHOSTAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y)
{
    const std::optional<Region> region = host::internal::RegionOf(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    Region moved = host::internal::OffsetRegion(*region, x, y);
    // The type has to be read before the region is moved into the table under the same handle.
    const int type = host::internal::RegionType(moved);
    host::internal::SetRegionOf(hrgn, std::move(moved));
    return type;
}

WINHOSTAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    HOST_FAULT_SITE("FillRgn");
    const std::optional<Region> region = host::internal::RegionOf(hrgn);
    // Checking the kind here keeps a pen or font handle from being selected into the DC by
    // FillWithBrush.
    if (!region || GetObjectType(hbr) != OBJ_BRUSH) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return FillWithBrush(hdc, *region, hbr);
}

WINHOSTAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn)
{
    HOST_FAULT_SITE("PaintRgn");
    const std::optional<Region> region = host::internal::RegionOf(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A DC that keeps no mix mode draws with the default one.
    int rop2 = SetROP2(hdc, R2_COPYPEN);
    // SetROP2 returns the mode it replaced, so the mode is read by setting one and then putting
    // the old one back. Zero means the call failed.
    if (rop2 == 0)
        rop2 = R2_COPYPEN;
    else
        SetROP2(hdc, rop2);
    // The operation byte sits in bits 16 to 23 of a raster operation code: 0xF0 becomes
    // 0x00F00000.
    const DWORD rop3 = static_cast<DWORD>(host::internal::Rop3OfRop2(static_cast<ULONG>(rop2))) << 16;
    return FillWithRop(hdc, *region, rop3);
}

WINHOSTAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h)
{
    HOST_FAULT_SITE("FrameRgn");
    const std::optional<Region> region = host::internal::RegionOf(hrgn);
    if (!region || GetObjectType(hbr) != OBJ_BRUSH) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (w <= 0 || h <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The inside: the pixels whose neighbours up to w across and h down all belong to the region.
    Region inside = *region;
    // Every distance up to w is tested, not just w itself, so a gap narrower than the frame also
    // gets its border. The shifts start from the original region; shifting the shrunken one would
    // eat in further than w. For a region 0 to 10 wide and w = 1, the shifts 1 to 11 and -1 to 9
    // leave 1 to 9.
    for (int step = 1; step <= w; ++step) {
        inside = host::internal::CombineRegions(inside, host::internal::OffsetRegion(*region, step, 0), RegionOp::And);
        inside = host::internal::CombineRegions(inside, host::internal::OffsetRegion(*region, -step, 0), RegionOp::And);
    }
    // Rows and columns are tested apart, so a pixel that touches the outside only diagonally still
    // counts as inside.
    for (int step = 1; step <= h; ++step) {
        inside = host::internal::CombineRegions(inside, host::internal::OffsetRegion(*region, 0, step), RegionOp::And);
        inside = host::internal::CombineRegions(inside, host::internal::OffsetRegion(*region, 0, -step), RegionOp::And);
    }
    // When the region is too thin to have an inside, the difference is the whole region and all of
    // it is painted.
    return FillWithBrush(hdc, host::internal::CombineRegions(*region, inside, RegionOp::Diff), hbr);
}
