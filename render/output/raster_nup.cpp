// N-up on the raster band buffer: the pages of a sheet are drawn into cell 0 and moved
// to their cell, the cell then cleared for the next page; and the frame lines drawn into
// the printer rows as they are sent. Moves and clears are exact to the pixel, so cells
// whose edges do not fall on bytes keep their place and leave nothing behind.
#include <algorithm>
#include <cstring>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/raster_output.h"

namespace {

constexpr BYTE kWhiteByte = 0xFF;

struct BandView {
    BYTE* bits;
    LONG stride;
    LONG width;
    LONG height;
    DWORD bitsPerPixel;
};

BandView ViewOf(PDEV* pdev)
{
    const PdevSurfaces& s = pdev->surfaces;
    return {s.bandBuffer, s.bandStride, s.bandWidth, s.bandHeight, s.bitsPerPixel};
}

bool GetBit(const BYTE* row, LONG x)
{
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void PutBit(BYTE* row, LONG x, bool on)
{
    const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
    row[x >> 3] = on ? static_cast<BYTE>(row[x >> 3] | mask) : static_cast<BYTE>(row[x >> 3] & ~mask);
}

// Pixels x0 .. x1 - 1 of a 1-bit row cleared: whole bytes inside, bit masks at the ends.
void ClearBits(BYTE* row, LONG x0, LONG x1)
{
    while (x0 < x1 && (x0 & 7) != 0)
        PutBit(row, x0++, false);
    const LONG wholeEnd = x1 & ~7;
    if (x0 < wholeEnd) {
        std::memset(row + (x0 >> 3), 0, static_cast<size_t>((wholeEnd - x0) >> 3));
        x0 = wholeEnd;
    }
    while (x0 < x1)
        PutBit(row, x0++, false);
}

// The rectangle inside the buffer.
bool Clip(const BandView& v, RECTL* r)
{
    r->left = std::max<LONG>(r->left, 0);
    r->top = std::max<LONG>(r->top, 0);
    r->right = std::min<LONG>(r->right, v.width);
    r->bottom = std::min<LONG>(r->bottom, v.height);
    return v.bits != nullptr && r->left < r->right && r->top < r->bottom;
}

void ClearRow(const BandView& v, LONG y, LONG x0, LONG x1)
{
    BYTE* row = v.bits + static_cast<ptrdiff_t>(y) * v.stride;
    if (v.bitsPerPixel == 24)
        std::memset(row + 3 * static_cast<ptrdiff_t>(x0), kWhiteByte, 3 * static_cast<size_t>(x1 - x0));
    else
        ClearBits(row, x0, x1);
}

// Frame lengths: A = d / 10, B = d / 21, C = d / 6 rounded to whole bytes.
struct FrameLengths {
    DWORD a, b, c;
};

FrameLengths Lengths(const PDEV* pdev, DWORD unitShift)
{
    const LONG d = static_cast<SHORT>(pdev->dpi);
    auto round = [unitShift](LONG v) {
        return static_cast<DWORD>(unitShift == 0 ? ((v + 4) & 0xF8) : ((v + 4) >> 3));
    };
    return {round(d / 10), round(d / 21), round(d / 6)};
}

LONG NupCount(const PDEV* pdev, SettingId id)
{
    return std::max<INT>(GetPdevSetting(pdev, id), 1);
}

}  // namespace

BOOL ClearBandRect(PDEV* pdev, const RECTL& rect)
{
    const BandView v = ViewOf(pdev);
    RECTL r = rect;
    if (!Clip(v, &r))
        return TRUE;
    for (LONG y = r.top; y < r.bottom; ++y)
        ClearRow(v, y, r.left, r.right);
    return TRUE;
}

void MoveNupCell(PDEV* pdev, POINTL destination, POINTL source)
{
    const BandView v = ViewOf(pdev);
    const SIZEL cell = pdev->surfaces.cell;
    const LONG dx = destination.x - source.x;
    const LONG dy = destination.y - source.y;
    if (v.bits == nullptr || (dx == 0 && dy == 0))
        return;
    // Only pixels whose source and destination both lie in the buffer are copied.
    RECTL copy{source.x, source.y, source.x + cell.cx, source.y + cell.cy};
    if (!Clip(v, &copy))
        return;
    RECTL target{copy.left + dx, copy.top + dy, copy.right + dx, copy.bottom + dy};
    if (!Clip(v, &target))
        return;
    copy = RECTL{target.left - dx, target.top - dy, target.right - dx, target.bottom - dy};
    const LONG width = copy.right - copy.left;
    const size_t rowBytes = v.bitsPerPixel == 24 ? 3 * static_cast<size_t>(width) : static_cast<size_t>(width + 7) / 8;
    BYTE* spare = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, rowBytes));
    if (spare == nullptr)
        return;
    // Neighbouring cells may share their margin pixels: each row goes through the spare row,
    // its source is cleared, and rows are walked so that none is read after it was written.
    const LONG rows = copy.bottom - copy.top;
    for (LONG k = 0; k < rows; ++k) {
        const LONG y = dy > 0 ? copy.bottom - 1 - k : copy.top + k;
        BYTE* in = v.bits + static_cast<ptrdiff_t>(y) * v.stride;
        BYTE* out = v.bits + static_cast<ptrdiff_t>(y + dy) * v.stride;
        if (v.bitsPerPixel == 24) {
            std::memcpy(spare, in + 3 * static_cast<ptrdiff_t>(copy.left), rowBytes);
            ClearRow(v, y, copy.left, copy.right);
            std::memcpy(out + 3 * static_cast<ptrdiff_t>(copy.left + dx), spare, rowBytes);
            continue;
        }
        std::memset(spare, 0, rowBytes);
        for (LONG x = 0; x < width; ++x) {
            if (GetBit(in, copy.left + x))
                spare[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        }
        ClearBits(in, copy.left, copy.right);
        for (LONG x = 0; x < width; ++x)
            PutBit(out, copy.left + dx + x, GetBit(spare, x));
    }
    MemFree(spare);
}

