// The watermark preview's integer geometry: the paper's scale, the turned text, the frame's box and
// thickness, the placement and the tiling. Products with a sine value are divided by 10000, truncated.
#include "common/services/sine_table.h"
#include "ui/controls/watermark_preview.h"

#include <algorithm>

namespace {

// Turns the preview's state and the measured text size into pixel positions, without drawing
// anything. ScalePreviewPaper comes first, because its scale p converts page lengths and gives the
// font height the text is measured with. LayoutWatermark then rotates the text box, measures the
// frame around it, places the frame's box on the paper and derives the text's reference point or
// the tile points from it.
constexpr INT kUnit = 10000;

// The product is formed in 64 bits so that it cannot overflow before the division. Times(100,
// 7071) gives 70.
INT Times(INT value, INT sine)
{
    return static_cast<INT>(static_cast<LONGLONG>(value) * sine / kUnit);
}

struct Placement {
    INT dx, dy;
};

// Gives the box's offset from the corner of the usable area uw by uh. With uw 200 and boxW 50 the
// centred offset is 100 - 25 = 75; a box larger than the area gives a negative one.
Placement PlacementOffset(WORD code, INT uw, INT uh, INT boxW, INT boxH)
{
    const INT centreX = uw / 2 - boxW / 2;
    const INT centreY = uh / 2 - boxH / 2;
    switch (code) {
    case 0: return {0, 0};
    case 1: return {centreX, 0};
    case 2: return {uw - boxW, 0};
    case 4: return {0, uh - boxH};
    case 5: return {centreX, uh - boxH};
    case 6: return {uw - boxW, uh - boxH};
    case kTiledPlacement: return {0, 0};
    default: return {centreX, centreY};   // 3 and codes above 7
    }
}

// Tests the upright bounding box of the turned text, so a tile whose box overlaps the paper counts
// even if its slanted shape misses it. The strict comparisons drop a box that merely shares an
// edge.
bool TouchesPaper(POINT point, const TextRotation& turn, const PreviewPaper& paper)
{
    const INT xs[] = {point.x, point.x + turn.u.x, point.x + turn.d.x, point.x + turn.u.x + turn.d.x};
    const INT ys[] = {point.y, point.y + turn.u.y, point.y + turn.d.y, point.y + turn.u.y + turn.d.y};
    const INT minX = *std::min_element(xs, xs + 4);
    const INT maxX = *std::max_element(xs, xs + 4);
    const INT minY = *std::min_element(ys, ys + 4);
    const INT maxY = *std::max_element(ys, ys + 4);
    return minX < paper.left + paper.pw && maxX > paper.left && minY < paper.top + paper.ph && maxY > paper.top;
}

std::vector<POINT> TilePoints(const TextRotation& turn, const PreviewPaper& paper, POINT origin, INT w, INT h)
{
    // The step o leads right and down, i leads right and up. In odd quadrants i follows the text
    // and o crosses it; in even ones they change roles.
    const bool oddQuadrant = turn.quadrant == 1 || turn.quadrant == 3;
    const Vector2 o = oddQuadrant ? Vector2{Times(h, turn.s), Times(h, turn.c)} : Vector2{Times(w, turn.c), Times(w, turn.s)};
    const Vector2 i = oddQuadrant ? Vector2{Times(w, turn.c), -Times(w, turn.s)} : Vector2{Times(h, turn.s), -Times(h, turn.c)};
    // At least 1, because empty text would otherwise make the divisions below divide by zero.
    const INT lengthO = std::max(1, IntegerSquareRoot(static_cast<LONGLONG>(o.x) * o.x + static_cast<LONGLONG>(o.y) * o.y));
    const INT lengthI = std::max(1, IntegerSquareRoot(static_cast<LONGLONG>(i.x) * i.x + static_cast<LONGLONG>(i.y) * i.y));
    const INT across = oddQuadrant ? turn.c : turn.s;   // the sine or cosine the rows run by
    const INT along = oddQuadrant ? turn.s : turn.c;
    // Projects the paper's corners on both steps, with one spare step. For 40 by 10 text at angle
    // 0 on paper of 100 by 50, r runs 0 to 6 and k runs -1 to 3; with the origin at the paper's
    // corner TouchesPaper keeps 5 rows of 3.
    const INT rows = (Times(paper.ph, across) + Times(paper.pw, along)) / lengthO + 1;
    const INT k0 = -(Times(paper.ph, along) / lengthI) - 1;
    const INT k1 = Times(paper.pw, across) / lengthI + 1;
    std::vector<POINT> points;
    for (INT r = 0; r <= rows; ++r) {
        for (INT k = k0; k <= k1; ++k) {
            const POINT point{origin.x + r * o.x + k * i.x, origin.y + r * o.y + k * i.y};
            if (TouchesPaper(point, turn, paper))
                points.push_back(point);
        }
    }
    return points;
}

}  // namespace

