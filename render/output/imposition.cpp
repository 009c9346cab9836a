// Placement of pages on the sheet and the page-to-device coordinate rule. RotateFront
// and RotateLandscape are the PDEV's rotate180 and rotate90 words: the setting fix-ups
// give them for every job (booklets their own values) and SetupImposition turns them
// for N-up sheets.
#include "render/output/imposition.h"

#include <initializer_list>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/device_brush.h"

namespace {

constexpr INT kLayoutBooklet = 1;
constexpr INT kLayoutPoster = 2;
// The manual and upper values equal DMBIN_MANUAL and DMBIN_UPPER from the Windows headers; 259
// lies above DMBIN_USER (256), in the range left to drivers.
constexpr DWORD kSourceUpper = 1;
constexpr DWORD kSourceManual = 4;
constexpr DWORD kSourceCassette = 259;

// By order code 0..8; codes beyond are no valid setting values.
constexpr INT kOtherOrientationCode[9] = {0, 8, 16, 0, 2, 0, 0, 0, 64};
// By 4 x (bit number of the order code) + mirror selector: the walk.
constexpr SHORT kNupOrderTable[16] = {0, 3, 2, 6, 1, 5, 3, 7, 2, 6, 0, 4, 3, 7, 1, 5};

INT Setting(const PDEV& pdev, SettingId id)
{
    return GetPdevSetting(&pdev, id);
}

bool On(const PDEV& pdev, SettingId id)
{
    return Setting(pdev, id) != 0;
}

bool Nup(const PDEV& pdev)
{
    return (pdev.geometry.layoutFlags & kLayoutNup) != 0;
}

bool Booklet(const PDEV& pdev)
{
    return Setting(pdev, SettingId::LayoutKind) == kLayoutBooklet;
}

bool LandscapePage(const PDEV& pdev)
{
    return pdev.geometry.landscape != FALSE;
}

bool Vector(const PDEV& pdev)
{
    return GetOutputPath(&pdev) == OutputPath::Vector;
}

// Reads a field through a member pointer, so the null test for a job without a DEVMODE sits here
// once and the wrappers below just name their field and fallback.
INT DevmodeField(const PDEV& pdev, SHORT DEVMODEW::*field, INT fallback)
{
    return pdev.devmode != nullptr ? pdev.devmode->*field : fallback;
}

INT Orientation(const PDEV& pdev)
{
    return DevmodeField(pdev, &DEVMODEW::dmOrientation, DMORIENT_PORTRAIT);
}

INT Duplex(const PDEV& pdev)
{
    return DevmodeField(pdev, &DEVMODEW::dmDuplex, DMDUP_SIMPLEX);
}

DWORD DefaultSource(const PDEV& pdev)
{
    // dmDefaultSource is a signed SHORT; going through WORD keeps values from 0x8000 up positive
    // instead of sign-extending them.
    return static_cast<WORD>(DevmodeField(pdev, &DEVMODEW::dmDefaultSource, 0));
}

INT PaperSize(const PDEV& pdev)
{
    return DevmodeField(pdev, &DEVMODEW::dmPaperSize, 0);
}

INT ManualDuplexPages(const PDEV& pdev)
{
    return Setting(pdev, SettingId::ManualDuplexPages);
}

bool ManualDuplex(const PDEV& pdev)
{
    // Requiring more than one page also makes the half-way page, pages / 2, at least 1 for the
    // callers that split the job there.
    return On(pdev, SettingId::ManualDuplex) && ManualDuplexPages(pdev) > 1;
}

bool RotateFront(const PDEV& pdev)
{
    return pdev.rotate180 != 0;
}

bool RotateLandscape(const PDEV& pdev)
{
    return pdev.rotate90 != 0;
}

// The printable page in device pixels, as GDI's page is scaled onto it.
LONG PrintableWidth(const PDEV& pdev)
{
    return pdev.geometry.physicalPageWidth;
}

LONG PrintableHeight(const PDEV& pdev)
{
    return pdev.geometry.physicalPageHeight;
}

// Bit number of a single-bit order code 1, 2, 4 or 8; -1 for any other value.
INT OrderBit(INT code)
{
    for (INT k = 0; k < 4; ++k) {
        if (code == (1 << k))
            return k;
    }
    return -1;
}

INT TurnHalf(INT code)
{
    // Codes outside 1..4, such as 0 for no binding, pass through unchanged. Two half turns cancel
    // out, so turning a code that is already turned undoes the first turn.
    return code >= 1 && code <= 4 ? (code + 1) % 4 + 1 : code;   // 1 -> 3, 2 -> 4, 3 -> 1, 4 -> 2
}

// A landscape N-up sheet begun by a portrait page (or the reverse) whose order code runs
// across the turn: the sheet is upside down against the document.
bool SheetTurned(const PDEV& pdev)
{
    const bool landscapeSheet = (pdev.geometry.layoutFlags & kLayoutLandscapeSheet) != 0;
    const INT sheet = pdev.flow.nupSheetOrientation;
    const INT code = pdev.imposition.documentOrderCode;
    // A nupSheetOrientation that is neither DMORIENT value matches neither test, so the sheet
    // counts as not turned.
    if (landscapeSheet)
        return sheet == DMORIENT_PORTRAIT && (code == 1 || code == 4);
    return sheet == DMORIENT_LANDSCAPE && (code == 2 || code == 8);
}

// The maps differ in which binding codes receive the gutter: M gives it to codes 1 and 2, F to 2
// and 3, G to 3 and 4. G is therefore M with the binding edge turned by half, as the back of a
// sheet needs.
enum class OriginMap { M, F, G };

// A = gutter, B = half the space left beside the page, by binding code.
POINTL Origin(const PDEV& pdev, OriginMap map, INT q)
{
    // Codes 1 and 3 put the gutter on x, codes 2 and 4 on y, and the centring offset goes to the
    // other axis. With a = 30 and b = 10, code 1 gives (30, 10) under M and (0, 10) under G. Code
    // 0 drops both values.
    const LONG a = pdev.imposition.gutterWidth;
    const LONG b = pdev.geometry.centringOffset;
    switch (q) {
    case 1:
        return map == OriginMap::M ? POINTL{a, b} : POINTL{0, b};
    case 2:
        return map == OriginMap::G ? POINTL{b, 0} : POINTL{b, a};
    case 3:
        return map == OriginMap::M ? POINTL{0, b} : POINTL{a, b};
    case 4:
        return map == OriginMap::G ? POINTL{b, a} : POINTL{b, 0};
    default:
        return POINTL{0, 0};
    }
}

LONG PrintableOffsetX(const PDEV& pdev)
{
    return Vector(pdev) && LandscapePage(pdev) ? pdev.geometry.printableOffset.y : pdev.geometry.printableOffset.x;
}

bool Odd(DWORD page)
{
    return (page & 1) != 0;
}

// The origin map of a manual-duplex page, or false when the page keeps its origin.
bool ManualDuplexMap(const PDEV& pdev, DWORD p, OriginMap* map)
{
    const DWORD s = DefaultSource(pdev);
    const DWORD pages = static_cast<DWORD>(ManualDuplexPages(pdev));
    // The upper and cassette sources split the job at this page, while the manual source goes by
    // odd and even pages. With 5 pages h is 2, so pages 3 to 5 form the second half.
    const DWORD h = pages / 2;
    const bool v = Vector(pdev);
    const bool l = LandscapePage(pdev);
    const bool front = RotateFront(pdev);
    const bool upperOrCassette = s == kSourceUpper || s == kSourceCassette;
    switch (Duplex(pdev)) {
    case DMDUP_VERTICAL:
        if (upperOrCassette) {
            // r tells whether the second half takes M. It is false just for a portrait vector job
            // with the front rotated, where the first half takes M and the second G.
            const bool r = !v || l || !front;
            *map = (p > h) == r ? OriginMap::M : OriginMap::G;
            return true;
        }
        if (s == kSourceManual) {
            // The last page, when odd, has no partner and is treated like an even one unless the
            // front is rotated. For 5 portrait vector pages without rotation, 2, 4 and 5 take M
            // and 1 and 3 take F; with rotation, 1, 3 and 5 take M and 2 and 4 take F.
            if (v && !l)
                *map = (!Odd(p) && !front) || (Odd(p) && (front || p == pages)) ? OriginMap::M : OriginMap::F;
            else
                *map = !v || !l || !Odd(p) || p == pages ? OriginMap::M : OriginMap::G;
            return true;
        }
        return false;
    case DMDUP_HORIZONTAL:
        if (upperOrCassette) {
            if (!v)
                *map = OriginMap::M;
            else if (!l)
                *map = (p <= h && !front) || (p > h && front) ? OriginMap::G : OriginMap::M;
            else
                *map = p > h ? OriginMap::M : OriginMap::G;
            return true;
        }
        if (s == kSourceManual) {
            if (v && !l && front)
                *map = Odd(p) ? OriginMap::M : OriginMap::G;
            else
                *map = !Odd(p) || p == pages ? OriginMap::M : OriginMap::G;
            return true;
        }
        return false;
    default:
        return false;
    }
}

BYTE ManualDuplexFeedOrientation(const PDEV& pdev, DWORD p)
{
    // An odd last page is grouped with the even pages. For 5 portrait raster pages without front
    // rotation, pages 1 and 3 get 0 and pages 2, 4 and 5 get 2.
    const bool last = Odd(p) && p == static_cast<DWORD>(ManualDuplexPages(pdev));
    const bool firstColumn = Odd(p) && !last;   // odd pages before the last one
    if (LandscapePage(pdev)) {
        const bool threeFirst = RotateLandscape(pdev) == Vector(pdev);
        return firstColumn == threeFirst ? 3 : 1;
    }
    const bool zeroFirst = RotateFront(pdev) == Vector(pdev);
    return firstColumn == zeroFirst ? 0 : 2;
}

// Orientation codes count quarter turns, so adding 2 reverses the page but keeps it portrait or
// landscape: 3 becomes 1, 0 becomes 2.
BYTE Turn(BYTE o, BYTE quarters)
{
    return static_cast<BYTE>((o + quarters) % 4);
}

bool PaperIn(INT paper, std::initializer_list<INT> papers)
{
    for (INT each : papers) {
        if (paper == each)
            return true;
    }
    return false;
}

// Signed overshoot of a coordinate outside 0..limit, 0 inside it. With limit 100, -5 gives -5 and
// 130 gives 30.
LONG Over(LONG v, LONG limit)
{
    return v < 0 ? v : (v > limit ? v - limit : 0);
}

// The same overshoot with the sign reversed, for axes the rotation flips: with limit 100, -5 gives
// 5 and 130 gives -30.
LONG Under(LONG v, LONG limit)
{
    return v < 0 ? -v : (v > limit ? limit - v : 0);
}

POINTL QuarterTurns(POINTL p, DWORD quarters)
{
    // Masking to two bits lets the caller pass an unsigned difference that wrapped below zero: 1 -
    // 3 becomes 0xFFFFFFFE, which masks to 2, the right half turn.
    switch (quarters & 3) {
    case 1:
        return POINTL{-p.y, p.x};
    case 2:
        return POINTL{-p.x, -p.y};
    case 3:
        return POINTL{p.y, -p.x};
    default:
        return p;
    }
}

void ShiftMargins(PDEV& pdev, DWORD angle, POINTL first, POINTL turned)
{
    // Entries 0 and 1 of the margins measure the overshoot of the cell's start corner, entries 2
    // and 3 that of the whole cell. cellOrigin and shiftExtent are read here, so they must be set
    // beforehand.
    ImpositionState& s = pdev.imposition;
    const POINTL c = pdev.flow.cellOrigin;
    const LONG cw = pdev.geometry.surfaceWidth;
    const LONG ch = pdev.geometry.surfaceHeight;
    const LONG ew = s.shiftExtent.cx;
    const LONG eh = s.shiftExtent.cy;
    LONG* m = s.shiftMargins;
    const bool rotated = HasJobFlag(&pdev, JobFlag::Rotated);
    if (!rotated || (angle != 90 && angle != 180 && angle != 270)) {
        // Without the Rotated flag the margins are not turned below, so the shift itself must
        // already carry the page angle. With the flag set the unturned shift is used.
        const POINTL p = angle != 0 && !rotated ? turned : first;
        const LONG x0 = c.x + p.x;
        const LONG y0 = c.y + p.y;
        const LONG x1 = x0 + cw;
        const LONG y1 = y0 + ch;
        m[0] = Over(x0, ew);
        m[1] = Over(y0, eh);
        // A start edge before 0 takes precedence over an end edge past the extent. With extent
        // 1000 and width 900, x0 = 150 gives m[0] = 0 and m[2] = 50, while x0 = -20 gives -20 in
        // both.
        m[2] = x0 < 0 ? x0 : (x1 > ew ? x1 - ew : 0);
        m[3] = y0 < 0 ? y0 : (y1 > eh ? y1 - eh : 0);
        return;
    }
    const LONG x0 = c.x + first.x;
    const LONG y0 = c.y + first.y;
    // At 90 and 270 degrees the surface height runs along x and its width along y, so x overshoots
    // land in entries 1 and 3 and y overshoots in 0 and 2. On an axis whose sign is reversed the
    // far edge is tested first, so it wins when the cell overhangs at both ends.
    if (angle == 90) {
        const LONG x1 = x0 + ch;
        const LONG y1 = y0 + cw;
        m[3] = x0 < 0 ? x0 : (x1 > ew ? x1 - ew : 0);
        m[2] = y1 > eh ? eh - y1 : (y0 < 0 ? -y0 : 0);
        m[1] = Over(x0, ew);
        m[0] = Under(y0, eh);
    } else if (angle == 180) {
        const LONG x1 = x0 + cw;
        const LONG y1 = y0 + ch;
        m[2] = x1 > ew ? ew - x1 : (x0 < 0 ? -x0 : 0);
        m[3] = y1 > eh ? eh - y1 : (y0 < 0 ? -y0 : 0);
        m[0] = Under(x0, ew);
        m[1] = Under(y0, eh);
    } else {
        const LONG x1 = x0 + ch;
        const LONG y1 = y0 + cw;
        m[3] = x1 > ew ? ew - x1 : (x0 < 0 ? -x0 : 0);
        m[2] = y0 < 0 ? y0 : (y1 > eh ? y1 - eh : 0);
        m[1] = Under(x0, ew);
        m[0] = Over(y0, eh);
    }
}

// Compares the three low bytes and ignores the top one, so flag bits there do not affect the
// result.
bool GreyBytes(DWORD colour)
{
    const DWORD r = colour & 0xFF;
    return r == ((colour >> 8) & 0xFF) && r == ((colour >> 16) & 0xFF);
}

DWORD BitsPerPixel(DWORD format)
{
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        // Other formats, the run-length ones among them, give 0, which FindBrushColors takes as a
        // pattern it cannot read.
        return 0;
    }
}