bool NupFrameOn(PDEV* pdev, DWORD q, DWORD unitShift, DWORD* period)
{
    const FrameLengths l = Lengths(pdev, unitShift);
    const INT border = GetPdevSetting(pdev, SettingId::NupBorder);
    DWORD p = 0;
    bool on = true;
    switch (border) {
    case 2:
        p = l.c + l.a;
        on = q % p < l.c;
        break;
    case 3:
        p = l.b + l.a;
        on = q % p < l.b;
        break;
    case 4: {
        p = l.c + 2 * l.a + l.b;
        const DWORD r = q % p;
        on = r < l.c || (r >= l.c + l.a && r < l.c + l.a + l.b);
        break;
    }
    case 5: {
        p = l.c + 3 * l.a + 2 * l.b;
        const DWORD r = q % p;
        on = r < l.c || (r >= l.c + l.a && r < l.c + l.a + l.b) ||
             (r >= l.c + 2 * l.a + l.b && r < l.c + 2 * l.a + 2 * l.b);
        break;
    }
    default:
        break;
    }
    if (period != nullptr)
        *period = p;
    return on;
}

void DrawNupFrameVertical(PDEV* pdev, BYTE* p, DWORD rowBytes, DWORD pos, DWORD bit)
{
    for (DWORD i = 0; i < 8; ++i) {
        if (NupFrameOn(pdev, pos + i, 0, nullptr))
            p[static_cast<size_t>(i) * rowBytes] |= static_cast<BYTE>(0x80 >> (bit & 7));
    }
}

void DrawNupFrameHorizontal(PDEV* pdev, BYTE* row, DWORD rowBytes)
{
    for (DWORD i = 0; i < rowBytes; ++i) {
        if (NupFrameOn(pdev, i, 3, nullptr))
            row[i] = 0xFF;
    }
}

void DrawNupFrameGrid(PDEV* pdev, BYTE* rows, DWORD rowBytes, DWORD r0, const NupFrameGrid& grid)
{
    if (grid.columnStep <= 0 || grid.rowStep <= 0 || rowBytes == 0)
        return;
    // A horizontal line fills the group of 8 rows that holds a cell edge, wherever the
    // edge falls in it.
    const LONGLONG first = r0;
    const LONGLONG last = first + 7;
    const LONGLONG bottom = LONGLONG{grid.rows} * grid.rowStep - 1;
    bool edge = first <= bottom && last >= bottom;
    for (LONG k = 0; k < grid.rows && !edge; ++k)
        edge = LONGLONG{k} * grid.rowStep >= first && LONGLONG{k} * grid.rowStep <= last;
    if (edge) {
        for (DWORD i = 0; i < 8; ++i)
            DrawNupFrameHorizontal(pdev, rows + static_cast<size_t>(i) * rowBytes, rowBytes);
    }
    const LONGLONG rowPixels = LONGLONG{rowBytes} * 8;
    for (LONG k = 0; k <= grid.columns; ++k) {
        // The left edge of every cell, and the last pixel of the grid's last cell.
        LONGLONG x = k < grid.columns ? LONGLONG{k} * grid.columnStep : LONGLONG{grid.columns} * grid.columnStep - 1;
        x = std::min(x - grid.firstColumn, rowPixels - 1);
        if (x < 0)
            continue;
        DrawNupFrameVertical(pdev, rows + (x >> 3), rowBytes, r0, static_cast<DWORD>(x & 7));
    }
}

NupFrameGrid PrinterRowGrid(PDEV* pdev)
{
    const SIZEL cell = pdev->surfaces.cell;
    const bool landscape = pdev->geometry.landscape != FALSE;
    return {landscape ? cell.cy : cell.cx, NupCount(pdev, SettingId::NupColumns), landscape ? cell.cx : cell.cy,
            NupCount(pdev, SettingId::NupRows), 0};
}

NupFrameGrid BandRowGrid(PDEV* pdev)
{
    const SIZEL cell = pdev->surfaces.cell;
    const bool landscape = pdev->geometry.landscape != FALSE;
    const LONG columns = NupCount(pdev, SettingId::NupColumns);
    const LONG rows = NupCount(pdev, SettingId::NupRows);
    return {cell.cx, landscape ? rows : columns, cell.cy, landscape ? columns : rows, pdev->surfaces.bandOrigin.x};
}

void DrawNupFrame(PDEV* pdev, BYTE* rows, DWORD rowBytes, DWORD r0)
{
    DrawNupFrameGrid(pdev, rows, rowBytes, r0, PrinterRowGrid(pdev));
}
