// Printer and print-server handles: OpenPrinterW and ClosePrinter. A handle is
// a tag in the high byte plus index + 1; slots are never reused, so a closed handle stays wrong.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/winspool/printer_table.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace host::internal {
namespace {

constexpr ULONG_PTR kPrinterHandleTag = 0x50000000;  // 'P': keeps printer handles apart from other families
constexpr ULONG_PTR kIndexMask = 0x00FFFFFF;

struct Slot {
    bool open = false;
    PrinterHandle entry;
};

std::mutex g_handleLock;
std::vector<Slot> g_slots;
std::atomic<bool> g_administrationDenied{false};
constexpr ACCESS_MASK kGenericExecute = 0x20000000;

void ResetPrinterAccess()
{
    g_administrationDenied.store(false);
}

[[maybe_unused]] const bool g_resetRegistered = RegisterReset(&ResetPrinterAccess);

// The specific rights a request stands for: generic rights mapped as the spooler maps
// them for its object, and nothing asked meaning plain use.
ACCESS_MASK SpecificAccess(ACCESS_MASK desired, bool server)
{
    if (desired == 0)
        return server ? SERVER_READ : PRINTER_ACCESS_USE;
    ACCESS_MASK access = desired & ~(GENERIC_READ | GENERIC_WRITE | kGenericExecute | GENERIC_ALL);
    if ((desired & GENERIC_ALL) != 0)
        access |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    if ((desired & (GENERIC_READ | GENERIC_WRITE | kGenericExecute)) != 0)
        access |= server ? SERVER_READ : PRINTER_READ;
    return access;
}

// The slot index of a handle value, or -1.
std::ptrdiff_t SlotIndex(HANDLE handle)
{
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    if ((value & ~kIndexMask) != kPrinterHandleTag || (value & kIndexMask) == 0) {
        return -1;
    }
    const auto index = static_cast<std::ptrdiff_t>((value & kIndexMask) - 1);
    if (index >= static_cast<std::ptrdiff_t>(g_slots.size()) || !g_slots[index].open) {
        return -1;
    }
    return index;
}

}  // namespace

bool HandleMayAdminister(const PrinterHandle& entry)
{
    return (entry.access & (PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_MANAGE_LIMITED)) != 0;
}

HANDLE OpenPrinterHandle(PrinterHandle entry)
{
    std::lock_guard lock(g_handleLock);
    if (g_slots.size() >= kIndexMask) {
        return nullptr;
    }
    g_slots.push_back(Slot{true, std::move(entry)});
    return reinterpret_cast<HANDLE>(kPrinterHandleTag | g_slots.size());
}

bool LookupPrinterHandle(HANDLE handle, PrinterHandle* entry)
{
    std::lock_guard lock(g_handleLock);
    const std::ptrdiff_t index = SlotIndex(handle);
    if (index < 0) {
        return false;
    }
    *entry = g_slots[index].entry;
    return true;
}

bool ClosePrinterHandle(HANDLE handle)
{
    std::shared_ptr<const Printer> released;  // dropped outside the lock
    std::lock_guard lock(g_handleLock);
    const std::ptrdiff_t index = SlotIndex(handle);
    if (index < 0) {
        return false;
    }
    g_slots[index].open = false;
    released = std::move(g_slots[index].entry.printer);
    return true;
}

}  // namespace host::internal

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
    entry.access = host::internal::SpecificAccess(pDefault != nullptr ? pDefault->DesiredAccess : 0,
                                                  entry.printer == nullptr);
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

}  // namespace host
