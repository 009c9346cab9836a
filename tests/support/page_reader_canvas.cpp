// The page reader's canvas: cairo draws each object without antialiasing into a
// one-byte mask, and the covered pixels then take the object's paint through the PCL
// print model (texture, black source, destination, logical operation).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

constexpr double kMaxPixels = 120.0e6;   // a larger page is refused rather than allocated
constexpr double kMaxCoordinate = 4.0e6;  // pixels; cairo's fixed point goes no further
constexpr double kMaxWidth = 1.0e5;       // pixels of a stroke

// Half-open on both axes, so x1 - x0 is the pixel count and a box with x0 equal to x1 covers
// nothing.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // [x0, x1) x [y0, y1)
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Extents of the current path, cut to the clip and the canvas, one pixel wider each
// side so that sampling at pixel centres stays inside.
Box BoxOf(const Canvas& canvas, double ex0, double ey0, double ex1, double ey1, const Rect& clip)
{
    // Cairo's extents ignore the clip, so it is applied here. Extents of 10.3 to 20.6 widen to 9.3
    // to 21.6 and give the columns 9 up to but not including 22.
    const Rect r = Intersect(Rect{ex0 - 1, ey0 - 1, ex1 + 1, ey1 + 1}, clip);
    // Clamps before the cast, because converting a double that does not fit an int is undefined.
    const auto held = [](double v, int high) {
        return !(v > 0) ? 0 : v >= high ? high : static_cast<int>(v);   // NaN gives 0
    };
    Box box;
    box.x0 = held(std::floor(r.x0), canvas.width);
    box.y0 = held(std::floor(r.y0), canvas.height);
    box.x1 = held(std::ceil(r.x1), canvas.width);
    box.y1 = held(std::ceil(r.y1), canvas.height);
    return box;
}

