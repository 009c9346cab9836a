// The path writers. Points arrive as FIX (28.4) device coordinates: line points round up
// to the pixel ((v + 15) >> 4), curve points and region outlines take the pixel they lie
// in (v >> 4). The point writers of the HP-GL/2 family map pixels to the page frame.
#include "render/graphics/path_writers.h"

#include <algorithm>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"

namespace {

constexpr LONG kPlotterUnitsPerInch = 1016;

DWORD Bit(PathState bit)
{
    return static_cast<DWORD>(bit);
}

LONG RoundUp(FIX v)
{
    return static_cast<LONG>((static_cast<LONGLONG>(v) + 15) >> 4);
}

LONG Truncate(FIX v)
{
    return v >> 4;
}

POINTL LinePixel(const POINTFIX& p)
{
    return POINTL{RoundUp(p.x), RoundUp(p.y)};
}

POINTL CurvePixel(const POINTFIX& p)
{
    return POINTL{Truncate(p.x), Truncate(p.y)};
}

LONG WorkingDpi(const PDEV* pdev)
{
    return pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
}

// What one call of a writer keeps across the batches.
struct PathWalk {
    PDEV* pdev;
    bool wrotePolygonStart = false;   // this call wrote PM0

    // PM0 once per call, while the caller collects a polygon.
    void PolygonStart()
    {
        if (!wrotePolygonStart && HasPathState(pdev, PathState::Polygon)) {
            EnterPolygonMode(pdev);
            wrotePolygonStart = true;
        }
    }
    // A path that fails after PM0 closes the polygon it opened.
    BOOL Fail()
    {
        if (wrotePolygonStart) {
            ClearPathState(pdev, PathState::Polygon);
            ClosePolygonMode(pdev);
        }
        return FALSE;
    }
    void OpenEncoded(const char* opening)
    {
        Hpgl2Printf(pdev, "%s", opening);
        SetPathState(pdev, PathState::InEncoded);
        ClearPathState(pdev, PathState::InBezier);
    }
    void OpenBezier(const char* opening)
    {
        Hpgl2Printf(pdev, "%s", opening);
        SetPathState(pdev, PathState::InBezier);
        SetPathState(pdev, PathState::BezierFirst);
        ClearPathState(pdev, PathState::InEncoded);
    }
    // A line point; a BZ list open is left for a PE list first.
    void LinePoint(POINTL p)
    {
        if (HasPathState(pdev, PathState::InBezier))
            OpenEncoded("PE");
        WriteEncodedPoint(pdev, p);
    }
    void CurveTriple(POINTL p1, POINTL p2, POINTL p3)
    {
        if (HasPathState(pdev, PathState::InEncoded))
            OpenBezier(";BZ");
        WriteBezierPoints(pdev, p1, p2, p3);
    }
    // ";" ends an open PE list.
    bool EndEncoded()
    {
        if (!HasPathState(pdev, PathState::InEncoded))
            return false;
        Hpgl2Printf(pdev, ";");
        ClearPathState(pdev, PathState::InEncoded);
        return true;
    }
    void FigureBreak(bool more, FLONG flags)
    {
        if (more && (flags & PD_ENDSUBPATH) != 0 && HasPathState(pdev, PathState::Polygon))
            Hpgl2Printf(pdev, "PM1;");
    }
};

// --- the rectangle shortcut

// A thin solid cosmetic pen, as the line attributes just sent it.
bool ThinSolidCosmeticPen(const PDEV* pdev)
{
    const OutputState& state = pdev->output;
    return state.penWidthKind == kPenWidthCosmetic && static_cast<LONG>(state.penWidth) <= 1 &&
           state.lineType == 0 && GetPdevSetting(pdev, SettingId::PenWidthAdjust) == 0;
}

// Four points of one closed figure that form an axis-aligned rectangle (FIX values).
bool IsRectangleBatch(const PATHDATA& batch)
{
    const FLONG needed = PD_BEGINSUBPATH | PD_CLOSEFIGURE;
    if (batch.count != 4 || (batch.flags & needed) != needed || (batch.flags & PD_BEZIERS) != 0)
        return false;
    const POINTFIX* p = batch.pptfx;
    auto step = [](FIX to, FIX from) { return static_cast<LONGLONG>(to) - from; };
    if (step(p[1].x, p[0].x) != step(p[2].x, p[3].x) || step(p[1].y, p[0].y) != step(p[2].y, p[3].y))
        return false;
    return (p[3].x == p[0].x && p[1].y == p[0].y) || (p[3].y == p[0].y && p[1].x == p[0].x);
}

// Each side as a bar one pixel wide, filled solid: the fill type in force comes back after.
BOOL WriteRectangleBars(PDEV* pdev, const PATHDATA& batch)
{
    const DWORD saved[3] = {pdev->output.fillType[0], pdev->output.fillType[1], pdev->output.fillType[2]};
    SetFillType(pdev, 0, 0, 0);
    for (UINT i = 0; i < 4; ++i) {
        const POINTL a = CurvePixel(batch.pptfx[i]);
        const POINTL b = CurvePixel(batch.pptfx[(i + 1) % 4]);
        const RECTL bar = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
        FillRectangle(pdev, &bar);
    }
    SetFillType(pdev, saved[0], saved[1], saved[2]);
    return TRUE;
}

// --- the outline of a region against a box

struct Box {
    LONG left, top, right, bottom;

