// Surfaces and banding: the hooked device surface of the vector path, the band
// buffer and bitmap of the raster path, and the band walk GDI drives on it.
// Bands along the walk are whole multiples of 8 pixels, so every band starts on
// a byte of the 1-bpp rows and the progress (in 8-pixel units) ends on the page.
#include "render/device/surfaces.h"

#include <algorithm>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/output/imposition.h"
#include "render/output/output_bodies.h"
#include "render/output/spool_writer.h"

// Creates the surface GDI draws on and, for raster output, passes the page through it band by
// band. RasterEnableSurface takes the area from the PDEV's geometry, has ChooseBandBuffer find a
// band size that memory allows, and wraps that memory in an engine bitmap. DoStartBanding then
// sets the first origin, and DoNextBand outputs the drawn band, moves the origin and wipes the
// bitmap. The state between these calls lives in PDEV::surfaces, so enabling must precede banding.
// Mono jobs draw on a front device surface with the bitmap behind it, colour jobs on the bitmap
// itself; vector surfaces pass through the banding calls.
static_assert(kVectorSurfaceHooks == (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                                      HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP),
              "vector hooks");
static_assert(kRasterSurfaceHooks ==
                  (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_COPYBITS),
              "raster hooks");

namespace {

// Erase colour of 24-bpp bands; a 1-bpp band is wiped with 0 instead.
constexpr ULONG kWhite = 0xFFFFFF;

INT Setting(const PDEV& pdev, SettingId id)
{
    return GetPdevSetting(&pdev, id);
}

bool HasFlag(const PDEV& pdev, JobFlag flag)
{
    return HasJobFlag(&pdev, flag);
}

void SetFlag(PDEV& pdev, JobFlag flag, bool on)
{
    if (on)
        pdev.jobFlags |= static_cast<DWORD>(flag);
    else
        pdev.jobFlags &= ~static_cast<DWORD>(flag);
}

bool NupActive(const PDEV& pdev)
{
    return (pdev.geometry.layoutFlags & kLayoutNup) != 0;
}

// N-up counts were checked by the PDEV set-up; a count below 1 still reads as 1 here.
LONG NupCount(PDEV& pdev, SettingId id)
{
    return std::max<INT>(Setting(pdev, id), 1);
}

// One N-up cell of the sheet: portrait (width / columns, height / rows), landscape exchanged.
SIZEL NupCell(PDEV& pdev)
{
    // Both counts are at least 1, so the divisions below cannot divide by zero. They drop the
    // remainder: 4961 pixels in 2 columns give cells of 2480, and one pixel belongs to no cell.
    const LONG columns = NupCount(pdev, SettingId::NupColumns);
    const LONG rows = NupCount(pdev, SettingId::NupRows);
    const PdevGeometry& g = pdev.geometry;
    if (g.landscape)
        return SIZEL{g.sheetHeight / rows, g.sheetWidth / columns};
    return SIZEL{g.sheetWidth / columns, g.sheetHeight / rows};
}

LONG RoundUpTo8(LONG value)
{
    // 1754 becomes 1760 and 1760 stays. The sum is formed in 64 bits so that adding 7 cannot
    // overflow.
    return static_cast<LONG>((static_cast<LONGLONG>(value) + 7) / 8 * 8);
}

LONG Units(LONG pixels)   // 8-pixel units, the last partial unit counted
{
    // 7015 pixels are 877 units: 876 full ones and one partial.
    return static_cast<LONG>((static_cast<LONGLONG>(pixels) + 7) / 8);
}

// Pixels of the page along the band axis: x on a landscape page, y otherwise.
LONG WalkLength(const PDEV& pdev)
{
    return pdev.geometry.landscape ? pdev.surfaces.area.cx : pdev.surfaces.area.cy;
}

LONG BandLength(const PDEV& pdev)
{
    // ChooseBandBuffer rounds this side up to a multiple of 8, so dividing it by 8 in the band
    // walk loses nothing.
    return pdev.geometry.landscape ? pdev.surfaces.bandWidth : pdev.surfaces.bandHeight;
}

bool Mirrored(PDEV& pdev)
{
    return Setting(pdev, pdev.geometry.landscape ? SettingId::MirrorLandscape : SettingId::MirrorPortrait) != 0;
}

ULONGLONG BandBytes(LONG width, LONG height, DWORD bitsPerPixel)
{
    // A stride of 0, BandStride's answer for a row it cannot express, makes this 0, and
    // ChooseBandBuffer allocates nothing for it.
    return static_cast<ULONGLONG>(BandStride(width, bitsPerPixel)) * static_cast<ULONGLONG>(height);
}

void ReleaseBandBuffer(PDEV& pdev)
{
    PdevSurfaces& s = pdev.surfaces;
    // With KeepBandBuffer set the memory is only forgotten here, not freed, because it is handed
    // on across a PDEV reset and picked up again in ChooseBandBuffer.
    if (s.bandBuffer != nullptr && !HasFlag(pdev, JobFlag::KeepBandBuffer))
        MemFree(s.bandBuffer);
    s.bandBuffer = nullptr;
    s.bandBufferBytes = 0;
}

void ReleaseBandSurfaces(PDEV& pdev)
{
    // The bitmap must be unlocked before it is deleted. The surface field is only a second name
    // for the bitmap or the front surface, so it is cleared and not deleted. Each handle is
    // tested, which lets this run after a set-up that stopped halfway. Call it before
    // ReleaseBandBuffer, as the bitmap's bits lie in that buffer.
    PdevSurfaces& s = pdev.surfaces;
    if (s.bandSurfObj != nullptr)
        EngUnlockSurface(s.bandSurfObj);
    if (s.bandBitmap != nullptr)
        EngDeleteSurface(s.bandBitmap);
    if (s.frontSurface != nullptr)
        EngDeleteSurface(s.frontSurface);
    s.bandSurfObj = nullptr;
    s.bandBitmap = nullptr;
    s.frontSurface = nullptr;
    s.surface = nullptr;
}

}   // namespace

