// The stamp's geometry: the integer turn through the sine table, the turned boxes and text
// vectors, the page, the placement and the tiling lattice.
#include <cmath>
#include <cstdlib>

#include "common/services/sine_table.h"
#include "ui/features/page_stamp.h"

namespace {

// Does the stamp's geometry in whole numbers: sines and cosines are scaled by 10000, products are
// formed in 64 bits, and the division back truncates toward zero. TurnOf folds an angle into a
// quadrant letter and two magnitudes; CellOf and ForEachTiledCell restore the signs from that
// letter, so all three must agree on its meaning. ReadStampPage supplies the page measures both
// for a single stamp, placed by PlaceStamp, and for tiling, which walks the lattice spanned by the
// cell's two vectors.
LONG D(LONGLONG value)
{
    return static_cast<LONG>(value / 10000);
}

// The result is at least 1 because ForEachTiledCell divides by it; a zero vector would otherwise
// cause a division by zero. The vector (3, 4) gives 5.
LONG Length(POINT v)
{
    const LONG length = static_cast<LONG>(std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y));
    return length != 0 ? length : 1;
}

POINT Plus(POINT a, POINT b)
{
    return POINT{a.x + b.x, a.y + b.y};
}

POINT Minus(POINT a, POINT b)
{
    return POINT{a.x - b.x, a.y - b.y};
}

POINT Times(POINT v, LONG k)
{
    return POINT{v.x * k, v.y * k};
}

POINT Negated(POINT v)
{
    return POINT{-v.x, -v.y};
}

// Left or top: from the margin; right or bottom: from the far margin.
LONG BaseOf(int place, LONG printable, LONG extent, LONG margin)
{
    // With a printable length of 1000, an extent of 200 and a margin of 50 the results are 50 for
    // left or top, 750 for right or bottom and 400 for the centre.
    if (place < 0)
        return margin;
    if (place > 0)
        return printable - extent - margin;
    return printable / 2 - extent / 2;
}

// Tells whether an offset pushes the stamp off the paper. At the left or top, with an extent of
// 200 and a margin of 50, an offset of -250 is still accepted and -251 is refused. The right and
// bottom case mirrors this.
bool BeyondEdge(int place, LONG offset, LONG extent, LONG paper, LONG margin)
{
    if (place < 0)
        return offset < 0 ? -offset > extent + margin : offset > paper - margin;
    if (place > 0)
        return offset < 0 ? -offset > paper - margin : offset > extent + margin;
    return std::labs(offset) > extent / 2 + paper / 2;
}

}  // namespace

// Brings an angle into -180 to 180: 270 becomes -90, -270 becomes 90 and 540 becomes 180. Both
// -180 and 180 are kept as they are.
INT NormaliseStampAngle(INT degrees)
{
    if (degrees >= -180 && degrees <= 180)
        return degrees;
    INT reduced = degrees % 360;
    if (reduced > 180)
        reduced -= 360;
    if (reduced < -180)
        reduced += 360;
    return reduced;
}

// Gives tenths of a degree, with one tenth more at multiples of 90: 45 gives 450, 90 gives 901 and
// 0 gives 1.
LONG StampEscapement(INT degrees)
{
    return degrees * 10 + (degrees % 90 == 0 ? 1 : 0);
}

// The reduced angle is between 0 and 90, so both table lookups stay in that range. -135 gives 'A'
// with 45, -30 gives 'B' with 30 and 120 gives 'D' with 60; -90 belongs to 'B' and 0 to 'C'.
StampTurn TurnOf(INT degrees)
{
    degrees = NormaliseStampAngle(degrees);
    StampTurn turn{};
    INT reduced = 0;
    if (degrees < -90) {
        turn.quadrant = 'A';
        reduced = degrees + 180;
    } else if (degrees < 0) {
        turn.quadrant = 'B';
        reduced = -degrees;
    } else if (degrees <= 90) {
        turn.quadrant = 'C';
        reduced = degrees;
    } else {
        turn.quadrant = 'D';
        reduced = 180 - degrees;
    }
    turn.s = SineTimes10000(reduced);
    // The cosine is read from the sine table as the sine of the complementary angle.
    turn.c = SineTimes10000(90 - reduced);
    return turn;
}

// Size of the upright box around a turned w by h box: at 90 degrees, 200 by 100 becomes 100 by
// 200.
SIZE TurnedSize(const StampTurn& turn, LONG w, LONG h)
{
    return SIZE{D(static_cast<LONGLONG>(turn.s) * h + static_cast<LONGLONG>(turn.c) * w),
                D(static_cast<LONGLONG>(turn.s) * w + static_cast<LONGLONG>(turn.c) * h)};
}

