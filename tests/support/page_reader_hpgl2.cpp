// HP-GL/2 for the page reader: the command syntax, the coordinate chain (user units,
// plotter units, RO, the picture frame, pixels) and the commands; how the objects
// paint is in page_reader_hpgl2_paint.cpp, the shapes in page_reader_hpgl2_draw.cpp.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

constexpr double kDefaultWidthMm = 0.35;
constexpr double kDefaultWidthPercent = 0.1;

// The plot size in plotter units, or the frame size where no plot size was given. The lower bound
// of 1 keeps the division in CurrentTransforms away from zero.
Point PlotExtent(const Reader& r)
{
    const double w = (r.pcl.plotWidth > 0 ? r.pcl.plotWidth : r.pcl.frameWidth) * kPluPerInch;
    const double h = (r.pcl.plotHeight > 0 ? r.pcl.plotHeight : r.pcl.frameHeight) * kPluPerInch;
    return {std::max(w, 1.0), std::max(h, 1.0)};
}

// The extent of the plot in the rotated system.
Point RotatedExtent(const Reader& r)
{
    // A quarter turn swaps the sides: a 1000 by 2000 plot is 2000 wide and 1000 high to the
    // rotated commands.
    const Point e = PlotExtent(r);
    return r.gl.rotation == 90 || r.gl.rotation == 270 ? Point{e.y, e.x} : e;
}

// Rotated plotter units to the unrotated system (origin at the frame's lower left, y up).
Affine RotationAffine(const Reader& r, int rotation)
{
    const Point e = PlotExtent(r);
    Affine a;
    switch (rotation) {
    // A point (x, y) goes to (e.x - y, x), so the rotated origin is the frame's lower right corner
    // and the rotated x axis runs upwards.
    case 90: a = {0, -1, 1, 0, e.x, 0}; break;
    case 180: a = {-1, 0, 0, -1, e.x, e.y}; break;
    case 270: a = {0, 1, -1, 0, 0, e.y}; break;
    default: break;
    }
    return a;
}

// Builds the SC mapping from the current P1 and P2, so a later IP or IR also moves what user
// coordinates mean. Scale refuses ranges of zero length, which keeps the divisors here from being
// zero.
Affine UserToPlu(const Hpgl2State& gl)
{
    const std::array<double, 4>& s = gl.scale;
    Affine a;
    switch (gl.scaling) {
    case Scaling::Off: break;
    case Scaling::Anisotropic: {
        // With P1 at (0, 0), P2 at (1000, 2000) and both ranges 0 to 100, one user unit is 10 by
        // 20 plotter units and (50, 50) lands at (500, 1000).
        const double sx = (gl.p2.x - gl.p1.x) / (s[1] - s[0]), sy = (gl.p2.y - gl.p1.y) / (s[3] - s[2]);
        a = {sx, 0, 0, sy, gl.p1.x - s[0] * sx, gl.p1.y - s[2] * sy};
        break;
    }
    case Scaling::Isotropic: {
        const double sx0 = (gl.p2.x - gl.p1.x) / (s[1] - s[0]), sy0 = (gl.p2.y - gl.p1.y) / (s[3] - s[2]);
        // The smaller scale serves both axes, while each keeps its own sign so that mirrored axes
        // stay mirrored. In the case of 10 by 20 units the scale is 10, and 1000 units are spare
        // in y; with isoBottom at 50 the user origin moves up to y = 500.
        const double unit = std::min(std::fabs(sx0), std::fabs(sy0));
        const double sx = std::copysign(unit, sx0), sy = std::copysign(unit, sy0);
        const double spareX = (gl.p2.x - gl.p1.x) - (s[1] - s[0]) * sx;
        const double spareY = (gl.p2.y - gl.p1.y) - (s[3] - s[2]) * sy;
        a = {sx, 0, 0, sy, gl.p1.x + spareX * gl.isoLeft / 100 - s[0] * sx,
             gl.p1.y + spareY * gl.isoBottom / 100 - s[2] * sy};
        break;
    }
    case Scaling::PointFactor:
        // Here s[1] and s[3] are plotter units per user unit rather than range ends, and the user
        // point (s[0], s[2]) lies on P1.
        a = {s[1], 0, 0, s[3], gl.p1.x - s[0] * s[1], gl.p1.y - s[2] * s[3]};
        break;
    }
    return a;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

}  // namespace

// --- transforms

Affine Invert(const Affine& a)
{
    const double det = a.xx * a.yy - a.xy * a.yx;
    // A transform that flattens the plane has no inverse, as when P1 and P2 share a coordinate
    // under scaling. The default transform is returned, the one UserToPlu gives with scaling off.
    if (det == 0)
        return Affine{};
    Affine inv;
    inv.xx = a.yy / det;
    inv.xy = -a.xy / det;
    inv.yx = -a.yx / det;
    inv.yy = a.xx / det;
    inv.x0 = -(inv.xx * a.x0 + inv.xy * a.y0);
    inv.y0 = -(inv.yx * a.x0 + inv.yy * a.y0);
    return inv;
}

