// The exports: thin wrappers around their bodies, and the four small ones whose whole work is here.
#include "ui/entry/driver_exports.h"

#include <cstddef>

#include "common/database/hook_registry.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "ui/entry/document_record.h"
#include "ui/entry/entry_bodies.h"

namespace {

constexpr DWORD kDriverCopies = 999;  // the copies the driver makes itself

// True when the DEVMODE's dmSize covers the field that starts at `offset`.
template <typename Field>
bool Covers(const DEVMODEW* devmode, size_t offset)
{
    return devmode->dmSize >= offset + sizeof(Field);
}

// The job's copies: dmCopies only when dmFields names it and it is a positive count, else 1.
DWORD JobCopies(const DEVMODEW* devmode)
{
    if (!Covers<DWORD>(devmode, offsetof(DEVMODEW, dmFields)) || (devmode->dmFields & DM_COPIES) == 0 ||
        !Covers<short>(devmode, offsetof(DEVMODEW, dmCopies)))
        return 1;
    const short copies = devmode->dmCopies;
    return copies >= 1 ? static_cast<DWORD>(copies) : 1;
}

short FieldWithin(const DEVMODEW* devmode, size_t offset, short value)
{
    return Covers<short>(devmode, offset) ? value : 0;
}

}  // namespace

DRIVER_EXPORT BOOL WINAPI ConfigDeviceOptionExp(HANDLE hPrinter, ...)
{
    return DoConfigDeviceOptionExp(hPrinter);
}

DRIVER_EXPORT DWORD WINAPI NotifyDrvInstToPrinter(HANDLE hPrinter, ...)
{
    return DoNotifyDrvInstToPrinter(hPrinter);
}

// Every job prints on this driver's printers: a FALSE would hold each job on a queue that
// holds mismatched documents. The record is left untouched.
DRIVER_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo)
{
    return TRUE;
}

DRIVER_EXPORT HRESULT WINAPI DllCanUnloadNow()
{
    return DoDllCanUnloadNow();
}

DRIVER_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return DoDllGetClassObject(rclsid, riid, ppv);
}

DRIVER_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                            DWORD fMode)
{
    return DoConvertDevMode(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode) == S_OK;
}

DRIVER_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                 DEVMODEW* pDevMode)
{
    DWORD result = GDI_ERROR;
    DoDeviceCapabilities(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode, &result);
    return result;
}

DRIVER_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam)
{
    return DoDevicePropertySheets(pPSUIInfo, lParam);
}

DRIVER_EXPORT INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut)
{
    INT result = 0;
    if (FAILED(DoDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, &result)))
        return DOCUMENTEVENT_FAILURE;
    return result;
}

DRIVER_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam)
{
    return DoDocumentPropertySheets(pPSUIInfo, lParam);
}

DRIVER_EXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam)
{
    for (UINT i = 0; i < GetHookSlot(HookSlot::DriverEvent).count; ++i)
        if (auto hook = GetHook<HookSlot::DriverEvent>(i))
            hook(dwDriverEvent, dwLevel, pDriverInfo, lParam);
    return TRUE;
}

DRIVER_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam)
{
    return DoPrinterEvent(pPrinterName, DriverEvent, Flags, lParam) == S_OK;
}

// Levels 1 to 3. The DEVMODE is read only within its dmSize; the job's copies come from
// dmCopies only when dmFields names them and they are a positive count.
DRIVER_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD dwLevel,
                                                LPBYTE lpAttributeInfo)
{
    if (hPrinter == nullptr || pDevMode == nullptr || lpAttributeInfo == nullptr || dwLevel < 1 || dwLevel > 3)
        return FALSE;
    // Each level's record begins with the one before, so level 3's layout serves all three.
    ATTRIBUTE_INFO_3 info{};
    info.dwJobNumberOfPagesPerSide = 1;
    info.dwDrvNumberOfPagesPerSide = 1;
    info.dwJobNumberOfCopies = JobCopies(pDevMode);
    info.dwDrvNumberOfCopies = kDriverCopies;
    info.dmPrintQuality = FieldWithin(pDevMode, offsetof(DEVMODEW, dmPrintQuality), pDevMode->dmPrintQuality);
    info.dmYResolution = FieldWithin(pDevMode, offsetof(DEVMODEW, dmYResolution), pDevMode->dmYResolution);
    constexpr size_t kLevelBytes[] = {0, sizeof(ATTRIBUTE_INFO_1), sizeof(ATTRIBUTE_INFO_2), sizeof(ATTRIBUTE_INFO_3)};
    MemCopy(lpAttributeInfo, kLevelBytes[dwLevel], &info, kLevelBytes[dwLevel]);
    return TRUE;
}

// Level 2 only. Every hook of HookSlot::UpgradePrinter runs with the printer open and its
// PRINTER_INFO_2W read; the first that refuses fails the upgrade.
DRIVER_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo)
{
    if (dwLevel != 2 || pDriverUpgradeInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* upgrade = reinterpret_cast<DRIVER_UPGRADE_INFO_2W*>(pDriverUpgradeInfo);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(upgrade->pPrinterName, &printer, &defaults))
        return FALSE;
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    BOOL ok = info != nullptr;
    for (UINT i = 0; ok && i < GetHookSlot(HookSlot::UpgradePrinter).count; ++i)
        if (auto hook = GetHook<HookSlot::UpgradePrinter>(i); hook != nullptr && !hook(printer, info, upgrade))
            ok = FALSE;
    if (info != nullptr)
        MemFree(info);
    ClosePrinter(printer);
    return ok;
}
