/*
 * Draws a two-tone border from one-pixel system-colour lines and realizes a control's palette,
 * leaving the device context with the objects it had before.
 */
#include "ui/controls/control_painting.h"

namespace {

void DrawLine(HDC dc, int colourIndex, const POINT* points, int count)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colourIndex));
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    for (int i = 1; i < count; ++i)
        LineTo(dc, points[i].x, points[i].y);
    // A pen still selected into a device context cannot be deleted, so the previous one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

}  // namespace

void DrawSunkenBorder(HDC dc, int width, int height)
{
    const int right = width - 1;
    const int bottom = height - 1;
    // LineTo leaves out its end pixel. Each path therefore starts on the corner where the other
    // stops, and together they close the frame.
    const POINT shadow[] = {{0, bottom}, {0, 0}, {right, 0}};
    const POINT highlight[] = {{right, 0}, {right, bottom}, {0, bottom}};
    DrawLine(dc, COLOR_BTNSHADOW, shadow, 3);
    DrawLine(dc, COLOR_BTNHIGHLIGHT, highlight, 3);
}

LRESULT RealizeControlPalette(HWND window, HPALETTE palette)
{
    if (palette == nullptr)
        return 0;
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return 0;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
    if (changed != 0 && changed != GDI_ERROR)
        InvalidateRect(window, nullptr, TRUE);
    return changed == GDI_ERROR ? 0 : static_cast<LRESULT>(changed);
}