// Computed afresh from the state at each call and not cached. A command that changes P1, P2, the
// scale or the rotation must ask again before converting further points.
Transforms CurrentTransforms(const Reader& r)
{
    Transforms t;
    t.userToPlu = UserToPlu(r.gl);
    t.pluToUser = Invert(t.userToPlu);
    const Point e = PlotExtent(r);
    const double dpi = r.options->dpi;
    const double left = (LogicalLeft(r) + r.pcl.frameAnchor.x) * dpi;
    const double top = (LogicalTop(r) + r.pcl.frameAnchor.y) * dpi;
    // The plot is stretched to the picture frame on each axis separately: a plot twice as wide as
    // its frame is drawn at half width.
    const double sx = r.pcl.frameWidth * dpi / e.x, sy = r.pcl.frameHeight * dpi / e.y;
    // Plotter units count upwards from the lower edge and pixels downwards from the top, hence the
    // negative scale and the offset to the bottom of the frame.
    const Affine frame{sx, 0, 0, -sy, left, top + r.pcl.frameHeight * dpi};
    t.pluToPixel = Compose(RotationAffine(r, r.gl.rotation), frame);
    return t;
}

// The square root of the area scale gives one factor for lengths such as pen widths. Axis scales
// of 0.1 and 0.4 give 0.2, and rotation does not change it.
double PixelsPerPlu(const Transforms& t)
{
    const Affine& a = t.pluToPixel;
    return std::sqrt(std::fabs(a.xx * a.yy - a.xy * a.yx));
}

// The P1 to P2 distance, which HP-GL/2 takes as the base for relative widths and pattern lengths.
// Corners 300 and 400 units apart give 500.
double DiagonalPlu(const Hpgl2State& gl)
{
    return std::hypot(gl.p2.x - gl.p1.x, gl.p2.y - gl.p1.y);
}

Point Hpgl2PenInView(const Reader& r)
{
    const Point px = CurrentTransforms(r).pluToPixel.Apply(r.gl.pen);
    return {px.x / r.options->dpi, px.y / r.options->dpi};
}

