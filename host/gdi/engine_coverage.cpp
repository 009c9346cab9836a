// Path and glyph coverage for the engine's own drawing. GDI's pixel (x, y) has its centre on the
// grid point (x, y); cairo's on (x + 0.5, y + 0.5): every point moves by half a pixel, so cairo's
// sampling of pixel centres (left and top edges in, right and bottom out) is GDI's fill rule.
#include "host/gdi/engine_coverage.h"

#include "host/gdi/engine_blits.h"
#include "host/gdi/gdi_objects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace host::internal {

Coverage::~Coverage() { Release(); }

void Coverage::Release()
{
    if (surface_ != nullptr)
        EngDeleteSurface(surface_);
    surface_ = nullptr;
    so_ = nullptr;
}

bool Coverage::Reset(const RECTL& box)
{
    Release();
    box_ = box;
    if (box.left >= box.right || box.top >= box.bottom)
        return true;
    const SIZEL size{box.right - box.left, box.bottom - box.top};
    surface_ = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    so_ = surface_ != nullptr ? SurfaceObjectOf(surface_) : nullptr;
    if (so_ == nullptr)
        Release();
    return so_ != nullptr;
}

void Coverage::Set(LONG x, LONG y)
{
    if (so_ != nullptr)
        WritePixel(*so_, 1, x - box_.left, y - box_.top, 1);
}

