// The raster path's document bodies and band pipeline: each finished band of the band
// buffer becomes printer rows in adaptive compression, monochrome rows straight from the
// 1-bit buffer, colour rows as three planes made by the colour plug-in.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/page_geometry.h"
#include "render/device/pdev.h"
#include "render/output/adaptive_rows.h"
#include "render/output/color_plugin.h"
#include "render/output/commands.h"
#include "render/output/imposition.h"
#include "render/output/output_bodies.h"
#include "render/output/pcl_writers.h"
#include "render/output/raster_output.h"
#include "render/output/spool_writer.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool Colour(const PDEV* pdev)
{
    return Setting(pdev, SettingId::ColorMode) != 0;
}

bool Nup(const PDEV* pdev)
{
    return (pdev->geometry.layoutFlags & kLayoutNup) != 0;
}

bool Landscape(const PDEV* pdev)
{
    return pdev->geometry.landscape != FALSE;
}

UINT CellsPerSheet(const PDEV* pdev)
{
    return static_cast<UINT>(std::max<INT>(Setting(pdev, SettingId::NupColumns), 1) *
                             std::max<INT>(Setting(pdev, SettingId::NupRows), 1));
}

// Pixels of one monochrome printer row: the band's width, or its height on a landscape page.
LONG PrinterRowPixels(const PDEV* pdev)
{
    const PdevSurfaces& s = pdev->surfaces;
    return Landscape(pdev) ? s.bandHeight : s.bandWidth;
}

DWORD PrinterRowBytes(const PDEV* pdev)
{
    return static_cast<DWORD>((PrinterRowPixels(pdev) + 7) / 8);
}

// Groups of 8 printer rows in this band: the band's extent when banded, else the page.
LONG BandGroups(const PDEV* pdev)
{
    const PdevSurfaces& s = pdev->surfaces;
    const LONG along = Landscape(pdev) ? s.bandWidth : s.bandHeight;
    LONG groups = s.bandExtent;
    if (!HasJobFlag(pdev, JobFlag::Banding))
        groups = static_cast<LONG>((static_cast<LONGLONG>(Landscape(pdev) ? s.area.cx : s.area.cy) + 7) / 8);
    return std::clamp<LONG>(groups, 0, along / 8);
}