// Tries growing band counts until a buffer can be had, and leaves the band's size, count and
// stride in the PDEV. For a 1-bpp area of 4960 x 7015 one band needs 620 * 7016 = 4,349,920 bytes;
// if that fails, two bands of 3512 rows need 2,177,440 each. FALSE means that no buffer was found.
BOOL ChooseBandBuffer(PDEV* pdevPointer, BOOL nup, BOOL watermark)
{
    PDEV& pdev = *pdevPointer;
    PdevSurfaces& s = pdev.surfaces;
    const bool landscape = pdev.geometry.landscape != FALSE;
    // The loop adds 1 before its first try. N-up and watermark jobs therefore start at one band,
    // and they never get beyond it, because the exits below stop them after the first failure.
    DWORD n = nup || watermark ? 0 : s.printerBandCount;
    for (;;) {
        ++n;
        // Whole 8-pixel bands along the walk; n of them cover the area.
        if (landscape) {
            s.bandWidth = RoundUpTo8(static_cast<LONG>((static_cast<LONGLONG>(s.area.cx) + n - 1) / n));
            s.bandHeight = s.area.cy;
        } else {
            s.bandWidth = s.area.cx;
            s.bandHeight = RoundUpTo8(static_cast<LONG>((static_cast<LONGLONG>(s.area.cy) + n - 1) / n));
        }
        s.bandCount = n;
        const ULONGLONG bytes = BandBytes(s.bandWidth, s.bandHeight, s.bitsPerPixel);
        if (HasFlag(pdev, JobFlag::KeepBandBuffer) && s.bandBuffer != nullptr) {
            // The buffer of the PDEV before a reset; it must hold this band in its pixel format.
            SetFlag(pdev, JobFlag::KeepBandBuffer, false);
            // The flag is already cleared, so from here on this PDEV owns the buffer and frees it
            // on release. One that is larger than needed is kept; one that is too small or of
            // another pixel format is replaced by the allocation below.
            if (s.bandBufferBytes < bytes || s.bandBufferBitsPerPixel != s.bitsPerPixel) {
                MemFree(s.bandBuffer);
                s.bandBuffer = nullptr;
                s.bandBufferBytes = 0;
            }
        }
        // Zero bytes stands for a stride that could not be expressed. The upper limit matters
        // where SIZE_T has 32 bits and the cast would cut the size.
        if (s.bandBuffer == nullptr && bytes != 0 && bytes <= static_cast<ULONGLONG>(SIZE_MAX)) {
            s.bandBuffer = static_cast<BYTE*>(MemAlloc(0, static_cast<SIZE_T>(bytes)));
            s.bandBufferBytes = s.bandBuffer != nullptr ? bytes : 0;
        }
        // Without a buffer the loop goes on to smaller bands, unless the band has already fallen
        // below the minimum size.
        if (s.bandBuffer != nullptr || s.bandWidth < kMinBandWidth || s.bandHeight < kMinBandHeight || nup)
            break;
        if (watermark || n >= kMaxBandCount)
            break;
    }
    s.bandStride = BandStride(s.bandWidth, s.bitsPerPixel);
    return s.bandBuffer != nullptr;
}

