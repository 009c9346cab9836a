// The rendering library's device state for one DC. GDI hands it back as
// DHPDEV or in SURFOBJ::dhpdev; it is trusted only when its signature is there.
#pragma once
#include <windows.h>
#include <winddi.h>

constexpr DWORD kPdevSignature = 0x5645445A;   // "ZDEV"

enum class OutputPath : DWORD { Vector = 0, Raster = 1 };

struct PDEV {
    DWORD signature;
    HANDLE printer;
    HDEV hdev;
};

PDEV* PdevFromHandle(DHPDEV dhpdev);    // nullptr unless our signature is there
PDEV* PdevFromSurface(SURFOBJ* pso);
// Read from the PDEV's settings at every call (the raster-mode setting).
OutputPath GetOutputPath(const PDEV* pdev);
