// The mapping of a printer or memory DC and its clip box. The host's DCs draw in device
// pixels from the printable area's corner only, so MM_TEXT with both origins at (0, 0) is the
// one mapping they hold: the calls that keep it succeed, the others are refused.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/region.h"

using namespace host::internal;

namespace {

// The DC exists (its lock is let go at once); FALSE with ERROR_INVALID_HANDLE when it does not.
bool KnownDc(HDC hdc)
{
    return static_cast<bool>(LockDrawingDc(hdc));
}

// The previous origin or extent of a call that keeps the mapping.
BOOL Keep(HDC hdc, LONG x, LONG y, LPPOINT previous, LONG wanted)
{
    if (!KnownDc(hdc))
        return FALSE;
    if (x != wanted || y != wanted) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (previous != nullptr)
        *previous = POINT{wanted, wanted};
    return TRUE;
}

}  // namespace

WINHOSTAPI int WINAPI GetMapMode(HDC hdc)
{
    HOST_FAULT_SITE("GetMapMode");
    return KnownDc(hdc) ? MM_TEXT : 0;
}

WINHOSTAPI int WINAPI SetMapMode(HDC hdc, int iMode)
{
    HOST_FAULT_SITE("SetMapMode");
    if (!KnownDc(hdc))
        return 0;
    if (iMode != MM_TEXT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return MM_TEXT;
}

WINHOSTAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    HOST_FAULT_SITE("SetWindowOrgEx");
    return Keep(hdc, x, y, lppt, 0);
}

WINHOSTAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    HOST_FAULT_SITE("SetViewportOrgEx");
    return Keep(hdc, x, y, lppt, 0);
}

// Under MM_TEXT extents are ignored: any pair succeeds and the previous ones read (1, 1).
WINHOSTAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int, int, LPSIZE lpsz)
{
    HOST_FAULT_SITE("SetWindowExtEx");
    if (!KnownDc(hdc))
        return FALSE;
    if (lpsz != nullptr)
        *lpsz = SIZE{1, 1};
    return TRUE;
}

WINHOSTAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int, int, LPSIZE lpsz)
{
    HOST_FAULT_SITE("SetViewportExtEx");
    if (!KnownDc(hdc))
        return FALSE;
    if (lpsz != nullptr)
        *lpsz = SIZE{1, 1};
    return TRUE;
}

WINHOSTAPI BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt)
{
    HOST_FAULT_SITE("GetWindowOrgEx");
    return Keep(hdc, 0, 0, lppt, 0);
}

WINHOSTAPI BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
    HOST_FAULT_SITE("GetViewportOrgEx");
    return Keep(hdc, 0, 0, lppt, 0);
}

WINHOSTAPI BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsz)
{
    HOST_FAULT_SITE("GetWindowExtEx");
    return SetWindowExtEx(hdc, 1, 1, lpsz);
}

WINHOSTAPI BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsz)
{
    HOST_FAULT_SITE("GetViewportExtEx");
    return SetViewportExtEx(hdc, 1, 1, lpsz);
}

// The bounds of the clip region, or of the whole surface without one; the region's type.
WINHOSTAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect)
{
    HOST_FAULT_SITE("GetClipBox");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return ERROR;
    if (lprect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    const Region region = locked.state->clip ? *locked.state->clip : DeviceRegion(*locked.dc);
    const RECTL bounds = RegionBounds(region);
    *lprect = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    return RegionType(region);
}