DWORD ReadPixel(const BYTE* row, LONG x, DWORD bits)
{
    // The leftmost pixel sits in the high bit or high nibble of its byte: at 1 bit per pixel, x =
    // 10 reads bit 5 of byte 1. Wider pixels are put together from bytes, lowest first, so the row
    // needs no alignment.
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0xF;
    case 8:
        return row[x];
    case 16:
        return static_cast<DWORD>(row[2 * x]) | static_cast<DWORD>(row[2 * x + 1]) << 8;
    case 24: {
        const BYTE* p = row + 3 * x;
        return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
    }
    default: {
        const BYTE* p = row + 4 * x;
        return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
               static_cast<DWORD>(p[3]) << 24;
    }
    }
}

LONG ScaleEdge(LONG src, LONG srcStart, LONG kept, LONG whole)
{
    // The product is taken in 64 bits because two LONG lengths can overflow 32. For a source of
    // 10..110 and 150 of 200 destination pixels kept, the edge 110 moves to 10 + 150 * 100 / 200 =
    // 85.
    return srcStart + static_cast<LONG>(static_cast<LONGLONG>(kept) * (src - srcStart) / whole);
}

}  // namespace

BOOL TransformToDevice(const PDEV& pdev, LONG& x, LONG& y)
{
    // Scaling comes before rotation because the rotation subtracts from the printable size in
    // device pixels. The 64-bit signed arithmetic keeps large products from overflowing and lets
    // negative coordinates scale correctly, truncating towards zero.
    if (On(pdev, SettingId::ScaleByDriver)) {
        const LONGLONG scale = static_cast<SHORT>(pdev.scalePermille);
        x = static_cast<LONG>(x * scale / static_cast<LONGLONG>(kFullScalePermille));
        y = static_cast<LONG>(y * scale / static_cast<LONGLONG>(kFullScalePermille));
    }
    if (!HasJobFlag(&pdev, JobFlag::Rotated))
        return TRUE;
    // Both inputs are copied first, since a quarter turn overwrites x before y is worked out.
    const LONG px = x;
    const LONG py = y;
    // Each turn mirrors against the unrotated page size. On a page 2400 wide and 3200 high, (100,
    // 50) becomes (50, 2300) at 90 degrees and (3150, 100) at 270. Other angles leave the point as
    // it is.
    switch (pdev.flow.totalRotation) {
    case 90:
        x = py;
        y = PrintableWidth(pdev) - px;
        break;
    case 270:
        x = PrintableHeight(pdev) - py;
        y = px;
        break;
    case 180:
        x = PrintableWidth(pdev) - px;
        y = PrintableHeight(pdev) - py;
        break;
    default:
        break;
    }
    return TRUE;
}

