// PATHOBJ as GDI serves it: batches of one run each (lines, or Bezier triples after the
// subpath's start point), split further only by the test's batch limit, never inside a
// curve's three points; and the EngCreatePath calls a driver builds its own paths with.
#include "host/gdi/engine_paths.h"

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

using host::internal::EnginePath;
using host::internal::PathFigure;
using host::internal::PathRun;
using host::internal::PathShape;

constexpr FIX kFlatness = 4;     // a flattened curve stays within a quarter pixel of its chord
// Each level halves the curve, so one Bezier yields at most 2^12 = 4096 lines.
constexpr int kMaxSplitDepth = 12;

std::mutex g_pathLock;
// Holds addresses only, as the test of whether a PATHOBJ is live; it does not own the paths.
std::unordered_set<const EnginePath*> g_paths;  // guarded by g_pathLock
ULONG g_batchLimit = 0;

void ResetPathSwitches()
{
    std::lock_guard lock(g_pathLock);
    g_batchLimit = 0;
}
// Initialized for its side effect: the reset function is registered during static initialization.
const bool g_resetRegistered = host::internal::RegisterReset(&ResetPathSwitches);

// (b - a) x (p - a): the distance of p from the line a-b, times |b - a|.
LONGLONG Cross(POINTFIX a, POINTFIX b, POINTFIX p)
{
    // Widened before subtracting, because the difference of two FIX values can exceed 32 bits.
    const LONGLONG dx = static_cast<LONGLONG>(b.x) - a.x;
    const LONGLONG dy = static_cast<LONGLONG>(b.y) - a.y;
    const LONGLONG cross = dx * (static_cast<LONGLONG>(p.y) - a.y) - dy * (static_cast<LONGLONG>(p.x) - a.x);
    return cross;
}

// Both control points must lie within kFlatness of the chord's line. Cross gives distance times
// chord length, so comparing squares avoids a square root. With a chord from (0,0) to (160,0) and
// a control point at (80,4), cross is 640 and 409600 equals 25600 * 16, so it is flat; at (80,5)
// it is 640000 and the curve is split.
bool FlatEnough(const POINTFIX (&c)[4])
{
    const LONGLONG dx = static_cast<LONGLONG>(c[3].x) - c[0].x;
    const LONGLONG dy = static_cast<LONGLONG>(c[3].y) - c[0].y;
    const long double chord2 = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy;
    for (int i = 1; i <= 2; ++i) {
        // A curve that ends where it starts has no chord direction and its cross product would
        // always be 0, so the distance to the start point is measured instead.
        if (chord2 == 0) {
            const LONGLONG ex = static_cast<LONGLONG>(c[i].x) - c[0].x;
            const LONGLONG ey = static_cast<LONGLONG>(c[i].y) - c[0].y;
            if (ex * ex + ey * ey > kFlatness * kFlatness)
                return false;
            continue;
        }
        const long double cross = static_cast<long double>(Cross(c[0], c[3], c[i]));
        if (cross * cross > chord2 * kFlatness * kFlatness)
            return false;
    }
    return true;
}

POINTFIX Mid(POINTFIX a, POINTFIX b)
{
    // The sum is taken in 64 bits so it cannot overflow, and the shift rounds down: 0 and 3 give
    // 1, 0 and -3 give -2.
    return POINTFIX{static_cast<FIX>((static_cast<LONGLONG>(a.x) + b.x) >> 1),
                    static_cast<FIX>((static_cast<LONGLONG>(a.y) + b.y) >> 1)};
}

