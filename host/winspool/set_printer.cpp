// SetPrinterW for the DEVMODE levels: 2 and 9 set the user's own DEVMODE, 8 the global one;
// level 2 naming another driver moves the printer to it and raises its initialisation.
// The spooler keeps dmSize + dmDriverExtra bytes exactly as given; it does not judge the private part.
#include "host/base/fault_site.h"
#include "host/winspool/driver_table.h"
#include "host/winspool/printer_state.h"
#include "host/winspool/printer_table.h"

#include <cstring>

namespace {

// The bytes of a DEVMODE the spooler accepts, or false: the public part must reach past dmFields.
bool DevmodeBytes(const DEVMODEW* devmode, std::vector<BYTE>* bytes)
{
    constexpr size_t kMinimumSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    if (devmode->dmSize < kMinimumSize)
        return false;
    const size_t total = size_t{devmode->dmSize} + devmode->dmDriverExtra;
    bytes->resize(total);
    std::memcpy(bytes->data(), devmode, total);
    return true;
}

}  // namespace

WINHOSTAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command)
{
    HOST_FAULT_SITE("SetPrinterW");
    host::internal::PrinterHandle entry;
    if (!host::internal::LookupPrinterHandle(hPrinter, &entry) || entry.printer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Level != 2 && Level != 8 && Level != 9) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (Command != 0 || pPrinter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The per-user DEVMODE through level 9 is the user's own business; the rest is administration.
    if (Level != 9 && !host::internal::HandleMayAdminister(entry)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DEVMODEW* devmode = Level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(pPrinter)->pDevMode
                                   : reinterpret_cast<PRINTER_INFO_8W*>(pPrinter)->pDevMode;  // 9: the same shape
    std::vector<BYTE> bytes;
    if (devmode != nullptr && !DevmodeBytes(devmode, &bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (host::internal::FailureDue("SetPrinterW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Level 2 naming another driver moves the printer to it, and that driver initialises it.
    const LPCWSTR newDriver = Level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(pPrinter)->pDriverName : nullptr;
    const bool switching = newDriver != nullptr && lstrcmpiW(newDriver, entry.printer->setup.driverName.c_str()) != 0;
    if (switching && !host::internal::FindPrinterDriver(newDriver)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    if (switching) {
        host::internal::SwitchPrinterDriver(entry.printer->setup.name.c_str(), newDriver);
        host::internal::RaisePrinterInitialize(entry.printer->setup.name, newDriver);
    }
    if (Level == 2 && devmode == nullptr)
        return TRUE;  // level 2 without a DEVMODE changes no DEVMODE this spooler keeps
    const bool written = host::internal::UpdatePrinterState(entry.printer->setup.name, [&](auto& state) {
        if (Level == 8) {
            if (devmode != nullptr)
                state.globalDevmode = bytes;
            state.userDevmode.reset();  // the user falls back to the global default
        } else if (devmode != nullptr) {
            state.userDevmode = bytes;
        } else {
            state.userDevmode.reset();
        }
        return true;
    });
    if (!written) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