void CellWalkPosition(UINT walk, UINT columns, UINT rows, UINT index, UINT* column, UINT* row)
{
    *column = 0;
    *row = 0;
    if (columns == 0 || rows == 0 || walk > 7)
        return;
    // The walk is three bits: 1 fills columns before rows, 2 runs the columns from the right, 4
    // runs the rows from the bottom. Walk 3 on a 2 x 2 grid puts cell 1 at column 1, row 1. The
    // index must stay below columns x rows, or a reversed axis wraps below zero.
    const bool downFirst = (walk & 1) != 0;
    UINT c = downFirst ? index / rows : index % columns;
    UINT r = downFirst ? index % rows : index / columns;
    if ((walk & 2) != 0)
        c = columns - 1 - c;
    if ((walk & 4) != 0)
        r = rows - 1 - r;
    *column = c;
    *row = r;
}

INT OtherOrientationCode(INT orderCode)
{
    if (orderCode < 0 || orderCode >= static_cast<INT>(sizeof(kOtherOrientationCode) / sizeof(INT)))
        return 0;
    return kOtherOrientationCode[orderCode];
}

UINT NupOrderWalk(INT orderCode, UINT mirror)
{
    const INT k = OrderBit(orderCode);
    if (k < 0 || mirror > 3)
        return 0;
    // The table holds four mirror entries per order code. Code 4 is bit 2, so with mirror 1 the
    // index is 9 and the walk is 6.
    return static_cast<UINT>(kNupOrderTable[4 * k + static_cast<INT>(mirror)]);
}