// The end points of the lines approximating the curve c (its start point not included).
void FlattenCurve(const POINTFIX (&c)[4], int depth, std::vector<POINTFIX>* out)
{
    // The depth limit guarantees an end to the recursion even when rounding keeps a piece from
    // becoming flat. Only the end point is stored, as the start is already the previous point in
    // the output.
    if (depth >= kMaxSplitDepth || FlatEnough(c)) {
        out->push_back(c[3]);
        return;
    }
    // De Casteljau's split at the middle of the curve: repeated midpoints give the control points
    // of both halves, which share the point mid.
    const POINTFIX ab = Mid(c[0], c[1]);
    const POINTFIX bc = Mid(c[1], c[2]);
    const POINTFIX cd = Mid(c[2], c[3]);
    const POINTFIX abc = Mid(ab, bc);
    const POINTFIX bcd = Mid(bc, cd);
    const POINTFIX mid = Mid(abc, bcd);
    const POINTFIX left[4] = {c[0], ab, abc, mid};
    const POINTFIX right[4] = {mid, bcd, cd, c[3]};
    // Left half first, so the points come out in drawing order.
    FlattenCurve(left, depth + 1, out);
    FlattenCurve(right, depth + 1, out);
}

// Compares the address without reading through it, so any pointer value may be passed. The lock
// covers the lookup alone; the caller must keep the path alive while using it.
bool IsRegistered(const EnginePath* path)
{
    std::lock_guard lock(g_pathLock);
    return g_paths.count(path) != 0;
}

// The size of the next batch of `run` from `offset` under the batch limit.
size_t BatchSize(const PathRun& run, size_t offset, bool withStart, ULONG limit)
{
    const size_t left = run.count - offset;
    if (limit == 0 || left <= limit)
        return left;
    const size_t start = withStart ? 1 : 0;
    size_t take = limit;
    if (run.bezier) {
        // The start point takes one place and the rest is rounded down to whole curves, but at
        // least one. For 7 points and a limit of 5, the first batch has 1 + 3 = 4 points and the
        // next has 3. A limit of 1 still gives 4, then 3.
        const size_t curves = std::max<size_t>(1, (limit - std::min<size_t>(limit, start)) / 3);
        take = start + 3 * curves;
    } else {
        // The batch with the start point needs a second point to form a line, so a limit of 1
        // gives 2 points there and 1 in later batches.
        take = std::max<size_t>(limit, start + 1);
    }
    return std::min(take, left);
}

}  // namespace

