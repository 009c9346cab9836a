// Shape outlines: quarter ellipses as cubic Beziers with the usual control distance
// 4/3 (sqrt(2) - 1) of the radius, each control point rounded to the nearest 1/16 pixel.
#include "host/gdi/shape_paths.h"

#include "host/gdi/region.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns pixel boxes into closed outlines in fixed point, 16 units to the pixel. The curved figures
// are worked out in doubles already scaled by 16 and rounded by Fix point by point, while
// rectangles stay in integers. A rounded rectangle without usable corner radii becomes a plain
// one.
constexpr double kKappa = 0.5522847498307936;

POINTFIX Fix(double x, double y)
{
    return POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))};
}

}  // namespace

namespace host::internal {

bool ToFix(LONG x, LONG y, POINTFIX* fix)
{
    // Checked before multiplying, so the products fit in 32 bits; on failure *fix is left
    // untouched.
    if (!InRegionRange(x) || !InRegionRange(y))
        return false;
    *fix = POINTFIX{x * 16, y * 16};
    return true;
}

PathShape RectanglePath(const RECTL& box)
{
    const FIX l = box.left * 16, t = box.top * 16, r = box.right * 16, b = box.bottom * 16;
    PathShape shape;
    shape.MoveTo(POINTFIX{r, t});
    const POINTFIX rest[3] = {{l, t}, {l, b}, {r, b}};
    shape.LineTo(rest, 3);
    shape.CloseFigure();
    return shape;
}

PathShape EllipsePath(const RECTL& box)
{
    const double l = box.left * 16.0, t = box.top * 16.0, r = box.right * 16.0, b = box.bottom * 16.0;
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    // For a box from 0 to 10 pixels, r - l is 160 and kx is 80 * 0.5523, about 44.18, so cx + kx
    // rounds to 124.
    const double kx = (r - l) / 2 * kKappa, ky = (b - t) / 2 * kKappa;
    PathShape shape;
    shape.MoveTo(Fix(r, cy));
    const POINTFIX curves[12] = {
        Fix(r, cy - ky), Fix(cx + kx, t), Fix(cx, t),  // up to the top
        Fix(cx - kx, t), Fix(l, cy - ky), Fix(l, cy),  // left
        Fix(l, cy + ky), Fix(cx - kx, b), Fix(cx, b),  // down to the bottom
        Fix(cx + kx, b), Fix(r, cy + ky), Fix(r, cy),  // back to the start
    };
    shape.BezierTo(curves, 12);
    shape.CloseFigure();
    return shape;
}

PathShape RoundRectPath(const RECTL& box, LONG width, LONG height)
{
    const double l = box.left * 16.0, t = box.top * 16.0, r = box.right * 16.0, b = box.bottom * 16.0;
    // width and height are whole corner diameters, capped at the box. A width of 20 on a 10-pixel
    // box gives min(320, 160) / 2 = 80, so the corners meet mid-edge. Converting to double before
    // abs keeps the lowest LONG from overflowing.
    const double rx = std::min<double>(std::abs(static_cast<double>(width)) * 16, r - l) / 2;
    const double ry = std::min<double>(std::abs(static_cast<double>(height)) * 16, b - t) / 2;
    // Also taken for an empty or inverted box, where r - l or b - t is not positive.
    if (rx <= 0 || ry <= 0)
        return RectanglePath(box);
    const double kx = rx * kKappa, ky = ry * kKappa;
    PathShape shape;
    shape.MoveTo(Fix(r, t + ry));
    const POINTFIX topRight[3] = {Fix(r, t + ry - ky), Fix(r - rx + kx, t), Fix(r - rx, t)};
    const POINTFIX top = Fix(l + rx, t);
    const POINTFIX topLeft[3] = {Fix(l + rx - kx, t), Fix(l, t + ry - ky), Fix(l, t + ry)};
    const POINTFIX left = Fix(l, b - ry);
    const POINTFIX bottomLeft[3] = {Fix(l, b - ry + ky), Fix(l + rx - kx, b), Fix(l + rx, b)};
    const POINTFIX bottom = Fix(r - rx, b);
    const POINTFIX bottomRight[3] = {Fix(r - rx + kx, b), Fix(r, b - ry + ky), Fix(r, b - ry)};
    shape.BezierTo(topRight, 3);
    shape.LineTo(&top, 1);
    shape.BezierTo(topLeft, 3);
    shape.LineTo(&left, 1);
    shape.BezierTo(bottomLeft, 3);
    shape.LineTo(&bottom, 1);
    shape.BezierTo(bottomRight, 3);
    shape.CloseFigure();
    return shape;
}

}  // namespace host::internal