bool GetBit(const BYTE* row, LONG x)
{
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

bool Framed(const PDEV* pdev)
{
    return Nup(pdev) && Setting(pdev, SettingId::NupBorder) != 0;
}

BOOL RenderMonoBand(PDEV* pdev)
{
    const DWORD rowBytes = PrinterRowBytes(pdev);
    BYTE* rows = pdev->rowBuffer[2];
    BYTE* seed = pdev->rowBuffer[0];
    if (rows == nullptr || seed == nullptr || rowBytes > pdev->flow.rowBytes)
        return FALSE;
    const LONG groups = BandGroups(pdev);
    for (LONG g = 0; g < groups; ++g) {
        bool ink = FetchBandRows(pdev, rows, rowBytes, static_cast<DWORD>(g)) != FALSE;
        if (Framed(pdev)) {
            DrawNupFrame(pdev, rows, rowBytes, static_cast<DWORD>(8 * (g + pdev->surfaces.bandProgress)));
            ink = true;
        }
        for (DWORD i = 0; i < 8; ++i) {
            // A blank group is 8 empty rows: the row builder counts them.
            BYTE* row = rows + static_cast<size_t>(i) * rowBytes;
            if (!ink)
                std::memset(row, 0, rowBytes);
            if (!AddBandRow(row, rowBytes, seed, pdev))
                return FALSE;
        }
    }
    if (pdev->staging.fill != 0 && !FlushRasterBlock(pdev))
        return FALSE;
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

// The frame lines of band row y painted black into the 24-bit row before it is converted,
// so that they reach every plane whatever the colour module makes of them. The mask of
// each group of 8 rows is drawn once, at the group's first row.
void PaintFrameRow(PDEV* pdev, DWORD y, DWORD maskBytes)
{
    const PdevSurfaces& s = pdev->surfaces;
    BYTE* mask = pdev->rowBuffer[2];
    if (mask == nullptr)
        return;
    if ((y & 7) == 0) {
        std::memset(mask, 0, 8 * static_cast<size_t>(maskBytes));
        DrawNupFrameGrid(pdev, mask, maskBytes, static_cast<DWORD>(s.bandOrigin.y) + y, BandRowGrid(pdev));
    }
    const BYTE* bits = mask + static_cast<size_t>(y & 7) * maskBytes;
    BYTE* row = s.bandBuffer + static_cast<size_t>(y) * s.bandStride;
    for (LONG x = 0; x < s.bandWidth; ++x) {
        if (GetBit(bits, x))
            std::memset(row + 3 * static_cast<size_t>(x), 0, 3);
    }
}

BOOL RenderColorBand(PDEV* pdev, SURFOBJ* pso)
{
    const PdevSurfaces& s = pdev->surfaces;
    const DWORD planeBytes = static_cast<DWORD>((s.bandWidth + 7) / 8);
    // Each band is a raster graphic of its own: the printer's seed starts as zeros.
    for (UINT i = 0; i < 2; ++i) {
        if (pdev->rowBuffer[i] == nullptr)
            return FALSE;
        std::memset(pdev->rowBuffer[i], 0, 3 * static_cast<size_t>(planeBytes));
    }
    pdev->output.pendingRowRecord = 0;
    if (!WriteColorRasterStart(pdev))
        return FALSE;
    // Rows of the band that lie on the page, never more than the band holds.
    const LONG rows = Landscape(pdev) ? s.bandHeight : std::min<LONG>(s.bandHeight, 8 * BandGroups(pdev));
    BOOL ok = TRUE;
    const bool framed = Framed(pdev);
    const DWORD maskBytes = planeBytes;
    for (LONG y = 0; ok && y < rows; ++y) {
        if (framed)
            PaintFrameRow(pdev, static_cast<DWORD>(y), maskBytes);
        ok = ConvertColorBandRow(pso, static_cast<DWORD>(y));
    }
    if (ok) {
        FlushPendingRasterRecord(pdev);
        if (pdev->staging.fill != 0)
            FlushRasterBlock(pdev);
    }
    WritePclEscape(pdev, "\x1b*r", 'c', "0", TRUE);
    return ok && !HasJobFlag(pdev, JobFlag::WriteFailed);
}

DWORD BitsPerPixelOf(ULONG format)
{
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

// A page's cell row i of each placed cell moved one cell back; the first cell's row goes
// last. So the pages of a sheet, placed in cells 1 .. n - 1 with the last in cell 0,
// come out in cells 0 .. n - 1 in their order.
void RotateNupCells(PDEV* pdev, UINT count)
{
    if (count < 2)
        return;
    PdevSurfaces& s = pdev->surfaces;
    // The first cell's content travels through the cell outside the count, or a spare row.
    std::vector<POINTL> origins(count);
    for (UINT c = 0; c < count; ++c)
        GetNupCellOrigin(*pdev, c, &origins[c].x, &origins[c].y);
    const SIZEL cell = s.cell;
    const size_t spareBytes = s.bitsPerPixel == 24 ? 3 * static_cast<size_t>(cell.cx) : static_cast<size_t>(cell.cx + 7) / 8 + 1;
    BYTE* spare = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, spareBytes));
    if (spare == nullptr)
        return;
    auto rowAt = [&](POINTL o, LONG i) { return s.bandBuffer + static_cast<ptrdiff_t>(o.y + i) * s.bandStride; };
    auto copyPixels = [&](BYTE* out, LONG outX, const BYTE* in, LONG inX) {
        if (s.bitsPerPixel == 24) {
            std::memmove(out + 3 * static_cast<ptrdiff_t>(outX), in + 3 * static_cast<ptrdiff_t>(inX),
                         3 * static_cast<size_t>(cell.cx));
            return;
        }
        for (LONG x = 0; x < cell.cx; ++x) {
            const BYTE mask = static_cast<BYTE>(0x80 >> ((outX + x) & 7));
            BYTE& b = out[(outX + x) >> 3];
            b = GetBit(in, inX + x) ? static_cast<BYTE>(b | mask) : static_cast<BYTE>(b & ~mask);
        }
    };
    for (const POINTL& o : origins) {
        if (o.x < 0 || o.y < 0 || o.y + cell.cy > s.bandHeight ||
            static_cast<LONGLONG>(o.x + cell.cx) * s.bitsPerPixel > static_cast<LONGLONG>(s.bandStride) * 8) {
            MemFree(spare);
            return;
        }
    }
    for (LONG i = 0; i < cell.cy; ++i) {
        copyPixels(spare, 0, rowAt(origins[0], i), origins[0].x);
        for (UINT c = 1; c < count; ++c)
            copyPixels(rowAt(origins[c - 1], i), origins[c - 1].x, rowAt(origins[c], i), origins[c].x);
        copyPixels(rowAt(origins[count - 1], i), origins[count - 1].x, spare, 0);
    }
    MemFree(spare);
}

// The sheet in the band buffer out as one band, then the buffer cleared for the next.
BOOL SendSheet(PDEV* pdev, SURFOBJ* pso)
{
    PdevSurfaces& s = pdev->surfaces;
    if (Nup(pdev)) {
        const UINT cells = CellsPerSheet(pdev);
        RotateNupCells(pdev, pdev->nupCellsPlaced >= cells ? cells : pdev->nupCellsPlaced + 1);
    }
    pdev->flow.sheetCount += 1;
    pdev->flow.facesSent += 1;
    pdev->flow.bandIndex = 0;
    s.bandProgress = 0;
    if (!OutputBand(s.bandSurfObj != nullptr ? s.bandSurfObj : pso))
        return FALSE;
    RECTL all{0, 0, s.bandWidth, s.bandHeight};
    if (Nup(pdev)) {
        ClearBandRect(pdev, all);
    } else if (s.bandSurfObj != nullptr && !EngEraseSurface(s.bandSurfObj, &all, s.bitsPerPixel == 24 ? kWhite : 0)) {
        return FALSE;
    }
    if (!FlushSpool(pdev)) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    if (pdev->devmode != nullptr)
        pdev->devmode->dmYResolution = static_cast<SHORT>(pdev->dpi);
    pdev->nupCellsPlaced = 0;
    return TRUE;
}

}  // namespace