namespace {

// --- commands

using Hpgl2Handler = void (*)(Reader&, const Hpgl2Command&);

void Ignore(Reader&, const Hpgl2Command&) {}

// Unlike NotModelled this also marks the page, because the command would have put something on the
// sheet.
void NotRendered(Reader& r, const Hpgl2Command& c)
{
    Report(r, c.offset, c.name, "not rendered by the reader yet");
    MarkPage(r);
}

void NotModelled(Reader& r, const Hpgl2Command& c)
{
    Report(r, c.offset, c.name, "not modelled by the reader");
}

void ResetLineAndFill(Hpgl2State& gl)
{
    gl.lineType = LineType{};
    gl.savedLineType = LineType{};
    gl.residue = 0;
    for (std::vector<double>& user : gl.userLineTypes)
        user.clear();
    gl.cap = Cap::Butt;
    gl.join = Join::Miter;
    gl.miterLimit = 5;
    gl.fillType = 1;
    gl.fillOption = 0;
    gl.hatchSpacing = {0, 0};
    gl.hatchAngle = {0, 0};
    gl.shading = 100;
    gl.screenType = 0;
    gl.screenLevel = 100;
    gl.transparent = true;
    gl.rop = kDefaultRop;
    gl.anchorCorner = {};
    gl.rangeLow = {0, 0, 0};
    gl.rangeHigh = {255, 255, 255};
    gl.labelTerminator = 0x03;
    gl.labelRun = 1;
    gl.labelRise = 0;
    gl.labelMode = 0;
    gl.labelOrigin = 1;
}

// DF: the defaults that keep P1, P2, the pen, its widths, RO and the palette.
void Defaults(Reader& r, const Hpgl2Command&)
{
    Hpgl2State& gl = r.gl;
    ResetLineAndFill(gl);
    gl.scaling = Scaling::Off;
    gl.windowSet = false;
    gl.polygonMode = false;
    gl.polygon.clear();
    gl.relative = false;
}

// RunCommand has already flushed the pending stroke, which replacing the state would lose.
// Hpgl2FrameChanged has to follow the reset, since P2 depends on the frame and on the rotation
// just set back.
void Initialize(Reader& r, const Hpgl2Command&)
{
    Hpgl2State& gl = r.gl;
    gl = Hpgl2State{};
    Hpgl2FrameChanged(r);
    r.palettes.active = Hpgl2DefaultPalette(8);
}

void InputP1P2(Reader& r, const Hpgl2Command& c, bool percent)
{
    Hpgl2State& gl = r.gl;
    const Point e = RotatedExtent(r);
    // Reads the pair starting at parameter i. In percent mode with a 1000 by 2000 extent, 25,25
    // becomes (250, 500).
    const auto at = [&](size_t i) {
        return percent ? Point{c.Arg(i) / 100 * e.x, c.Arg(i + 1) / 100 * e.y} : Point{c.Arg(i), c.Arg(i + 1)};
    };
    if (c.Count() < 2) {
        gl.p1 = {0, 0};
        gl.p2 = e;
        return;
    }
    const Point p1 = at(0);
    if (c.Count() >= 4) {
        gl.p2 = at(2);
    } else {
        // When just P1 is given, P2 moves along and the size between them stays. P1 going from (0,
        // 0) to (100, 50) takes P2 from (1000, 1000) to (1100, 1050). This needs the old P1, which
        // is why gl.p1 is assigned last.
        gl.p2 = {gl.p2.x + p1.x - gl.p1.x, gl.p2.y + p1.y - gl.p1.y};
    }
    gl.p1 = p1;
}

void InputPoints(Reader& r, const Hpgl2Command& c)
{
    InputP1P2(r, c, false);
}

void InputPointsRelative(Reader& r, const Hpgl2Command& c)
{
    InputP1P2(r, c, true);
}

// A refused command returns before any field changes, so the former scaling stays whole. Types
// other than 1 and 2 are treated as anisotropic.
void Scale(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    if (c.Count() < 4) {
        gl.scaling = Scaling::Off;
        return;
    }
    const int type = ToInt(c.Arg(4, 0));
    const std::array<double, 4> values{c.Arg(0), c.Arg(1), c.Arg(2), c.Arg(3)};
    if (type == 2) {
        if (values[1] == 0 || values[3] == 0)
            return;
        gl.scaling = Scaling::PointFactor;
    } else {
        if (Near(values[0], values[1]) || Near(values[2], values[3]))
            return;
        gl.scaling = type == 1 ? Scaling::Isotropic : Scaling::Anisotropic;
        if (type == 1 && c.Count() >= 7) {
            gl.isoLeft = c.Arg(5);
            gl.isoBottom = c.Arg(6);
        } else {
            // Without explicit percentages the spare room is split evenly, which centres the
            // isotropic area between P1 and P2.
            gl.isoLeft = 50;
            gl.isoBottom = 50;
        }
    }
    gl.scale = values;
}

void InputWindow(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    if (c.Count() < 4) {
        gl.windowSet = false;
        return;
    }
    // The corners are converted at once, so a later SC does not move the window. They are then
    // sorted, because they may come in any order and a negative scale can swap them.
    const Transforms t = CurrentTransforms(r);
    const Point a = t.userToPlu.Apply({c.Arg(0), c.Arg(1)}), b = t.userToPlu.Apply({c.Arg(2), c.Arg(3)});
    gl.windowLow = {std::min(a.x, b.x), std::min(a.y, b.y)};
    gl.windowHigh = {std::max(a.x, b.x), std::max(a.y, b.y)};
    gl.windowSet = true;
}

// The pen keeps its place on the page; P1, P2 and the window keep their values.
void Rotate(Reader& r, const Hpgl2Command& c)
{
    const int angle = ToInt(c.Arg(0, 0));
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return;
    // Goes through the unrotated system to hold the pen in place. With a 1000 by 2000 plot,
    // turning from 0 to 90 changes a pen at (300, 0) to (0, 700), which is the same spot.
    const Point unrotated = RotationAffine(r, r.gl.rotation).Apply(r.gl.pen);
    r.gl.rotation = angle;
    r.gl.pen = Invert(RotationAffine(r, angle)).Apply(unrotated);
}

// Shared by PU, PD, PA and PR. A value of -1 for down or relative leaves that setting alone, so PA
// after PD still draws and PD after PR still takes relative pairs.
void PenMoves(Reader& r, const Hpgl2Command& c, int down, int relative)
{
    Hpgl2State& gl = r.gl;
    if (relative >= 0)
        gl.relative = relative == 1;
    if (down >= 0) {
        // The run so far ends here; the moves that follow are made with the pen up.
        if (down == 0)
            FlushStroke(r);
        gl.penDown = down == 1;
    }
    const Transforms t = CurrentTransforms(r);
    // A last coordinate without a partner is dropped.
    for (size_t i = 0; i + 1 < c.Count(); i += 2) {
        const Point value{c.args[i], c.args[i + 1]};
        Point plu;
        if (gl.relative) {
            // A displacement must not pick up the offset of the scale, so just the linear part
            // applies. The pen is read anew for each pair, as relative pairs follow on from one
            // another.
            const Point delta = t.userToPlu.Linear(value);
            plu = {gl.pen.x + delta.x, gl.pen.y + delta.y};
        } else {
            plu = t.userToPlu.Apply(value);
        }
        MovePen(r, t, plu, gl.penDown);
    }
}

void PenUp(Reader& r, const Hpgl2Command& c)
{
    PenMoves(r, c, 0, -1);
}

void PenDown(Reader& r, const Hpgl2Command& c)
{
    PenMoves(r, c, 1, -1);
}

void PlotAbsolute(Reader& r, const Hpgl2Command& c)
{
    PenMoves(r, c, -1, 0);
}

void PlotRelative(Reader& r, const Hpgl2Command& c)
{
    PenMoves(r, c, -1, 1);
}

void PolygonMode(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    const Transforms t = CurrentTransforms(r);
    const int mode = ToInt(c.Arg(0, 0));
    if (mode == 0) {
        gl.polygonMode = true;
        gl.polygon.clear();
        // The buffer holds pixels, so a later change of scale or rotation does not move points
        // already in it. The first point is the pen position, and its flag is false because no
        // edge leads to it.
        gl.polygon.push_back(Figure{{t.pluToPixel.Apply(gl.pen)}, {false}, false});
    } else if (mode == 1 || mode == 2) {
        PolygonClose(r, t, mode == 2);
    }
}

// Leaves out figures that are a lone starting point. The buffer itself is untouched, so FP and EP
// can both draw the same polygon.
Outline BufferedPolygon(const Reader& r)
{
    Outline outline;
    for (const Figure& figure : r.gl.polygon) {
        if (figure.points.size() > 1)
            outline.push_back(figure);
    }
    return outline;
}

void FillPolygon(Reader& r, const Hpgl2Command& c)
{
    // FP1 selects the winding rule; FP alone or with another value uses even-odd.
    FillShape(r, CurrentTransforms(r), BufferedPolygon(r), c.Arg(0, 0) == 1, c);
}

void EdgePolygon(Reader& r, const Hpgl2Command&)
{
    EdgeShape(r, CurrentTransforms(r), BufferedPolygon(r));
}

void SelectPen(Reader& r, const Hpgl2Command& c)
{
    const size_t size = r.palettes.active.colours.size();
    const int pen = ToInt(c.Arg(0, 0));
    // Pen numbers past the palette wrap round: with 8 colours SP10 selects pen 2. The size test
    // prevents a remainder by zero.
    r.gl.selectedPen = pen < 0 || size == 0 ? 0 : static_cast<int>(static_cast<size_t>(pen) % size);
    r.gl.residue = 0;
}

// With two parameters the width is for one pen; with one or none it is for all, and the widths of
// single pens are forgotten.
void PenWidth(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    const double width = c.Count() > 0 ? c.args[0] : (gl.widthUnit == 0 ? kDefaultWidthMm : kDefaultWidthPercent);
    if (c.Count() >= 2) {
        gl.penWidthOf[ToInt(c.args[1])] = width;
    } else {
        gl.penWidth = width;
        gl.penWidthOf.clear();
    }
    gl.residue = 0;
}

void WidthUnit(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    // The stored numbers mean millimetres or percent depending on this unit, so all widths go back
    // to the default of the new one.
    gl.widthUnit = c.Arg(0, 0) == 1 ? 1 : 0;
    gl.penWidth = gl.widthUnit == 0 ? kDefaultWidthMm : kDefaultWidthPercent;
    gl.penWidthOf.clear();
    gl.residue = 0;
}

void PenColourCommand(Reader& r, const Hpgl2Command& c)
{
    Palette& palette = r.palettes.active;
    if (palette.kind == PaletteKind::Simple)
        return;   // a simple colour palette keeps its colours
    if (c.Count() == 0) {
        for (size_t i = 0; i < palette.colours.size(); ++i)
            palette.colours[i] = DefaultHpgl2PenColour(i);
        return;
    }
    const int pen = ToInt(c.args[0]);
    if (pen < 0 || static_cast<size_t>(pen) >= palette.colours.size())
        return;
    // An incomplete colour sets this pen back to its default.
    if (c.Count() < 4) {
        palette.colours[static_cast<size_t>(pen)] = DefaultHpgl2PenColour(static_cast<size_t>(pen));
        return;
    }
    uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) {
        // Maps the value from the CR range to 0 to 255. With a range of 0 to 100, the value 50
        // gives 127.5, rounded to 128. A reversed range works too, as both differences change
        // sign; an empty one gives level 0 instead of dividing by zero.
        const double span = r.gl.rangeHigh[k] - r.gl.rangeLow[k];
        const double level = span != 0 ? (c.args[1 + k] - r.gl.rangeLow[k]) / span : 0;
        colour = colour << 8 | static_cast<uint32_t>(std::lround(std::clamp(level, 0.0, 1.0) * 255));
    }
    palette.colours[static_cast<size_t>(pen)] = colour;
}