LONG BandStride(LONG width, DWORD bitsPerPixel)
{
    if (width <= 0)
        return 0;
    // Rows are padded to whole 32-bit words: 4961 pixels at 1 bpp give 4992 / 32 = 156 words, or
    // 624 bytes. A stride beyond the range of LONG is reported as 0.
    const ULONGLONG stride = (static_cast<ULONGLONG>(width) * bitsPerPixel + 31) / 32 * 4;
    return stride <= 0x7FFFFFFF ? static_cast<LONG>(stride) : 0;
}

SIZEL VectorSurfaceSize(PDEV* pdev)
{
    const PdevGeometry& g = pdev->geometry;
    const bool nup = NupActive(*pdev);
    const bool scaled = Setting(*pdev, SettingId::ScaleByDriver) != 0;
    SIZEL size = nup ? NupCell(*pdev) : SIZEL{g.surfaceWidth, g.surfaceHeight};
    // The GDI information's page is scaled already: the driver's scale applies to the
    // unscaled page, or a poster's surface would cover one sheet of it only.
    if (scaled && !nup && g.physicalPageWidth > 0 && g.physicalPageHeight > 0)
        size = SIZEL{g.physicalPageWidth, g.physicalPageHeight};
    if (scaled) {
        // A scale of 500 turns a width of 4800 into 4800 * 1000 / 500 + 1 = 9601. The added pixel
        // makes up for the fraction the division drops. A scale of 0 or less reads as full scale.
        const LONGLONG permille = pdev->scalePermille > 0 ? pdev->scalePermille : kFullScalePermille;
        size.cx = static_cast<LONG>(static_cast<LONGLONG>(size.cx) * 1000 / permille + 1);
        size.cy = static_cast<LONG>(static_cast<LONGLONG>(size.cy) * 1000 / permille + 1);
    }
    return size;
}

HSURF VectorEnableSurface(DHPDEV dhpdev)
{
    PDEV* pdev = PdevFromHandle(dhpdev);
    if (pdev == nullptr)
        return nullptr;
    const SIZEL size = VectorSurfaceSize(pdev);
    // The font selection starts again on the new surface.
    pdev->selectedFontId = kNoSelectedFont;
    pdev->fontSelection[0] = 0;
    pdev->fontSelection[1] = 0;
    // The PDEV pointer itself serves as the dhsurf, which links later drawing calls on this
    // surface back to the PDEV.
    HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
    if (surface == nullptr)
        return nullptr;
    if (!EngAssociateSurface(surface, pdev->hdev, kVectorSurfaceHooks)) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    // Stored only once the hooks are attached, so DoDisableSurface never sees the surface deleted
    // above.
    pdev->surfaces.surface = surface;
    return surface;
}