BOOL SetupImposition(PDEV& pdev)
{
    // Booklets and plain jobs leave here with their rotate flags and order codes untouched.
    if (Booklet(pdev) || !Nup(pdev))
        return TRUE;
    ImpositionState& s = pdev.imposition;
    const INT p = Setting(pdev, SettingId::NupOrderPortrait);
    INT l = Setting(pdev, SettingId::NupOrderLandscape);
    // With two cells in a line the unmirrored walks of codes 1 and 2 visit the same cells, as do
    // those of 4 and 8. The swap matters for mirrored walks, for the flag choice below and for
    // SheetTurned, which treat the codes differently.
    if (Setting(pdev, SettingId::NupColumns) * Setting(pdev, SettingId::NupRows) == 2) {
        if (l == 1)
            l = 2;
        else if (l == 4)
            l = 8;
    }
    // Just the setting for the document's own orientation counts; the code for pages of the other
    // orientation is derived from it, for instance 8 from portrait code 1. GetNupCellOrigin later
    // picks between the two by the current page.
    if (Orientation(pdev) == DMORIENT_PORTRAIT) {
        s.documentOrderCode = p;
        s.portraitOrderCode = p;
        s.landscapeOrderCode = OtherOrientationCode(p);
    } else {
        s.documentOrderCode = l;
        s.landscapeOrderCode = l;
        s.portraitOrderCode = OtherOrientationCode(l);
    }
    // The flags are reloaded from the settings before being adjusted, so a repeated call does not
    // build on an earlier result.
    const INT rotate180 = Setting(pdev, SettingId::Rotate180);
    pdev.rotate180 = static_cast<DWORD>(rotate180);
    pdev.rotate90 = static_cast<DWORD>(Setting(pdev, SettingId::LandscapeRotate90));
    if (!LandscapePage(pdev)) {
        // Codes 2 and 4 make the landscape flag follow the portrait one, the others make it the
        // opposite. With rotate180 at 0, code 1 gives rotate90 = 1 and code 2 gives 0.
        const bool across = s.documentOrderCode == 2 || s.documentOrderCode == 4;
        pdev.rotate90 = across ? static_cast<DWORD>(rotate180) : (rotate180 != 0 ? 0u : 1u);
    } else if (s.documentOrderCode == 1) {
        pdev.rotate180 = pdev.rotate90;
    }
    return TRUE;
}