void NumberOfPens(Reader& r, const Hpgl2Command& c)
{
    Palette& palette = r.palettes.active;
    if (palette.kind == PaletteKind::Simple)
        return;
    const double wanted = c.Count() > 0 ? c.args[0] : 8;
    if (wanted < 2)
        return;
    // The count is rounded up to a power of two, at most 32768: NP5 gives 8 pens. Pens that remain
    // keep their colours.
    size_t size = 2;
    while (size < wanted && size < 32768)
        size *= 2;
    const size_t old = palette.colours.size();
    palette.colours.resize(size);
    for (size_t i = old; i < size; ++i)
        palette.colours[i] = palette.kind == PaletteKind::Hpgl2 ? DefaultHpgl2PenColour(i) : kBlack;
}

void ColourRange(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    if (c.Count() < 6) {
        gl.rangeLow = {0, 0, 0};
        gl.rangeHigh = {255, 255, 255};
        return;
    }
    // The parameters come in pairs, low then high, for each primary. Colours already in the
    // palette stay; the range takes effect at the next PC.
    for (size_t k = 0; k < 3; ++k) {
        gl.rangeLow[k] = c.args[2 * k];
        gl.rangeHigh[k] = c.args[2 * k + 1];
    }
}

void LineTypeCommand(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    if (c.Count() == 0) {
        // The test keeps a second LT without parameters from overwriting the saved pattern with a
        // solid line. After LT2;LT;LT99 the line has type 2 again.
        if (!gl.lineType.solid)
            gl.savedLineType = gl.lineType;
        gl.lineType.solid = true;
        return;
    }
    const int type = ToInt(c.args[0]);
    if (type == 99) {
        // Has an effect just while the line is solid and a pattern was saved.
        if (gl.lineType.solid && !gl.savedLineType.solid)
            gl.lineType = gl.savedLineType;
        return;
    }
    if (type < -8 || type > 8)
        return;
    if (type == 0) {
        Report(r, c.offset, "LT0", "dots at the end points are drawn as solid lines by the reader");
        gl.lineType.solid = true;
        return;
    }
    // Length and mode left out of the command keep their former values.
    gl.lineType.solid = false;
    gl.lineType.type = type;
    if (c.Count() >= 2 && c.args[1] > 0)
        gl.lineType.length = c.args[1];
    if (c.Count() >= 3)
        gl.lineType.mode = c.args[2] == 1 ? 1 : 0;
    gl.residue = 0;
}