HSURF RasterEnableSurface(DHPDEV dhpdev)
{
    PDEV* pdev = PdevFromHandle(dhpdev);
    if (pdev == nullptr)
        return nullptr;
    PdevSurfaces& s = pdev->surfaces;
    PdevGeometry& g = pdev->geometry;
    const bool nup = NupActive(*pdev);
    const bool watermark = Setting(*pdev, SettingId::WatermarkOn) != 0;
    const bool colour = Setting(*pdev, SettingId::ColorMode) != 0;
    s.bitsPerPixel = colour ? 24 : 1;

    // Taken before the N-up branch overwrites the sheet size with a whole number of cells, since
    // the remainders below are measured against the original size.
    const LONG usedWidth = nup ? g.sheetWidth : g.surfaceWidth;
    const LONG usedHeight = nup ? g.sheetHeight : g.surfaceHeight;
    if (nup) {
        s.cell = NupCell(*pdev);
        const LONG columns = NupCount(*pdev, SettingId::NupColumns);
        const LONG rows = NupCount(*pdev, SettingId::NupRows);
        s.area = g.landscape ? SIZEL{s.cell.cx * rows, s.cell.cy * columns}
                             : SIZEL{s.cell.cx * columns, s.cell.cy * rows};
        g.sheetWidth = s.area.cx;
        g.sheetHeight = s.area.cy;
    } else {
        s.area = SIZEL{g.surfaceWidth, g.surfaceHeight};
        s.cell = s.area;
    }
    // An empty area is refused before ChooseBandBuffer, which divides it into bands without
    // checking it.
    if (s.area.cx <= 0 || s.area.cy <= 0 || !ChooseBandBuffer(pdev, nup, watermark))
        return nullptr;

    // How far the bands together reach past the page. On a portrait page 7015 pixels high, four
    // bands get 1760 rows each (1754 rounded up), 7040 in all, so the remainder is 25.
    if (g.landscape) {
        s.sheetRemainderX = static_cast<LONG>(s.bandCount) * s.bandWidth - usedWidth;
        s.sheetRemainderY = s.bandHeight - usedHeight;
    } else {
        s.sheetRemainderX = s.bandWidth - usedWidth;
        s.sheetRemainderY = static_cast<LONG>(s.bandCount) * s.bandHeight - usedHeight;
    }

    // The bitmap starts at the first cell's pixel and must lie inside the buffer.
    LONG x = 0, y = 0;
    GetNupCellOrigin(*pdev, 0, &x, &y);
    const SIZEL bitmapSize = nup ? s.cell : SIZEL{s.bandWidth, s.bandHeight};
    // The byte offset of the first cell: at x = 16, y = 10 with a stride of 620 and 1 bpp it is 10
    // * 620 + 2 = 6202.
    const ULONGLONG firstByte = static_cast<ULONGLONG>(std::max<LONG>(y, 0)) * s.bandStride +
                                static_cast<ULONGLONG>(std::max<LONG>(x, 0)) * s.bitsPerPixel / 8;
    const ULONGLONG lastRow = static_cast<ULONGLONG>(std::max<LONG>(y, 0)) + bitmapSize.cy;
    // The right edge is compared in bits, so a last column that ends within a byte is counted
    // exactly.
    const ULONGLONG lastColumnBits = (static_cast<ULONGLONG>(std::max<LONG>(x, 0)) + bitmapSize.cx) * s.bitsPerPixel;
    if (x < 0 || y < 0 || lastRow > static_cast<ULONGLONG>(s.bandHeight) ||
        lastColumnBits > static_cast<ULONGLONG>(s.bandStride) * 8) {
        ReleaseBandBuffer(*pdev);
        return nullptr;
    }

    const ULONG format = colour ? BMF_24BPP : BMF_1BPP;
    // The stride passed is that of the whole band, even for a bitmap of one N-up cell, so each of
    // its rows steps over the neighbouring cells. The bits stay the PDEV's: deleting the bitmap
    // does not free them.
    s.bandBitmap = reinterpret_cast<HSURF>(
        EngCreateBitmap(bitmapSize, s.bandStride, format, BMF_TOPDOWN, s.bandBuffer + firstByte));
    bool ok = s.bandBitmap != nullptr && EngAssociateSurface(s.bandBitmap, pdev->hdev, kRasterSurfaceHooks);
    if (ok) {
        s.bandSurfObj = EngLockSurface(s.bandBitmap);
        ok = s.bandSurfObj != nullptr;
    }
    if (ok) {
        // The engine bitmap has no dhsurf of its own, so this field is its link to the PDEV.
        s.bandSurfObj->dhpdev = reinterpret_cast<DHPDEV>(pdev);
        if (colour) {
            RECTL all{0, 0, bitmapSize.cx, bitmapSize.cy};
            ok = EngEraseSurface(s.bandSurfObj, &all, kWhite) != FALSE;
            s.surface = s.bandBitmap;
        } else {
            // GDI draws in 24 bpp on this surface, which has no bits of its own; the drawing
            // arrives through the hooks, while the 1-bpp bitmap stays behind it as the band's
            // memory.
            s.frontSurface =
                EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{s.bandWidth, s.bandHeight}, BMF_24BPP);
            ok = s.frontSurface != nullptr;
            s.surface = s.frontSurface;
        }
    }
    if (ok) {
        if (!nup && !watermark) {
            ok = EngMarkBandingSurface(s.surface) != FALSE;
            SetFlag(*pdev, JobFlag::Banding, true);
        } else {
            // N-up and watermark pages are not marked for banding: they have a single band, whose
            // extent is set here because RasterStartBanding would otherwise do it.
            s.bandExtent = Units(g.sheetHeight);
        }
    }
    // The bitmap got its hooks when it was created; on mono jobs the front surface is the one GDI
    // draws on and needs them as well.
    if (ok && !colour)
        ok = EngAssociateSurface(s.frontSurface, pdev->hdev, kRasterSurfaceHooks) != FALSE;
    if (!ok) {
        // The surfaces go before the buffer their bits lie in. Banding is cleared too, since a
        // failure can come after it was set.
        ReleaseBandSurfaces(*pdev);
        ReleaseBandBuffer(*pdev);
        SetFlag(*pdev, JobFlag::Banding, false);
        return nullptr;
    }
    return s.surface;
}

