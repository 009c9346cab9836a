// The output layer's path bodies: the document and page entries of each output path,
// picked by the dispatch bodies DoStartDoc, DoStartPage, DoSendPage and DoEndDoc, and
// the band output the raster path's band walk (RasterNextBand) calls.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;

BOOL VectorStartDoc(SURFOBJ* pso, LPWSTR docName);
BOOL VectorStartPage(SURFOBJ* pso);
BOOL VectorSendPage(SURFOBJ* pso);
BOOL VectorEndDoc(SURFOBJ* pso);
// Ejects the N-up sheet the document end (or a PDEV reset that cannot carry it) finds
// open. FALSE when its trailer could not be written.
BOOL EjectOpenSheet(PDEV* pdev);

// The raster path's documents (raster_output.h has their writers). A sheet of N-up pages
// collects in the band buffer and goes out at its last page or the document's end.
BOOL RasterStartDoc(SURFOBJ* pso, LPWSTR docName);
BOOL RasterSendPage(SURFOBJ* pso);
BOOL RasterEndDoc(SURFOBJ* pso);
// Frees a colour raster document's dither module (color_plugin.h), also for a PDEV that
// leaves its document without DrvEndDoc.
void ReleaseColorDll(PDEV* pdev);
// The band in pso (its dhpdev is the PDEV) into printer rows, and the end of a raster
// page; FALSE for a cancelled job (ESC E then sent) or a failed write.
BOOL OutputBand(SURFOBJ* pso);
BOOL WriteRasterPageEnd(PDEV* pdev);
