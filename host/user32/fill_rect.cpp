// USER's rectangles on a DC: FillRect, FrameRect, InvertRect and DrawFocusRect, drawn through GDI
// as PatBlt with the brush selected, the DC's own brush restored afterwards.
#include <windows.h>

#include "host/base/fault_site.h"
#include "host/gdi/drawing_log.h"

namespace {

// A brush handle, or the system colour's brush for a COLOR_* index + 1.
HBRUSH BrushOf(HBRUSH hbr)
{
    const auto value = reinterpret_cast<ULONG_PTR>(hbr);
    if (value >= 1 && value <= COLOR_3DLIGHT + 1)
        return GetSysColorBrush(static_cast<int>(value) - 1);
    return GetObjectType(hbr) == OBJ_BRUSH ? hbr : nullptr;
}

// The call's own brush in its record.
void NoteBrush(host::internal::DrawingCall& log, HBRUSH brush)
{
    LOGBRUSH logical{};
    if (log && GetObjectW(brush, sizeof(logical), &logical) == sizeof(logical)) {
        log->brushStyle = logical.lbStyle;
        log->brushColor = logical.lbColor;
        log->brushHatch = logical.lbHatch;
    }
}

// PatBlt of the rectangles with the brush selected meanwhile.
BOOL PatBlts(HDC hdc, HBRUSH brush, const RECT* rects, int count, DWORD rop)
{
    HGDIOBJ previous = SelectObject(hdc, brush);
    if (previous == nullptr)
        return FALSE;
    BOOL drawn = TRUE;
    for (int i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        if (r.right > r.left && r.bottom > r.top)
            drawn = PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop) && drawn;
    }
    SelectObject(hdc, previous);
    return drawn;
}

// The four one-pixel edges inside the rectangle; fewer for a rectangle one pixel thin.
int Edges(const RECT& r, RECT* edges)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return 0;
    edges[0] = RECT{r.left, r.top, r.right, r.top + 1};
    if (r.bottom - r.top == 1)
        return 1;
    edges[1] = RECT{r.left, r.bottom - 1, r.right, r.bottom};
    edges[2] = RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1};
    if (r.right - r.left == 1)
        return 3;
    edges[3] = RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1};
    return 4;
}

// The call's brush, checked and noted in its record with the rectangle; NULL (last error set)
// for a missing rectangle or a handle that is no brush.
HBRUSH CheckedBrush(host::internal::DrawingCall& log, const RECT* lprc, HBRUSH hbr)
{
    HBRUSH brush = BrushOf(hbr);
    if (lprc == nullptr || brush == nullptr) {
        SetLastError(lprc == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (log)
        log->rect = *lprc, log->rop = PATCOPY;
    NoteBrush(log, brush);
    return brush;
}

}  // namespace

WINHOSTAPI int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    HOST_FAULT_SITE("FillRect");
    host::internal::DrawingCall log(hDC, host::DrawingKind::FillRect);
    HBRUSH brush = CheckedBrush(log, lprc, hbr);
    if (brush == nullptr)
        return 0;
    HGDIOBJ previous = SelectObject(hDC, brush);
    if (previous == nullptr)
        return 0;
    const BOOL filled = PatBlt(hDC, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, PATCOPY);
    SelectObject(hDC, previous);
    return filled ? 1 : 0;
}

WINHOSTAPI int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    HOST_FAULT_SITE("FrameRect");
    host::internal::DrawingCall log(hDC, host::DrawingKind::FrameRect);
    HBRUSH brush = CheckedBrush(log, lprc, hbr);
    if (brush == nullptr)
        return 0;
    RECT edges[4];
    return PatBlts(hDC, brush, edges, Edges(*lprc, edges), PATCOPY) ? 1 : 0;
}

WINHOSTAPI BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc)
{
    HOST_FAULT_SITE("InvertRect");
    host::internal::DrawingCall log(hDC, host::DrawingKind::InvertRect);
    if (lprc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (log)
        log->rect = *lprc, log->rop = DSTINVERT;
    return PatBlt(hDC, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, DSTINVERT);
}

// Every other pixel of the border inverted (the pattern's white pixels), the DC's colours kept.
WINHOSTAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    HOST_FAULT_SITE("DrawFocusRect");
    host::internal::DrawingCall log(hDC, host::DrawingKind::DrawFocusRect);
    if (lprc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (log)
        log->rect = *lprc, log->rop = PATINVERT;
    static const WORD kDots[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP dots = CreateBitmap(8, 8, 1, 1, kDots);
    HBRUSH brush = dots != nullptr ? CreatePatternBrush(dots) : nullptr;
    if (brush == nullptr) {
        DeleteObject(dots);
        return FALSE;
    }
    const COLORREF text = SetTextColor(hDC, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(hDC, RGB(255, 255, 255));
    RECT edges[4];
    const BOOL drawn = PatBlts(hDC, brush, edges, Edges(*lprc, edges), PATINVERT);
    SetTextColor(hDC, text);
    SetBkColor(hDC, back);
    DeleteObject(brush);
    DeleteObject(dots);
    return drawn;
}
