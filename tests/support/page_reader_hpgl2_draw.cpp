// HP-GL/2 drawing commands of the page reader: PE with its base-64 and base-32
// numbers, rectangles, circles and wedges drawn as chords, arcs and Beziers. Angles
// run from +X toward +Y of the user units, as HP-GL/2 measures them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultChordDegrees = 5;
// A longer run would push place past 64 bits, so Number gives up at the eleventh digit.
constexpr int kMaxEncodedDigits = 10;   // 64^10 fits a 64-bit number

// Flag characters lie below 63, with or without the high bit, so they never collide with the digit
// ranges of PeDigit. Seven-bit data has its high bit masked off first.
bool IsPeFlag(unsigned char b, bool sevenBit)
{
    const unsigned char f = b & 0x7F;
    const bool flagCharacter = f == ':' || f == '<' || f == '>' || f == '=' || f == '7';
    return flagCharacter && (sevenBit || b < 63 || (b >= 161 && b <= 190));
}

// Spaces, DEL, control codes and (in the 8-bit range) 128-160 and 255 carry nothing.
bool IsPeIgnored(unsigned char b, bool sevenBit)
{
    // ESC would otherwise count as a control code and be skipped. It has to stay visible because
    // it stops both a number and the whole command.
    if (b == 0x1B)
        return false;
    const unsigned char c = sevenBit ? b & 0x7F : b;
    return c <= 32 || c == 127 || (!sevenBit && ((c >= 128 && c <= 160) || c == 255));
}

// The value of a digit byte; terminal when it is the number's last.
bool PeDigit(unsigned char b, bool sevenBit, int* digit, bool* terminal)
{
    if (sevenBit) {
        // Base 32: 63-94 are digits 0-31 with more to follow, 95-126 the same digits ending the
        // number.
        const int c = b & 0x7F;
        if (c < 63 || c > 126)
            return false;
        *terminal = c >= 95;
        *digit = *terminal ? c - 95 : c - 63;
        return true;
    }
    if (b >= 63 && b <= 126) {
        *terminal = false;
        *digit = b - 63;
        return true;
    }
    if (b >= 191 && b <= 254) {
        *terminal = true;
        *digit = b - 191;
        return true;
    }
    return false;
}

// Shares the reader's position by reference, so each number read moves r.pos for the command loop
// too. sevenBit starts false and, once set, holds for the rest of that PE command.
struct PeReader {
    Reader& r;
    bool sevenBit = false;

    // One encoded number, least significant digit first; the sign is its low bit.
    bool Number(int64_t* value)
    {
        // Example in base 64: bytes 71 and 194 are digit 8 and terminal digit 3, so raw is 8 + 3 *
        // 64 = 200; the low bit is 0 and the value is 100. A raw of 201 would give -100.
        const std::string& data = *r.data;
        uint64_t raw = 0;
        uint64_t place = 1;
        for (int digits = 0; r.pos < data.size();) {
            const unsigned char b = static_cast<unsigned char>(data[r.pos]);
            if (IsPeIgnored(b, sevenBit)) {
                ++r.pos;
                continue;
            }
            int digit;
            bool terminal;
            // The refused byte is left unread, while the digits before it are already consumed;
            // the caller decides how to go on.
            if (!PeDigit(b, sevenBit, &digit, &terminal) || ++digits > kMaxEncodedDigits)
                return false;
            ++r.pos;
            raw += static_cast<uint64_t>(digit) * place;
            place *= sevenBit ? 32 : 64;
            if (terminal) {
                const int64_t magnitude = static_cast<int64_t>(raw >> 1);
                *value = (raw & 1) != 0 ? -magnitude : magnitude;
                return true;
            }
        }
        return false;
    }
};

Point UserOfPen(const Transforms& t, const Reader& r)
{
    return t.pluToUser.Apply(r.gl.pen);
}

Point UserToPixel(const Transforms& t, Point user)
{
    return t.pluToPixel.Apply(t.userToPlu.Apply(user));
}

