// The spooler's printer list (host::AddPrinter/DeletePrinter) and GetPrinterW.
// GetPrinterW packs the record, then the DEVMODE, then the strings, into the caller's buffer.
#include "host/base/fault_site.h"
#include "host/winspool/info_packer.h"
#include "host/winspool/printer_state.h"
#include "host/winspool/printer_table.h"

#include <mutex>
#include <string>
#include <vector>

namespace host::internal {
namespace {

// Guards the list, not the printers: their setup is const, so a pointer obtained under the lock
// can be read without it.
std::mutex g_printerLock;
std::vector<std::shared_ptr<const Printer>> g_printers;

bool SameName(const std::u16string& a, LPCWSTR b)
{
    return lstrcmpiW(a.c_str(), b) == 0;
}

}  // namespace

// Hands out shared ownership, so the result stays valid after DeletePrinter or SwitchPrinterDriver
// drops it from the list.
std::shared_ptr<const Printer> FindPrinter(LPCWSTR name)
{
    std::lock_guard lock(g_printerLock);
    for (const auto& printer : g_printers) {
        if (SameName(printer->setup.name, name)) {
            return printer;
        }
    }
    return nullptr;
}

bool SwitchPrinterDriver(LPCWSTR name, const std::u16string& driverName)
{
    std::lock_guard lock(g_printerLock);
    for (auto& printer : g_printers) {
        if (SameName(printer->setup.name, name)) {
            // The setup is const and may be in use through open handles, so a changed copy
            // replaces it in the same slot and the list keeps its order.
            PrinterSetup setup = printer->setup;
            setup.driverName = driverName;
            printer = std::make_shared<const Printer>(Printer{setup});
            return true;
        }
    }
    return false;
}

}  // namespace host::internal

namespace host {

// A printer of the same name is replaced; handles open on the old one keep it.
__attribute__((visibility("default"))) void AddPrinter(const PrinterSetup& printer)
{
    // Called before the lock below is taken, because DeletePrinter locks the same non-recursive
    // mutex. It also removes the stored state, so the new printer starts without old data or
    // DEVMODEs.
    DeletePrinter(printer.name);
    auto added = std::make_shared<const internal::Printer>(internal::Printer{printer});
    std::lock_guard lock(internal::g_printerLock);
    internal::g_printers.push_back(std::move(added));
}

// The printer's data and stored DEVMODEs go with it.
__attribute__((visibility("default"))) void DeletePrinter(const std::u16string& name)
{
    {
        std::lock_guard lock(internal::g_printerLock);
        std::erase_if(internal::g_printers,
                      [&](const auto& p) { return internal::SameName(p->setup.name, name.c_str()); });
    }
    // Runs after the list lock is released, so the two locks are not nested. It also runs when no
    // printer had that name, which clears state an earlier run left in the sandbox.
    internal::RemovePrinterState(name);
}

}  // namespace host