void GetNupCellOrigin(PDEV& pdev, UINT cellIndex, LONG* x, LONG* y)
{
    LONG ox = 0;
    LONG oy = 0;
    if (Nup(pdev)) {
        UINT columns = static_cast<UINT>(Setting(pdev, SettingId::NupColumns));
        UINT rows = static_cast<UINT>(Setting(pdev, SettingId::NupRows));
        // A landscape page turns the grid with it: a setting of 2 columns by 3 rows is walked as 3
        // by 2.
        if (LandscapePage(pdev)) {
            const UINT swap = columns;
            columns = rows;
            rows = swap;
        }
        const ImpositionState& s = pdev.imposition;
        const INT code = Orientation(pdev) == DMORIENT_LANDSCAPE ? s.landscapeOrderCode : s.portraitOrderCode;
        // The landscape mirror wins when both mirror settings are on.
        const UINT mirror = On(pdev, SettingId::MirrorLandscape) ? 2 : (On(pdev, SettingId::MirrorPortrait) ? 1 : 0);
        UINT column = 0;
        UINT row = 0;
        CellWalkPosition(NupOrderWalk(code, mirror), columns, rows, cellIndex, &column, &row);
        // The surface is one cell in size, so column and row simply multiply it: on a 2 x 2 grid,
        // walk 0 puts cell 3 one surface width across and one surface height down.
        ox = static_cast<LONG>(column) * pdev.geometry.surfaceWidth;
        oy = static_cast<LONG>(row) * pdev.geometry.surfaceHeight;
    }
    // Either result pointer may be null when the caller wants a single coordinate.
    if (x != nullptr)
        *x = ox;
    if (y != nullptr)
        *y = oy;
}

INT ComputeBindingPosition(PDEV& pdev)
{
    const INT binding = Setting(pdev, SettingId::BindingPosition);
    // The low four bits hold the binding edge and bit 0x10 switches the gutter on, so an edge can
    // be set with a zero gutter. An edge outside 1..4 becomes code 0, for which Origin gives (0,
    // 0).
    const INT b = binding & 15;
    const bool d = Duplex(pdev) != DMDUP_SIMPLEX;
    const bool md = ManualDuplex(pdev);
    const bool s = (Setting(pdev, SettingId::DuplexFirstSide) & 1) != 0;
    const bool plainFront = !d || md || !s;      // the first side is the front
    // This is the exact opposite of plainFront, so a rotated page below simply reverses the choice
    // made for an unrotated one.
    const bool backFirst = d && !md && s;
    INT code = 0;
    if (b >= 1 && b <= 4) {
        if (Vector(pdev) && LandscapePage(pdev)) {
            const bool backward = RotateLandscape(pdev) ? backFirst : plainFront;
            // The two formulas lie half a turn apart: edge 1 becomes 4 one way and 2 the other.
            // Landscape vector pages thus shift the edge by a quarter, while the other pages keep
            // it or turn it by half.
            code = backward ? (b + 2) % 4 + 1 : b % 4 + 1;   // 1 -> 4, 2 -> 1 ... or 1 -> 2, 2 -> 3 ...
        } else {
            const bool identity = RotateFront(pdev) ? backFirst : plainFront;
            code = identity ? b : TurnHalf(b);
        }
    }
    pdev.imposition.bindingCode = code;
    LONG gutter = 0;
    if ((binding & 0x10) != 0) {
        LONGLONG margin = Setting(pdev, SettingId::BindingMargin);
        if (Booklet(pdev))
            margin *= 2;
        // Dividing by 254, the tenths of a millimetre in an inch, turns the margin into pixels:
        // 100 at 600 dpi gives 236. Booklets double the margin first, so truncation happens once.
        // ComputePageOrigin and ComputeDuplexOrigin read the stored width, so this must run before
        // them.
        gutter = static_cast<LONG>(margin * pdev.dpi / 254);
    }
    pdev.imposition.gutterWidth = gutter;
    return gutter;
}

BOOL ComputePageOrigin(PDEV& pdev, DWORD pageNumber)
{
    ImpositionState& s = pdev.imposition;
    PageFlow& flow = pdev.flow;
    if (Nup(pdev)) {
        // The first cell saves the binding code and later cells restore it. Without this, a turned
        // sheet would apply TurnHalf again at each cell and the gutter would jump from side to
        // side.
        if (flow.cellsOnSheet == 0)
            s.sheetBindingCode = s.bindingCode;
        else
            s.bindingCode = s.sheetBindingCode;
        if (SheetTurned(pdev))
            s.bindingCode = TurnHalf(s.bindingCode);
    }
    const LONG a = s.gutterWidth;
    const LONG b = pdev.geometry.centringOffset;
    if (Booklet(pdev)) {
        // Booklets ignore the binding code: the gutter lies on x for an unturned landscape page or
        // a portrait page turned by a quarter, otherwise on y. They return before the printable
        // offset is added.
        const bool quarter = flow.pageRotation == 90 || flow.pageRotation == 270;
        const bool gutterAcross = LandscapePage(pdev) ? !quarter : quarter;
        flow.pageOrigin = gutterAcross ? POINTL{a, b} : POINTL{b, a};
        return TRUE;
    }
    const INT q = s.bindingCode;
    OriginMap map = OriginMap::M;
    bool set = true;
    // Plain duplex moves the gutter to the opposite edge on even pages: with binding code 1, page
    // 1 starts at x = a and page 2 at x = 0.
    if (!ManualDuplex(pdev))
        map = Duplex(pdev) == DMDUP_SIMPLEX || Odd(pageNumber) ? OriginMap::M : OriginMap::G;
    else
        set = ManualDuplexMap(pdev, pageNumber, &map);
    if (set)
        flow.pageOrigin = Origin(pdev, map, q);
    flow.pageOrigin.x += PrintableOffsetX(pdev);
    if (Nup(pdev)) {
        // N-up pages move in by 4/300 inch on both axes, which is 8 pixels at 600 dpi.
        const LONG frame = static_cast<LONG>(pdev.dpi) * 4 / 300;
        flow.pageOrigin.x += frame;
        flow.pageOrigin.y += frame;
    }
    return TRUE;
}

