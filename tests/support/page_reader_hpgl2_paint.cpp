// How HP-GL/2 objects paint in the page reader: the selected pen's colour through the
// screens and fill types, its width and line type, the clip of the picture frame and
// the soft-clip window, pen moves with their pending stroke and the polygon buffer.
#include <algorithm>
#include <cmath>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The eight fixed line types as percentages of the pattern: on, off, on, ...
const std::vector<double> kDefaultLineTypes[8] = {
    {0, 100},
    {50, 50},
    {70, 30},
    {80, 10, 0, 10},
    {70, 10, 10, 10},
    {50, 10, 10, 10, 10, 10},
    {70, 10, 0, 10, 0, 10},
    {50, 10, 0, 10, 10, 10, 0, 10},
};

// --- pens, colours and paints

uint32_t Shade(uint32_t colour, double percent)
{
    const double t = std::clamp(percent, 0.0, 100.0) / 100;
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double c = (colour >> shift) & 0xFF;
        out = out << 8 | static_cast<uint32_t>(std::lround(255 - (255 - c) * t));
    }
    return out;
}

bool PenColour(const Reader& r, uint32_t* colour)
{
    const std::vector<uint32_t>& colours = r.palettes.active.colours;
    if (r.gl.selectedPen < 0 || colours.empty())
        return false;
    const uint32_t c = colours[static_cast<size_t>(r.gl.selectedPen) % colours.size()];
    *colour = r.pcl.monochrome ? GreyOf(c) : c;
    return true;
}

double PenWidthPixels(const Reader& r, const Transforms& t)
{
    const Hpgl2State& gl = r.gl;
    const auto own = gl.penWidthOf.find(gl.selectedPen);
    const double width = own != gl.penWidthOf.end() ? own->second : gl.penWidth;
    double pixels = gl.widthUnit == 0 ? width / kMmPerInch * r.options->dpi
                                      : width / 100 * DiagonalPlu(gl) * PixelsPerPlu(t);
    return std::max(pixels, 1.0);   // a printer draws at least one dot
}

double PatternPixels(const Reader& r, const Transforms& t)
{
    const LineType& lt = r.gl.lineType;
    return lt.mode == 1 ? lt.length / kMmPerInch * r.options->dpi : lt.length / 100 * DiagonalPlu(r.gl) * PixelsPerPlu(t);
}

const std::vector<double>& PatternOf(const Reader& r, int type)
{
    const size_t index = static_cast<size_t>(std::abs(type) - 1);
    const std::vector<double>& user = r.gl.userLineTypes[index];
    return user.empty() ? kDefaultLineTypes[index] : user;
}

StrokeStyle StyleOf(const Reader& r, const Transforms& t, double patternScale)
{
    const Hpgl2State& gl = r.gl;
    StrokeStyle style;
    style.width = PenWidthPixels(r, t);
    style.cap = gl.cap;
    style.join = gl.join;
    style.miterLimit = gl.miterLimit;
    if (!gl.lineType.solid && gl.lineType.type != 0) {
        const double length = PatternPixels(r, t) * patternScale;
        for (double percent : PatternOf(r, gl.lineType.type))
            style.dashes.push_back(percent / 100 * length);
    }
    return style;
}

Paint PaintOf(const Reader& r, uint32_t colour)
{
    Paint paint;
    paint.colour = colour;
    paint.whiteTransparent = r.gl.transparent;
    paint.rop = r.gl.rop;
    return paint;
}

Rect PageRect(const Reader& r)
{
    return {0, 0, static_cast<double>(r.canvas.width), static_cast<double>(r.canvas.height)};
}