void UserLineType(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    if (c.Count() == 0) {
        for (std::vector<double>& user : gl.userLineTypes)
            user.clear();
        return;
    }
    // A negative type number addresses the same entry as its positive one.
    const int index = std::abs(ToInt(c.args[0]));
    if (index < 1 || index > 8)
        return;
    std::vector<double> gaps(c.args.begin() + 1, c.args.end());
    double total = 0;
    for (double g : gaps)
        total += std::max(0.0, g);
    std::vector<double>& user = gl.userLineTypes[static_cast<size_t>(index - 1)];
    user.clear();
    // The gaps are stored as percentages of the whole pattern: 10,10,20 becomes 25,25,50. Negative
    // gaps count as zero, and if nothing is left the entry stays empty, as UL without parameters
    // leaves it.
    if (total > 0) {
        for (double g : gaps)
            user.push_back(std::max(0.0, g) * 100 / total);
    }
    gl.residue = 0;
}

void LineAttributes(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    if (c.Count() == 0) {
        gl.cap = Cap::Butt;
        gl.join = Join::Miter;
        gl.miterLimit = 5;
        return;
    }
    static constexpr Cap kCaps[] = {Cap::Butt, Cap::Square, Cap::Triangle, Cap::Round};
    static constexpr Join kJoins[] = {Join::Miter, Join::MiterBevel, Join::Triangle,
                                      Join::Round, Join::Bevel,      Join::None};
    // Kind 1 is the cap, 2 the join and 3 the miter limit. The range checks also protect the table
    // lookups, since the values count from 1.
    for (size_t i = 0; i + 1 < c.Count(); i += 2) {
        const int kind = ToInt(c.args[i]);
        const int value = ToInt(c.args[i + 1]);
        if (kind == 1 && value >= 1 && value <= 4)
            gl.cap = kCaps[value - 1];
        else if (kind == 2 && value >= 1 && value <= 6)
            gl.join = kJoins[value - 1];
        else if (kind == 3 && c.args[i + 1] >= 1)
            gl.miterLimit = c.args[i + 1];
    }
    gl.residue = 0;
}

void FillTypeCommand(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    const int type = c.Count() > 0 ? ToInt(c.args[0]) : 1;
    switch (type) {
    case 1:
    case 2: break;
    case 3:
    case 4: {
        // Parallel and cross hatching each remember their own spacing and angle, so FT3 without
        // parameters brings back the last FT3 values even after an FT4.
        const size_t k = type == 3 ? 0 : 1;
        if (c.Count() >= 2) {
            gl.hatchSpacing[k] = c.args[1];
            // Records the unit in force when the spacing was given, since a later SC would change
            // how the bare number reads.
            gl.hatchSpacingInPlu[k] = gl.scaling == Scaling::Off;
        }
        if (c.Count() >= 3)
            gl.hatchAngle[k] = c.args[2];
        break;
    }
    case 10:
        if (c.Count() >= 2)
            gl.shading = c.args[1];
        break;
    case 11:
    case 21:
    case 22:
        if (c.Count() >= 2)
            gl.fillOption = c.args[1];
        break;
    // An unknown type leaves the whole fill setting as it was.
    default: return;
    }
    gl.fillType = type;
}

void ScreenedVectors(Reader& r, const Hpgl2Command& c)
{
    Hpgl2State& gl = r.gl;
    gl.screenType = c.Count() > 0 ? ToInt(c.args[0]) : 0;
    if (gl.screenType == 1)
        gl.screenLevel = c.Arg(1, 100);
}

void Transparency(Reader& r, const Hpgl2Command& c)
{
    r.gl.transparent = c.Arg(0, 1) != 0;
    r.gl.residue = 0;
}

void MergeControl(Reader& r, const Hpgl2Command& c)
{
    const bool on = c.Arg(0, 0) == 1;
    // Cut to the eight bits ApplyRop3 looks at. MC0 and a bare MC1 both give the default
    // operation.
    r.gl.rop = on ? ToInt(c.Arg(1, kDefaultRop)) & 0xFF : kDefaultRop;
}

void AnchorCorner(Reader& r, const Hpgl2Command& c)
{
    // Stored in plotter units, so a later SC does not move the anchor. Without parameters it is
    // the plotter-unit origin, whatever the user scale.
    r.gl.anchorCorner = c.Count() >= 2 ? CurrentTransforms(r).userToPlu.Apply({c.args[0], c.args[1]}) : Point{};
    r.gl.residue = 0;
}

void Circle(Reader& r, const Hpgl2Command& c)
{
    RunCircle(r, c);
}

void FillRectangleAbsolute(Reader& r, const Hpgl2Command& c)
{
    RunRectangle(r, c, false, true);
}