BOOL ComputeDuplexOrigin(PDEV& pdev, DWORD pageNumber, BOOL /*backSide*/)
{
    ImpositionState& s = pdev.imposition;
    const LONG a = s.gutterWidth;
    const LONG b = pdev.geometry.centringOffset;
    const bool odd = Odd(pageNumber);
    POINTL page = {0, 0};
    POINTL hpgl = {0, 0};
    // The page origin follows maps M and G for odd and even pages. The HPGL origin agrees with it
    // for codes 1 and 3, but for 2 and 4, where the gutter lies on y, it takes the gutter on the
    // opposite pages.
    switch (s.bindingCode) {
    case 1:
        page = hpgl = odd ? POINTL{a, b} : POINTL{0, b};
        break;
    case 2:
        page = odd ? POINTL{b, a} : POINTL{b, 0};
        hpgl = odd ? POINTL{b, 0} : POINTL{b, a};
        break;
    case 3:
        page = hpgl = odd ? POINTL{0, b} : POINTL{a, b};
        break;
    case 4:
        page = odd ? POINTL{b, 0} : POINTL{b, a};
        hpgl = odd ? POINTL{b, a} : POINTL{b, 0};
        break;
    default:
        break;
    }
    // The printable offset goes into the page origin alone; hpglOrigin is stored without it.
    page.x += PrintableOffsetX(pdev);
    pdev.flow.pageOrigin = page;
    s.hpglOrigin = hpgl;
    return TRUE;
}

BYTE GetPclOrientation(PDEV& pdev, DWORD pageNumber)
{
    const DWORD p = pageNumber;
    const bool l = LandscapePage(pdev);
    const bool md = ManualDuplex(pdev);
    const DWORD source = DefaultSource(pdev);
    const DWORD h = static_cast<DWORD>(ManualDuplexPages(pdev)) / 2;
    // The cases are tested from special to general and the first match returns, so manual duplex
    // outranks the booklet and poster layouts.
    if (md && (source == kSourceUpper || source == kSourceCassette) && Duplex(pdev) == DMDUP_HORIZONTAL) {
        // The halves of the job face opposite ways. With 6 portrait pages and no front rotation,
        // pages 1 to 3 get 2 and pages 4 to 6 get 0.
        if (!l)
            return RotateFront(pdev) == (p > h) ? 2 : 0;
        return RotateLandscape(pdev) == (p > h) ? 1 : 3;
    }
    if (md && source == kSourceManual && Duplex(pdev) == DMDUP_VERTICAL)
        return ManualDuplexFeedOrientation(pdev, p);
    const INT layout = Setting(pdev, SettingId::LayoutKind);
    if (layout == kLayoutBooklet) {
        // The parity of first side plus page number selects between the two directions, so
        // consecutive pages alternate and a different first-side parity swaps them.
        const bool t = Odd(static_cast<DWORD>(Setting(pdev, SettingId::DuplexFirstSide)) + p);
        if (On(pdev, SettingId::BookletReversed))
            return t ? (l ? 3 : 2) : (l ? 1 : 0);
        const bool landscapeSheet = (pdev.geometry.layoutFlags & kLayoutLandscapeSheet) != 0;
        if (t != landscapeSheet)
            return l ? 1 : 2;
        return l ? 3 : 0;
    }
    if (layout == kLayoutPoster) {
        const bool turned = (pdev.geometry.impositionFlags & kImpositionTileRotation) != 0;
        // Tile rotation exchanges portrait and landscape: a portrait page with turned tiles gets a
        // landscape code, and a landscape page with turned tiles a portrait one.
        if (turned != l)
            return RotateLandscape(pdev) ? 1 : 3;
        return RotateFront(pdev) ? 2 : 0;
    }
    BYTE o = l ? (RotateLandscape(pdev) ? 1 : 3) : (RotateFront(pdev) ? 2 : 0);
    if (SheetTurned(pdev))
        o = Turn(o, 2);
    const INT paper = PaperSize(pdev);
    if (pdev.modelVariant == 0) {
        const bool areaTurn = (pdev.geometry.longEdge & 0x2) != 0 &&
                              GetPrinterInfoInt(pdev.printerInfoView, PrinterInfoId::AreaTurnOrientation) != 0;
        if (!areaTurn)
            return o;
        if (PaperIn(paper, {73, 74, 91, 271, 71, 72, 274}))
            return Turn(o, 2);
        // With the area turn active, papers not in the list get a set code that ignores the rotate
        // flags and the sheet turn worked out above.
        return l ? 3 : 2;
    }
    if (paper == 71)
        return Turn(o, 2);
    if (paper == 72)
        return (GetPaperTypeFlag(pdev.papers, 72) & 0x40) != 0 ? o : Turn(o, 2);
    return o;
}

