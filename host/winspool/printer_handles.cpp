// Printer and print-server handles: OpenPrinterW and ClosePrinter. A handle is a
// tagged index; slots are never reused, so a closed handle stays wrong.
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/base/reset_registry.h"
#include "host/winspool/printer_table.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace host::internal {
namespace {

constexpr ULONG_PTR kPrinterHandleTag = 0x50000000;  // 'P': keeps printer handles apart from other families

// Guards g_handles. The flag and the counts are atomic and can be read without it.
std::mutex g_handleLock;
HandleTable<HANDLE, PrinterHandle, kPrinterHandleTag> g_handles;
std::atomic<bool> g_administrationDenied{false};
std::atomic<size_t> g_opened{0};   // handles given since the last reset
std::atomic<size_t> g_closed{0};

// Leaves g_handles alone: a handle opened before a reset and closed after it shows up as 0 opened,
// 1 closed.
void ResetPrinterAccess()
{
    g_administrationDenied.store(false);
    g_opened.store(0);
    g_closed.store(0);
}

// Exists for its side effect: initialising it registers the reset function when the library is
// loaded.
[[maybe_unused]] const bool g_resetRegistered = RegisterReset(&ResetPrinterAccess);

// The specific rights a request stands for: generic rights mapped as the spooler maps
// them for its object, and nothing asked meaning plain use.
ACCESS_MASK SpecificAccess(ACCESS_MASK desired, bool server)
{
    if (desired == 0)
        return server ? SERVER_READ : PRINTER_ACCESS_USE;
    // Specific rights pass through and generic bits are replaced: GENERIC_READ |
    // PRINTER_ACCESS_ADMINISTER on a printer becomes PRINTER_READ | PRINTER_ACCESS_ADMINISTER.
    ACCESS_MASK access = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if ((desired & GENERIC_ALL) != 0)
        access |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    // Read, write and execute share one mapping, which holds no administration right; GENERIC_ALL
    // does bring it.
    if ((desired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) != 0)
        access |= server ? SERVER_READ : PRINTER_READ;
    return access;
}

}  // namespace

bool HandleMayAdminister(const PrinterHandle& entry)
{
    // Judges the rights fixed at the open, so a later DenyPrinterAdministration(true) takes
    // nothing from handles already open.
    return (entry.access & (PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_MANAGE_LIMITED)) != 0;
}

HANDLE OpenPrinterHandle(PrinterHandle entry)
{
    std::lock_guard lock(g_handleLock);
    HANDLE handle = g_handles.Add(std::move(entry));
    if (handle != nullptr)
        ++g_opened;
    return handle;
}

// Copies the entry under the lock. The copy shares ownership of the printer, so the caller can go
// on using it while another thread closes the handle. On failure *entry is left as it was.
bool LookupPrinterHandle(HANDLE handle, PrinterHandle* entry)
{
    std::lock_guard lock(g_handleLock);
    const PrinterHandle* found = g_handles.Find(handle);
    if (found == nullptr) {
        return false;
    }
    *entry = *found;
    return true;
}

bool IsPrinterHandle(HANDLE handle)
{
    std::lock_guard lock(g_handleLock);
    const PrinterHandle* found = g_handles.Find(handle);
    return found != nullptr && found->printer != nullptr;
}

bool ClosePrinterHandle(HANDLE handle)
{
    // Declared before the guard because locals are destroyed in reverse order: the mutex is
    // released first, then what may be the last reference to the printer.
    std::optional<PrinterHandle> released;  // dropped outside the lock
    std::lock_guard lock(g_handleLock);
    released = g_handles.Remove(handle);
    // Closing a handle a second time finds nothing and does not count.
    if (released)
        ++g_closed;
    return released.has_value();
}

}  // namespace host::internal

// A null name opens the print server, kept as an entry without a printer. *phPrinter is cleared
// before the remaining checks, so those failures leave a null handle behind.
WINHOSTAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, PRINTER_DEFAULTSW* pDefault)
{
    HOST_FAULT_SITE("OpenPrinterW");
    if (phPrinter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    if (host::internal::FailureDue("OpenPrinterW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    host::internal::PrinterHandle entry;
    if (pPrinterName != nullptr) {
        entry.printer = host::internal::FindPrinter(pPrinterName);
        if (entry.printer == nullptr) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
    }
    // Has to follow the lookup, since the mapping depends on whether a printer was found. Without
    // defaults the request is 0, which gives PRINTER_ACCESS_USE or SERVER_READ.
    entry.access = host::internal::SpecificAccess(pDefault != nullptr ? pDefault->DesiredAccess : 0,
                                                  entry.printer == nullptr);
    // Tested on the mapped rights, so a request for GENERIC_ALL is refused as well as one naming
    // the right itself.
    if (entry.printer != nullptr && (entry.access & PRINTER_ACCESS_ADMINISTER) != 0 &&
        host::internal::g_administrationDenied.load()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    HANDLE handle = host::internal::OpenPrinterHandle(std::move(entry));
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *phPrinter = handle;
    return TRUE;
}

WINHOSTAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter)
{
    HOST_FAULT_SITE("ClosePrinter");
    if (!host::internal::ClosePrinterHandle(hPrinter)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace host {

__attribute__((visibility("default"))) void DenyPrinterAdministration(bool denied)
{
    internal::g_administrationDenied.store(denied);
}

// The counts are loaded one after the other, so they form a consistent pair when no other thread
// is opening or closing handles.
__attribute__((visibility("default"))) PrinterHandleCounts PrinterHandlesSinceReset()
{
    return {internal::g_opened.load(), internal::g_closed.load()};
}

}  // namespace host