void FillRectangleRelative(Reader& r, const Hpgl2Command& c)
{
    RunRectangle(r, c, true, true);
}

void EdgeRectangleAbsolute(Reader& r, const Hpgl2Command& c)
{
    RunRectangle(r, c, false, false);
}

void EdgeRectangleRelative(Reader& r, const Hpgl2Command& c)
{
    RunRectangle(r, c, true, false);
}

void FillWedge(Reader& r, const Hpgl2Command& c)
{
    RunWedge(r, c, true);
}

void EdgeWedge(Reader& r, const Hpgl2Command& c)
{
    RunWedge(r, c, false);
}

void ArcAbsolute(Reader& r, const Hpgl2Command& c)
{
    RunArc(r, c, false);
}

void ArcRelative(Reader& r, const Hpgl2Command& c)
{
    RunArc(r, c, true);
}

void BezierAbsolute(Reader& r, const Hpgl2Command& c)
{
    RunBezier(r, c, false);
}

void BezierRelative(Reader& r, const Hpgl2Command& c)
{
    RunBezier(r, c, true);
}

// DI (absolute) and DR (relative, taken alike here): run and rise; none is the default.
void LabelDirection(Reader& r, const Hpgl2Command& c)
{
    // Both values are needed; with fewer the label runs horizontally to the right.
    r.gl.labelRun = c.Count() >= 2 ? c.Arg(0) : 1;
    r.gl.labelRise = c.Count() >= 2 ? c.Arg(1) : 0;
}

void LabelMode(Reader& r, const Hpgl2Command& c)
{
    r.gl.labelMode = static_cast<int>(c.Arg(0, 0));
}

void LabelOrigin(Reader& r, const Hpgl2Command& c)
{
    r.gl.labelOrigin = static_cast<int>(c.Arg(0, 1));
}

// SD: kind, value pairs; kinds 1 (symbol set), 4 (height) and 7 (typeface) are kept for the labels.
void StandardFont(Reader& r, const Hpgl2Command& c)
{
    for (size_t i = 0; i + 1 < c.Count(); i += 2) {
        if (c.Arg(i) == 1)
            r.gl.symbolSet = static_cast<int>(c.Arg(i + 1));
        if (c.Arg(i) == 4)
            r.gl.labelPoints = c.Arg(i + 1);
        if (c.Arg(i) == 7)
            r.gl.typeface = static_cast<int>(c.Arg(i + 1));
    }
}

// FI: the downloaded font of that id for the labels.
void FontById(Reader& r, const Hpgl2Command& c)
{
    r.gl.labelFontId = c.Count() >= 1 ? ToInt(c.Arg(0)) : -1;
}

// One command with the usual numeric parameters; PE, LB, DT and SM have a syntax of their own and
// are handled in RunCommand before the table is searched.
struct Hpgl2Row {
    const char* name;
    Hpgl2Handler handler;
    bool continuesStroke;   // a pen-down run goes on through it
};

// The flag decides when the pending stroke is drawn. Moves and curves extend it, so their corners
// get joins; other rows flush it first, so that it is drawn with the settings it was plotted
// under. In PD100,0;PW1;PA100,100 the first line keeps the old width.
constexpr Hpgl2Row kHpgl2Rows[] = {
    {"IN", Initialize, false},
    {"DF", Defaults, false},
    {"IP", InputPoints, false},
    {"IR", InputPointsRelative, false},
    {"SC", Scale, false},
    {"IW", InputWindow, false},
    {"RO", Rotate, false},
    {"PU", PenUp, false},
    {"PD", PenDown, true},
    {"PA", PlotAbsolute, true},
    {"PR", PlotRelative, true},
    {"AA", ArcAbsolute, true},
    {"AR", ArcRelative, true},
    {"BZ", BezierAbsolute, true},
    {"BR", BezierRelative, true},
    {"PM", PolygonMode, false},
    {"FP", FillPolygon, false},
    {"EP", EdgePolygon, false},
    {"RA", FillRectangleAbsolute, false},
    {"RR", FillRectangleRelative, false},
    {"EA", EdgeRectangleAbsolute, false},
    {"ER", EdgeRectangleRelative, false},
    {"CI", Circle, false},
    {"WG", FillWedge, false},
    {"EW", EdgeWedge, false},
    {"SP", SelectPen, false},
    {"PW", PenWidth, false},
    {"WU", WidthUnit, false},
    {"PC", PenColourCommand, false},
    {"NP", NumberOfPens, false},
    {"CR", ColourRange, false},
    {"LT", LineTypeCommand, false},
    {"UL", UserLineType, false},
    {"LA", LineAttributes, false},
    {"FT", FillTypeCommand, false},
    {"SV", ScreenedVectors, false},
    {"TR", Transparency, false},
    {"MC", MergeControl, false},
    {"AC", AnchorCorner, false},
    // accepted without effect on the drawing
    {"PP", Ignore, false},   // pixel placement: both forms sample pixel centres here
    {"BP", Ignore, false},
    {"PS", Ignore, false},
    {"CO", Ignore, false},
    {"QL", Ignore, false},
    {"PG", Ignore, false},   // a plotter's page advance; PCL ejects pages
    {"MG", Ignore, false},
    // label state, kept until labels are drawn
    {"SB", Ignore, false},
    {"LO", LabelOrigin, false},
    {"DI", LabelDirection, false},
    {"DR", LabelDirection, false},
    {"SD", StandardFont, false},
    {"AD", Ignore, false},
    {"SS", Ignore, false},
    {"SA", Ignore, false},
    {"SI", Ignore, false},
    {"SL", Ignore, false},
    {"SR", Ignore, false},
    {"FI", FontById, false},
    {"FN", Ignore, false},
    {"LM", LabelMode, false},
    {"CF", Ignore, false},
    {"ES", Ignore, false},
    {"TD", Ignore, false},
    {"CP", NotModelled, false},
    {"AT", NotModelled, false},
    {"RT", NotModelled, false},
    {"RF", NotModelled, false},
    {"CT", NotModelled, false},
};

