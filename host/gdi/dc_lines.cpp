// Lines on a printer DC: MoveToEx, LineTo, Polyline and PolyBezier, each a DrvStrokePath of one
// open subpath (or, inside a path bracket, figures of the DC's path). Only MoveToEx and LineTo
// use and move the current position.
#include "host/base/fault_site.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/shape_paths.h"

#include <vector>

namespace host::internal {

// The application's points as FIX; false (ERROR_INVALID_PARAMETER) when one lies beyond 27 bits.
bool ToFixPoints(const POINT* apt, size_t count, std::vector<POINTFIX>* fix)
{
    // Sized up front so that each point is converted into its own slot. After a failure the vector
    // still has count entries, but only those before the bad point are converted, so callers drop
    // it.
    fix->resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (!ToFix(apt[i].x, apt[i].y, &(*fix)[i])) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    return true;
}

// An open figure through the points: recorded in the bracket, else stroked.
BOOL DrawFigure(DrawingDc& locked, const std::vector<POINTFIX>& points, bool bezier)
{
    PathShape shape;
    // Needs at least two points: the first starts the figure and the rest are passed from
    // &points[1]. LineTo passes two, Polyline at least two and PolyBezier at least four.
    shape.MoveTo(points[0]);
    if (bezier)
        shape.BezierTo(&points[1], points.size() - 1);
    else
        shape.LineTo(&points[1], points.size() - 1);
    DrawingState& state = *locked.state;
    if (state.bracket == PathBracket::Open) {
        state.path.Append(shape);
        // The appended figure ends somewhere other than the DC's position, so the next LineTo has
        // to start a subpath of its own.
        state.pathAtPosition = false;
        return TRUE;
    }
    return Submit(*locked.dc, MakeDrawOp(state, DrawKind::Stroke, std::move(shape)));
}

}  // namespace host::internal

using namespace host::internal;

WINHOSTAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    HOST_FAULT_SITE("MoveToEx");
    DrawingCall log(hdc, host::DrawingKind::MoveTo);
    if (log)
        log->points = {POINT{x, y}}, log->rect = PointBounds(log->points.data(), 1);
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    POINTFIX to;
    // Converted before anything is changed: a point out of range leaves the position, *lppt and
    // the path as they were.
    if (!ToFix(x, y, &to)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawingState& state = *locked.state;
    if (lppt != nullptr)
        *lppt = state.position;
    state.position = POINT{x, y};
    if (state.bracket == PathBracket::Open) {
        state.path.MoveTo(to);
        // Tells the next LineTo that the path already stands at the position and needs no MoveTo.
        state.pathAtPosition = true;
    }
    return TRUE;
}

WINHOSTAPI BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    HOST_FAULT_SITE("LineTo");
    DrawingCall log(hdc, host::DrawingKind::LineTo);
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    DrawingState& state = *locked.state;
    // Logged only once the lock is held, because the line's start is the DC's own position.
    if (log)
        log->points = {state.position, POINT{x, y}}, log->rect = PointBounds(log->points.data(), 2);
    std::vector<POINTFIX> points(2);
    if (!ToFix(state.position.x, state.position.y, &points[0]) || !ToFix(x, y, &points[1])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The position moves once both ends have converted, whatever Submit returns for the stroke
    // later.
    state.position = POINT{x, y};
    if (state.bracket == PathBracket::Open) {
        // Consecutive LineTo calls extend one figure. After a Polyline in the bracket, for
        // example, the flag is false and a MoveTo to the old position comes first.
        if (!state.pathAtPosition)
            state.path.MoveTo(points[0]);
        state.path.LineTo(&points[1], 1);
        state.pathAtPosition = true;
        return TRUE;
    }
    return DrawFigure(locked, points, false);
}

WINHOSTAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt)
{
    HOST_FAULT_SITE("Polyline");
    DrawingCall log(hdc, host::DrawingKind::Polyline);
    if (log && apt != nullptr && cpt > 0)
        log->points.assign(apt, apt + cpt), log->rect = PointBounds(apt, static_cast<size_t>(cpt));
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    std::vector<POINTFIX> points;
    if (apt == nullptr || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ToFixPoints(apt, static_cast<size_t>(cpt), &points) && DrawFigure(locked, points, false);
}

WINHOSTAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt)
{
    HOST_FAULT_SITE("PolyBezier");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    std::vector<POINTFIX> points;
    // One start point and three per curve: 7 gives 6 % 3 = 0, two curves, while 6 leaves 2 and is
    // refused. The test against 4 is needed as well, since 1 gives 0 and an unsigned 0 - 1 is also
    // a multiple of 3.
    if (apt == nullptr || cpt < 4 || (cpt - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ToFixPoints(apt, cpt, &points) && DrawFigure(locked, points, true);
}