void RasterDisableSurface(PDEV* pdev)
{
    if (pdev == nullptr)
        return;
    // Every pointer is cleared once released, so a second call finds nothing left to free.
    ReleaseBandSurfaces(*pdev);
    ReleaseBandBuffer(*pdev);
    PdevSurfaces& s = pdev->surfaces;
    if (s.brushScratch != nullptr)
        MemFree(s.brushScratch);
    s.brushScratch = nullptr;
    s.brushScratchPattern = -1;
}

void DoDisableSurface(DHPDEV dhpdev)
{
    PDEV* pdev = PdevFromHandle(dhpdev);
    if (pdev == nullptr)
        return;
    // The raster path owns more than one surface and a buffer, so it has its own release; the
    // vector path has just the device surface.
    if (GetOutputPath(pdev) == OutputPath::Raster) {
        RasterDisableSurface(pdev);
    } else if (pdev->surfaces.surface != nullptr) {
        EngDeleteSurface(pdev->surfaces.surface);
        pdev->surfaces.surface = nullptr;
    }
}

BOOL RasterStartBanding(PDEV* pdev, SURFOBJ* pso, POINTL* pptl)
{
    if (pdev == nullptr || pptl == nullptr)
        return FALSE;
    PdevSurfaces& s = pdev->surfaces;
    ++pdev->pageCounter;
    // The walk starts afresh on each page; these fields still hold the end of the page before.
    s.bandOrigin = POINTL{0, 0};
    s.bandProgress = 0;
    s.pageEnd = 0;
    const LONG walk = WalkLength(*pdev);
    if (s.bandCount > 1 && Mirrored(*pdev)) {
        // The far band first; it is the one cut short by the page's end.
        const LONG farEnd = static_cast<LONG>(s.bandCount - 1) * BandLength(*pdev);
        (pdev->geometry.landscape ? s.bandOrigin.x : s.bandOrigin.y) = farEnd;
        // With 7015 rows in four bands of 1760 the walk starts at row 5280 with 217 units, and
        // three bands of 220 follow: 217 + 660 = 877, the whole page.
        s.bandExtent = Units(walk - farEnd);
    } else {
        s.bandExtent = BandLength(*pdev) / 8;
    }
    // Keeps the first band from counting more units than the page has, as a band rounded up or
    // held at a full step might.
    s.bandExtent = std::min(s.bandExtent, Units(walk));
    *pptl = s.bandOrigin;
    return TRUE;
}