void ComputeImageShiftMargins(PDEV& pdev, BOOL fixed)
{
    ImpositionState& s = pdev.imposition;
    const POINTL shift = {pdev.imageShiftX, pdev.imageShiftY};
    // Without a shift the stored offset and margins are cleared, so values from an earlier page do
    // not linger.
    if (shift.x == 0 && shift.y == 0) {
        s.shiftOffset = POINTL{0, 0};
        for (LONG& m : s.shiftMargins)
            m = 0;
        return;
    }
    const DWORD angle = fixed ? 0 : pdev.flow.totalRotation;
    // The difference may wrap below zero; QuarterTurns uses just its low two bits, so the turn
    // still comes out right.
    const DWORD turns = static_cast<DWORD>(pdev.output.pageSetupByte) - pdev.flow.firstSheetOrientation;
    POINTL first = QuarterTurns(shift, turns);
    POINTL turned = angle == 90 ? QuarterTurns(first, 1)
                  : angle == 180 ? QuarterTurns(first, 2)
                  : angle == 270 ? QuarterTurns(first, 3)
                                 : first;
    // Both forms of the shift are turned by half together, so ShiftMargins sees a consistent pair
    // whichever it picks.
    if (Booklet(pdev) && Odd(pdev.flow.sheetCount)) {
        first = QuarterTurns(first, 2);
        turned = QuarterTurns(turned, 2);
    }
    s.shiftOffset = turned;
    ShiftMargins(pdev, angle, first, turned);
}

BOOL GetColorModeCode(PDEV& pdev, BYTE objectClass, DWORD* code)
{
    if (objectClass == 0) {
        *code = 2u << 16 | 1u << 8 | 255u;
        return TRUE;
    }
    constexpr DWORD kBits[7] = {1, 8, 1, 4, 8, 1, 1};
    // Classes past the table get 0 bits instead of reading beyond its end.
    const DWORD bits = objectClass < 7 ? kBits[objectClass] : 0;
    DWORD mode = objectClass > 4 ? 5 : 6;
    DWORD flags = 0;
    const bool controller = GetPrinterInfoInt(pdev.printerInfoView, PrinterInfoId::ControllerVariant) != 0;
    if (Setting(pdev, SettingId::ColorAdjustOn) == 1) {
        // Matching value 2 is tested first, so it overrides the controller and profile settings.
        // As a trace, class 4 with a controller and selected profile 2 gives flags 0, bits 8 and
        // mode 2, that is 0x000802.
        if (Setting(pdev, SettingId::ColorMatching) == 2) {
            mode = 255;
            flags = 1;
        } else if (controller) {
            if (On(pdev, SettingId::ProfileSelectOn)) {
                switch (Setting(pdev, SettingId::ColorProfile)) {
                case 1:
                    mode = 6;
                    break;
                case 2:
                    mode = 2;
                    break;
                case 3:
                    mode = 7;
                    break;
                default:
                    mode = 8;
                    break;
                }
            } else {
                mode = 255;
                flags = 1;
            }
        }
    } else if (Setting(pdev, SettingId::ColorAdjustOn) == 0 && controller) {
        // With adjustment off on a controller, classes 5 and 6 also get mode 6 in place of their
        // default 5.
        mode = 6;
    }
    *code = flags << 16 | bits << 8 | mode;
    return TRUE;
}

SHORT GetObjectColorMode(PDEV& pdev, const DeviceBrush* brush, const DWORD* solid, DWORD color)
{
    const INT mode = Setting(pdev, SettingId::ColorMode);
    if (!Vector(pdev) || mode != static_cast<INT>(ColorMode::Color) || !On(pdev, SettingId::GrayAsBlack))
        return static_cast<SHORT>(mode);
    bool grey = false;
    if (brush != nullptr && brush->pattern != nullptr) {
        DWORD c1 = 0;
        DWORD c2 = 0;
        // A pattern without two distinct colours is not counted as grey. The search stops at the
        // second colour, so further colours in the pattern do not change the answer.
        grey = FindBrushColors(pdev, brush, &c1, &c2) && GreyBytes(c1) && GreyBytes(c2);
    } else {
        const DWORD colour = (solid != nullptr ? *solid : color) & 0xFFFFFF;
        // Solid pure black and pure white keep the job's colour mode, although their bytes are
        // equal; a pattern made of black and white does count as grey.
        grey = GreyBytes(colour) && colour != 0 && colour != 0xFFFFFF;
    }
    return grey ? 0 : static_cast<SHORT>(mode);
}

