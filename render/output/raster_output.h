// The raster job on the wire: each finished band as PCL raster, and the page
// and job frames around the bands.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;

// Sends the band in pso (its dhpdev is the PDEV). FALSE for a cancelled job or a
// failed write; TRUE for an empty band.
BOOL OutputBand(SURFOBJ* pso);
// End of a raster page: end raster graphics, the form feed. FALSE when the write
// failed (JobFlag::WriteFailed set).
BOOL WriteRasterPageEnd(PDEV* pdev);

// The raster path's document and page entries.
BOOL RasterStartDoc(SURFOBJ* pso, LPWSTR docName);
BOOL RasterSendPage(SURFOBJ* pso);
BOOL RasterEndDoc(SURFOBJ* pso);