size_t ChordCount(double sweepDegrees, double chordDegrees)
{
    // NaN is the one value unequal to itself. It would pass through the clamp, so it gets the
    // default instead.
    const double chord = chordDegrees == chordDegrees ? std::clamp(chordDegrees, 0.5, 180.0) : 5;
    // The small subtraction keeps a quotient that rounding left just above a whole number from
    // gaining a chord: 90 degrees at 5 gives 18, not 19.
    const double count = std::ceil(std::fabs(sweepDegrees) / chord - 1e-9);
    // 720 is a full turn at the smallest chord, 0.5 degrees. A zero or NaN sweep falls through to
    // one chord, so callers can divide by the result.
    return count >= 1 && count <= 720 ? static_cast<size_t>(count) : 1;
}

Point OnCircle(Point centre, double radius, double degrees)
{
    const double a = degrees * kPi / 180;
    return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

Figure ClosedFigure(std::vector<Point> points)
{
    Figure figure;
    // Sized before the points are moved away, since drawn needs one entry per point.
    figure.drawn.assign(points.size(), true);
    figure.points = std::move(points);
    figure.closed = true;
    return figure;
}

bool RefusedInPolygonMode(Reader& r, const Hpgl2Command& c)
{
    if (!r.gl.polygonMode)
        return false;
    Report(r, c.offset, c.name, "not allowed in polygon mode; ignored");
    return true;
}

}  // namespace

// Expects r.pos at the first byte after the mnemonic and consumes the data itself. The '<' and '='
// flags last for one coordinate pair, whereas the fraction bits and seven-bit mode last until the
// command ends.
void RunPolylineEncoded(Reader& r, size_t offset)
{
    const std::string& data = *r.data;
    PeReader pe{r};
    int fractionBits = 0;
    bool penUp = false;
    bool absolute = false;
    while (r.pos < data.size()) {
        const unsigned char b = static_cast<unsigned char>(data[r.pos]);
        if (b == 0x1B)
            break;
        if (b == ';') {
            ++r.pos;
            return;
        }
        if (IsPeIgnored(b, pe.sevenBit)) {
            ++r.pos;
            continue;
        }
        int64_t value = 0;
        if (IsPeFlag(b, pe.sevenBit)) {
            ++r.pos;
            // A break leaves the switch for the missing-value report below; a continue means the
            // flag was handled.
            switch (b & 0x7F) {
            case ':':
                if (!pe.Number(&value))
                    break;
                FlushStroke(r);
                // Pen numbers wrap around the palette: with 8 colours, pen 10 becomes 2. Negative
                // values become 0, and an empty palette is tested first to avoid a modulo by zero.
                r.gl.selectedPen = r.palettes.active.colours.empty()
                                       ? 0
                                       : static_cast<int>(static_cast<uint64_t>(std::max<int64_t>(value, 0)) %
                                                          r.palettes.active.colours.size());
                r.gl.residue = 0;
                continue;
            case '>':
                if (!pe.Number(&value))
                    break;
                fractionBits = static_cast<int>(std::clamp<int64_t>(value, -26, 26));
                continue;
            case '<': penUp = true; continue;
            case '=': absolute = true; continue;
            default: pe.sevenBit = true; continue;
            }
            Report(r, offset, "PE", "a flag without its value");
            continue;
        }
        int64_t x = 0, y = 0;
        if (!pe.Number(&x) || !pe.Number(&y)) {
            Report(r, offset, "PE", "a coordinate pair cut short");
            // Number may have consumed nothing, so the offending byte is stepped over or the loop
            // would never advance. ESC and ';' stay for the loop to end on.
            if (r.pos < data.size() && data[r.pos] != 0x1B && data[r.pos] != ';')
                ++r.pos;
            continue;
        }
        const Transforms t = CurrentTransforms(r);
        // With 3 fraction bits an encoded 20 means 20 / 8 = 2.5; a negative count scales up
        // instead.
        const double scale = std::ldexp(1.0, -fractionBits);
        const Point v{static_cast<double>(x) * scale, static_cast<double>(y) * scale};
        Point plu;
        if (absolute) {
            plu = t.userToPlu.Apply(v);
        } else {
            // A displacement takes only the linear part of the transform; the pen position it is
            // added to already includes the origin.
            const Point delta = t.userToPlu.Linear(v);
            plu = {r.gl.pen.x + delta.x, r.gl.pen.y + delta.y};
        }
        // The move draws unless '<' came before this pair, whatever gl.penDown says, unlike arcs
        // and Beziers.
        MovePen(r, t, plu, !penUp);
        penUp = false;
        absolute = false;
    }
    // Reached at ESC, which is left unread, or at the end of the data.
    Report(r, offset, "PE", "not ended by ';'");
}

