// Region arithmetic on y-x bands: both operands are cut at every band edge of either, each
// horizontal strip combines its two span lists, and equal touching strips merge again.
#include "host/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using host::internal::Region;
using host::internal::RegionOp;

using Span = std::pair<LONG, LONG>;  // [left, right)
// Rows [top, bottom) that share one span list. The spans run left to right and neither overlap nor
// touch, which is what lets AppendBand compare two strips with a plain ==.
struct Band {
    LONG top;
    LONG bottom;
    std::vector<Span> spans;
};

// Relies on the canonical order of region.rects: the rectangles of one band are adjacent and share
// top and bottom, so a changed top alone starts a new band.
std::vector<Band> BandsOf(const Region& region)
{
    std::vector<Band> bands;
    for (const RECTL& r : region.rects) {
        if (bands.empty() || bands.back().top != r.top)
            bands.push_back(Band{r.top, r.bottom, {}});
        bands.back().spans.emplace_back(r.left, r.right);
    }
    return bands;
}

// Adds a strip, merging it into the last band when that one ends where it starts with the same spans.
void AppendBand(std::vector<Band>* bands, LONG top, LONG bottom, std::vector<Span> spans)
{
    // An empty strip is dropped, not stored. The gap it leaves keeps the strips on either side
    // apart, since the next top no longer equals the last bottom.
    if (spans.empty() || top >= bottom)
        return;
    // Strips must arrive top to bottom, because only the last band is looked at. Rows [0, 1) and
    // [1, 2) with equal spans become [0, 2).
    if (!bands->empty() && bands->back().bottom == top && bands->back().spans == spans) {
        bands->back().bottom = bottom;
        return;
    }
    bands->push_back(Band{top, bottom, std::move(spans)});
}

Region RegionOf(const std::vector<Band>& bands)
{
    Region region;
    for (const Band& band : bands)
        for (const Span& span : band.spans)
            region.rects.push_back(RECTL{span.first, band.top, span.second, band.bottom});
    return region;
}

bool Covers(const std::vector<Span>& spans, LONG x)
{
    for (const Span& span : spans)
        if (span.first <= x && x < span.second)
            return true;
    return false;
}

bool Applies(RegionOp op, bool inA, bool inB)
{
    switch (op) {
    case RegionOp::And: return inA && inB;
    case RegionOp::Or: return inA || inB;
    case RegionOp::Xor: return inA != inB;
    case RegionOp::Diff: return inA && !inB;
    }
    return false;
}

// Between two neighbouring edges neither list changes, so testing the left edge decides the whole
// piece. With a = [0, 10) and b = [5, 15) the edges are 0, 5, 10, 15: Diff keeps [0, 5), and Xor
// keeps [0, 5) and [10, 15).
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, RegionOp op)
{
    std::vector<LONG> xs;
    for (const Span& s : a) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (const Span& s : b) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    // Written as i + 1 < size so that two empty lists, which give no edges, do not wrap the
    // unsigned size.
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Applies(op, Covers(a, xs[i]), Covers(b, xs[i])))
            continue;
        // Joins pieces that touch: Or of the lists above yields three pieces, which must come out
        // as the single span [0, 15) to keep the form canonical.
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// Null when y falls in a gap or outside the bands. The pointer is into the caller's vector and
// holds only while that is unchanged.
const std::vector<Span>* SpansAt(const std::vector<Band>& bands, LONG y)
{
    for (const Band& band : bands)
        if (band.top <= y && y < band.bottom)
            return &band.spans;
    return nullptr;
}

// The largest m with m * m <= q.
ULONGLONG IntegerSqrt(unsigned __int128 q)
{
    // The floating-point root may be rounded either way for a large q, so the two loops settle it
    // with exact 128-bit products.
    auto m = static_cast<ULONGLONG>(std::sqrt(static_cast<long double>(q)));
    while (static_cast<unsigned __int128>(m) * m > q)
        --m;
    while (static_cast<unsigned __int128>(m + 1) * (m + 1) <= q)
        ++m;
    return m;
}

// Rounds towards minus infinity, where plain division rounds towards zero: -3 gives -2. Negating
// argument and result turns it into a ceiling, as EllipticRegion does for its left edge.
LONG FloorHalf(LONGLONG v)
{
    return static_cast<LONG>(v >= 0 ? v / 2 : -((-v + 1) / 2));
}

}  // namespace

