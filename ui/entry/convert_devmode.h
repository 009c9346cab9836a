// Pieces of DrvConvertDevMode's body that callers and tests reach directly.
#pragma once
#include <windows.h>
#include <winspool.h>

class DevmodeHolder;

// "DrvInst_DuplexPrinting" as dmDuplex: 1 simplex, 2 long edge, 4 short edge; 0 for any other value.
INT InstallerDuplexToDmDuplex(INT value);
// A one-shot DEVMODE file's bytes may be used: a whole public part, dmSize + dmDriverExtra within
// the bytes read and within the driver's total size, and a private block this driver wrote.
BOOL IsOneShotDevmodeUsable(const BYTE* bytes, DWORD read, const WCHAR* driverName, DWORD totalSize);
// 1 converted, 2 go on with the default case (also for an unknown mode), 0 failed with the last error set.
// versions: driver version and private size of the current layout, then of the 3.51 layout.
INT ConvertDevModeByMode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeHolder& holder, DEVMODEW* pdmOut,
                         LONG* pcbNeeded, DWORD fMode, const DWORD versions[4]);