BOOL FindBrushColors(PDEV& /*pdev*/, const DeviceBrush* brush, DWORD* c1, DWORD* c2)
{
    *c1 = 0xFFFFFFFF;
    *c2 = 0xFFFFFFFF;
    if (brush == nullptr)
        return FALSE;
    const DWORD bits = BitsPerPixel(brush->format);
    if (bits == 0 || brush->width <= 0 || brush->height <= 0)
        return FALSE;
    const BYTE* pixels = DeviceBrushBits(brush);
    const DWORD* palette = brush->paletteCount != 0 ? DeviceBrushPalette(brush) : nullptr;
    bool first = true;
    for (LONG y = 0; y < brush->height; ++y) {
        const BYTE* row = pixels + static_cast<size_t>(y) * brush->rowStride;
        for (LONG x = 0; x < brush->width; ++x) {
            DWORD value = ReadPixel(row, x, bits);
            // Values within the palette are replaced by their colour, others stay raw. With no
            // palette the count is 0, so the null pointer is not read.
            if (value < brush->paletteCount)
                value = palette[value];
            if (first) {
                *c1 = value;
                // A pattern of a single colour ends with that colour in *c1, 0xFFFFFFFF in *c2 and
                // FALSE.
                first = false;
            } else if (value != *c1) {
                *c2 = value < *c1 ? value : *c1;
                *c1 = value < *c1 ? *c1 : value;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL IsTwoColorBrush(PDEV& pdev, const DeviceBrush* brush, DWORD* c1, DWORD* c2, DWORD* indexes)
{
    // This path leaves the index slots as the caller set them.
    if (brush == nullptr || brush->format != BMF_1BPP || brush->paletteCount < 2)
        return FindBrushColors(pdev, brush, c1, c2);
    const DWORD* palette = DeviceBrushPalette(brush);
    *c1 = palette[0];
    // One slot is written and the other keeps the caller's value. For a palette of 0x000000 and
    // 0xFFFFFF, *c1 is 0xFFFFFF, *c2 is 0 and slot 1 is cleared. Equal entries also return TRUE,
    // unlike in FindBrushColors.
    if (palette[1] <= *c1) {
        *c2 = palette[1];
        indexes[0] = 0;
    } else {
        *c2 = palette[0];
        *c1 = palette[1];
        indexes[1] = 0;
    }
    return TRUE;
}

BOOL IsSimpleXform(PDEV& pdev, XFORMOBJ* xform)
{
    // No transform moves nothing.
    if (xform == nullptr)
        return TRUE;
    XFORML m{};
    const ULONG kind = XFORMOBJ_iGetXform(xform, &m);
    // The matrix is stored before the test, so it is kept even when the answer is FALSE. A null
    // transform returns earlier and leaves the previous matrix in place.
    float* kept = pdev.imposition.xform;
    kept[0] = m.eM11;
    kept[1] = m.eM12;
    kept[2] = m.eM21;
    kept[3] = m.eM22;
    if (kind == GX_IDENTITY)
        return TRUE;
    // A GX_SCALE matrix has no off-diagonal terms, so its two factors are enough; the remaining
    // kinds need all four tested. The offsets are ignored, since moving is allowed.
    if (kind == GX_SCALE)
        return m.eM11 == 1.0f && m.eM22 == 1.0f;
    return m.eM11 == 1.0f && m.eM12 == 0.0f && m.eM21 == 0.0f && m.eM22 == 1.0f;
}

LONG LeastCommonMultiple(LONG a, LONG b)
{
    if (a == 0 || b == 0)
        return 0;
    // Widening before negating keeps the most negative LONG from overflowing.
    LONGLONG larger = a < 0 ? -static_cast<LONGLONG>(a) : a;
    LONGLONG smaller = b < 0 ? -static_cast<LONGLONG>(b) : b;
    if (smaller > larger) {
        const LONGLONG swap = larger;
        larger = smaller;
        smaller = swap;
    }
    while (smaller != 0) {
        const LONGLONG rest = larger % smaller;
        larger = smaller;
        smaller = rest;
    }
    const LONGLONG g = larger;
    // Dividing by the common divisor before multiplying keeps the product small: 4 and 6 give 2 *
    // 3 * 2 = 12. The inputs keep their signs here, so -4 and 6 give -12.
    return static_cast<LONG>((a / g) * (b / g) * g);
}

// Each edge is scaled about the source's start edge, so a source that does not start at 0
// keeps the part that matches the destination left on the surface.
BOOL ClipStretchDestination(SIZEL surface, RECTL* dst, RECTL* src)
{
    if (dst == nullptr || src == nullptr)
        return TRUE;
    const LONG cx = surface.cx;
    const LONG cy = surface.cy;
    // Both edges are tested because a mirrored destination has them swapped. Past this point an
    // edge beyond the limit has its partner inside it, so the lengths ScaleEdge divides by are not
    // zero.
    if ((dst->left >= cx && dst->right >= cx) || (dst->top >= cy && dst->bottom >= cy))
        return FALSE;
    if (dst->bottom > cy) {
        // The source edge is worked out before the destination edge is overwritten, because the
        // ratio needs the unclipped length.
        src->bottom = ScaleEdge(src->bottom, src->top, cy - dst->top, dst->bottom - dst->top);
        dst->bottom = cy;
    }
    if (dst->right > cx) {
        src->right = ScaleEdge(src->right, src->left, cx - dst->left, dst->right - dst->left);
        dst->right = cx;
    }
    // This handles mirrored rectangles, where top lies below bottom and the bottom edge stays put.
    // With source 0..100, top 200, bottom 0 and a surface 150 high, the source top becomes 100 -
    // 75 = 25.
    if (dst->top > cy) {
        src->top = ScaleEdge(src->top, src->bottom, cy - dst->bottom, dst->top - dst->bottom);
        dst->top = cy;
    }
    if (dst->left > cx) {
        src->left = ScaleEdge(src->left, src->right, cx - dst->right, dst->left - dst->right);
        dst->left = cx;
    }
    return TRUE;
}