// --- syntax

bool IsSeparator(unsigned char c)
{
    // Control characters such as line feeds count as separators, but ESC does not, since it ends
    // the HP-GL/2 data.
    return c == ',' || c == ' ' || (c < 0x20 && c != 0x1B);
}

// Changes *pos and *value just on success, so the caller must step over the byte itself after a
// failure. Accepts -.5 and 12. but not a lone sign or point; there is no exponent, as a letter
// starts the next command.
bool ParseNumber(const std::string& data, size_t* pos, double* value)
{
    size_t i = *pos;
    double sign = 1;
    if (i < data.size() && (data[i] == '+' || data[i] == '-')) {
        sign = data[i] == '-' ? -1 : 1;
        ++i;
    }
    double number = 0;
    bool digits = false;
    while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i]))) {
        number = number * 10 + (data[i++] - '0');
        digits = true;
    }
    if (i < data.size() && data[i] == '.') {
        ++i;
        // Each digit is worth a tenth of the one before: .25 is 2 * 0.1 + 5 * 0.01.
        for (double place = 0.1; i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])); place /= 10) {
            number += (data[i++] - '0') * place;
            digits = true;
        }
    }
    if (!digits)
        return false;
    *value = sign * number;
    *pos = i;
    return true;
}

// Numeric parameters up to ';', the next mnemonic or ESC.
void ParseArguments(Reader& r, Hpgl2Command* c)
{
    const std::string& data = *r.data;
    while (r.pos < data.size()) {
        const unsigned char b = static_cast<unsigned char>(data[r.pos]);
        // The byte is left unread, so ReadHpgl2 continues with it. This is what lets PU10,20PD do
        // without a semicolon.
        if (b == 0x1B || std::isalpha(b))
            return;
        if (b == ';') {
            ++r.pos;
            return;
        }
        if (IsSeparator(b)) {
            ++r.pos;
            continue;
        }
        // A quoted string is skipped whole, so that letters inside it do not start a command;
        // without a closing quote the rest of the data is skipped.
        if (b == '"') {
            const size_t close = data.find('"', r.pos + 1);
            r.pos = close == std::string::npos ? data.size() : close + 1;
            continue;
        }
        double value;
        // No separator is needed before a sign: 10-5 is read as 10 and then -5.
        if (ParseNumber(data, &r.pos, &value)) {
            c->args.push_back(value);
            continue;
        }
        ++r.pos;   // a stray byte among the parameters
    }
}

// LB: the text up to the label terminator, recorded at the pen with the label state, and drawn
// when it is in a downloaded font. A double-byte label (LM1, LM3) sends each character as two
// bytes (a single byte after 0x00) and ends in 0x00 0x03.
bool ReadLabel(Reader& r)
{
    const std::string& data = *r.data;
    const bool doubleByte = r.gl.labelMode == 1 || r.gl.labelMode == 3;
    PrintedText text;
    text.label = true;
    // Position and label settings are taken before the label is drawn, so the record tells where
    // it starts.
    const Point at = Hpgl2PenInView(r);
    text.xInches = at.x;
    text.yInches = at.y;
    text.run = r.gl.labelRun;
    text.rise = r.gl.labelRise;
    text.labelMode = r.gl.labelMode;
    text.symbolSet = r.gl.symbolSet;
    text.typeface = r.gl.typeface;
    text.labelOrigin = r.gl.labelOrigin;
    std::vector<int> codes;
    int high = -1;   // the first byte of a double-byte character
    while (r.pos < data.size() && data[r.pos] != r.gl.labelTerminator && data[r.pos] != 0x1B) {
        const int byte = static_cast<unsigned char>(data[r.pos]);
        // The bytes 0x00 0x41 in a double-byte label add just A to the text, but give the code
        // 0x0041 below.
        if (!(doubleByte && byte == 0))
            text.text += data[r.pos];
        if (!doubleByte) {
            codes.push_back(byte);
        } else if (high < 0) {
            high = byte;
        } else {
            // Two bytes make one code, the first being the high half. At the end of a label the
            // 0x00 before the terminator is left in high and adds no character.
            codes.push_back(high << 8 | byte);
            high = -1;
        }
        ++r.pos;
    }
    // The loop may also have stopped at ESC or the end of the data; ESC must stay unread, as it
    // starts a PCL command.
    if (r.pos < data.size() && data[r.pos] == r.gl.labelTerminator)
        ++r.pos;
    MarkPage(r);
    // The page is marked and the text recorded whether or not the label could be drawn; the result
    // tells RunCommand whether to report it.
    const bool drawn = DrawSoftFontLabel(r, codes);
    if (drawn) {
        text.softFontId = r.gl.labelFontId;
        text.points = r.gl.labelPoints;
    }
    r.texts.push_back(std::move(text));
    return drawn;
}

