// DocumentPropertiesW as GDI serves it without a dialog: through the UI library's DrvConvertDevMode.
#include <winspool.h>

#include "host/winspool/driver_table.h"
#include "host/winspool/printer_table.h"

namespace {

constexpr DWORD kConvert = 0x01;
constexpr DWORD kDriverDefault = 0x04;
constexpr LONG kOk = 1;

using ConvertProc = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

struct UiLibrary {
    HMODULE module = nullptr;
    ConvertProc convert = nullptr;
    ~UiLibrary()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
};

bool LoadConvert(const host::PrinterSetup& printer, UiLibrary* ui)
{
    const auto driver = host::internal::FindPrinterDriver(printer.driverName.c_str());
    if (!driver || driver->configFile.empty())
        return false;
    ui->module = LoadLibraryW(driver->configFile.c_str());
    if (ui->module != nullptr)
        ui->convert = reinterpret_cast<ConvertProc>(GetProcAddress(ui->module, "DrvConvertDevMode"));
    return ui->convert != nullptr;
}

}  // namespace

WINHOSTAPI LONG WINAPI DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                           DEVMODEW* pDevModeInput, DWORD fMode)
{
    host::internal::PrinterHandle entry;
    if (!host::internal::LookupPrinterHandle(hPrinter, &entry) || entry.printer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    if ((fMode & DM_IN_PROMPT) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    UiLibrary ui;
    if (!LoadConvert(entry.printer->setup, &ui)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    std::u16string name = pDeviceName != nullptr ? pDeviceName : entry.printer->setup.name;
    LONG needed = 0;
    ui.convert(name.data(), nullptr, nullptr, &needed, kDriverDefault);
    if (needed <= 0)
        return -1;
    if ((fMode & DM_OUT_BUFFER) == 0)
        return fMode == 0 ? needed : kOk;
    if (pDevModeOutput == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    LONG size = needed;
    if (!ui.convert(name.data(), nullptr, pDevModeOutput, &size, kDriverDefault))
        return -1;
    if ((fMode & DM_IN_BUFFER) != 0 && pDevModeInput != nullptr) {
        size = needed;
        if (!ui.convert(name.data(), pDevModeInput, pDevModeOutput, &size, kConvert))
            return -1;
    }
    return kOk;
}
