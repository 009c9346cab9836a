// Filled shapes on a printer DC: Polygon, PolyPolygon, Rectangle, RoundRect and Ellipse become
// DrvStrokeAndFillPath of closed figures (the pen's outline, the brush's fill), and PatBlt a
// DrvBitBlt of the brush. Rectangles follow GM_COMPATIBLE: the right and bottom edges are left out.
#include "host/base/fault_site.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/shape_paths.h"

#include <algorithm>
#include <vector>

namespace host::internal {

// The common end of the closed shapes: inside an open bracket the figures join the DC's path,
// otherwise they are submitted at once with the DC's pen and brush. The caller holds the lock
// through locked.
BOOL DrawShape(DrawingDc& locked, PathShape shape, FLONG hints)
{
    DrawingState& state = *locked.state;
    if (state.bracket == PathBracket::Open) {
        state.path.Append(shape);  // a path keeps curves, not the ellipse hint
        // The path now ends on the shape, not at the DC's position, so a following LineTo must
        // begin with a MoveTo.
        state.pathAtPosition = false;
        return TRUE;
    }
    return Submit(*locked.dc, MakeDrawOp(state, DrawKind::StrokeAndFill, std::move(shape), hints));
}

}  // namespace host::internal

using namespace host::internal;

namespace {

// The box of a shape given by its bounding rectangle: put in order, right and bottom pulled in by
// one; false (nothing to draw) for an empty one, or (with ERROR_INVALID_PARAMETER) out of range.
bool ShapeBox(int left, int top, int right, int bottom, RECTL* box, bool* valid)
{
    *valid = InRegionRange(left) && InRegionRange(top) && InRegionRange(right) && InRegionRange(bottom);
    // Checked before the box is computed, so the subtraction of one works on coordinates within
    // the region range.
    if (!*valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *box = RECTL{std::min(left, right), std::min(top, bottom), std::max(left, right) - 1, std::max(top, bottom) - 1};
    // Left 10 and right 20 give 10 to 19. Equal edges at 10 give 10 to 9, which is empty, while 10
    // and 11 give 10 to 10, which still counts as a box.
    return box->right >= box->left && box->bottom >= box->top;
}

// Locks the DC, works out the box and lets make turn it into a path. make runs before this
// returns, so a lambda may capture the caller's arguments by reference.
template <typename MakeShape>
BOOL Boxed(HDC hdc, int left, int top, int right, int bottom, FLONG hints, MakeShape make)
{
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    RECTL box;
    bool valid = false;
    // An empty box is a success with nothing drawn; only coordinates out of range fail the call.
    if (!ShapeBox(left, top, right, bottom, &box, &valid))
        return valid ? TRUE : FALSE;
    return DrawShape(locked, make(box), hints);
}

}  // namespace

WINHOSTAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt)
{
    HOST_FAULT_SITE("Polygon");
    DrawingCall log(hdc, host::DrawingKind::Polygon);
    if (log && apt != nullptr && cpt > 0)
        log->points.assign(apt, apt + cpt), log->counts = {cpt}, log->rect = PointBounds(apt, static_cast<size_t>(cpt));
    INT counts[1] = {cpt};
    // A polygon is a PolyPolygon with one count, so the lock, the check for two points and the
    // closing of the figure all happen there.
    return PolyPolygon(hdc, apt, counts, 1);
}

WINHOSTAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz)
{
    HOST_FAULT_SITE("PolyPolygon");
    DrawingCall log(hdc, host::DrawingKind::PolyPolygon);
    // The log is filled before the arguments are validated below, so the counts are tested here
    // first: a negative one would turn into a huge size_t in the total.
    if (log && apt != nullptr && asz != nullptr && csz > 0 && std::all_of(asz, asz + csz, [](INT n) { return n > 0; })) {
        log->counts.assign(asz, asz + csz);
        size_t total = 0;
        for (INT n : log->counts)
            total += static_cast<size_t>(n);
        log->points.assign(apt, apt + total);
        log->rect = PointBounds(apt, total);
    }
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    // The order matters: any_of reads asz only after the NULL and csz tests have passed.
    if (apt == nullptr || asz == nullptr || csz < 1 || std::any_of(asz, asz + csz, [](INT n) { return n < 2; })) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PathShape shape;
    std::vector<POINTFIX> points;
    for (int i = 0; i < csz; ++i) {
        // A bad point in a later polygon fails the whole call, and nothing of the earlier ones is
        // drawn or recorded, as DrawShape comes after the loop.
        if (!ToFixPoints(apt, static_cast<size_t>(asz[i]), &points))
            return FALSE;
        shape.MoveTo(points[0]);
        shape.LineTo(&points[1], points.size() - 1);
        shape.CloseFigure();
        // Steps to the next polygon's points: with counts 3 and 4 the first pass reads points 0 to
        // 2 and the second 3 to 6.
        apt += asz[i];
    }
    return DrawShape(locked, std::move(shape));
}

WINHOSTAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    HOST_FAULT_SITE("Rectangle");
    DrawingCall log(hdc, host::DrawingKind::Rectangle);
    if (log)
        log->rect = RECT{left, top, right, bottom};
    return Boxed(hdc, left, top, right, bottom, 0, [](const RECTL& box) { return RectanglePath(box); });
}

WINHOSTAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    HOST_FAULT_SITE("RoundRect");
    DrawingCall log(hdc, host::DrawingKind::RoundRect);
    if (log)
        log->rect = RECT{left, top, right, bottom}, log->points = {POINT{width, height}};
    return Boxed(hdc, left, top, right, bottom, 0,
                 [&](const RECTL& box) { return RoundRectPath(box, width, height); });
}

WINHOSTAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    HOST_FAULT_SITE("Ellipse");
    DrawingCall log(hdc, host::DrawingKind::Ellipse);
    if (log)
        log->rect = RECT{left, top, right, bottom};
    // The hint reaches the operation only outside a bracket; DrawShape drops it when it records
    // the curves.
    return Boxed(hdc, left, top, right, bottom, PO_ELLIPSE, [](const RECTL& box) { return EllipsePath(box); });
}

WINHOSTAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    HOST_FAULT_SITE("PatBlt");
    DrawingCall log(hdc, host::DrawingKind::PatBlt);
    if (log)
        log->rect = RECT{x, y, x + w, y + h}, log->rop = rop;
    // Tested before the lock, because LockDrawingDc accepts memory DCs too and would send them
    // down the printer route.
    if (host::internal::MemoryDcOf(hdc) != nullptr)
        return BitBlt(hdc, x, y, w, h, nullptr, 0, 0, rop);  // the engine draws it into the bitmap
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    // Added in 64 bits, so that a sum beyond the int range is caught by the check below instead of
    // wrapping round.
    const LONGLONG x2 = static_cast<LONGLONG>(x) + w;
    const LONGLONG y2 = static_cast<LONGLONG>(y) + h;
    if (!InRegionRange(x) || !InRegionRange(y) || x2 < -kMaxRegionCoordinate || x2 > kMaxRegionCoordinate ||
        y2 < -kMaxRegionCoordinate || y2 > kMaxRegionCoordinate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawOp op = MakeDrawOp(*locked.state, DrawKind::PatBlt, PathShape{});
    // A negative size extends left or up: x 100 and w -30 give 70 to 100. Unlike ShapeBox, no edge
    // is pulled in by one.
    op.rect = RECTL{static_cast<LONG>(std::min<LONGLONG>(x, x2)), static_cast<LONG>(std::min<LONGLONG>(y, y2)),
                    static_cast<LONG>(std::max<LONGLONG>(x, x2)), static_cast<LONG>(std::max<LONGLONG>(y, y2))};
    op.rop3 = rop;
    // Reached only after the range check, so an empty rectangle with bad coordinates still fails.
    if (op.rect.left == op.rect.right || op.rect.top == op.rect.bottom)
        return TRUE;
    return Submit(*locked.dc, std::move(op));
}