// The first two vectors are the turned width and height, with y growing downward. If turnedText is
// the turned size of this same box, the third leads from the top left of the upright box around it
// to the corner from which the cell spans plus the first and minus the second vector.
StampCell CellOf(const StampTurn& turn, LONG width, LONG height, SIZE turnedText)
{
    const LONG cw = D(static_cast<LONGLONG>(turn.c) * width);
    const LONG sw = D(static_cast<LONGLONG>(turn.s) * width);
    const LONG sh = D(static_cast<LONGLONG>(turn.s) * height);
    const LONG ch = D(static_cast<LONGLONG>(turn.c) * height);
    switch (turn.quadrant) {
    case 'A': return StampCell{{-cw, sw}, {-sh, -ch}, {cw, 0}};
    case 'B': return StampCell{{cw, sw}, {-sh, ch}, {0, ch}};
    case 'C': return StampCell{{cw, -sw}, {sh, ch}, {sh, turnedText.cy}};
    default: return StampCell{{-cw, -sw}, {sh, -ch}, {turnedText.cx, sw}};
    }
}

StampPage ReadStampPage(HDC hdc, LONG marginX, LONG marginY)
{
    StampPage page{};
    page.offX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
    page.offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    page.pw = GetDeviceCaps(hdc, PHYSICALWIDTH);
    page.ph = GetDeviceCaps(hdc, PHYSICALHEIGHT);
    // The larger of the unprintable strip and the requested margin applies. imx is that margin
    // measured from the printable origin: an offset of 100 gives mx 100 and imx 0 for a margin of
    // 60, but mx 150 and imx 50 for a margin of 150.
    page.mx = page.offX > marginX ? page.offX : marginX;
    page.my = page.offY > marginY ? page.offY : marginY;
    page.imx = page.mx - page.offX;
    page.imy = page.my - page.offY;
    page.prw = page.pw - 2 * page.offX;
    page.prh = page.ph - 2 * page.offY;
    return page;
}

StampPlace PlaceOf(INT code)
{
    switch (code) {
    case 0: return StampPlace{-1, -1};
    case 1: return StampPlace{0, -1};
    case 2: return StampPlace{1, -1};
    case 4: return StampPlace{-1, 1};
    case 5: return StampPlace{0, 1};
    case 6: return StampPlace{1, 1};
    // Code 3 and unknown codes mean the centre of the page.
    default: return StampPlace{0, 0};
    }
}

// The offsets are checked against the physical paper, but the corner is counted from the printable
// origin. On false, `corner` is left unchanged.
bool PlaceStamp(const StampPage& page, StampPlace place, SIZE extent, LONG offsetX, LONG offsetY, POINT* corner)
{
    if (BeyondEdge(place.horizontal, offsetX, extent.cx, page.pw, page.mx) ||
        BeyondEdge(place.vertical, offsetY, extent.cy, page.ph, page.my))
        return false;
    corner->x = BaseOf(place.horizontal, page.prw, extent.cx, page.imx) + offsetX;
    corner->y = BaseOf(place.vertical, page.prh, extent.cy, page.imy) + offsetY;
    return true;
}

void ForEachTiledCell(const StampTurn& turn, const StampCell& cell, const StampPage& page,
                      const std::function<void(POINT)>& draw)
{
    const LONG lu = Length(cell.u);
    const LONG ld = Length(cell.d);
    const LONG sh = D(static_cast<LONGLONG>(turn.s) * page.prh);
    const LONG ch = D(static_cast<LONGLONG>(turn.c) * page.prh);
    const LONG sw = D(static_cast<LONGLONG>(turn.s) * page.prw);
    const LONG cw = D(static_cast<LONGLONG>(turn.c) * page.prw);
    POINT row{};
    POINT column{};
    LONG n = 0;
    LONG j0 = 0;
    LONG j1 = 0;
    // The roles of the two vectors swap with the quadrant so that a row step never goes left or up
    // and a column step never goes left or down. The loop bounds below rely on these directions.
    if (turn.quadrant == 'A' || turn.quadrant == 'C') {
        row = turn.quadrant == 'A' ? Negated(cell.d) : cell.d;
        column = turn.quadrant == 'A' ? Negated(cell.u) : cell.u;
        // The extra steps make up for the truncated quotients. Unturned, with a printable area of
        // 2000 by 3000 and a cell of 500 by 200, i runs from 0 to 16 and j from -1 to 5.
        n = (ch + sw) / ld + 1;
        j0 = -1 - sh / lu;
        j1 = cw / lu + 1;
    } else {
        row = turn.quadrant == 'B' ? cell.u : Negated(cell.u);
        column = turn.quadrant == 'B' ? Negated(cell.d) : cell.d;
        n = (sh + cw) / lu + 1;
        j0 = -1 - ch / ld;
        j1 = sw / ld + 1;
    }
    for (LONG i = 0; i <= n; ++i) {
        for (LONG j = j0; j <= j1; ++j) {
            const POINT p = Plus(Times(row, i), Times(column, j));
            const POINT corners[] = {p, Plus(p, cell.u), Minus(Plus(p, cell.u), cell.d), Minus(p, cell.d)};
            LONG left = p.x, right = p.x, top = p.y, bottom = p.y;
            for (const POINT& q : corners) {
                left = q.x < left ? q.x : left;
                right = q.x > right ? q.x : right;
                top = q.y < top ? q.y : top;
                bottom = q.y > bottom ? q.y : bottom;
            }
            // The lattice reaches beyond the page, so a cell is drawn only if its upright bounding
            // box overlaps the paper. Merely touching an edge does not count.
            if (left < page.pw && right > 0 && top < page.ph && bottom > 0)
                draw(p);
        }
    }
}