void RunRectangle(Reader& r, const Hpgl2Command& c, bool relative, bool fill)
{
    if (c.Count() < 2 || RefusedInPolygonMode(r, c))
        return;
    const Transforms t = CurrentTransforms(r);
    const Point a = UserOfPen(t, r);
    const Point b = relative ? Point{a.x + c.args[0], a.y + c.args[1]} : Point{c.args[0], c.args[1]};
    // All four corners are mapped separately, so the figure stays right when the transforms rotate
    // the user axes.
    const Outline outline{ClosedFigure({UserToPixel(t, a), UserToPixel(t, {b.x, a.y}), UserToPixel(t, b),
                                        UserToPixel(t, {a.x, b.y})})};
    if (fill)
        FillShape(r, t, outline, false, c);
    else
        EdgeShape(r, t, outline);
}

void RunCircle(Reader& r, const Hpgl2Command& c)
{
    if (c.Count() < 1)
        return;
    const Transforms t = CurrentTransforms(r);
    const Point centre = UserOfPen(t, r);
    const double radius = std::fabs(c.args[0]);
    // A negative radius starts the circle on the opposite side, which shows when the chords are
    // coarse.
    const double start = c.args[0] < 0 ? 180 : 0;
    // Chords of 180 degrees would give two points and no area, hence the minimum of three.
    const size_t n = std::max<size_t>(3, ChordCount(360, c.Arg(1, kDefaultChordDegrees)));
    std::vector<Point> points;
    for (size_t k = 0; k < n; ++k)
        points.push_back(UserToPixel(t, OnCircle(centre, radius, start + 360.0 * static_cast<double>(k) / n)));
    Hpgl2State& gl = r.gl;
    if (gl.polygonMode) {
        // A last figure of at most one point holds no edge, so the circle replaces it. A fresh
        // one-point figure at the pen then follows, so that later points don't join the circle.
        if (!gl.polygon.empty() && gl.polygon.back().points.size() <= 1)
            gl.polygon.pop_back();
        gl.polygon.push_back(ClosedFigure(std::move(points)));
        gl.polygon.push_back(Figure{{t.pluToPixel.Apply(gl.pen)}, {false}, false});
        return;
    }
    EdgeShape(r, t, {ClosedFigure(std::move(points))});
}

void RunWedge(Reader& r, const Hpgl2Command& c, bool fill)
{
    if (c.Count() < 3 || RefusedInPolygonMode(r, c))
        return;
    const Transforms t = CurrentTransforms(r);
    const Point centre = UserOfPen(t, r);
    const double radius = std::fabs(c.args[0]);
    const double start = c.args[1] + (c.args[0] < 0 ? 180 : 0);
    const double sweep = std::clamp(c.args[2], -360.0, 360.0);
    const size_t n = ChordCount(sweep, c.Arg(3, kDefaultChordDegrees));
    std::vector<Point> points;
    // A full turn leaves out the centre, so no radius is drawn, and stops before k = n, which
    // would repeat the first point. A 90-degree wedge at 5 degrees has the centre plus 19 arc
    // points.
    if (std::fabs(sweep) >= 360) {
        for (size_t k = 0; k < n; ++k)
            points.push_back(UserToPixel(t, OnCircle(centre, radius, start + sweep * static_cast<double>(k) / n)));
    } else {
        points.push_back(UserToPixel(t, centre));
        for (size_t k = 0; k <= n; ++k)
            points.push_back(UserToPixel(t, OnCircle(centre, radius, start + sweep * static_cast<double>(k) / n)));
    }
    const Outline outline{ClosedFigure(std::move(points))};
    if (fill)
        FillShape(r, t, outline, false, c);
    else
        EdgeShape(r, t, outline);
}