namespace host::internal {

// Only notes the position; Segments stores the start point when the first segment arrives, so
// consecutive moves leave just the last one in effect.
void PathShape::MoveTo(POINTFIX p)
{
    figureOpen_ = false;
    current_ = p;
    figureStart_ = p;
}

// Opens a figure if none is open, and a new run when lines change to curves or back. After a move,
// 2 line points make a run of 3 with the start; 3 Bezier points then make a second run with first
// 3 and count 3, whose curve starts at the last line point.
void PathShape::Segments(const POINTFIX* points, size_t count, bool bezier)
{
    if (count == 0)
        return;
    if (!figureOpen_) {
        figures_.push_back(PathFigure{runs_.size(), 0, false});
        runs_.push_back(PathRun{bezier, points_.size(), 1});
        points_.push_back(figureStart_);
        figureOpen_ = true;
    } else if (runs_.back().bezier != bezier) {
        runs_.push_back(PathRun{bezier, points_.size(), 0});
    }
    // The open figure is the last one, so its runs reach to the end of runs_.
    figures_.back().runCount = runs_.size() - figures_.back().firstRun;
    points_.insert(points_.end(), points, points + count);
    runs_.back().count += count;
    current_ = points[count - 1];
}

void PathShape::LineTo(const POINTFIX* points, size_t count)
{
    Segments(points, count, false);
}

// Leftover points are dropped: 7 points add two curves.
void PathShape::BezierTo(const POINTFIX* points, size_t count)
{
    Segments(points, count - count % 3, true);
}

void PathShape::CloseFigure()
{
    if (!figureOpen_)
        return;
    figures_.back().closed = true;
    figureOpen_ = false;
    // figureStart_ is kept, so a segment that follows without a move begins its new figure here.
    current_ = figureStart_;
}

void PathShape::CloseAll()
{
    for (PathFigure& figure : figures_)
        figure.closed = true;
    figureOpen_ = false;
}

// Replays each figure through MoveTo and Segments, so indexes are rebuilt for this shape. A move
// in the other shape that no segment followed is not carried over.
void PathShape::Append(const PathShape& other)
{
    for (const PathFigure& figure : other.figures_) {
        MoveTo(other.points_[other.runs_[figure.firstRun].first]);
        for (size_t i = 0; i < figure.runCount; ++i) {
            const PathRun& run = other.runs_[figure.firstRun + i];
            // The first run of a figure includes the start point, which MoveTo has already
            // supplied.
            const size_t skip = i == 0 ? 1 : 0;
            Segments(&other.points_[run.first + skip], run.count - skip, run.bezier);
        }
        if (figure.closed)
            CloseFigure();
    }
}

void PathShape::Offset(FIX dx, FIX dy)
{
    for (POINTFIX& p : points_) {
        p.x += dx;
        p.y += dy;
    }
    // The pending positions move too, so segments added later continue from the shifted place.
    current_.x += dx;
    current_.y += dy;
    figureStart_.x += dx;
    figureStart_.y += dy;
}

bool PathShape::HasCurves() const
{
    return std::any_of(runs_.begin(), runs_.end(), [](const PathRun& run) { return run.bezier; });
}

// FIX has four fraction bits, so the low four must be zero: 0x20 is 2 pixels and passes, 0x28 is
// 2.5 and fails.
bool PathShape::AllIntegers() const
{
    return std::all_of(points_.begin(), points_.end(),
                       [](const POINTFIX& p) { return (p.x & 15) == 0 && (p.y & 15) == 0; });
}

// Counts lines as well as Beziers. A closed figure with a start and 3 line points counts 3 + 1 =
// 4; a first Bezier run of 7 points counts 2.
ULONG PathShape::CurveCount() const
{
    ULONG curves = 0;
    for (const PathFigure& figure : figures_) {
        for (size_t i = 0; i < figure.runCount; ++i) {
            const PathRun& run = runs_[figure.firstRun + i];
            const size_t segmentPoints = i == 0 ? run.count - 1 : run.count;
            curves += static_cast<ULONG>(run.bezier ? segmentPoints / 3 : segmentPoints);
        }
        curves += figure.closed ? 1 : 0;  // the closing line
    }
    return curves;
}

// Bezier control points are included, so the box holds the curve but may be larger than it.
RECTFX PathShape::Bounds() const
{
    if (points_.empty())
        return RECTFX{0, 0, 0, 0};
    RECTFX bounds{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const POINTFIX& p : points_) {
        bounds.xLeft = std::min(bounds.xLeft, p.x);
        bounds.yTop = std::min(bounds.yTop, p.y);
        bounds.xRight = std::max(bounds.xRight, p.x);
        bounds.yBottom = std::max(bounds.yBottom, p.y);
    }
    // Makes the far edges exclusive: a lone point at (16,16) gives 16, 16, 17, 17.
    bounds.xRight += 1;
    bounds.yBottom += 1;
    return bounds;
}

PathShape PathShape::Flattened() const
{
    PathShape flat;
    for (const PathFigure& figure : figures_) {
        flat.MoveTo(points_[runs_[figure.firstRun].first]);
        for (size_t i = 0; i < figure.runCount; ++i) {
            const PathRun& run = runs_[figure.firstRun + i];
            const size_t skip = i == 0 ? 1 : 0;
            if (!run.bezier) {
                flat.LineTo(&points_[run.first + skip], run.count - skip);
                continue;
            }
            std::vector<POINTFIX> lines;
            for (size_t k = skip; k + 3 <= run.count; k += 3) {
                // The curve starts at flat.current_, the end of what was emitted last; a later run
                // does not store its own start point.
                const POINTFIX curve[4] = {flat.current_, points_[run.first + k], points_[run.first + k + 1],
                                           points_[run.first + k + 2]};
                lines.clear();
                FlattenCurve(curve, 0, &lines);
                flat.LineTo(lines.data(), lines.size());
            }
        }
        if (figure.closed)
            flat.CloseFigure();
    }
    // Keeps the source's position for Current(); further segments open a new figure in the copy.
    flat.current_ = current_;
    flat.figureStart_ = figureStart_;
    flat.figureOpen_ = false;
    return flat;
}

void PathDeleter::operator()(EnginePath* path) const
{
    {
        // Unregistered before the memory is freed. In the other order, a new path could get the
        // same address and lose its entry here.
        std::lock_guard lock(g_pathLock);
        g_paths.erase(path);
    }
    delete path;
}

OwnedPath MakePath(PathShape shape, FLONG hints)
{
    OwnedPath path(new (std::nothrow) EnginePath);
    if (path == nullptr)
        return path;
    path->shape = std::move(shape);
    // PO_BEZIERS is derived from the shape, and left out when the caller hints PO_ELLIPSE.
    path->po.fl = hints | (path->shape.HasCurves() && (hints & PO_ELLIPSE) == 0 ? PO_BEZIERS : 0);
    path->po.cCurves = path->shape.CurveCount();
    // The guard is declared after path, so if insert throws, the lock is released before the
    // path's deleter takes it.
    std::lock_guard lock(g_pathLock);
    g_paths.insert(path.get());
    return path;
}

// The cast relies on po being at offset 0 and reads nothing; the result is used only if the
// address is registered.
EnginePath* PathOf(PATHOBJ* ppo)
{
    auto* path = reinterpret_cast<EnginePath*>(ppo);  // po is the first member
    return ppo != nullptr && IsRegistered(path) ? path : nullptr;
}

size_t LivePathCount()
{
    std::lock_guard lock(g_pathLock);
    return g_paths.size();
}

ULONG PathBatchLimit()
{
    std::lock_guard lock(g_pathLock);
    return g_batchLimit;
}

}  // namespace host::internal