BOOL FetchBandRows(PDEV* pdev, BYTE* rows, DWORD rowBytes, DWORD group)
{
    const PdevSurfaces& s = pdev->surfaces;
    std::memset(rows, 0, 8 * static_cast<size_t>(rowBytes));
    const bool mirrorPortrait = Setting(pdev, SettingId::MirrorPortrait) != 0;
    const bool mirrorLandscape = Setting(pdev, SettingId::MirrorLandscape) != 0;
    const LONG n = 8 * BandGroups(pdev);
    const LONG pixels = PrinterRowPixels(pdev);
    bool ink = false;
    for (LONG i = 0; i < 8; ++i) {
        BYTE* out = rows + static_cast<size_t>(i) * rowBytes;
        const LONG r = static_cast<LONG>(8 * group) + i;
        if (Landscape(pdev)) {
            // Printer row r is band column r (from the far end when mirrored); its pixels
            // walk the band's rows upward, or downward when mirrored.
            const LONG x = mirrorLandscape ? n - 1 - r : r;
            if (x < 0 || x >= s.bandWidth)
                continue;
            for (LONG c = 0; c < pixels; ++c) {
                const LONG y = mirrorPortrait ? c : pixels - 1 - c;
                if (GetBit(s.bandBuffer + static_cast<ptrdiff_t>(y) * s.bandStride, x)) {
                    out[c >> 3] |= static_cast<BYTE>(0x80 >> (c & 7));
                    ink = true;
                }
            }
            continue;
        }
        const LONG y = mirrorPortrait ? n - 1 - r : r;
        if (y < 0 || y >= s.bandHeight)
            continue;
        const BYTE* in = s.bandBuffer + static_cast<ptrdiff_t>(y) * s.bandStride;
        if (!mirrorLandscape) {
            std::memcpy(out, in, rowBytes);
            if ((pixels & 7) != 0)   // the bits past the row's end are not the page's
                out[rowBytes - 1] &= static_cast<BYTE>(0xFF << (8 - (pixels & 7)));
        } else {
            for (LONG c = 0; c < pixels; ++c) {
                if (GetBit(in, pixels - 1 - c))
                    out[c >> 3] |= static_cast<BYTE>(0x80 >> (c & 7));
            }
        }
        for (DWORD b = 0; !ink && b < rowBytes; ++b)
            ink = out[b] != 0;
    }
    return ink || Setting(pdev, SettingId::NegativeImage) != 0;
}