// The picture frame, and the soft-clip window inside it.
Rect ClipRect(const Reader& r, const Transforms& t)
{
    const double dpi = r.options->dpi;
    const double left = (LogicalLeft(r) + r.pcl.frameAnchor.x) * dpi;
    const double top = (LogicalTop(r) + r.pcl.frameAnchor.y) * dpi;
    Rect clip = Intersect(PageRect(r), {left, top, left + r.pcl.frameWidth * dpi, top + r.pcl.frameHeight * dpi});
    if (r.gl.windowSet) {
        const Point a = t.pluToPixel.Apply(r.gl.windowLow), b = t.pluToPixel.Apply(r.gl.windowHigh);
        clip = Intersect(clip, {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return clip;
}

void Drawn(Reader& r, bool ok)
{
    if (!ok)
        Report(r, r.commandOffset, "drawing", "coordinates beyond the reader's range; not drawn");
}

// A pen-down run that never moved: a dot of the pen's width.
void Dot(Reader& r, const Transforms& t, Point at, const Paint& paint)
{
    const double half = PenWidthPixels(r, t) / 2;
    Figure dot;
    if (r.gl.cap == Cap::Round || r.gl.cap == Cap::Triangle) {
        for (int i = 0; i < 32; ++i) {
            const double a = 2 * kPi * i / 32;
            dot.points.push_back({at.x + half * std::cos(a), at.y + half * std::sin(a)});
        }
    } else {
        dot.points = {{at.x - half, at.y - half}, {at.x + half, at.y - half}, {at.x + half, at.y + half},
                      {at.x - half, at.y + half}};
    }
    dot.drawn.assign(dot.points.size(), true);
    dot.closed = true;
    Drawn(r, FillOutline(r.canvas, {dot}, true, ClipRect(r, t), paint));
}

double PathLength(const std::vector<Point>& points)
{
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

// The colour strokes take: the pen through the screened-vector setting.
bool StrokeColour(Reader& r, uint32_t* colour)
{
    if (!PenColour(r, colour))
        return false;
    if (r.gl.screenType == 1) {
        *colour = Shade(*colour, r.gl.screenLevel);
    } else if (r.gl.screenType != 0) {
        Report(r, r.commandOffset, "SV" + std::to_string(r.gl.screenType),
               "screened vectors drawn solid by the reader");
    }
    return true;
}

// Strokes one run with the current line type; adaptive types fit whole patterns per segment.
void StrokeRun(Reader& r, const Transforms& t, const std::vector<Point>& run, bool closed, double offset,
               const Paint& paint)
{
    const Rect clip = ClipRect(r, t);
    if (!r.gl.lineType.solid && r.gl.lineType.type < 0) {
        const double pattern = PatternPixels(r, t);
        std::vector<Point> points = run;
        if (closed)
            points.push_back(run.front());
        for (size_t i = 1; i < points.size(); ++i) {
            const double length = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
            const double count = std::max(1.0, std::round(length / pattern));
            Figure segment{{points[i - 1], points[i]}, {false, true}, false};
            Drawn(r, StrokeOutline(r.canvas, {segment}, StyleOf(r, t, length / (count * pattern)), clip, paint));
        }
        return;
    }
    Figure figure{run, std::vector<bool>(run.size(), true), closed};
    StrokeStyle style = StyleOf(r, t, 1);
    style.dashOffset = offset;
    Drawn(r, StrokeOutline(r.canvas, {figure}, style, clip, paint));
}
}  // namespace

// --- strokes, moves and the polygon buffer

void FlushStroke(Reader& r)
{
    std::vector<Point> run;
    run.swap(r.gl.stroke);
    uint32_t colour;
    if (run.size() < 2 || !StrokeColour(r, &colour) || !EnsureCanvas(r))
        return;
    MarkPage(r);
    const Transforms t = CurrentTransforms(r);
    const Paint paint = PaintOf(r, colour);
    const double length = PathLength(run);
    if (length == 0) {
        Dot(r, t, run.front(), paint);
        return;
    }
    StrokeRun(r, t, run, false, r.gl.residue, paint);
    if (!r.gl.lineType.solid && r.gl.lineType.type > 0) {
        const double pattern = PatternPixels(r, t);
        r.gl.residue = pattern > 0 ? std::fmod(r.gl.residue + length, pattern) : 0;
    }
}

void MovePen(Reader& r, const Transforms& t, Point plu, bool down)
{
    Hpgl2State& gl = r.gl;
    const Point to = t.pluToPixel.Apply(plu);
    if (gl.polygonMode) {
        if (gl.polygon.empty())
            gl.polygon.push_back(Figure{{t.pluToPixel.Apply(gl.pen)}, {false}, false});
        Figure& last = gl.polygon.back();
        if (down) {
            last.points.push_back(to);
            last.drawn.push_back(true);
        } else if (last.points.size() == 1) {
            last.points[0] = to;
        } else {
            gl.polygon.push_back(Figure{{to}, {false}, false});
        }
    } else if (down) {
        if (gl.stroke.empty())
            gl.stroke.push_back(t.pluToPixel.Apply(gl.pen));
        gl.stroke.push_back(to);
    } else {
        FlushStroke(r);
    }
    gl.pen = plu;
    gl.penDown = down;
}

// PM1 and PM2: the open subpolygon closes; PM1 starts the next at the pen.
void PolygonClose(Reader& r, const Transforms& t, bool leave)
{
    Hpgl2State& gl = r.gl;
    if (!gl.polygonMode)
        return;
    if (!gl.polygon.empty()) {
        Figure& last = gl.polygon.back();
        if (last.points.size() > 1)
            last.closed = true;
        else
            gl.polygon.pop_back();
    }
    if (leave)
        gl.polygonMode = false;
    else
        gl.polygon.push_back(Figure{{t.pluToPixel.Apply(gl.pen)}, {false}, false});
}

void FillShape(Reader& r, const Transforms& t, const Outline& outline, bool winding, const Hpgl2Command& c)
{
    uint32_t colour;
    if (!PenColour(r, &colour) || outline.empty() || !EnsureCanvas(r))
        return;
    MarkPage(r);
    const Rect clip = ClipRect(r, t);
    const Hpgl2State& gl = r.gl;
    switch (gl.fillType) {
    case 1:
    case 2: Drawn(r, FillOutline(r.canvas, outline, winding, clip, PaintOf(r, colour))); return;
    case 10:
        Drawn(r, FillOutline(r.canvas, outline, winding, clip, PaintOf(r, Shade(colour, gl.shading))));
        return;
    case 3:
    case 4: {
        const size_t k = gl.fillType == 3 ? 0 : 1;
        double spacing = gl.hatchSpacing[k];   // plu when given without scaling, else user units
        Affine toPlu = gl.hatchSpacingInPlu[k] ? Affine{} : t.userToPlu;
        if (spacing <= 0) {
            spacing = DiagonalPlu(gl) / 100;
            toPlu = Affine{};
        }
        const Point anchor = t.pluToPixel.Apply(gl.anchorCorner);
        const Affine toPixel = Compose(toPlu, t.pluToPixel);
        for (int pass = 0; pass < (gl.fillType == 4 ? 2 : 1); ++pass) {
            const double a = (gl.hatchAngle[k] + 90.0 * pass) * kPi / 180;
            const Point along = toPixel.Linear({std::cos(a), std::sin(a)});
            const Point step = toPixel.Linear({-std::sin(a) * spacing, std::cos(a) * spacing});
            Drawn(r, HatchOutline(r.canvas, outline, winding, anchor, along, step, StyleOf(r, t, 1), clip,
                                  PaintOf(r, colour)));
        }
        return;
    }
    case 22: {
        const UserPattern* pattern = FindUserPattern(r, ToInt(gl.fillOption));
        if (pattern == nullptr) {
            Report(r, c.offset, c.name + " with FT22," + std::to_string(ToInt(gl.fillOption)),
                   "no such user pattern was downloaded; drawn solid");
            break;
        }
        Paint paint = PaintOf(r, colour);
        paint.pattern = pattern;
        paint.patternScale = pattern->dpi / r.options->dpi;
        Drawn(r, FillOutline(r.canvas, outline, winding, clip, paint));
        return;
    }
    default:
        Report(r, c.offset, c.name + " with FT" + std::to_string(gl.fillType),
               "this fill type is drawn solid by the reader");
        break;
    }
    Drawn(r, FillOutline(r.canvas, outline, winding, clip, PaintOf(r, colour)));
}

void FillWithPen(Reader& r, const Transforms& t, const Outline& outline)
{
    uint32_t colour;
    if (outline.empty() || !StrokeColour(r, &colour) || !EnsureCanvas(r))
        return;
    MarkPage(r);
    Drawn(r, FillOutline(r.canvas, outline, true, ClipRect(r, t), PaintOf(r, colour)));
}

void EdgeShape(Reader& r, const Transforms& t, const Outline& outline)
{
    uint32_t colour;
    if (outline.empty() || !StrokeColour(r, &colour) || !EnsureCanvas(r))
        return;
    MarkPage(r);
    const Paint paint = PaintOf(r, colour);
    for (const Figure& figure : outline) {
        if (figure.points.size() < 2)
            continue;
        // Runs of drawn edges; a figure drawn all round keeps its joins.
        bool all = figure.closed;
        for (size_t i = 1; i < figure.points.size() && all; ++i)
            all = figure.drawn[i];
        if (all) {
            StrokeRun(r, t, figure.points, true, 0, paint);
            continue;
        }
        std::vector<Point> run;
        for (size_t i = 1; i < figure.points.size(); ++i) {
            if (!figure.drawn[i]) {
                if (run.size() > 1)
                    StrokeRun(r, t, run, false, 0, paint);
                run.clear();
                continue;
            }
            if (run.empty())
                run.push_back(figure.points[i - 1]);
            run.push_back(figure.points[i]);
        }
        if (figure.closed) {
            if (run.empty())
                run.push_back(figure.points.back());
            run.push_back(figure.points.front());
        }
        if (run.size() > 1)
            StrokeRun(r, t, run, false, 0, paint);
    }
}

}  // namespace page_reader