// Clears the mask just inside the box; coverage of earlier objects may remain elsewhere. The
// drawing and Composite must therefore use the same box, or old shapes would be painted again.
void ClearMask(Canvas& canvas, const Box& box)
{
    // Cairo requires a flush before its pixels are touched directly, and a dirty mark afterwards
    // so that it does not work from stale contents.
    cairo_surface_flush(canvas.mask);
    unsigned char* data = cairo_image_surface_get_data(canvas.mask);
    const int stride = cairo_image_surface_get_stride(canvas.mask);
    for (int y = box.y0; y < box.y1; ++y)
        std::memset(data + static_cast<size_t>(y) * stride + box.x0, 0, static_cast<size_t>(box.x1 - box.x0));
    cairo_surface_mark_dirty_rectangle(canvas.mask, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

// Carries the covered pixels from the mask to the colour bitmap. Expects a mask that was cleared
// and drawn within this same box.
void Composite(Canvas& canvas, const Box& box, const Paint& paint)
{
    // White paint in transparent mode leaves no mark, with or without a pattern: the set bits
    // would be white and the clear bits are skipped anyway.
    if (paint.whiteTransparent && (paint.colour & 0xFFFFFF) == kWhite)
        return;
    cairo_surface_flush(canvas.mask);
    const unsigned char* data = cairo_image_surface_get_data(canvas.mask);
    const int stride = cairo_image_surface_get_stride(canvas.mask);
    // With the black source both the default operation and plain texture copy give the texture.
    const bool copy = paint.rop == kDefaultRop || paint.rop == 0xF0;
    for (int y = box.y0; y < box.y1; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        uint32_t* out = canvas.pixels.data() + static_cast<size_t>(y) * canvas.width;
        for (int x = box.x0; x < box.x1; ++x) {
            // Without antialiasing a mask byte is either empty or full, so the top bit decides.
            if ((row[x] & 0x80) == 0)
                continue;
            uint32_t colour = paint.colour;
            if (paint.pattern != nullptr) {
                const UserPattern& p = *paint.pattern;
                // The pattern is tiled from the canvas corner and not from the object, so
                // neighbouring objects continue one another's pattern. With a scale of 3 and a
                // width of 8, x = 5 samples 5.5 * 3 = 16.5, cut to 16, which is column 0.
                const int px = static_cast<int>((x + 0.5) * paint.patternScale) % p.width;
                const int py = static_cast<int>((y + 0.5) * paint.patternScale) % p.height;
                if (!p.Bit(px, py)) {
                    if (paint.whiteTransparent)
                        continue;
                    colour = kWhite;
                }
            }
            out[x] = copy ? (colour & 0xFFFFFF) : ApplyRop3(out[x], kBlack, colour, paint.rop);
        }
    }
}

// Guards cairo's fixed-point coordinates. The drawing functions call it before touching the
// context, so a refused outline leaves the canvas as it was.
bool InRange(const Outline& outline)
{
    for (const Figure& figure : outline) {
        for (const Point& p : figure.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaxCoordinate ||
                std::fabs(p.y) > kMaxCoordinate)
                return false;
        }
    }
    return true;
}

// A context that met an error draws nothing more; a fresh one takes its place.
void Recover(Canvas& canvas)
{
    // Cairo's error state is sticky and cannot be reset on a context. The new one has to repeat
    // the settings CanvasOpen made, or later objects would be antialiased.
    if (cairo_status(canvas.cr) == CAIRO_STATUS_SUCCESS)
        return;
    cairo_destroy(canvas.cr);
    canvas.cr = cairo_create(canvas.mask);
    cairo_set_antialias(canvas.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(canvas.cr, 0, 0, 0, 1);
}

// A cairo clip can only shrink, so this belongs between cairo_save and cairo_restore; otherwise it
// would limit later objects too.
void ClipTo(cairo_t* cr, const Rect& clip)
{
    cairo_rectangle(cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    cairo_clip(cr);
}

// All figures go into one path, so that the fill rule can turn an inner figure into a hole.
void AddFillPath(cairo_t* cr, const Outline& outline)
{
    for (const Figure& figure : outline) {
        if (figure.points.size() < 2)
            continue;
        cairo_move_to(cr, figure.points[0].x, figure.points[0].y);
        for (size_t i = 1; i < figure.points.size(); ++i)
            cairo_line_to(cr, figure.points[i].x, figure.points[i].y);
        cairo_close_path(cr);
    }
}

// The drawn edges of a figure as runs; a closed figure drawn all round is one closed path.
void AddStrokePath(cairo_t* cr, const Figure& figure)
{
    const size_t n = figure.points.size();
    if (n < 2)
        return;
    // drawn[i] belongs to the edge from point i - 1 to point i, so index 0 is not looked at. A
    // closed path gets a join at its starting point, where separate runs would show two caps.
    bool allDrawn = figure.closed;
    for (size_t i = 1; i < n && allDrawn; ++i)
        allDrawn = figure.drawn[i];
    if (allDrawn) {
        cairo_move_to(cr, figure.points[0].x, figure.points[0].y);
        for (size_t i = 1; i < n; ++i)
            cairo_line_to(cr, figure.points[i].x, figure.points[i].y);
        cairo_close_path(cr);
        return;
    }
    // True while the current run can be extended. With four points and drawn[2] false, the runs
    // are 0 to 1 and 2 to 3.
    bool open = false;
    for (size_t i = 1; i < n; ++i) {
        if (!figure.drawn[i]) {
            open = false;
            continue;
        }
        if (!open)
            cairo_move_to(cr, figure.points[i - 1].x, figure.points[i - 1].y);
        cairo_line_to(cr, figure.points[i].x, figure.points[i].y);
        open = true;
    }
    // The closing edge has no flag of its own and is drawn for any closed figure; it extends the
    // last run if that is still open.
    if (figure.closed) {
        if (!open)
            cairo_move_to(cr, figure.points[n - 1].x, figure.points[n - 1].y);
        cairo_line_to(cr, figure.points[0].x, figure.points[0].y);
    }
}

cairo_line_cap_t CairoCap(Cap cap)
{
    switch (cap) {
    case Cap::Butt: return CAIRO_LINE_CAP_BUTT;
    case Cap::Square: return CAIRO_LINE_CAP_SQUARE;
    case Cap::Triangle:   // the round cap covers the triangle's reach most closely
    case Cap::Round: return CAIRO_LINE_CAP_ROUND;
    }
    return CAIRO_LINE_CAP_BUTT;
}

// Cairo has three joins, so the triangle is approximated by the round one and a missing join by
// the bevel.
cairo_line_join_t CairoJoin(Join join)
{
    switch (join) {
    case Join::Miter:
    case Join::MiterBevel: return CAIRO_LINE_JOIN_MITER;   // cairo bevels past the limit
    case Join::Triangle:
    case Join::Round: return CAIRO_LINE_JOIN_ROUND;
    case Join::Bevel:
    case Join::None: return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_MITER;
}

void SetStrokeStyle(cairo_t* cr, const StrokeStyle& style)
{
    cairo_set_line_width(cr, std::clamp(style.width, 0.0, kMaxWidth));
    cairo_set_line_cap(cr, CairoCap(style.cap));
    cairo_set_line_join(cr, CairoJoin(style.join));
    cairo_set_miter_limit(cr, std::max(1.0, style.miterLimit));
    // The sum also keeps an all-zero pattern away from cairo, which would put the context into an
    // error state.
    double total = 0;
    for (double d : style.dashes)
        total += d;
    if (total >= 1)   // a pattern shorter than a pixel prints as a solid line
        cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), style.dashOffset);
    else
        cairo_set_dash(cr, nullptr, 0, 0);
}

}  // namespace

// The order matters. Scaling by 2 and then shifting by 3 gives x0 = 3, while shifting first and
// scaling afterwards gives x0 = 6.
Affine Compose(const Affine& first, const Affine& then)
{
    Affine out;
    out.xx = then.xx * first.xx + then.xy * first.yx;
    out.xy = then.xx * first.xy + then.xy * first.yy;
    out.yx = then.yx * first.xx + then.yy * first.yx;
    out.yy = then.yx * first.xy + then.yy * first.yy;
    out.x0 = then.xx * first.x0 + then.xy * first.y0 + then.x0;
    out.y0 = then.yx * first.x0 + then.yy * first.y0 + then.y0;
    return out;
}

// Rectangles that do not meet give one of zero size rather than an inverted one: 0 to 10 against
// 20 to 30 becomes 20 to 20.
Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.x1 < r.x0)
        r.x1 = r.x0;
    if (r.y1 < r.y0)
        r.y1 = r.y0;
    return r;
}

