// DeviceCapabilitiesW as GDI serves it: the printer opened by name and the question handed to
// its driver's UI library (DrvDeviceCapabilities), output and DEVMODE as the caller gave them.
#include <winspool.h>

#include "host/winspool/driver_table.h"
#include "host/winspool/printer_table.h"

namespace {

using CapabilitiesProc = DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, PVOID, DEVMODEW*);

// Holds one LoadLibraryW reference. `query` points into that module and is valid only while this
// object lives.
struct UiCapabilities {
    HMODULE module = nullptr;
    CapabilitiesProc query = nullptr;
    ~UiCapabilities()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
};

// False can still leave a loaded module in `ui`, when the export is missing; the destructor
// releases it.
bool LoadCapabilities(const host::PrinterSetup& printer, UiCapabilities* ui)
{
    const auto driver = host::internal::FindPrinterDriver(printer.driverName.c_str());
    if (!driver || driver->configFile.empty())
        return false;
    ui->module = LoadLibraryW(driver->configFile.c_str());
    if (ui->module != nullptr)
        ui->query = reinterpret_cast<CapabilitiesProc>(GetProcAddress(ui->module, "DrvDeviceCapabilities"));
    return ui->query != nullptr;
}

}  // namespace

WINHOSTAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode)
{
    if (pDevice == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const auto printer = host::internal::FindPrinter(pDevice);
    if (printer == nullptr) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    // Declared before the handle is opened, so the library stays loaded until after ClosePrinter,
    // on the early returns too.
    UiCapabilities ui;
    if (!LoadCapabilities(printer->setup, &ui)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    HANDLE handle = nullptr;
    // OpenPrinterW and the driver both take writable strings, so they share this copy and the
    // stored name stays as it is.
    std::u16string name = printer->setup.name;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return -1;
    const DWORD answer = ui.query(handle, name.data(), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode));
    ClosePrinter(handle);
    // The cast keeps the failure convention: a driver answer of 0xFFFFFFFF comes back as -1.
    return static_cast<int>(answer);
}