BOOL ConvertColorBandRow(SURFOBJ* pso, DWORD y)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    const DWORD bits = BitsPerPixelOf(pso->iBitmapFormat);
    const PdevSurfaces& s = pdev->surfaces;
    auto make = reinterpret_cast<MakeDDBitmapProc>(pdev->colorProcs[kMakeDDBitmap]);
    if (bits == 0 || make == nullptr || s.bandBuffer == nullptr || static_cast<LONG>(y) >= s.bandHeight)
        return FALSE;
    const DWORD width = static_cast<DWORD>(s.bandWidth);
    const DWORD n = (width + 7) / 8;
    const DWORD v = y + 8 * static_cast<DWORD>(s.bandProgress);
    BYTE* row = pdev->rowBuffer[v & 1];
    BYTE* seed = pdev->rowBuffer[(v - 1) & 1];
    std::memset(row, 0, 3 * static_cast<size_t>(n));
    const BYTE* pixels = s.bandBuffer + static_cast<ptrdiff_t>(y) * s.bandStride;
    make(row + 2 * n, row + n, row, 0, 0, 0, pixels, 0, width, bits, 1, 0, pdev->colorParams);
    for (DWORD plane = 0; plane < 3; ++plane) {
        if (!AddAdaptiveRow(row + plane * n, n, seed + plane * n, pdev, bits))
            return FALSE;
    }
    return TRUE;
}

BOOL RenderBand(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    const bool banded = HasJobFlag(pdev, JobFlag::Banding);
    if (pdev->flow.bandIndex == 0) {
        if (banded) {
            pdev->flow.sheetCount += 1;
            pdev->flow.facesSent += 1;
        }
        if (HasJobFlag(pdev, JobFlag::RasterHeaderPending)) {
            if (pdev->flow.sheetCount == 1) {
                if (!WriteRasterJobSetup(pdev))
                    return FALSE;
                SetJobFlag(pdev, JobFlag::HeaderSent);
            }
            ClearJobFlag(pdev, JobFlag::RasterHeaderPending);
        }
        if (!WriteRasterPageStart(pdev))
            return FALSE;
        // The page's raster graphic starts with a seed of zeros.
        if (pdev->rowBuffer[0] != nullptr)
            std::memset(pdev->rowBuffer[0], 0, pdev->flow.rowBytes);
        pdev->output.pendingEmptyRows = 0;
        pdev->output.pendingDuplicateRows = 0;
    }
    const BOOL ok = Colour(pdev) ? RenderColorBand(pdev, pso) : RenderMonoBand(pdev);
    pdev->flow.bandIndex += 1;
    if (!ok)
        return FALSE;
    return banded ? TRUE : WriteRasterPageEnd(pdev);
}

