// The page a PDEV renders (paper, printable area, device size, rotation, poster
// tiles, N-up cells) and what GDI is told of it. Areas are in paper dots (1/300 inch); every
// size the fillers divide by was checked non-zero by InitPdev or is tested here.
#pragma once
#include <windows.h>
#include <winddi.h>

#include "common/paper/paper_table.h"
#include "render/device/render_settings.h"

struct PDEV;

// Layout flags of the geometry group.
constexpr DWORD kLayoutNup = 0x1;          // the page is reduced into N-up cells
constexpr DWORD kLayoutCellsTurned = 0x2;  // the cells run across the sheet's orientation
constexpr DWORD kLayoutLandscapeSheet = 0x4;  // the N-up sheet is landscape

// Bit of the imposition word: poster tiles are turned against the page.
constexpr DWORD kImpositionTileRotation = 0x1;

// GDI reads at most this much of a GDIINFO from the driver.
constexpr ULONG kGdiInfoMaxBytes = 320;

// The paper-geometry field group of the PDEV, as SetupPageGeometry leaves it.
struct PdevGeometry {
    Paper page;                      // dmPaperSize's description; portrait = the page's orientation slot
    Paper output;                    // the sheet's paper (poster/output paper), same form
    PaperSizeHundredths pageSize;    // page size in 0.01 mm
    LONG sheetWidth;                 // device pixels, after rotation
    LONG sheetHeight;
    LONG unrotatedSheetWidth;        // device pixels, before the fillers shrink or turn it
    LONG unrotatedSheetHeight;
    LONG surfaceWidth;               // page or N-up cell, device pixels
    LONG surfaceHeight;
    SIZEL physSize;                  // szlPhysSize of the last GDIINFO
    POINTL physOffset;               // ptlPhysOffset of the last GDIINFO
    BOOL landscape;
    DWORD layoutFlags;               // kLayout*: the N-up state of the page flow
    DWORD impositionFlags;           // kImposition*
    BOOL customPaper;
    BOOL continuousPaper;            // dmPaperSize is the continuous paper
    DWORD longEdge;                  // 1 when the custom paper's width exceeds its length
    LONG posterOverlap;              // device pixels
    LONG posterPageWidth;            // device pixels
    LONG posterPageHeight;
    POINTL printableOffset;          // device pixels
    POINTL customAreaDifference;     // the record's printable area less the custom one, 1/300 inch
    POINTL bookletOffset;            // (first page, second page) along the sheet width, pixels
    LONG physicalPageWidth;          // the unscaled page in device pixels (vector path)
    LONG physicalPageHeight;
    SIZEL physicalSize;              // kept only with PrinterInfoId::WidePaperFeed
    LONG centringOffset;             // along the binding axis, pixels
    SIZEL nupSheetExtent;            // N-up: cell width x columns, height x rows; on a landscape
                                     // sheet width x rows, height x columns. 0, 0 without N-up
};

// The whole group; FALSE when dmPaperSize or the output paper has no description.
BOOL SetupPageGeometry(PDEV& pdev);
// The DEVMODE's width and length become the description's portrait area, and turned its
// landscape area; pageSize in 0.01 mm. TRUE.
BOOL SetupCustomPaperArea(PDEV& pdev, Paper* description, PaperSizeHundredths* pageSize);
// As SetupCustomPaperArea, for a paper whose type flag asks for the DEVMODE size;
// it also sets the long-edge word.
BOOL SetupPaperAreaFromRecord(PDEV& pdev, Paper* description, PaperSizeHundredths* pageSize);
// Mirror settings of the raster path, landscape slots and the width/length exchange.
void ApplyPageRotation(PDEV& pdev);

// The common part of both GDIINFOs; `scaled` fits the page to the surface unreduced.
void FillGdiInfo(PDEV& pdev, GDIINFO* info, const PdevGeometry& geometry, BOOL scaled);
// Fills `scaled` and `physical` from `geometry`, sets the PDEV's ScalePermille;
// the booklet offset in pixels (0 when not a booklet).
LONG ComputeFitScale(PDEV& pdev, const PdevGeometry& geometry, GDIINFO* scaled, GDIINFO* physical,
                     LONG sheetHeight);

// The N-up sheet extent from the cell, and the image-shift extent of the imposition (the
// physical page, its height first on a portrait sheet), by the landscape flag the cells
// are laid out by: at the GDI information and again after every sheet.
void SetSheetExtents(PDEV& pdev);

// Read and write back at most min(cjCaps, kGdiInfoMaxBytes) bytes of pdevcaps.
void FillVectorGdiInfo(PDEV& pdev, ULONG cjCaps, GDIINFO* pdevcaps);
void FillRasterGdiInfo(PDEV& pdev, ULONG cjCaps, GDIINFO* pdevcaps);
// Write at most min(cjDevInfo, sizeof(DEVINFO)) bytes of pdi; FALSE when the
// palette cannot be made.
BOOL FillVectorDevInfo(PDEV& pdev, ULONG cjDevInfo, DEVINFO* pdi);
BOOL FillRasterDevInfo(PDEV& pdev, ULONG cjDevInfo, DEVINFO* pdi);

// The halftone pattern size GDI is told for a threshold-matrix width.
ULONG HalftonePatternSizeForWidth(ULONG matrixWidth);
// 10 points at `dpi`, rounded, as a LOGFONTW height.
LONG DefaultFontHeight(ULONG dpi);