namespace {

using host::internal::InfoPacker;
using host::internal::PackInfo;

// A printer as GetPrinterW describes it: the setup and the DEVMODEs in force.
struct PrinterView {
    // A reference, not a copy: the setup must outlive the view. GetPrinterW ensures that through
    // the printer its entry holds.
    const host::PrinterSetup& setup;
    std::vector<BYTE> globalDevmode;
    std::vector<BYTE> userDevmode;   // empty: the user has none
};

PrinterView ViewOf(const host::PrinterSetup& setup)
{
    host::internal::PrinterState state = host::internal::ReadPrinterState(setup.name);
    // The global DEVMODE falls back to the one in the setup. The user's has no fallback and stays
    // empty, which lets FillInfo2 choose between them and level 9 show that there is none.
    return PrinterView{setup, state.globalDevmode ? std::move(*state.globalDevmode) : setup.devmode,
                       state.userDevmode ? std::move(*state.userDevmode) : std::vector<BYTE>{}};
}

void FillInfo1(const PrinterView& view, PRINTER_INFO_1W* info, InfoPacker& pack)
{
    const host::PrinterSetup& setup = view.setup;
    info->Flags = PRINTER_ENUM_ICON8;
    // Name, driver and location joined by commas, such as "Laser,Generic,Hall"; an empty location
    // leaves a trailing comma, "Laser,Generic,".
    info->pDescription = pack.String(setup.name + u"," + setup.driverName + u"," + setup.location);
    info->pName = pack.String(setup.name);
    info->pComment = pack.String(setup.comment);
}

void FillInfo2(const PrinterView& view, PRINTER_INFO_2W* info, InfoPacker& pack)
{
    const host::PrinterSetup& setup = view.setup;
    // First: the record ends 8-aligned, so no padding. The user's own DEVMODE wins.
    info->pDevMode = pack.Devmode(view.userDevmode.empty() ? view.globalDevmode : view.userDevmode);
    // An empty server name becomes a null pointer, while the other strings are packed even when
    // empty.
    info->pServerName = setup.serverName.empty() ? nullptr : pack.String(setup.serverName);
    info->pPrinterName = pack.String(setup.name);
    info->pShareName = pack.String(setup.shareName);
    info->pPortName = pack.String(setup.portName);
    info->pDriverName = pack.String(setup.driverName);
    info->pComment = pack.String(setup.comment);
    info->pLocation = pack.String(setup.location);
    info->pSepFile = pack.String(u"");
    // The print processor and data type are fixed, whatever the setup says.
    info->pPrintProcessor = pack.String(u"winprint");
    info->pDatatype = pack.String(u"RAW");
    info->pParameters = pack.String(u"");
    info->pSecurityDescriptor = nullptr;
    info->Attributes = setup.attributes;
    // From here on the scheduling and queue fields are constants; cJobs and Status do not follow
    // actual jobs.
    info->Priority = 1;
    info->DefaultPriority = 0;
    info->StartTime = 0;
    info->UntilTime = 0;
    info->Status = 0;
    info->cJobs = 0;
    info->AveragePPM = 0;
}

void FillInfo8(const PrinterView& view, PRINTER_INFO_8W* info, InfoPacker& pack)
{
    // Shows the global DEVMODE even when the user has one, unlike level 2.
    info->pDevMode = pack.Devmode(view.globalDevmode);
}

void FillInfo9(const PrinterView& view, PRINTER_INFO_9W* info, InfoPacker& pack)
{
    info->pDevMode = pack.Devmode(view.userDevmode);
}

}  // namespace

// The order of the checks decides the error: an unsupported level on a server handle reports
// ERROR_INVALID_LEVEL, and a valid level on it ERROR_INVALID_HANDLE. The simulated failure comes
// after them, so a bad call still gets its own error.
WINHOSTAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    HOST_FAULT_SITE("GetPrinterW");
    if (pcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    host::internal::PrinterHandle entry;
    if (!host::internal::LookupPrinterHandle(hPrinter, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Level != 1 && Level != 2 && Level != 8 && Level != 9) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // A server handle has no printer to describe.
    if (entry.printer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (host::internal::FailureDue("GetPrinterW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The setup dates from the open, the stored state from now. After a level 2 SetPrinterW moves
    // the printer to another driver, an older handle still reports the old driver name but the new
    // DEVMODE.
    const PrinterView view = ViewOf(entry.printer->setup);
    switch (Level) {
    case 1:
        return PackInfo<PRINTER_INFO_1W>(view, pPrinter, cbBuf, pcbNeeded, FillInfo1);
    case 2:
        return PackInfo<PRINTER_INFO_2W>(view, pPrinter, cbBuf, pcbNeeded, FillInfo2);
    case 8:
        return PackInfo<PRINTER_INFO_8W>(view, pPrinter, cbBuf, pcbNeeded, FillInfo8);
    // Level 9, the one value left after the check above. A new level has to be added both there
    // and here, or it would be filled as level 9.
    default:
        return PackInfo<PRINTER_INFO_9W>(view, pPrinter, cbBuf, pcbNeeded, FillInfo9);
    }
}
