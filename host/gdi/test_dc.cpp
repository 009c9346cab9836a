// The DC table and ExtEscape: test DCs, whose escapes a test answers, printer DCs,
// whose escapes go to the driver, and screen DCs. Handlers and drivers run outside the table's lock.
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/memory_dc.h"
#include "host/gdi/screen_dc.h"
#include "host/testing.h"

#include <memory>
#include <mutex>
#include <optional>

namespace {

enum class DcKind { Test, Printer, Screen, Memory };

struct DcSlot {
    DcKind kind = DcKind::Test;
    host::EscapeHandler escape;                       // DcKind::Test
    std::shared_ptr<host::internal::PrinterDc> printer;  // DcKind::Printer
    std::shared_ptr<host::internal::ScreenDc> screen;    // DcKind::Screen
    std::shared_ptr<host::internal::MemoryDc> memory;    // DcKind::Memory
};

constexpr ULONG_PTR kDcTag = 0x44000000;  // 'D': keeps DCs apart from other handle families

std::mutex g_dcLock;
host::internal::HandleTable<HDC, DcSlot, kDcTag> g_dcs;  // a deleted DC stays wrong

int NotImplemented(int, int, const void*, int, void*)
{
    return 0;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) HDC CreateTestDC(EscapeHandler handler)
{
    std::lock_guard lock(g_dcLock);
    return g_dcs.Add(
        DcSlot{DcKind::Test, handler ? std::move(handler) : EscapeHandler(NotImplemented), nullptr, nullptr, nullptr});
}

__attribute__((visibility("default"))) void DeleteTestDC(HDC hdc)
{
    std::optional<DcSlot> released;  // destroyed outside the lock
    std::lock_guard lock(g_dcLock);
    const DcSlot* slot = g_dcs.Find(hdc);
    if (slot != nullptr && slot->kind == DcKind::Test) {
        released = g_dcs.Remove(hdc);
    }
}

}  // namespace host

namespace host::internal {

HDC AddPrinterDc(std::shared_ptr<PrinterDc> dc)
{
    std::lock_guard lock(g_dcLock);
    return g_dcs.Add(DcSlot{DcKind::Printer, EscapeHandler(), std::move(dc), nullptr, nullptr});
}

HDC AddMemoryDc(std::shared_ptr<MemoryDc> dc)
{
    std::lock_guard lock(g_dcLock);
    return g_dcs.Add(DcSlot{DcKind::Memory, EscapeHandler(), nullptr, nullptr, std::move(dc)});
}

std::shared_ptr<MemoryDc> MemoryDcOf(HDC hdc)
{
    std::lock_guard lock(g_dcLock);
    const DcSlot* slot = g_dcs.Find(hdc);
    return slot != nullptr && slot->kind == DcKind::Memory ? slot->memory : nullptr;
}

std::shared_ptr<PrinterDc> PrinterDcOf(HDC hdc)
{
    std::lock_guard lock(g_dcLock);
    const DcSlot* slot = g_dcs.Find(hdc);
    return slot != nullptr && slot->kind == DcKind::Printer ? slot->printer : nullptr;
}

bool RemoveDc(HDC hdc, std::shared_ptr<PrinterDc>* printer)
{
    std::optional<DcSlot> released;  // destroyed outside the lock
    std::lock_guard lock(g_dcLock);
    released = g_dcs.Remove(hdc);
    if (!released.has_value()) {
        return false;
    }
    *printer = released->printer;
    return true;
}

HDC AddScreenDc(std::shared_ptr<ScreenDc> dc)
{
    std::lock_guard lock(g_dcLock);
    return g_dcs.Add(DcSlot{DcKind::Screen, EscapeHandler(), nullptr, std::move(dc), nullptr});
}

std::shared_ptr<ScreenDc> ScreenDcOf(HDC hdc)
{
    std::lock_guard lock(g_dcLock);
    const DcSlot* slot = g_dcs.Find(hdc);
    return slot != nullptr && slot->kind == DcKind::Screen ? slot->screen : nullptr;
}

bool RemoveScreenDc(HDC hdc)
{
    std::optional<DcSlot> released;  // destroyed outside the lock
    std::lock_guard lock(g_dcLock);
    const DcSlot* slot = g_dcs.Find(hdc);
    if (slot == nullptr || slot->kind != DcKind::Screen)
        return false;
    released = g_dcs.Remove(hdc);
    return true;
}

size_t LivePrinterDcCount()
{
    std::lock_guard lock(g_dcLock);
    size_t live = 0;
    g_dcs.ForEach([&](HDC, const DcSlot& slot) { live += slot.kind == DcKind::Printer ? 1 : 0; });
    return live;
}

}  // namespace host::internal

WINHOSTAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData)
{
    HOST_FAULT_SITE("ExtEscape");
    DcSlot dc;  // a copy: the handler may delete its own DC
    {
        std::lock_guard lock(g_dcLock);
        const DcSlot* slot = g_dcs.Find(hdc);
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        dc = *slot;
    }
    if (dc.kind == DcKind::Memory)
        return 0;  // a memory DC has no device to ask
    if (dc.kind == DcKind::Test) {
        return dc.escape(iEscape, cjInput, lpInData, cjOutput, lpOutData);
    }
    if (dc.kind == DcKind::Screen) {
        return 0;  // the screen implements no escape
    }
    return host::internal::PrinterDcEscape(*dc.printer, hdc, iEscape, cjInput, lpInData, cjOutput, lpOutData);
}