namespace {

constexpr double kFix = 16.0;

RECTL Intersect(const RECTL& a, const RECTL& b)
{
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// The pixels a path's bounds reach, `reach` pixels further on every side, inside `limit`.
RECTL PathBox(PATHOBJ* ppo, double reach, const RECTL& limit)
{
    RECTFX bounds{};
    PATHOBJ_vGetBounds(ppo, &bounds);
    auto at = [](double value) {
        return static_cast<LONG>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    };
    const RECTL box{at(std::floor(bounds.xLeft / kFix - reach)), at(std::floor(bounds.yTop / kFix - reach)),
                    at(std::ceil(bounds.xRight / kFix + reach) + 1), at(std::ceil(bounds.yBottom / kFix + reach) + 1)};
    return Intersect(box, limit);
}

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};

// An 8-bit alpha canvas over the box, drawn without antialiasing, GDI coordinates in user space.
struct Canvas {
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface;
    std::unique_ptr<cairo_t, CairoDeleter> cr;
};

bool MakeCanvas(const RECTL& box, Canvas* canvas)
{
    canvas->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top));
    if (cairo_surface_status(canvas->surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    canvas->cr.reset(cairo_create(canvas->surface.get()));
    if (cairo_status(canvas->cr.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_t* cr = canvas->cr.get();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_tolerance(cr, 0.05);
    cairo_translate(cr, 0.5 - box.left, 0.5 - box.top);
    return true;
}

// The canvas's inked pixels into the coverage bitmap.
bool Collect(Canvas& canvas, Coverage* out)
{
    cairo_surface_t* surface = canvas.surface.get();
    cairo_surface_flush(surface);
    if (cairo_status(canvas.cr.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const RECTL& box = out->Box();
    for (LONG y = box.top; y < box.bottom; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y - box.top) * stride;
        for (LONG x = box.left; x < box.right; ++x)
            if (row[x - box.left] >= 0x80)
                out->Set(x, y);
    }
    return true;
}

// The path's figures as cairo subpaths; `closeAll` closes each (a fill), else only those the path closes.
void AddPath(cairo_t* cr, PATHOBJ* ppo, bool closeAll)
{
    PATHOBJ_vEnumStart(ppo);
    PATHDATA data{};
    BOOL more = TRUE;
    bool open = false;
    while (more) {
        more = PATHOBJ_bEnum(ppo, &data);
        ULONG i = 0;
        if ((data.flags & PD_BEGINSUBPATH) != 0 && data.count > 0) {
            cairo_new_sub_path(cr);
            cairo_move_to(cr, data.pptfx[0].x / kFix, data.pptfx[0].y / kFix);
            open = true;
            i = 1;
        }
        if (!open)
            continue;  // points before any start have no figure
        if ((data.flags & PD_BEZIERS) != 0) {
            for (; i + 2 < data.count; i += 3)
                cairo_curve_to(cr, data.pptfx[i].x / kFix, data.pptfx[i].y / kFix, data.pptfx[i + 1].x / kFix,
                               data.pptfx[i + 1].y / kFix, data.pptfx[i + 2].x / kFix, data.pptfx[i + 2].y / kFix);
        } else {
            for (; i < data.count; ++i)
                cairo_line_to(cr, data.pptfx[i].x / kFix, data.pptfx[i].y / kFix);
        }
        if ((data.flags & PD_ENDSUBPATH) != 0) {
            if (closeAll || (data.flags & PD_CLOSEFIGURE) != 0)
                cairo_close_path(cr);
            open = false;
        }
    }
    PATHOBJ_vEnumStart(ppo);
}

struct Point {
    double x;
    double y;
};

// A cosmetic line's pixels along its major axis from the start up to, not including, the end:
// a parallelogram one pixel across the minor axis. A line running backwards moves its edges by
// less than a FIX step, so its start is in and its end out as for a forward line.
void AddCosmeticPiece(cairo_t* cr, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double along = xMajor ? dx : dy;
    if (along == 0)
        return;
    constexpr double kNudge = 1.0 / 32;
    double from = xMajor ? a.x : a.y;
    double to = xMajor ? b.x : b.y;
    if (along < 0)
        from += kNudge, to += kNudge;
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    const double slope = (xMajor ? dy : dx) / along;
    const double start = xMajor ? a.x : a.y;
    const double base = xMajor ? a.y : a.x;
    auto minor = [&](double at) { return base + (at - start) * slope; };
    // Always the same turn, so that overlapping pieces add up under the winding rule.
    if (xMajor) {
        cairo_move_to(cr, low, minor(low) - 0.5);
        cairo_line_to(cr, high, minor(high) - 0.5);
        cairo_line_to(cr, high, minor(high) + 0.5);
        cairo_line_to(cr, low, minor(low) + 0.5);
    } else {
        cairo_move_to(cr, minor(low) + 0.5, low);
        cairo_line_to(cr, minor(high) + 0.5, high);
        cairo_line_to(cr, minor(high) - 0.5, high);
        cairo_line_to(cr, minor(low) - 0.5, low);
    }
    cairo_close_path(cr);
}

// The style of a cosmetic line: runs of pixels along the major axis, on and off in turn.
class CosmeticStyle {
public:
    CosmeticStyle(const LINEATTRS& line, const StyleSteps& steps)
        : xUnits_(static_cast<double>(steps.x) / steps.den), yUnits_(static_cast<double>(steps.y) / steps.den)
    {
        if ((line.fl & LA_ALTERNATE) != 0) {
            runs_ = {1, 1};
        } else if ((line.fl & LA_STYLED) != 0 && line.pstyle != nullptr) {
            for (ULONG i = 0; i < line.cstyle; ++i)
                runs_.push_back(std::max<LONG>(line.pstyle[i].l, 0));
        }
        if (std::all_of(runs_.begin(), runs_.end(), [](LONG run) { return run == 0; }))
            runs_.clear();
        if (runs_.size() % 2 != 0)
            runs_.insert(runs_.end(), runs_.begin(), runs_.end());  // an odd count alternates over two rounds
        on_ = (line.fl & LA_STARTGAP) == 0;
    }

    // Adds the line's lit pieces; the style runs on from one line to the next.
    void Add(cairo_t* cr, Point a, Point b)
    {
        if (runs_.empty()) {
            AddCosmeticPiece(cr, a, b);
            return;
        }
        const bool xMajor = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
        const double length = xMajor ? std::fabs(b.x - a.x) : std::fabs(b.y - a.y);  // pixels
        const double units = xMajor ? xUnits_ : yUnits_;                             // style units a pixel
        double done = 0;
        while (done < length) {
            const double step = std::min(length - done, (runs_[index_] - used_) / units);
            if (on_ && step > 0) {
                const double t0 = done / length;
                const double t1 = (done + step) / length;
                AddCosmeticPiece(cr, Point{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                                 Point{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1});
            }
            done += step;
            used_ += step * units;
            if (used_ >= runs_[index_] - 1e-9) {
                used_ = 0;
                index_ = (index_ + 1) % runs_.size();
                on_ = !on_;
            }
        }
    }

private:
    double xUnits_;
    double yUnits_;
    std::vector<LONG> runs_;
    size_t index_ = 0;
    double used_ = 0;
    bool on_ = true;
};

// Every line of the flattened path as cosmetic pieces.
void AddCosmetic(cairo_t* cr, const LINEATTRS& line, const StyleSteps& steps)
{
    std::unique_ptr<cairo_path_t, CairoDeleter> flat(cairo_copy_path_flat(cr));
    cairo_new_path(cr);
    if (flat == nullptr || flat->status != CAIRO_STATUS_SUCCESS)
        return;
    CosmeticStyle style(line, steps);
    Point start{0, 0};
    Point at{0, 0};
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t& item = flat->data[i];
        switch (item.header.type) {
        case CAIRO_PATH_MOVE_TO:
            start = at = Point{flat->data[i + 1].point.x, flat->data[i + 1].point.y};
            break;
        case CAIRO_PATH_LINE_TO: {
            const Point next{flat->data[i + 1].point.x, flat->data[i + 1].point.y};
            style.Add(cr, at, next);
            at = next;
            break;
        }
        case CAIRO_PATH_CLOSE_PATH:
            style.Add(cr, at, start);
            at = start;
            break;
        case CAIRO_PATH_CURVE_TO: break;  // a flat path has none
        }
    }
}

void SetGeometric(cairo_t* cr, const LINEATTRS& line)
{
    cairo_set_line_width(cr, std::max<double>(line.elWidth.e, 1.0));
    switch (line.iJoin) {
    case JOIN_BEVEL: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case JOIN_MITER: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    }
    switch (line.iEndCap) {
    case ENDCAP_SQUARE: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
    case ENDCAP_BUTT: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
    default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    }
    cairo_set_miter_limit(cr, std::max<double>(line.eMiterLimit, 1.0));
    if ((line.fl & LA_STYLED) == 0 || line.pstyle == nullptr || line.cstyle == 0)
        return;
    std::vector<double> dashes;
    double total = 0;
    for (ULONG i = 0; i < line.cstyle; ++i) {
        dashes.push_back(std::max<double>(line.pstyle[i].e, 0.0));
        total += dashes.back();
    }
    if (total <= 0)
        return;
    if (dashes.size() % 2 != 0) {
        dashes.insert(dashes.end(), dashes.begin(), dashes.end());  // an odd count alternates over two rounds
        total *= 2;
    }
    double offset = 0;
    if ((line.fl & LA_STARTGAP) != 0) {
        // The pattern from its second entry, started inside its first (a gap), moved to the end.
        const double gap = dashes.front();
        std::rotate(dashes.begin(), dashes.begin() + 1, dashes.end());
        offset = total - gap;
    }
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), offset);
}

double Reach(const LINEATTRS& line)
{
    if ((line.fl & LA_GEOMETRIC) == 0)
        return 2;
    const double half = std::max<double>(line.elWidth.e, 1.0) / 2;
    return half * std::max<double>(line.eMiterLimit, 1.5) + 2;
}

}  // namespace

namespace {

// The path's pixels, `reach` beyond its bounds, drawn into a canvas by `paint` (given the path
// as cairo's current path) and collected into the coverage.
template <typename Paint>
bool PathCoverage(PATHOBJ* ppo, double reach, bool closeAll, const RECTL& limit, Coverage* out, Paint paint)
{
    if (!out->Reset(PathBox(ppo, reach, limit)))
        return false;
    if (out->Empty())
        return true;
    Canvas canvas;
    if (!MakeCanvas(out->Box(), &canvas))
        return false;
    AddPath(canvas.cr.get(), ppo, closeAll);
    paint(canvas.cr.get());
    return Collect(canvas, out);
}

}  // namespace

bool FillCoverage(PATHOBJ* ppo, FLONG options, const RECTL& limit, Coverage* out)
{
    return PathCoverage(ppo, 1, true, limit, out, [&](cairo_t* cr) {
        cairo_set_fill_rule(cr, options == FP_WINDINGMODE ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    });
}

bool StrokeCoverage(PATHOBJ* ppo, const LINEATTRS& line, const StyleSteps& steps, const RECTL& limit,
                    Coverage* out)
{
    return PathCoverage(ppo, Reach(line), false, limit, out, [&](cairo_t* cr) {
        if ((line.fl & LA_GEOMETRIC) != 0) {
            SetGeometric(cr, line);
            cairo_stroke(cr);
            return;
        }
        AddCosmetic(cr, line, steps);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    });
}

namespace {

// A glyph's image at its position, as (left, top) in target pixels and its bits.
struct PlacedGlyph {
    LONG left;
    LONG top;
    const GLYPHBITS* bits;
};

std::vector<PlacedGlyph> PlaceGlyphs(STROBJ* pstro, FONTOBJ* pfo)
{
    std::vector<PlacedGlyph> glyphs;
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* positions = nullptr;
        more = STROBJ_bEnum(pstro, &count, &positions);
        for (ULONG i = 0; positions != nullptr && i < count; ++i) {
            const GLYPHBITS* bits = positions[i].pgdf != nullptr ? positions[i].pgdf->pgb : nullptr;
            if (bits == nullptr && pfo != nullptr) {
                HGLYPH handle = positions[i].hg;
                PVOID data = nullptr;
                if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &handle, &data) == 1 && data != nullptr)
                    bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
            }
            if (bits != nullptr)
                glyphs.push_back(PlacedGlyph{positions[i].ptl.x + bits->ptlOrigin.x,
                                             positions[i].ptl.y + bits->ptlOrigin.y, bits});
        }
    }
    STROBJ_vEnumStart(pstro);
    return glyphs;
}

}  // namespace

