// The spooler's driver list (host::AddPrinterDriver, host::DeletePrinterDriver) and
// GetPrinterDriverW. Each driver remembers the sandbox root it was added under; other
// roots do not see it.
#include "host/base/fault_site.h"
#include "host/gdi/driver_library.h"
#include "host/winspool/driver_table.h"
#include "host/winspool/info_packer.h"
#include "host/winspool/printer_table.h"

#include <mutex>
#include <string>
#include <vector>

namespace host::internal {
namespace {

// Keeps the list of added drivers, each tagged with its sandbox root, and answers
// GetPrinterDriverW from it. Adding or deleting first has GDI let go of libraries that no DC uses,
// then edits g_drivers under g_driverLock. A query resolves the printer handle to a driver name,
// looks up that driver for the current root, and has PackInfo run one of the fill functions over
// it. The lock covers only the list, so packing works on a copy without it.
struct Driver {
    DriverSetup setup;
    std::string sandboxRoot;
};

std::mutex g_driverLock;
std::vector<Driver> g_drivers;

}  // namespace

// At most one entry can match, because AddPrinterDriver removes an equal name before it appends.
// The result is a copy, so it stays valid when another thread changes the list afterwards.
std::optional<DriverSetup> FindPrinterDriver(LPCWSTR name)
{
    const std::string root = SandboxRoot();  // outside our lock: the sandbox has its own
    std::lock_guard lock(g_driverLock);
    for (const Driver& driver : g_drivers) {
        if (driver.sandboxRoot == root && lstrcmpiW(driver.setup.name.c_str(), name) == 0) {
            return driver.setup;
        }
    }
    return std::nullopt;
}

// Call it without g_driverLock held: FindPrinterDriver takes that lock, and std::mutex is not
// recursive. An empty newDriverPath, as a deletion passes, skips the second release.
void RetireDriverLibraries(const std::u16string& driverName, const std::u16string& newDriverPath)
{
    std::optional<DriverSetup> old = FindPrinterDriver(driverName.c_str());
    if (old && !old->driverPath.empty())
        ReleaseUnusedDriverLibraries(old->driverPath.c_str());
    if (!newDriverPath.empty())
        ReleaseUnusedDriverLibraries(newDriverPath.c_str());
}

}  // namespace host::internal

namespace host {

// Drivers of sandboxes that are gone are dropped here too.
__attribute__((visibility("default"))) void AddPrinterDriver(const DriverSetup& driver)
{
    // Has to come before the erase below, since the old path is read from the entry that is about
    // to go.
    internal::RetireDriverLibraries(driver.name, driver.driverPath);
    const std::string root = SandboxRoot();
    std::lock_guard lock(internal::g_driverLock);
    // Only entries of the current root with another name survive: with "Laser" and "Ink" under
    // this root and "Laser" under a second one, adding "LASER" leaves "Ink" and the new entry.
    std::erase_if(internal::g_drivers, [&](const internal::Driver& d) {
        return d.sandboxRoot != root || lstrcmpiW(d.setup.name.c_str(), driver.name.c_str()) == 0;
    });
    internal::g_drivers.push_back(internal::Driver{driver, root});
}

__attribute__((visibility("default"))) bool DeletePrinterDriver(const std::u16string& name)
{
    internal::RetireDriverLibraries(name, u"");
    const std::string root = SandboxRoot();
    std::lock_guard lock(internal::g_driverLock);
    return std::erase_if(internal::g_drivers, [&](const internal::Driver& d) {
               return d.sandboxRoot == root && lstrcmpiW(d.setup.name.c_str(), name.c_str()) == 0;
           }) != 0;
}

}  // namespace host

namespace {

using host::internal::InfoPacker;
using host::internal::PackInfo;

// PackInfo calls a fill function once to count and again to write, so both runs must ask for the
// same strings. On x64 the name "ABC" needs 8 bytes for the record and 8 for the text, 16 in all.
void FillInfo1(const host::DriverSetup& driver, DRIVER_INFO_1W* info, InfoPacker& pack)
{
    info->pName = pack.String(driver.name);
}

void FillInfo2(const host::DriverSetup& driver, DRIVER_INFO_2W* info, InfoPacker& pack)
{
    info->cVersion = driver.version;
    info->pName = pack.String(driver.name);
    info->pEnvironment = pack.String(host::internal::kLocalEnvironment);
    info->pDriverPath = pack.String(driver.driverPath);
    info->pDataFile = pack.String(driver.dataFile);
    info->pConfigFile = pack.String(driver.configFile);
}

// The fields a DriverSetup does not carry stay NULL, as for a driver installed without them.
void FillInfo3(const host::DriverSetup& driver, DRIVER_INFO_3W* info, InfoPacker& pack)
{
    // The pointers from pack refer to the caller's buffer, not to base, so they can be copied out
    // of this temporary.
    DRIVER_INFO_2W base{};
    FillInfo2(driver, &base, pack);
    info->cVersion = base.cVersion;
    info->pName = base.pName;
    info->pEnvironment = base.pEnvironment;
    info->pDriverPath = base.pDriverPath;
    info->pDataFile = base.pDataFile;
    info->pConfigFile = base.pConfigFile;
    info->pHelpFile = nullptr;
    info->pDependentFiles = nullptr;
    info->pMonitorName = nullptr;
    info->pDefaultDataType = nullptr;
}

}  // namespace

WINHOSTAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded)
{
    HOST_FAULT_SITE("GetPrinterDriverW");
    if (pcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    host::internal::PrinterHandle entry;
    if (!host::internal::LookupPrinterHandle(hPrinter, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Level < 1 || Level > 3) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // A server handle has no driver of its own.
    if (entry.printer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const host::internal::Environment* environment = host::internal::FindEnvironment(pEnvironment);
    if (environment == nullptr) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (host::internal::FailureDue("GetPrinterDriverW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Only x64 drivers are installed: another environment has none for this printer.
    std::optional<host::DriverSetup> driver;
    // For a foreign environment driver stays empty, which ends in the same
    // ERROR_UNKNOWN_PRINTER_DRIVER as a name that is not in the list.
    if (host::internal::IsLocalEnvironment(*environment)) {
        driver = host::internal::FindPrinterDriver(entry.printer->setup.driverName.c_str());
    }
    if (!driver) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    switch (Level) {
    case 1:
        return PackInfo<DRIVER_INFO_1W>(*driver, pDriverInfo, cbBuf, pcbNeeded, FillInfo1);
    case 2:
        return PackInfo<DRIVER_INFO_2W>(*driver, pDriverInfo, cbBuf, pcbNeeded, FillInfo2);
    default:
        return PackInfo<DRIVER_INFO_3W>(*driver, pDriverInfo, cbBuf, pcbNeeded, FillInfo3);
    }
}