// Finds the root digit by digit in base 4, rounded down, without floating point. For 10, bit
// starts at 4: root becomes 4 with 6 left, then 3 with 1 left, and 3 is returned.
INT IntegerSquareRoot(LONGLONG value)
{
    if (value <= 0)
        return 0;
    LONGLONG root = 0;
    LONGLONG bit = 1LL << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<INT>(root);
}

// Here p is page units per 100 pixels, and 16 pixels of the smaller client side stay free. A 210
// by 297 page in a 216 by 300 client gives p = 29700 / 200 = 148, so the paper is 141 by 200 at
// (37, 50). On an early return ok stays false.
PreviewPaper ScalePreviewPaper(INT clientWidth, INT clientHeight, SHORT pageWidth, SHORT pageHeight)
{
    PreviewPaper paper{};
    const INT m = std::min(clientWidth, clientHeight);
    if (pageWidth == 0 || pageHeight == 0 || m <= 16)
        return paper;
    // The scale divides every length below: a page too small for the control gives none.
    const auto p = static_cast<SHORT>(std::max<INT>(pageWidth, pageHeight) * 100 / (m - 16));
    if (p < 1)
        return paper;
    paper.p = p;
    paper.pw = pageWidth * 100 / p;
    paper.ph = pageHeight * 100 / p;
    paper.left = (clientWidth - paper.pw) / 2;
    paper.top = (clientHeight - paper.ph) / 2;
    paper.ok = true;
    return paper;
}

// Rounds fontSize * 100 / p to the nearest pixel: size 72 at p 148 gives 14548 / 296 = 49. Zero is
// raised to 1 because GDI reads height 0 as a request for its default size.
SHORT PreviewFontHeight(WORD fontSize, SHORT p)
{
    if (p < 1)
        return 1;
    const UINT rounded = (static_cast<UINT>(fontSize) * 200 + static_cast<UINT>(p)) / (2 * static_cast<UINT>(p));
    const auto height = static_cast<SHORT>(rounded);
    return height == 0 ? 1 : height;
}

// Keeps s and c as magnitudes looked up within 0 to 90 degrees and puts the signs in the vectors.
// The box is bw by bh, (ox, oy) is the text's bottom-left corner inside it, d runs along the text
// and u from its bottom to its top. Angle 120 is in quadrant 2, with s from 60 and c from 30.
TextRotation RotateText(WORD angle, INT w, INT h)
{
    TextRotation t{};
    const INT a = angle % 360;
    if (a <= 90) {
        t.quadrant = 1;
        t.s = SineTimes10000(a);
        t.c = SineTimes10000(90 - a);
    } else if (a <= 180) {
        t.quadrant = 2;
        t.s = SineTimes10000(180 - a);
        t.c = SineTimes10000(a - 90);
    } else if (a <= 270) {
        t.quadrant = 3;
        t.s = SineTimes10000(a - 180);
        t.c = SineTimes10000(270 - a);
    } else {
        t.quadrant = 4;
        t.s = SineTimes10000(360 - a);
        t.c = SineTimes10000(a - 270);
    }
    const LONGLONG s = t.s;
    const LONGLONG c = t.c;
    t.bw = static_cast<INT>((s * h + c * w) / kUnit);
    t.bh = static_cast<INT>((s * w + c * h) / kUnit);
    const INT sw = Times(w, t.s), sh = Times(h, t.s), cw = Times(w, t.c), ch = Times(h, t.c);
    switch (t.quadrant) {
    case 1:
        t.ox = sh, t.oy = t.bh, t.d = {cw, -sw}, t.u = {-sh, -ch};
        break;
    case 2:
        t.ox = t.bw, t.oy = sw, t.d = {-cw, -sw}, t.u = {-sh, ch};
        break;
    case 3:
        t.ox = cw, t.oy = 0, t.d = {-cw, sw}, t.u = {sh, ch};
        break;
    default:
        t.ox = 0, t.oy = ch, t.d = {cw, sw}, t.u = {sh, -ch};
        break;
    }
    return t;
}

// Exact multiples of 90 other than full turns stay at 90: 120 gives 30, 180 gives 90 and 360 gives
// 0.
INT ReducedAngle(WORD angle)
{
    INT a = angle % 360;
    while (a > 90)
        a -= 90;
    return a;
}