void RunArc(Reader& r, const Hpgl2Command& c, bool relative)
{
    if (c.Count() < 3)
        return;
    const Transforms t = CurrentTransforms(r);
    // Taken before the loop, because MovePen shifts the pen that the radius and start angle come
    // from. With the pen at (10, 0), centre (0, 0) and sweep 90, the radius is 10, the start 0 and
    // the end (0, 10).
    const Point from = UserOfPen(t, r);
    const Point centre = relative ? Point{from.x + c.args[0], from.y + c.args[1]} : Point{c.args[0], c.args[1]};
    const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
    const double start = std::atan2(from.y - centre.y, from.x - centre.x) * 180 / kPi;
    const double sweep = std::clamp(c.args[2], -360.0, 360.0);
    const size_t n = ChordCount(sweep, c.Arg(3, kDefaultChordDegrees));
    for (size_t k = 1; k <= n; ++k) {
        // Each point is computed from the start angle, not from the previous point, so rounding
        // doesn't build up along the arc.
        const Point user = OnCircle(centre, radius, start + sweep * static_cast<double>(k) / n);
        MovePen(r, t, t.userToPlu.Apply(user), r.gl.penDown);
    }
}

void RunBezier(Reader& r, const Hpgl2Command& c, bool relative)
{
    const Transforms t = CurrentTransforms(r);
    // Takes whole groups of six values and ignores leftovers. Each further curve starts where the
    // pen ended the last one.
    for (size_t i = 0; i + 5 < c.Count(); i += 6) {
        const Point p0 = r.gl.pen;
        Point p[3];
        for (size_t k = 0; k < 3; ++k) {
            const Point value{c.args[i + 2 * k], c.args[i + 2 * k + 1]};
            if (relative) {
                // All three relative points are measured from the start of the curve, not from one
                // another.
                const Point delta = t.userToPlu.Linear(value);
                p[k] = {p0.x + delta.x, p0.y + delta.y};
            } else {
                p[k] = t.userToPlu.Apply(value);
            }
        }
        // Chords of about two pixels follow the curve within a small fraction of a pixel.
        const double scale = PixelsPerPlu(t);
        // The length of the control polygon in pixels, which the curve's own length can't exceed.
        const double reach = (std::hypot(p[0].x - p0.x, p[0].y - p0.y) + std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) +
                              std::hypot(p[2].x - p[1].x, p[2].y - p[1].y)) * scale;
        // A reach of 100 pixels gives 50 chords. The comparison also sends NaN and huge values to
        // 4000, so the cast to int stays in range.
        const int n = reach < 8000 ? std::max(4, static_cast<int>(std::ceil(reach / 2))) : 4000;
        for (int k = 1; k <= n; ++k) {
            const double u = static_cast<double>(k) / n, v = 1 - u;
            // The weights add up to 1. At u = 1 only b3 remains, so the last chord ends on p[2]
            // itself.
            const double b0 = v * v * v, b1 = 3 * v * v * u, b2 = 3 * v * u * u, b3 = u * u * u;
            const Point at{b0 * p0.x + b1 * p[0].x + b2 * p[1].x + b3 * p[2].x,
                           b0 * p0.y + b1 * p[0].y + b2 * p[1].y + b3 * p[2].y};
            MovePen(r, t, at, r.gl.penDown);
        }
    }
}

}  // namespace page_reader
