// Regions as GDI keeps them: rectangles in y-x bands (bands top to bottom, the rectangles of a
// band left to right, touching bands with equal spans merged), each lower-right exclusive.
// The form is canonical, so two equal regions have equal rectangle lists.
#pragma once
#include <windows.h>

#include <vector>

namespace host::internal {

// Region coordinates stay within 27 bits, as GDI's do, so every product below fits.
constexpr LONG kMaxRegionCoordinate = (1 << 27) - 1;

struct Region {
    std::vector<RECTL> rects;
};

enum class RegionOp { And, Or, Xor, Diff };

// The rectangle put in order; empty when it has no area.
Region RectRegion(const RECTL& rect);
// The pixels of the box whose centres lie inside its inscribed ellipse, row by row.
Region EllipticRegion(const RECTL& box);
Region CombineRegions(const Region& a, const Region& b, RegionOp op);
Region OffsetRegion(const Region& region, LONG dx, LONG dy);
// All zero for an empty region.
RECTL RegionBounds(const Region& region);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionType(const Region& region);
bool RegionContains(const Region& region, const RECTL& rect);  // rect (non-empty) lies wholly inside
bool InRegionRange(LONG value);

}  // namespace host::internal
