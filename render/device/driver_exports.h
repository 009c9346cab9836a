// The three exports of the rendering library.
#pragma once
#include <windows.h>
#include <winddi.h>

DRIVER_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
DRIVER_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
DRIVER_EXPORT void APIENTRY DrvDisableDriver(void);