BOOL RasterNextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptl)
{
    if (pdev == nullptr || pptl == nullptr)
        return FALSE;
    PdevSurfaces& s = pdev->surfaces;
    // The band just drawn goes out before anything moves; if that fails, the origin and the
    // progress stay where they were.
    if (!OutputBand(s.bandSurfObj))
        return FALSE;
    s.bandProgress += s.bandExtent;
    const LONG total = Units(WalkLength(*pdev));
    BOOL result = TRUE;
    // The page is complete, and an origin of -1, -1 tells GDI that no band follows. A failed flush
    // returns at once with WriteFailed set, while a failed page end is still returned after the
    // bitmap has been wiped.
    if (s.bandProgress >= total) {
        *pptl = POINTL{-1, -1};
        result = WriteRasterPageEnd(pdev);
        if (pdev->devmode != nullptr)
            pdev->devmode->dmYResolution = static_cast<SHORT>(pdev->dpi);
        s.pageEnd = 1;
        if (!FlushSpool(pdev)) {
            SetFlag(*pdev, JobFlag::WriteFailed, true);
            return FALSE;
        }
    } else {
        const LONG step = BandLength(*pdev);
        LONG& along = pdev->geometry.landscape ? s.bandOrigin.x : s.bandOrigin.y;
        // The origin moves by a full band even when the band itself is cut. Unmirrored, the last
        // of four 220-unit bands on an 877-unit page gets min(220, 877 - 660) = 217.
        along += Mirrored(*pdev) ? -step : step;
        // The band that runs past the page's end is cut to the rest.
        s.bandExtent = std::min(step / 8, total - s.bandProgress);
        *pptl = s.bandOrigin;
    }
    // GDI draws the next band, or the next page, into the same memory, so the old content must go
    // first.
    RECTL band{0, 0, s.bandWidth, s.bandHeight};
    if (s.bandSurfObj != nullptr)
        EngEraseSurface(s.bandSurfObj, &band, s.bitsPerPixel == 24 ? kWhite : 0);
    return result;
}

// DrvStartBanding and DrvNextBand pass a surface without a dhsurf (the colour
// band bitmap is the only one) and every vector surface straight through.
static PDEV* BandingPdev(SURFOBJ* pso, BOOL* passThrough)
{
    *passThrough = FALSE;
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return nullptr;
    const bool raster = GetOutputPath(pdev) == OutputPath::Raster;
    // A colour raster surface has no dhsurf because GDI draws on the engine bitmap, yet it is
    // still banded. Vector surfaces pass through, and so does a raster surface without a dhsurf on
    // a mono job.
    if ((pso->dhsurf == nullptr && !(raster && Setting(*pdev, SettingId::ColorMode) != 0)) || !raster)
        *passThrough = TRUE;
    return pdev;
}

BOOL DoStartBanding(SURFOBJ* pso, POINTL* pptl)
{
    BOOL passThrough;
    PDEV* pdev = BandingPdev(pso, &passThrough);
    if (pdev == nullptr)
        return FALSE;
    // Passing through reports success and leaves *pptl as the caller set it.
    return passThrough ? TRUE : RasterStartBanding(pdev, pso, pptl);
}

BOOL DoNextBand(SURFOBJ* pso, POINTL* pptl)
{
    BOOL passThrough;
    PDEV* pdev = BandingPdev(pso, &passThrough);
    if (pdev == nullptr)
        return FALSE;
    // As in DoStartBanding, a surface that passes through outputs nothing here and keeps its
    // *pptl.
    return passThrough ? TRUE : RasterNextBand(pdev, pso, pptl);
}
