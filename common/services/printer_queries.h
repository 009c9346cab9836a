// Printer information by handle and printer-escape queries on a printer DC.
#pragma once
#include <windows.h>

// PRINTER_INFO_2W in zero-filled MemAlloc memory, or NULL; the caller frees it with MemFree.
PRINTER_INFO_2W* QueryPrinterInfo2(HANDLE printer);
// The same, allocating only after the size query asked for more; a NULL
// handle queries the local print server.
PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer);

BOOL IsEscapeSupported(HDC hdc, int escape);
BOOL QueryEscapeDword(HDC hdc, int escape, DWORD* output);
