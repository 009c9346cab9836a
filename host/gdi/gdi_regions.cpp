// Region objects for the application: rectangles, ellipses flattened to rows of pixels, and
// CombineRgn. Coordinates beyond 27 bits are refused, as GDI refuses them.
#include "host/base/fault_site.h"
#include "host/gdi/gdi_object_table.h"

namespace {

using host::internal::Region;
using host::internal::RegionOp;

bool InRange(int x1, int y1, int x2, int y2)
{
    return host::internal::InRegionRange(x1) && host::internal::InRegionRange(y1) &&
           host::internal::InRegionRange(x2) && host::internal::InRegionRange(y2);
}

HRGN NewRegion(Region region)
{
    return static_cast<HRGN>(host::internal::AddRegion(std::move(region)));
}

}  // namespace

WINHOSTAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2)
{
    HOST_FAULT_SITE("CreateRectRgn");
    if (!InRange(x1, y1, x2, y2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewRegion(host::internal::RectRegion(RECTL{x1, y1, x2, y2}));
}

WINHOSTAPI HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    HOST_FAULT_SITE("CreateEllipticRgn");
    if (!InRange(x1, y1, x2, y2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewRegion(host::internal::EllipticRegion(RECTL{x1, y1, x2, y2}));
}

WINHOSTAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    HOST_FAULT_SITE("CombineRgn");
    // The modes run from RGN_AND (1) to RGN_COPY (5), so with RGN_COPY handled apart this test
    // keeps the kOps index below within 0 to 3.
    if (iMode < RGN_AND || iMode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    const std::optional<Region> first = host::internal::RegionOf(hrgnSrc1);
    // RGN_COPY takes one source, so an empty region stands in for the second and hrgnSrc2 is not
    // looked up.
    const std::optional<Region> second =
        iMode == RGN_COPY ? std::optional<Region>(Region{}) : host::internal::RegionOf(hrgnSrc2);
    // The handles are checked before anything is written, so a call that fails here leaves the
    // destination region as it was.
    if (!first || !second || !host::internal::RegionOf(hrgnDst)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    static constexpr RegionOp kOps[] = {RegionOp::And, RegionOp::Or, RegionOp::Xor, RegionOp::Diff};
    // kOps follows the order of the RGN_ modes: RGN_DIFF is 4, 4 - 1 = 3, and entry 3 is Diff. The
    // result is built apart from the destination, so hrgnDst may also be one of the sources.
    Region result = iMode == RGN_COPY ? *first : host::internal::CombineRegions(*first, *second, kOps[iMode - RGN_AND]);
    // Taken before result is moved from.
    const int type = host::internal::RegionType(result);
    host::internal::SetRegionOf(hrgnDst, std::move(result));
    return type;
}
