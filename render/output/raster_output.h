// The raster path's writers and band pipeline behind the bodies of output_bodies.h:
// the PJL job header and PCL job set-up sent at the first band of a job, the page
// framing, the rows of each band in adaptive compression (1-bit rows, or three colour
// planes from the colour plug-in), and N-up on the band buffer with its frames.
//
// Rows of the band buffer are PdevSurfaces::bandStride bytes apart; it holds the whole
// N-up sheet (the band bitmap GDI draws on is cell 0 of it). On a landscape page the
// monochrome printer rows are the buffer's columns: printer row r is column r of the
// page, its pixel c the page row (height - 1 - c).
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;

// --- job and page framing; each FALSE when a write failed (JobFlag::WriteFailed set)
BOOL WriteRasterJobHeader(PDEV* pdev);
BOOL WriteRasterJobSetup(PDEV* pdev);
BOOL WriteRasterPageStart(PDEV* pdev);
// The raster graphic of one colour band: its place on the page and its size.
BOOL WriteColorRasterStart(PDEV* pdev);
BOOL WriteRasterJobEnd(PDEV* pdev);
BOOL WriteRasterJobTrailer(PDEV* pdev);
// The raster path has no encrypted stream: a job that asks for an encrypting secure mode
// would send its PIN and pages readable, so its header (the first bytes of the job) is
// refused and the job fails at its first band with nothing sent. FALSE for such a job.
BOOL RasterJobMaySend(const PDEV* pdev);

// --- the band pipeline
// The finished band of the band buffer: job set-up at the job's first band, page start
// at the page's first band, then its rows. FALSE when a write failed.
BOOL RenderBand(SURFOBJ* pso);
// Printer rows 8 * group .. 8 * group + 7 of the band into rows (8 rows of `rowBytes`
// each, cleared first). TRUE when a bit is set (always under NegativeImage).
BOOL FetchBandRows(PDEV* pdev, BYTE* rows, DWORD rowBytes, DWORD group);
// Band row y of the colour band into the three planes and their records. FALSE for a
// band format without a known depth, or when a write failed.
BOOL ConvertColorBandRow(SURFOBJ* pso, DWORD y);

// --- N-up on the band buffer; device pixels of the whole sheet. Cell edges need not
// fall on bytes: the moves and clears are exact to the pixel on 1-bit and 24-bit buffers.
void MoveNupCell(PDEV* pdev, POINTL destination, POINTL source);
BOOL ClearBandRect(PDEV* pdev, const RECTL& rect);
// The cell grid as the frame lines see it: steps in pixels and cells along a row and down.
struct NupFrameGrid {
    LONG columnStep;
    LONG columns;
    LONG rowStep;
    LONG rows;
    LONG firstColumn;   // the page pixel the rows start at
};
// The grid in monochrome printer rows (exchanged on a landscape page, whose printer rows
// are page columns) and in band rows (the colour path's rows, the page's own).
NupFrameGrid PrinterRowGrid(PDEV* pdev);
NupFrameGrid BandRowGrid(PDEV* pdev);
// The frame lines in 8 rows of `rowBytes` each; r0 the page row of the first.
void DrawNupFrameGrid(PDEV* pdev, BYTE* rows, DWORD rowBytes, DWORD r0, const NupFrameGrid& grid);
// The same in monochrome printer rows.
void DrawNupFrame(PDEV* pdev, BYTE* rows, DWORD rowBytes, DWORD r0);
// One pixel (0x80 >> bit of byte p) in each of 8 rows where the line's pattern is on,
// from position pos along the line.
void DrawNupFrameVertical(PDEV* pdev, BYTE* p, DWORD rowBytes, DWORD pos, DWORD bit);
// A line 8 rows high: bytes of the row 0xFF where the pattern is on.
void DrawNupFrameHorizontal(PDEV* pdev, BYTE* row, DWORD rowBytes);
// The frame line pattern: on at position q of a line measured in `unitShift` units
// (0: pixels, 3: bytes).
bool NupFrameOn(PDEV* pdev, DWORD q, DWORD unitShift, DWORD* period);