// Bit i of rop is the result for one combination of inputs, with texture as 4, source as 2 and
// destination as 1. The terms of the set bits are joined for all colour bits at once. For 0xF0,
// bits 4 to 7 are set and the result is the texture; 0x5A gives texture XOR destination.
uint32_t ApplyRop3(uint32_t destination, uint32_t source, uint32_t texture, int rop)
{
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if ((rop & (1 << i)) == 0)
            continue;
        out |= ((i & 4) != 0 ? texture : ~texture) & ((i & 2) != 0 ? source : ~source) &
               ((i & 1) != 0 ? destination : ~destination);
    }
    return out & 0xFFFFFF;
}

// Expects a canvas that holds no surface, since the pointers are overwritten without being freed.
// The size is multiplied as double because the int product could overflow.
bool CanvasOpen(Canvas* canvas, int width, int height)
{
    if (width <= 0 || height <= 0 || static_cast<double>(width) * height > kMaxPixels)
        return false;
    canvas->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(canvas->mask) != CAIRO_STATUS_SUCCESS) {
        CanvasFree(canvas);
        return false;
    }
    canvas->cr = cairo_create(canvas->mask);
    cairo_set_antialias(canvas->cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(canvas->cr, 0, 0, 0, 1);
    canvas->width = width;
    canvas->height = height;
    canvas->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
    return true;
}

// Everything is reset afterwards, so a second call does nothing and the canvas can be opened
// again.
void CanvasFree(Canvas* canvas)
{
    if (canvas->cr != nullptr)
        cairo_destroy(canvas->cr);
    if (canvas->mask != nullptr)
        cairo_surface_destroy(canvas->mask);
    canvas->cr = nullptr;
    canvas->mask = nullptr;
    canvas->pixels.clear();
    canvas->width = 0;
    canvas->height = 0;
}

