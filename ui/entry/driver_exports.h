// The fourteen exports of the UI library; ZBN36WUI.def gives their ordinals (the two private
// ones first, the others in alphabetical order).
#pragma once
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

// These are the entry points by which Windows reaches the UI library. Most only forward to a body
// declared in entry_bodies.h and translate its code, for example S_OK to TRUE. The two variadic
// ones use their first argument and ignore the rest.
DRIVER_EXPORT BOOL WINAPI ConfigDeviceOptionExp(HANDLE hPrinter, ...);
DRIVER_EXPORT DWORD WINAPI NotifyDrvInstToPrinter(HANDLE hPrinter, ...);
DRIVER_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
DRIVER_EXPORT HRESULT WINAPI DllCanUnloadNow();
DRIVER_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
DRIVER_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                            DWORD fMode);
// Yields GDI_ERROR when the body leaves its result unset.
DRIVER_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                 DEVMODEW* pDevMode);
DRIVER_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// A failed HRESULT becomes DOCUMENTEVENT_FAILURE; otherwise the hook chain's result is returned.
DRIVER_EXPORT INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut);
DRIVER_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// Returns TRUE whatever the hooks return.
DRIVER_EXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam);
DRIVER_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
// Writes only as many bytes as the requested level's structure has.
DRIVER_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD dwLevel,
                                                LPBYTE lpAttributeInfo);
DRIVER_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);
