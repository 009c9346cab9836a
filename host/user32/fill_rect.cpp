// FillRect: USER's fill of a rectangle with a brush, drawn through GDI as PatBlt with PATCOPY
// while the brush is selected, the DC's own brush restored afterwards.
#include <windows.h>

#include "host/base/fault_site.h"

WINHOSTAPI int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    HOST_FAULT_SITE("FillRect");
    if (lprc == nullptr || GetObjectType(hbr) != OBJ_BRUSH) {
        SetLastError(lprc == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    HGDIOBJ previous = SelectObject(hDC, hbr);
    if (previous == nullptr)
        return 0;
    const BOOL filled = PatBlt(hDC, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, PATCOPY);
    SelectObject(hDC, previous);
    return filled ? 1 : 0;
}