    bool Holds(POINTL p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
    // Whether the segment from a to b can touch the box.
    bool Reaches(POINTL a, POINTL b) const
    {
        return Holds(b) || (b.x <= left && left <= a.x) || (a.x <= right && right <= b.x) ||
               (a.x < left && left <= b.x) || (b.x <= right && right < a.x) || (a.y < bottom && bottom <= b.y) ||
               (b.y <= top && top < a.y);
    }
};

struct OutlineWalk : PathWalk {
    Box box{};
    bool penDown = false;
    POINTL previous{};    // the predecessor a
    POINTL start{};       // the figure's first point
    POINTL downPoint{};   // where the pen went down
    POINTL curveEnd{};    // the end of the last curve written
    bool afterCurve = false;

    void PenDownAt(POINTL p)
    {
        MovePenTo(pdev, p.x, p.y);
        PolygonStart();
        OpenEncoded("PE");
        penDown = true;
        downPoint = p;
    }
    void Examine(POINTL b)
    {
        if (box.Holds(b) && box.Holds(previous)) {
            if (penDown)
                LinePoint(b);
            else
                PenDownAt(b);
            previous = b;
            return;
        }
        if (box.Reaches(previous, b)) {
            // From outside the pen goes down at a; b then meets a again, now with the pen down.
            if (!penDown)
                PenDownAt(previous);
            LinePoint(previous);
            LinePoint(b);
        }
        previous = b;
    }
    // Curves are written whole. A figure that starts with the pen still down (in a BZ
    // list) goes on from it without PU. The predecessor stays the figure's first point.
    void Curves(const POINTFIX* points, ULONG count)
    {
        if (!penDown) {
            MovePenTo(pdev, previous.x, previous.y);
            PolygonStart();
            OpenBezier("PDBZ");
            penDown = true;
            downPoint = previous;
        }
        for (ULONG i = 0; i + 2 < count; i += 3) {
            curveEnd = CurvePixel(points[i + 2]);
            CurveTriple(CurvePixel(points[i]), CurvePixel(points[i + 1]), curveEnd);
        }
        afterCurve = count > 0;
    }
    // Line points after curves of the same figure go on from the last curve's end.
    void Lines(const POINTFIX* points, ULONG count)
    {
        if (afterCurve && count > 0)
            previous = curveEnd;
        afterCurve = false;
        for (ULONG i = 0; i < count; ++i)
            Examine(CurvePixel(points[i]));
    }
    void CloseFigure()
    {
        if (HasPathState(pdev, PathState::InBezier))
            OpenEncoded("PE");
        if (!penDown)
            return;
        LinePoint(previous);
        LinePoint(start);
        LinePoint(downPoint);
    }
    void EndFigure(bool more, FLONG flags)
    {
        if (!penDown)
            return;
        if (EndEncoded())
            penDown = false;
        FigureBreak(more, flags);
    }
};

}  // namespace

bool HasPathState(const PDEV* pdev, PathState bit)
{
    return (pdev->output.pathState & Bit(bit)) != 0;
}

void SetPathState(PDEV* pdev, PathState bit)
{
    pdev->output.pathState |= Bit(bit);
}

void ClearPathState(PDEV* pdev, PathState bit)
{
    pdev->output.pathState &= ~Bit(bit);
}

BOOL WritePath(PDEV* pdev, PATHOBJ* ppo, XFORMOBJ* /*pxo*/, CLIPOBJ* /*pco*/, BOOL stroke)
{
    PathWalk walk{pdev};
    POINTL start{};
    PATHOBJ_vEnumStart(ppo);
    bool more = true;
    while (more) {
        PATHDATA batch{};
        more = PATHOBJ_bEnum(ppo, &batch) != FALSE;
        if (stroke && !more && IsRectangleBatch(batch) && ThinSolidCosmeticPen(pdev))
            return WriteRectangleBars(pdev, batch);
        const bool curves = (batch.flags & PD_BEZIERS) != 0;
        ULONG next = 0;
        if ((batch.flags & PD_BEGINSUBPATH) != 0 && batch.count > 0) {
            start = curves ? CurvePixel(batch.pptfx[0]) : LinePixel(batch.pptfx[0]);
            MovePenTo(pdev, start.x, start.y);
            walk.PolygonStart();
            if (curves)
                walk.OpenBezier("PDBZ");
            else
                walk.OpenEncoded("PE");
            next = 1;
        }
        if (curves) {
            if ((batch.count - next) % 3 != 0)
                return walk.Fail();
            for (; next < batch.count; next += 3)
                walk.CurveTriple(CurvePixel(batch.pptfx[next]), CurvePixel(batch.pptfx[next + 1]),
                                 CurvePixel(batch.pptfx[next + 2]));
        } else {
            for (; next < batch.count; ++next)
                walk.LinePoint(LinePixel(batch.pptfx[next]));
        }
        if ((batch.flags & PD_CLOSEFIGURE) != 0)
            walk.LinePoint(start);
        if ((batch.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) != 0) {
            walk.EndEncoded();
            walk.FigureBreak(more, batch.flags);
        }
    }
    return TRUE;
}

BOOL WriteFillPath(PDEV* pdev, PATHOBJ* ppo, const RECTL* box)
{
    OutlineWalk walk{{pdev}};
    walk.box.left = box->left;
    walk.box.right = static_cast<LONG>(box->left + std::abs(static_cast<LONGLONG>(box->right) - box->left));
    walk.box.top = box->top;
    walk.box.bottom = static_cast<LONG>(box->top + std::abs(static_cast<LONGLONG>(box->top) - box->bottom));
    PATHOBJ_vEnumStart(ppo);
    bool more = true;
    while (more) {
        PATHDATA batch{};
        more = PATHOBJ_bEnum(ppo, &batch) != FALSE;
        const bool curves = (batch.flags & PD_BEZIERS) != 0;
        ULONG next = 0;
        if ((batch.flags & PD_BEGINSUBPATH) != 0 && batch.count > 0) {
            const POINTL first = CurvePixel(batch.pptfx[0]);
            walk.start = first;
            walk.previous = first;
            walk.afterCurve = false;
            next = curves ? 1 : 0;
        }
        if (curves) {
            if ((batch.count - next) % 3 != 0)
                return walk.Fail();
            walk.Curves(batch.pptfx + next, batch.count - next);
        } else {
            // The first point of a figure meets itself as its predecessor.
            walk.Lines(batch.pptfx + next, batch.count - next);
        }
        if ((batch.flags & PD_CLOSEFIGURE) != 0)
            walk.CloseFigure();
        if ((batch.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) != 0)
            walk.EndFigure(more, batch.flags);
    }
    return TRUE;
}

BOOL WritePolylineBuffered(PDEV* pdev, PATHOBJ* ppo)
{
    PathWalk walk{pdev};
    // One figure's points, for the way back; (cCurves + 1) points hold any figure of the path.
    const SIZE_T capacity = static_cast<SIZE_T>(ppo->cCurves) + 1;
    POINTFIX* figure = nullptr;
    SIZE_T count = 0;
    BOOL result = TRUE;
    PATHOBJ_vEnumStart(ppo);
    bool more = true;
    while (more && result) {
        PATHDATA batch{};
        more = PATHOBJ_bEnum(ppo, &batch) != FALSE;
        if ((batch.flags & PD_BEZIERS) != 0) {
            result = walk.Fail();
            break;
        }
        ULONG next = 0;
        if ((batch.flags & PD_BEGINSUBPATH) != 0) {
            if (figure != nullptr)
                MemFree(figure);
            figure = static_cast<POINTFIX*>(MemAlloc(GMEM_ZEROINIT, capacity * sizeof(POINTFIX)));
            count = 0;
            if (figure == nullptr) {
                result = walk.Fail();
                break;
            }
            if (batch.count > 0) {
                const POINTL first = CurvePixel(batch.pptfx[0]);
                MovePenTo(pdev, first.x, first.y);
                walk.PolygonStart();
                walk.OpenEncoded("PE");
                figure[count++] = batch.pptfx[0];
                next = 1;
            }
        }
        // Every point is kept for the way back, in the buffer made for the figure.
        if (figure == nullptr || batch.count - next > capacity - count) {
            result = walk.Fail();
            break;
        }
        for (; next < batch.count; ++next) {
            figure[count++] = batch.pptfx[next];
            WriteEncodedPoint(pdev, CurvePixel(batch.pptfx[next]));
        }
        if ((batch.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) != 0) {
            for (SIZE_T i = count >= 2 ? count - 1 : 0; i-- > 0;)
                WriteEncodedPoint(pdev, CurvePixel(figure[i]));
            walk.EndEncoded();
            walk.FigureBreak(more, batch.flags);
        }
    }
    if (figure != nullptr)
        MemFree(figure);
    return result;
}

BOOL WriteEllipse(PDEV* pdev, PATHOBJ* ppo)
{
    const LONG dpi = WorkingDpi(pdev);
    bool any = false;
    RECTL box{};
    PATHOBJ_vEnumStart(ppo);
    bool more = true;
    while (more) {
        PATHDATA batch{};
        more = PATHOBJ_bEnum(ppo, &batch) != FALSE;
        for (ULONG i = 0; i < batch.count; ++i) {
            const POINTL p = CurvePixel(batch.pptfx[i]);
            // The box starts at the first point, so a path at negative coordinates gets its own.
            if (!any)
                box = RECTL{p.x, p.y, p.x, p.y};
            any = true;
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    }
    if (!any || dpi <= 0)
        return FALSE;
    const POINTL lowerLeft = MapToHpglPoint(pdev, box.left, box.bottom);
    const POINTL upperRight = MapToHpglPoint(pdev, box.right, box.top);
    auto plotter = [dpi](LONG v) {
        return static_cast<LONG>(static_cast<LONGLONG>(v) * kPlotterUnitsPerInch / dpi);
    };
    SetScalingPoints(pdev, plotter(lowerLeft.x), plotter(lowerLeft.y), plotter(upperRight.x),
                     plotter(upperRight.y));
    SetScale(pdev, 2, 2);
    Hpgl2Printf(pdev, "PU1,1");
    pdev->output.currentPoint = POINTL{1, 1};
    PathWalk walk{pdev};
    walk.PolygonStart();
    Hpgl2Printf(pdev, "CI1");
    return TRUE;
}

void RestorePageFrame(PDEV* pdev)
{
    const LONG dpi = WorkingDpi(pdev);
    SetScalingPoints(pdev, 0, 0, kPlotterUnitsPerInch, kPlotterUnitsPerInch);
    SetScale(pdev, static_cast<DWORD>(dpi), static_cast<DWORD>(dpi));
}
