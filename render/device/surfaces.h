// The drawing surface GDI gets from the PDEV: a hooked device surface on the
// vector path, a band bitmap walked band by band on the raster path. Band sizes
// are 64-bit and the 1-bpp stride is whole DWORDs, so odd widths stay inside.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;

// Hooks of the vector device surface: BITBLT, STRETCHBLT, TEXTOUT, PAINT,
// STROKEPATH, FILLPATH, STROKEANDFILLPATH, COPYBITS, STRETCHBLTROP.
constexpr FLONG kVectorSurfaceHooks = 0x24FB;
// Hooks of the band bitmap and its device surface: BITBLT, STRETCHBLT, TEXTOUT,
// PAINT, STROKEPATH, COPYBITS.
constexpr FLONG kRasterSurfaceHooks = 0x43B;
constexpr DWORD kMaxBandCount = 8;
constexpr LONG kMinBandWidth = 33;    // a band narrower than this is not split further
constexpr LONG kMinBandHeight = 9;

// The PDEV's surface and band field group. Extent and progress count pixels
// (not 8-pixel units), so the last rows of a page that is not a multiple of 8
// high are sent in a shortened last band.
struct PdevSurfaces {
    HSURF surface;            // handed to GDI: bitmap (colour), device surface (vector, 1 bpp)
    HSURF frontSurface;       // 24-bpp device surface in front of the 1-bpp band bitmap
    HSURF bandBitmap;         // the band bitmap
    SURFOBJ* bandSurfObj;     // the band bitmap locked, its dhpdev = the PDEV
    BYTE* bandBuffer;         // owned unless JobFlag::KeepBandBuffer
    ULONGLONG bandBufferBytes;
    DWORD bandBufferBitsPerPixel; // of a buffer handed over by a reset: the band it was made for
    LONG bandStride;          // bytes per band row (DWORD-aligned)
    DWORD bitsPerPixel;       // 24 or 1
    DWORD printerBandCount;   // printer data "Banding" (0..31), read by the PDEV set-up
    DWORD bandCount;          // bands per page (n)
    LONG bandWidth;           // pixels
    LONG bandHeight;
    POINTL bandOrigin;        // of the current band on the page
    LONG bandExtent;          // pixels of the current band along the band axis; 0 = first of a mirrored walk
    LONG bandProgress;        // pixels of the page already sent
    SIZEL area;               // what the band buffer covers: page or whole N-up grid
    SIZEL cell;               // N-up cell (the page without N-up)
    LONG sheetRemainderX;     // band buffer minus the used grid, for the sheet sender
    LONG sheetRemainderY;
    DWORD pageEnd;            // set when the last band of a page went out
    PVOID brushScratch;       // brush scratch buffer of the brush realisation (owned)
    LONG brushScratchPattern; // its pattern number; -1 = none
};

// DDI bodies (declared with the DDI's arguments in ddi_bodies.h):
//   HSURF VectorEnableSurface(DHPDEV); HSURF RasterEnableSurface(DHPDEV);
//   void DoDisableSurface(DHPDEV); BOOL DoStartBanding(SURFOBJ*, POINTL*);
//   BOOL DoNextBand(SURFOBJ*, POINTL*).

// Unlocks and deletes the band bitmap and the device surface; frees the band
// buffer unless it is handed to the next PDEV, and the brush scratch buffer.
void RasterDisableSurface(PDEV* pdev);
// First band of a page: origin (0, 0), or the far end when 124/125 mirror the walk.
BOOL RasterStartBanding(PDEV* pdev, SURFOBJ* pso, POINTL* pptl);
// Sends the finished band and reports the next origin; (-1, -1) after the last
// band, with the page end written and flushed. FALSE when output fails.
BOOL RasterNextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptl);

// Size of the vector device surface: the page, or one N-up cell; grown back by
// the driver's scale when it scales.
SIZEL VectorSurfaceSize(PDEV* pdev);
// The band loop: band count, band size, stride and buffer (the inherited one
// when it is big enough). More, smaller bands while allocation fails, up to 8 or
// the minimum band; one band with N-up or a watermark. FALSE without a buffer.
BOOL ChooseBandBuffer(PDEV* pdev, BOOL nup, BOOL watermark);
// Bytes per row of a band: whole DWORDs, 0 when it does not fit a LONG.
LONG BandStride(LONG width, DWORD bitsPerPixel);
