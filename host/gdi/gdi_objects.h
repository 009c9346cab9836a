// The engine's object tables as the printer DC, the band walk and the test API share them.
// Every handle is a tagged index checked under the table's lock; slots are never reused.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <string>

namespace host::internal {

// --- surfaces (engine_surfaces.cpp)
// The SURFOBJ GDI keeps for a surface: stable for the surface's life; NULL for a wrong handle.
SURFOBJ* SurfaceObjectOf(HSURF hsurf);
bool IsLiveSurface(HSURF hsurf);
size_t LiveSurfaceCount();
// What the engine knows of a device surface: its HDEV and hooks (as associated), the size and
// format it was made with; false for a bitmap or a stranger.
struct DeviceSurfaceFacts {
    HDEV hdev = nullptr;
    FLONG hooks = 0;
    SIZEL size{};
    ULONG format = 0;
};
bool DeviceSurfaceFactsOf(const SURFOBJ* pso, DeviceSurfaceFacts* facts);
size_t LivePaletteCount();

// --- devices (printer_dc.cpp): an HDEV names one enabled (or enabling) PDEV.
HDEV AddDevice();
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);
bool DevicePdevOf(HDEV hdev, DHPDEV* dhpdev);  // false for a wrong or removed HDEV
// The driver's DrvCopyBits for the device (NULL: it gives none).
void SetDeviceCopyBits(HDEV hdev, PFN_DrvCopyBits copyBits);
PFN_DrvCopyBits DeviceCopyBitsOf(HDEV hdev);
// How far a cosmetic line's style advances per pixel along x and along y: step / den style units
// (GDIINFO's xStyleStep, yStyleStep, denStyleStep); one unit a pixel for an unknown HDEV.
struct StyleSteps {
    LONG x = 1;
    LONG y = 1;
    LONG den = 1;
};
void SetDeviceStyleSteps(HDEV hdev, const GDIINFO& info);
StyleSteps DeviceStyleStepsOf(HDEV hdev);
void RemoveDevice(HDEV hdev);
size_t LiveDeviceCount();

// --- the DDI call log (gdi_testing.cpp)
void LogDdiCall(const std::string& name);

// --- drawing objects alive: paths, the driver's own clips, application objects, test objects
size_t LivePathCount();
size_t LiveDriverClipCount();
size_t LiveApplicationObjectCount();
size_t LiveTestObjectCount();

}  // namespace host::internal
