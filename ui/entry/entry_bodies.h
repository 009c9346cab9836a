// The bodies behind the thin exports: each returns an HRESULT-style code (or the LONG of the
// property-sheet protocol), which the export turns into what Windows expects.
#pragma once
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

BOOL DoConfigDeviceOptionExp(HANDLE printer);
DWORD DoNotifyDrvInstToPrinter(HANDLE printer);
HRESULT DoConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode);
// *result is GDI_ERROR until the body sets it.
HRESULT DoDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput, DEVMODEW* pDevMode,
                             DWORD* result);
LONG DoDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
LONG DoDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
HRESULT DoPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
// The COM server of the print-ticket provider.
HRESULT DoDllCanUnloadNow();
HRESULT DoDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
