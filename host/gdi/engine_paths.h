// The engine's paths: the geometry GDI keeps for a DC's path and for each drawing call (a
// PathShape, copyable), and the PATHOBJ a driver enumerates over one (an EnginePath).
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <vector>

namespace host::internal {

// Figures in FIX device coordinates. A figure's points are stored in order, its start point
// first, and each run is a stretch of them that is all lines or all Bezier triples.
struct PathRun {
    bool bezier = false;
    size_t first = 0;  // the run's first point (for a figure's first run, the start point)
    size_t count = 0;
};
struct PathFigure {
    size_t firstRun = 0;
    size_t runCount = 0;
    bool closed = false;
};

class PathShape {
public:
    // A new figure starts at p once a segment follows (a lone move leaves nothing).
    void MoveTo(POINTFIX p);
    void LineTo(const POINTFIX* points, size_t count);
    void BezierTo(const POINTFIX* points, size_t count);  // whole triples only
    // Closes the open figure; the next segment starts a new figure at its start point.
    void CloseFigure();
    // Closes every open figure (filling treats each figure as closed).
    void CloseAll();
    // Adds the other shape's figures after these.
    void Append(const PathShape& other);
    void Offset(FIX dx, FIX dy);
    bool Empty() const { return figures_.empty(); }
    bool HasCurves() const;
    bool AllIntegers() const;
    ULONG CurveCount() const;
    RECTFX Bounds() const;  // lower-right exclusive; all zero when empty
    // The same figures with every Bezier replaced by the lines GDI would draw for it.
    PathShape Flattened() const;
    POINTFIX Current() const { return current_; }

    const std::vector<POINTFIX>& Points() const { return points_; }
    const std::vector<PathRun>& Runs() const { return runs_; }
    const std::vector<PathFigure>& Figures() const { return figures_; }

private:
    void Segments(const POINTFIX* points, size_t count, bool bezier);

    std::vector<POINTFIX> points_;
    std::vector<PathRun> runs_;
    std::vector<PathFigure> figures_;
    POINTFIX current_{0, 0};
    POINTFIX figureStart_{0, 0};
    bool figureOpen_ = false;  // the last figure takes further segments
};

// A PATHOBJ over a shape. fl holds the shape's PO_BEZIERS and the hints the caller adds.
struct EnginePath {
    PATHOBJ po{};
    PathShape shape;
    size_t nextFigure = 0;  // enumeration: the figure, the run and the point within it
    size_t nextRun = 0;
    size_t nextPoint = 0;
};

// Registered paths only: a PATHOBJ the engine did not hand out is never trusted.
struct PathDeleter {
    void operator()(EnginePath* path) const;
};
using OwnedPath = std::unique_ptr<EnginePath, PathDeleter>;
OwnedPath MakePath(PathShape shape, FLONG hints);  // NULL when out of memory
EnginePath* PathOf(PATHOBJ* ppo);
size_t LivePathCount();
// At most this many points in one PATHDATA batch (0: a whole run per batch).
ULONG PathBatchLimit();

}  // namespace host::internal