// Returns false just for coordinates out of range; a shape that lies wholly outside the clip still
// counts as drawn.
bool FillOutline(Canvas& canvas, const Outline& outline, bool winding, const Rect& clip, const Paint& paint)
{
    if (!InRange(outline))
        return false;
    cairo_t* cr = canvas.cr;
    cairo_save(cr);
    ClipTo(cr, clip);
    cairo_new_path(cr);
    AddFillPath(cr, outline);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    double x0, y0, x1, y1;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    const Box box = BoxOf(canvas, x0, y0, x1, y1, clip);
    if (!box.Empty()) {
        ClearMask(canvas, box);
        cairo_fill(cr);
    }
    // The path is not part of what cairo_save keeps, so it is dropped explicitly, also for when
    // the empty box skipped the fill.
    cairo_new_path(cr);
    cairo_restore(cr);
    if (!box.Empty())
        Composite(canvas, box, paint);
    Recover(canvas);
    return true;
}

bool StrokeOutline(Canvas& canvas, const Outline& outline, const StrokeStyle& style, const Rect& clip,
                   const Paint& paint)
{
    if (!InRange(outline))
        return false;
    cairo_t* cr = canvas.cr;
    cairo_save(cr);
    ClipTo(cr, clip);
    cairo_new_path(cr);
    for (const Figure& figure : outline)
        AddStrokePath(cr, figure);
    // The style has to be set before the extents are asked for, since they depend on width, caps,
    // joins and dashes.
    SetStrokeStyle(cr, style);
    double x0, y0, x1, y1;
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    const Box box = BoxOf(canvas, x0, y0, x1, y1, clip);
    if (!box.Empty()) {
        ClearMask(canvas, box);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    if (!box.Empty())
        Composite(canvas, box, paint);
    Recover(canvas);
    return true;
}

// Draws parallel lines through anchor + k * step and cuts them to the outline. The step need not
// be at right angles to the lines; just its part across them sets the spacing. For direction (1,
// 0) and step (3, 4) the lines are 4 pixels apart.
bool HatchOutline(Canvas& canvas, const Outline& outline, bool winding, Point anchor, Point direction, Point step,
                  const StrokeStyle& style, const Rect& clip, const Paint& paint)
{
    const double dirLength = std::hypot(direction.x, direction.y);
    if (!InRange(outline) || !std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !(dirLength > 0))
        return false;
    const Point dir{direction.x / dirLength, direction.y / dirLength};
    const Point normal{-dir.y, dir.x};
    const double stepAcross = step.x * normal.x + step.y * normal.y;   // pixels between lines
    if (!(std::fabs(stepAcross) >= 0.25))
        return true;   // closer than that the lines leave no gap to draw
    cairo_t* cr = canvas.cr;
    cairo_save(cr);
    ClipTo(cr, clip);
    cairo_new_path(cr);
    AddFillPath(cr, outline);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    double x0, y0, x1, y1;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    const Box box = BoxOf(canvas, x0, y0, x1, y1, clip);
    // From here the outline is the clip. cairo_clip also consumes the path, which leaves it empty
    // for the hatch lines.
    cairo_clip(cr);
    if (!box.Empty()) {
        // Lines k = kLow..kHigh through anchor + k * step cover the box's corners.
        x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
        const Point corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        double low = 1e300, high = -1e300;
        for (const Point& c : corners) {
            const double k = ((c.x - anchor.x) * normal.x + (c.y - anchor.y) * normal.y) / stepAcross;
            low = std::min(low, k);
            high = std::max(high, k);
        }
        // Half the length of a line. The full diagonal, measured from the point nearest the box
        // centre, takes both ends past the box, so no cap shows inside.
        const double reach = std::hypot(x1 - x0, y1 - y0) + style.width + 2;
        const Point centre{(x0 + x1) / 2, (y0 + y1) / 2};
        for (double k = std::floor(low); k <= std::ceil(high); ++k) {
            const Point on{anchor.x + k * step.x, anchor.y + k * step.y};
            // With a slanted step the point on line k may lie far from the box, so it is slid
            // along the line to the place nearest the centre.
            const double along = (centre.x - on.x) * dir.x + (centre.y - on.y) * dir.y;
            const Point mid{on.x + along * dir.x, on.y + along * dir.y};
            cairo_move_to(cr, mid.x - reach * dir.x, mid.y - reach * dir.y);
            cairo_line_to(cr, mid.x + reach * dir.x, mid.y + reach * dir.y);
        }
        SetStrokeStyle(cr, style);
        ClearMask(canvas, box);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    if (!box.Empty())
        Composite(canvas, box, paint);
    Recover(canvas);
    return true;
}

}  // namespace page_reader