// DT: a terminator character, then an optional mode.
void DefineTerminator(Reader& r)
{
    const std::string& data = *r.data;
    // The terminator may be any byte, even a letter or a digit, so it is taken raw before the
    // parameters are parsed. The mode after it is read and dropped.
    if (r.pos < data.size() && data[r.pos] != ';' && data[r.pos] != 0x1B) {
        r.gl.labelTerminator = data[r.pos];
        ++r.pos;
    } else {
        r.gl.labelTerminator = 0x03;
    }
    Hpgl2Command rest;
    ParseArguments(r, &rest);
}

// SM takes one literal character. Parsed as usual, a letter there would be taken for the start of
// the next command.
void SkipSymbolMode(Reader& r)
{
    const std::string& data = *r.data;
    if (r.pos < data.size() && data[r.pos] != ';' && data[r.pos] != 0x1B)
        ++r.pos;
    if (r.pos < data.size() && data[r.pos] == ';')
        ++r.pos;
}

// Commands with a syntax of their own come first, because ParseArguments would misread their
// bytes. For the others the parameters are consumed before the lookup, so after an unknown name
// reading goes on at the next command.
void RunCommand(Reader& r, const std::string& name, size_t offset)
{
    r.commandOffset = offset;
    if (name == "PE") {
        RunPolylineEncoded(r, offset);
        return;
    }
    Hpgl2Command c;
    c.name = name;
    c.offset = offset;
    if (name == "LB") {
        // Text recorded and drawn from here on must come after the line that was still pending.
        FlushStroke(r);
        if (!ReadLabel(r))
            NotRendered(r, c);   // in a resident font: recorded in the page's texts, not drawn
        return;
    }
    if (name == "DT") {
        DefineTerminator(r);
        return;
    }
    if (name == "SM") {
        SkipSymbolMode(r);
        return;
    }
    ParseArguments(r, &c);
    for (const Hpgl2Row& row : kHpgl2Rows) {
        if (name == row.name) {
            if (!row.continuesStroke)
                FlushStroke(r);
            row.handler(r, c);
            return;
        }
    }
    FlushStroke(r);
    Report(r, offset, name, "unknown HP-GL/2 command");
}

}  // namespace

// Resets what depends on the frame size, and has to run after the frame, plot size or rotation it
// reads are set. The pending stroke is discarded, not drawn, so a caller that needs it must flush
// it first.
void Hpgl2FrameChanged(Reader& r)
{
    Hpgl2State& gl = r.gl;
    gl.stroke.clear();
    gl.p1 = {0, 0};
    gl.p2 = RotatedExtent(r);
    gl.windowSet = false;
    gl.polygon.clear();
    gl.polygonMode = false;
    gl.pen = gl.p1;
}

void Hpgl2Enter(Reader& r, int how)
{
    r.mode = Mode::Hpgl2;
    // An odd value takes the pen to the PCL cursor; an even one, like 0, leaves it where the last
    // HP-GL/2 block put it. The rest of the HP-GL/2 state carries over in both cases.
    if (how <= 0 || (how & 1) == 0)   // 0 keeps the pen; -1 is the plotter's own mode
        return;
    const double dpi = r.options->dpi;
    const Point view{LogicalLeft(r) + r.pcl.cursor.x, LogicalTop(r) + r.pcl.cursor.y};
    // The cursor is in inches on the logical page. It is moved to sheet coordinates, turned into
    // pixels and then taken back through the inverse transform, so frame scaling and rotation are
    // accounted for.
    r.gl.pen = Invert(CurrentTransforms(r).pluToPixel).Apply({view.x * dpi, view.y * dpi});
}

void Hpgl2Leave(Reader& r)
{
    // Draws the open line before PCL commands can change the page or the state it depends on.
    FlushStroke(r);
    r.mode = Mode::Pcl;
}

// Runs up to the next ESC or the end of the data and leaves the ESC for the caller. Separators and
// stray bytes between commands are skipped.
void ReadHpgl2(Reader& r)
{
    const std::string& data = *r.data;
    while (r.pos < data.size() && data[r.pos] != 0x1B) {
        const unsigned char b = static_cast<unsigned char>(data[r.pos]);
        if (!std::isalpha(b)) {
            ++r.pos;
            continue;
        }
        const size_t offset = r.pos;
        // A letter without a second one is reported, and just that byte is passed over, so reading
        // picks up again at the next letter.
        if (r.pos + 1 >= data.size() || !std::isalpha(static_cast<unsigned char>(data[r.pos + 1]))) {
            Report(r, offset, Printable(data.substr(offset, 2)), "not an HP-GL/2 mnemonic");
            ++r.pos;
            continue;
        }
        // Mnemonics may come in either case; the table and the comparisons in RunCommand hold
        // capitals.
        std::string name{static_cast<char>(std::toupper(b)),
                         static_cast<char>(std::toupper(static_cast<unsigned char>(data[r.pos + 1])))};
        r.pos += 2;
        RunCommand(r, name, offset);
    }
}

}  // namespace page_reader