namespace host {

// Read anew for each batch, so a change also affects an enumeration already under way.
__attribute__((visibility("default"))) void SetPathBatchLimit(ULONG points)
{
    std::lock_guard lock(g_pathLock);
    g_batchLimit = points;
}

}  // namespace host

static_assert(offsetof(EnginePath, po) == 0, "a PATHOBJ* is its EnginePath");

WINHOSTAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo)
{
    HOST_FAULT_SITE("PATHOBJ_vEnumStart");
    if (EnginePath* path = host::internal::PathOf(ppo)) {
        path->nextFigure = 0;
        path->nextRun = 0;
        path->nextPoint = 0;
    }
}

// Returns TRUE while more batches follow, so the last batch arrives together with FALSE and the
// caller must still use it. Further calls give an empty PATHDATA and FALSE until the enumeration
// is restarted.
WINHOSTAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd)
{
    HOST_FAULT_SITE("PATHOBJ_bEnum");
    EnginePath* path = host::internal::PathOf(ppo);
    if (ppd == nullptr)
        return FALSE;
    *ppd = PATHDATA{0, 0, nullptr};
    if (path == nullptr)
        return FALSE;
    const PathShape& shape = path->shape;
    const std::vector<PathRun>& runs = shape.Runs();
    if (path->nextRun >= runs.size())
        return FALSE;
    // The figure of the next run, and whether that run is its first and last.
    const std::vector<PathFigure>& figures = shape.Figures();
    // nextRun counts across the whole shape, and the figure catches up here: if figure 0 has runs
    // 0 and 1, nextRun 2 moves on to figure 1.
    while (path->nextFigure + 1 < figures.size() &&
           path->nextRun >= figures[path->nextFigure].firstRun + figures[path->nextFigure].runCount)
        ++path->nextFigure;
    const PathFigure* figure = &figures[path->nextFigure];
    const PathRun& run = runs[path->nextRun];
    const bool figureStart = path->nextRun == figure->firstRun && path->nextPoint == 0;
    // A split run carries its flags on the right pieces: 7 Bezier points in one open figure with a
    // limit of 4 give 4 points with PD_BEGINSUBPATH, then 3 with PD_ENDSUBPATH, both with
    // PD_BEZIERS.
    const size_t take = BatchSize(run, path->nextPoint, figureStart, host::internal::PathBatchLimit());
    const bool lastOfRun = path->nextPoint + take == run.count;
    const bool lastOfFigure = lastOfRun && path->nextRun + 1 == figure->firstRun + figure->runCount;
    ppd->flags = (figureStart ? PD_BEGINSUBPATH | PD_RESETSTYLE : 0) | (run.bezier ? PD_BEZIERS : 0) |
                 (lastOfFigure ? PD_ENDSUBPATH : 0) | (lastOfFigure && figure->closed ? PD_CLOSEFIGURE : 0);
    ppd->count = static_cast<ULONG>(take);
    // Points straight into the shape's storage, so the batch is valid only until the path is
    // changed or deleted.
    ppd->pptfx = const_cast<POINTFIX*>(&shape.Points()[run.first + path->nextPoint]);
    path->nextPoint += take;
    if (lastOfRun) {
        ++path->nextRun;
        path->nextPoint = 0;
    }
    return path->nextRun < runs.size() ? TRUE : FALSE;
}

WINHOSTAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx)
{
    HOST_FAULT_SITE("PATHOBJ_vGetBounds");
    if (prectfx == nullptr)
        return;
    const EnginePath* path = host::internal::PathOf(ppo);
    *prectfx = path != nullptr ? path->shape.Bounds() : RECTFX{0, 0, 0, 0};
}

WINHOSTAPI PATHOBJ* APIENTRY EngCreatePath()
{
    HOST_FAULT_SITE("EngCreatePath");
    if (host::internal::FailureDue("EngCreatePath"))
        return nullptr;
    // release() hands ownership to the driver, which must call EngDeletePath to free the path.
    EnginePath* path = host::internal::MakePath(PathShape{}, 0).release();
    return path != nullptr ? &path->po : nullptr;
}

WINHOSTAPI VOID APIENTRY EngDeletePath(PATHOBJ* ppo)
{
    HOST_FAULT_SITE("EngDeletePath");
    if (EnginePath* path = host::internal::PathOf(ppo))
        host::internal::PathDeleter{}(path);
}

namespace {

// A driver's path changes: its counts follow the new figures and enumeration starts over.
BOOL Changed(EnginePath* path)
{
    // Recomputes only PO_BEZIERS and keeps the other flags.
    path->po.fl = (path->po.fl & ~PO_BEZIERS) | (path->shape.HasCurves() ? PO_BEZIERS : 0);
    path->po.cCurves = path->shape.CurveCount();
    // Positions from before the change may no longer fit the runs, so the next batch is the first
    // one again.
    path->nextFigure = 0;
    path->nextRun = 0;
    path->nextPoint = 0;
    return TRUE;
}

}  // namespace

WINHOSTAPI BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx)
{
    HOST_FAULT_SITE("PATHOBJ_bMoveTo");
    EnginePath* path = host::internal::PathOf(ppo);
    if (path == nullptr)
        return FALSE;
    path->shape.MoveTo(ptfx);
    return Changed(path);
}

WINHOSTAPI BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx)
{
    HOST_FAULT_SITE("PATHOBJ_bPolyLineTo");
    EnginePath* path = host::internal::PathOf(ppo);
    // A null pointer is accepted with a count of 0, which adds nothing but still restarts the
    // enumeration.
    if (path == nullptr || (pptfx == nullptr && cptfx != 0))
        return FALSE;
    path->shape.LineTo(pptfx, cptfx);
    return Changed(path);
}

WINHOSTAPI BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx)
{
    HOST_FAULT_SITE("PATHOBJ_bPolyBezierTo");
    EnginePath* path = host::internal::PathOf(ppo);
    // Refuses an incomplete triple outright, where BezierTo would drop the extra points: 4 points
    // return FALSE and leave the path as it was.
    if (path == nullptr || (pptfx == nullptr && cptfx != 0) || cptfx % 3 != 0)
        return FALSE;
    path->shape.BezierTo(pptfx, cptfx);
    return Changed(path);
}

WINHOSTAPI BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ* ppo)
{
    HOST_FAULT_SITE("PATHOBJ_bCloseFigure");
    EnginePath* path = host::internal::PathOf(ppo);
    if (path == nullptr)
        return FALSE;
    // Without an open figure nothing is closed, yet the call still returns TRUE; closing one adds
    // its closing line to cCurves.
    path->shape.CloseFigure();
    return Changed(path);
}
