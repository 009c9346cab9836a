// FrameRect and DrawFocusRect: USER's one-pixel rectangle outlines, drawn through GDI.
#include <windows.h>

#include "host/base/fault_site.h"

// The border of lprc one pixel wide in the brush (four FillRect edges); nothing for an
// empty rectangle. 0 for a missing rectangle or a handle that is no brush.
WINHOSTAPI int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    HOST_FAULT_SITE("FrameRect");
    if (lprc == nullptr || GetObjectType(hbr) != OBJ_BRUSH) {
        SetLastError(lprc == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    const RECT r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    const RECT edges[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                           {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    int done = 1;
    for (const RECT& edge : edges) {
        if (edge.right > edge.left && edge.bottom > edge.top && FillRect(hDC, &edge, hbr) == 0)
            done = 0;
    }
    return done;
}

// The dotted outline of a focus: every other pixel of the border inverted, so a second
// call takes it away again.
WINHOSTAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    HOST_FAULT_SITE("DrawFocusRect");
    if (lprc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT r = *lprc;
    BOOL done = TRUE;
    auto dot = [&](LONG x, LONG y) {
        if (((x + y) & 1) == 0 && !PatBlt(hDC, x, y, 1, 1, DSTINVERT))
            done = FALSE;
    };
    for (LONG x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return done;
}
