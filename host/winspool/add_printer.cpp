// AddPrinterW as the spooler installs a printer: the printer joins the list, then its driver's
// UI library initialises it (DrvPrinterEvent with PRINTER_EVENT_INITIALIZE).
#include <winddiui.h>
#include <winspool.h>

#include "host/winspool/driver_table.h"
#include "host/winspool/printer_table.h"

#include <cstring>

namespace host::internal {

// Returns quietly when the driver is not registered, names no UI library, or the library does not
// load or lacks the export. The event's own BOOL is dropped as well, so none of these outcomes
// stops AddPrinterW.
void RaisePrinterInitialize(const std::u16string& printerName, const std::u16string& driverName)
{
    using PrinterEventProc = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
    const auto driver = FindPrinterDriver(driverName.c_str());
    if (!driver || driver->configFile.empty())
        return;
    HMODULE ui = LoadLibraryW(driver->configFile.c_str());
    if (ui == nullptr)
        return;
    if (auto event = reinterpret_cast<PrinterEventProc>(GetProcAddress(ui, "DrvPrinterEvent"))) {
        // The event takes a writable string, so it gets a copy and cannot change the caller's.
        std::u16string name = printerName;
        event(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0);
    }
    FreeLibrary(ui);
}

}  // namespace host::internal

namespace {

std::u16string Text(LPCWSTR text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The DEVMODE's bytes as the spooler keeps them; empty for none or one shorter than its dmFields.
std::vector<BYTE> DevmodeBytes(const DEVMODEW* devmode)
{
    // dmFields sits at offset 72, so a dmSize below 76 is refused before any copying.
    if (devmode == nullptr || devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD))
        return {};
    // The driver's private data follows the public part directly: dmSize 220 with dmDriverExtra
    // 100 copies 320 bytes, all of which the caller must have behind the pointer.
    std::vector<BYTE> bytes(size_t{devmode->dmSize} + devmode->dmDriverExtra);
    std::memcpy(bytes.data(), devmode, bytes.size());
    return bytes;
}

}  // namespace

WINHOSTAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter)
{
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
    if (pName != nullptr || info == nullptr || info->pPrinterName == nullptr || info->pPrinterName[0] == 0 ||
        info->pDriverName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Both lookups come before AddPrinter, so a refused call leaves the list unchanged.
    if (!host::internal::FindPrinterDriver(info->pDriverName)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    if (host::internal::FindPrinter(info->pPrinterName) != nullptr) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return nullptr;
    }
    host::PrinterSetup setup;
    setup.name = info->pPrinterName;
    setup.driverName = info->pDriverName;
    // A null port keeps the value PrinterSetup starts with, whereas the null texts below become
    // empty strings.
    if (info->pPortName != nullptr)
        setup.portName = info->pPortName;
    setup.shareName = Text(info->pShareName);
    setup.comment = Text(info->pComment);
    setup.location = Text(info->pLocation);
    setup.devmode = DevmodeBytes(info->pDevMode);
    setup.attributes = info->Attributes;
    host::AddPrinter(setup);
    // The event passes the driver just a name, so the printer must be listed by now for the driver
    // to open it.
    host::internal::RaisePrinterInitialize(setup.name, setup.driverName);
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(setup.name.data(), &handle, &full))
        return nullptr;
    return handle;
}