namespace host::internal {

bool InRegionRange(LONG value)
{
    return value >= -kMaxRegionCoordinate && value <= kMaxRegionCoordinate;
}

Region RectRegion(const RECTL& rect)
{
    const RECTL r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                  std::max(rect.top, rect.bottom)};
    Region region;
    if (r.left < r.right && r.top < r.bottom)
        region.rects.push_back(r);
    return region;
}

Region EllipticRegion(const RECTL& box)
{
    const LONGLONG l = std::min(box.left, box.right);
    const LONGLONG r = std::max(box.left, box.right);
    const LONGLONG t = std::min(box.top, box.bottom);
    const LONGLONG b = std::max(box.top, box.bottom);
    const LONGLONG w = r - l;
    const LONGLONG h = b - t;
    std::vector<Band> bands;
    if (w <= 0 || h <= 0)
        return Region{};
    // In half pixels from the centre: pixel (x, y) is inside when
    // (2x + 1 - (l + r))^2 h^2 + (2y + 1 - (t + b))^2 w^2 <= w^2 h^2.
    const unsigned __int128 w2 = static_cast<unsigned __int128>(w * w);
    const unsigned __int128 h2 = static_cast<unsigned __int128>(h * h);
    for (LONGLONG y = t; y < b; ++y) {
        const LONGLONG dy = 2 * y + 1 - (t + b);
        const unsigned __int128 used = static_cast<unsigned __int128>(dy * dy) * w2;
        // Keeps the unsigned subtraction below from wrapping.
        if (used > w2 * h2)
            continue;
        // m is the largest whole distance from the centre, in half pixels, still inside on this
        // row. For the box (0, 0, 4, 4), row 0 has dy = -3 and m = 2, giving [1, 3); row 1 has dy
        // = -1 and m = 3, giving [0, 4).
        const ULONGLONG m = IntegerSqrt((w2 * h2 - used) / h2);
        const LONG left = -FloorHalf(-(l + r - 1 - static_cast<LONGLONG>(m)));  // ceiling
        const LONG right = FloorHalf(l + r - 1 + static_cast<LONGLONG>(m)) + 1;
        // A row can miss every pixel centre: in a box 2 wide and 10 high the first row has m = 0
        // and left = right = 1.
        if (left < right)
            AppendBand(&bands, static_cast<LONG>(y), static_cast<LONG>(y + 1), {Span{left, right}});
    }
    return RegionOf(bands);
}

// The result is canonical whenever both operands are, so it can be fed straight back in. The
// operands are only read, and may be the same region.
Region CombineRegions(const Region& a, const Region& b, RegionOp op)
{
    const std::vector<Band> bandsA = BandsOf(a);
    const std::vector<Band> bandsB = BandsOf(b);
    std::vector<LONG> ys;
    for (const Band& band : bandsA) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : bandsB) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    static const std::vector<Span> kNone;
    std::vector<Band> out;
    // All band edges are in ys, so no band starts or ends inside a strip and its top row speaks
    // for all its rows.
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<Span>* spansA = SpansAt(bandsA, ys[i]);
        const std::vector<Span>* spansB = SpansAt(bandsB, ys[i]);
        // A region without a band here takes part as an empty list, so Or and Xor still keep the
        // other's spans.
        AppendBand(&out, ys[i], ys[i + 1], CombineSpans(spansA ? *spansA : kNone, spansB ? *spansB : kNone, op));
    }
    return RegionOf(out);
}

// Does no range check; the caller must keep the moved edges within LONG. Shifting all rectangles
// alike preserves their order and the canonical form.
Region OffsetRegion(const Region& region, LONG dx, LONG dy)
{
    Region moved = region;
    for (RECTL& r : moved.rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return moved;
}

RECTL RegionBounds(const Region& region)
{
    if (region.rects.empty())
        return RECTL{0, 0, 0, 0};
    // Starts from a real rectangle, since starting from zeros would stretch the box to the origin.
    RECTL bounds = region.rects.front();
    for (const RECTL& r : region.rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

// Counting rectangles is enough because the form is canonical: a plain rectangle is never stored
// in pieces.
int RegionType(const Region& region)
{
    switch (region.rects.size()) {
    case 0: return NULLREGION;
    case 1: return SIMPLEREGION;
    default: return COMPLEXREGION;
    }
}

bool RegionContains(const Region& region, const RECTL& rect)
{
    const Region inside = RectRegion(rect);
    // Nothing of rect may be left once the region is taken away. This also holds for a rect that
    // spans several of the region's rectangles.
    return !inside.rects.empty() && CombineRegions(inside, region, RegionOp::Diff).rects.empty();
}

}  // namespace host::internal
