// The device layer's bodies behind the DDI doors, with the DDI's own arguments; each
// can be called without GDI. Do<Entry> is the body of Drv<Entry>; Vector<Entry> and
// Raster<Entry> are its halves for one output path. The drawing and font bodies are in
// render/graphics/graphics_bodies.h, the document paths in render/output/output_bodies.h.
#pragma once
#include <windows.h>
#include <winddi.h>

DHPDEV DoEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                    ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                    HANDLE hDriver);
void DoCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DoDisablePDEV(DHPDEV dhpdev);
// Picked by the door from the old PDEV's output path (pdev_reset.cpp). Inside a document
// the job goes on in the new PDEV: job id, counters, flags, every escape payload and the
// copy count; the pending N-up sheet or band buffer where the page set-up allows, else
// it is sent on the old stream, which is flushed. FALSE for a handle that is no PDEV or
// a failed write.
BOOL RasterResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
BOOL VectorResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);

// Picked by the door from the PDEV's output path.
HSURF RasterEnableSurface(DHPDEV dhpdev);
HSURF VectorEnableSurface(DHPDEV dhpdev);
void DoDisableSurface(DHPDEV dhpdev);
BOOL DoStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL DoNextBand(SURFOBJ* pso, POINTL* pptl);
// DCR_SOLID for every colour until the halftone matrix answers with dither patterns.
ULONG DoDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);

BOOL DoStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL DoStartPage(SURFOBJ* pso);
BOOL DoSendPage(SURFOBJ* pso);
BOOL DoEndDoc(SURFOBJ* pso, FLONG fl);

ULONG DoEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DoDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