BOOL OutputBand(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    if (!CheckAbort(pso))
        return FALSE;
    // A band outside a document, or an empty one, has nothing to send.
    const PdevSurfaces& s = pdev->surfaces;
    if (!HasJobFlag(pdev, JobFlag::DocStarted) || s.bandWidth <= 0 || s.bandHeight <= 0 || s.bandBuffer == nullptr)
        return TRUE;
    return RenderBand(pso);
}

BOOL RasterStartDoc(SURFOBJ* pso, LPWSTR /*docName*/)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    const bool restarted = HasJobFlag(pdev, JobFlag::Restarted);
    if (!restarted)
        DecideSecureStream(pdev);   // off: the raster path has no encrypted stream, so a job
                                    // asking for one fails at its header (RasterJobMaySend)
    SetJobFlag(pdev, JobFlag::DocStarted);
    SetJobFlag(pdev, JobFlag::RasterHeaderPending);
    if (!restarted) {
        pdev->flow.sheetCount = 0;
        pdev->nupCellsPlaced = 0;
        pdev->flow.facesSent = 0;
    }
    // Rows are sized from the page: a 24-bit row of its longer side holds every row and
    // plane set of this path, and the staging buffer a block plus one such row.
    const PdevSurfaces& s = pdev->surfaces;
    const LONGLONG longer = std::max<LONGLONG>({s.area.cx, s.area.cy, s.bandWidth, s.bandHeight, 8});
    pdev->flow.rowBytes = static_cast<DWORD>(std::min<LONGLONG>(3 * longer + 8, 0x7FFFFFFFLL));
    if (!AllocOutputBuffers(pdev))
        return FALSE;
    const DWORD groupBytes = 8 * ((static_cast<DWORD>(longer) + 7) / 8 + 1);
    pdev->rowBuffer[2] = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, groupBytes));
    bool ok = pdev->rowBuffer[2] != nullptr;
    if (ok && Colour(pdev))
        ok = LoadColorDll(pdev) != FALSE;
    if (!ok) {
        ReleaseColorDll(pdev);
        FreeOutputBuffers(pdev);
        return FALSE;
    }
    // The band buffer is made without clearing; the first page is drawn onto a blank one.
    ClearBandRect(pdev, RECTL{0, 0, s.bandWidth, s.bandHeight});
    return TRUE;
}

BOOL RasterSendPage(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    // A banded page went out with its last band; the page's DrvSendPage has nothing to add.
    if (HasJobFlag(pdev, JobFlag::Banding) && pdev->surfaces.pageEnd != 0) {
        pdev->nupCellsPlaced = 0;
        return TRUE;
    }
    if (Nup(pdev) && pdev->nupCellsPlaced < CellsPerSheet(pdev)) {
        // Page k of the sheet waits in cell k; the sheet's sending puts the pages in order.
        POINTL a{}, b{};
        GetNupCellOrigin(*pdev, 0, &a.x, &a.y);
        GetNupCellOrigin(*pdev, pdev->nupCellsPlaced, &b.x, &b.y);
        MoveNupCell(pdev, b, a);
        const SIZEL cell = pdev->surfaces.cell;
        ClearBandRect(pdev, RECTL{a.x, a.y, a.x + cell.cx, a.y + cell.cy});
        return TRUE;
    }
    return SendSheet(pdev, pso);
}

BOOL RasterEndDoc(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    if (Nup(pdev) && pdev->nupCellsPlaced != 0 && !HasJobFlag(pdev, JobFlag::WriteFailed))
        SendSheet(pdev, pso);
    if (HasJobFlag(pdev, JobFlag::HeaderSent) && !HasJobFlag(pdev, JobFlag::WriteFailed)) {
        WriteRasterJobEnd(pdev);
        if (!FlushSpool(pdev))
            SetJobFlag(pdev, JobFlag::WriteFailed);
    }
    ClearJobFlag(pdev, JobFlag::HeaderSent);
    ClearJobFlag(pdev, JobFlag::DocStarted);
    FreeOutputBuffers(pdev);
    ReleaseColorDll(pdev);
    return HasJobFlag(pdev, JobFlag::WriteFailed) ? FALSE : TRUE;
}