FrameMetrics MeasureFrame(const WatermarkPreviewState& state, const TextRotation& turn, INT w, INT h)
{
    FrameMetrics f{};
    const bool tiled = state.placement == kTiledPlacement;
    f.kind = tiled || state.frameKind > 3 ? WatermarkFrame::None : static_cast<WatermarkFrame>(state.frameKind);
    const bool large = state.fontSize >= kLargeFontPoints;
    f.diag = IntegerSquareRoot(static_cast<LONGLONG>(w) * w + static_cast<LONGLONG>(h) * h);
    // Text of 100 by 50 gets a frame of fw 124 by fh 64.
    f.fh = h * 120 / 100 + 4;
    f.fw = w + 2 * (f.fh - h) - 4;
    f.w2 = f.fw + (large ? 8 : 6);
    f.h2 = f.fh + (large ? 8 : 6);
    const LONGLONG s = turn.s, c = turn.c;
    f.singleW = static_cast<INT>((s * f.fh + c * f.fw) / kUnit);
    f.singleH = static_cast<INT>((s * f.fw + c * f.fh) / kUnit);
    const INT reduced = ReducedAngle(state.angle);
    // Near 45 degrees the rectangle bands are made a pixel thicker, except for the thin double
    // frame.
    const bool diagonal = reduced >= 40 && reduced <= 50;
    switch (f.kind) {
    case WatermarkFrame::Circle:
        f.boxW = f.boxH = f.diag;
        break;
    case WatermarkFrame::Single:
        f.boxW = f.singleW, f.boxH = f.singleH;
        f.thickness = large ? (diagonal ? 4 : 3) : (diagonal ? 3 : 2);
        break;
    case WatermarkFrame::Double:
        f.boxW = static_cast<INT>((s * f.h2 + c * f.w2) / kUnit);
        f.boxH = static_cast<INT>((c * f.h2 + s * f.w2) / kUnit);
        f.thickness = large ? (diagonal ? 3 : 2) : 1;
        break;
    default:
        // A zero box makes the tiled origin the plain corner, with no centring shift.
        f.boxW = tiled ? 0 : turn.bw;
        f.boxH = tiled ? 0 : turn.bh;
        break;
    }
    return f;
}

WatermarkLayout LayoutWatermark(const WatermarkPreviewState& state, const PreviewPaper& paper, INT w, INT h,
                                INT spaceWidth)
{
    WatermarkLayout layout{};
    layout.paper = paper;
    // Returning here also keeps the divisions by p from meeting a zero scale.
    if (!paper.ok)
        return layout;
    const bool tiled = state.placement == kTiledPlacement;
    const SHORT p = paper.p;
    // The added space separates neighbouring tiles along the text.
    layout.w = tiled ? w + spaceWidth : w;
    layout.h = h;
    const INT x = tiled ? 0 : state.positionX * 100 / p;
    const INT y = tiled ? 0 : state.positionY * 100 / p;
    const INT ax = state.clipMarginX * 100 / p;
    const INT ay = state.clipMarginY * 100 / p;
    const INT bx = tiled ? 0 : state.placeMarginX * 100 / p;
    const INT by = tiled ? 0 : state.placeMarginY * 100 / p;
    // The larger margin wins, so the area used for placement does not reach outside the clip
    // rectangle.
    const INT mx = std::max(ax, bx);
    const INT my = std::max(ay, by);
    const INT uw = paper.pw - 2 * mx;
    const INT uh = paper.ph - 2 * my;
    const INT x0 = paper.left + mx + x;
    const INT y0 = paper.top + my + y;
    layout.clip = RECT{paper.left + ax, paper.top + ay, paper.left + paper.pw - ax, paper.top + paper.ph - ay};
    layout.turn = RotateText(state.angle, layout.w, layout.h);
    layout.frame = MeasureFrame(state, layout.turn, layout.w, layout.h);
    const Placement offset = PlacementOffset(state.placement, uw, uh, layout.frame.boxW, layout.frame.boxH);
    layout.boxX = x0 + offset.dx;
    layout.boxY = y0 + offset.dy;
    // Centres the text's box in the frame's box, then moves to the corner where text output
    // starts.
    const INT tx = layout.boxX + layout.frame.boxW / 2 - layout.turn.bw / 2;
    const INT ty = layout.boxY + layout.frame.boxH / 2 - layout.turn.bh / 2;
    layout.reference = POINT{tx + layout.turn.ox, ty + layout.turn.oy};
    if (tiled)
        layout.tiles = TilePoints(layout.turn, paper, POINT{layout.boxX, layout.boxY}, layout.w, layout.h);
    return layout;
}