bool GlyphCoverage(STROBJ* pstro, FONTOBJ* pfo, const RECTL& limit, Coverage* out)
{
    const std::vector<PlacedGlyph> glyphs = PlaceGlyphs(pstro, pfo);
    RECTL box{0, 0, 0, 0};
    bool any = false;
    for (const PlacedGlyph& glyph : glyphs) {
        const RECTL own{glyph.left, glyph.top, glyph.left + glyph.bits->sizlBitmap.cx,
                        glyph.top + glyph.bits->sizlBitmap.cy};
        if (own.left >= own.right || own.top >= own.bottom)
            continue;
        box = any ? RECTL{std::min(box.left, own.left), std::min(box.top, own.top), std::max(box.right, own.right),
                          std::max(box.bottom, own.bottom)}
                  : own;
        any = true;
    }
    if (!out->Reset(any ? Intersect(box, limit) : RECTL{0, 0, 0, 0}))
        return false;
    if (out->Empty())
        return true;
    const RECTL& kept = out->Box();
    for (const PlacedGlyph& glyph : glyphs) {
        const LONG rowBytes = (glyph.bits->sizlBitmap.cx + 7) / 8;
        for (LONG row = 0; row < glyph.bits->sizlBitmap.cy; ++row) {
            const LONG y = glyph.top + row;
            if (y < kept.top || y >= kept.bottom)
                continue;
            const BYTE* bits = glyph.bits->aj + static_cast<size_t>(row) * rowBytes;
            for (LONG column = 0; column < glyph.bits->sizlBitmap.cx; ++column) {
                const LONG x = glyph.left + column;
                if (x >= kept.left && x < kept.right && (bits[column / 8] & (0x80 >> (column % 8))) != 0)
                    out->Set(x, y);
            }
        }
    }
    return true;
}

}  // namespace host::internal
