// The DC table and ExtEscape: test DCs, whose escapes a test answers, and printer DCs,
// whose escapes go to the driver. Handlers and drivers run outside the table's lock.
#include "host/base/fault_site.h"
#include "host/gdi/dc_table.h"
#include "host/testing.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

enum class DcKind { Free, Test, Printer };

struct DcSlot {
    DcKind kind = DcKind::Free;
    host::EscapeHandler escape;                       // DcKind::Test
    std::shared_ptr<host::internal::PrinterDc> printer;  // DcKind::Printer
};

constexpr ULONG_PTR kDcTag = 0x44000000;  // 'D': keeps DCs apart from other handle families
constexpr ULONG_PTR kIndexMask = 0x00FFFFFF;

std::mutex g_dcLock;
std::vector<DcSlot> g_dcs;  // slots are never reused, so a deleted DC stays wrong

DcSlot* FindDc(HDC hdc)
{
    const auto value = reinterpret_cast<ULONG_PTR>(hdc);
    if ((value & ~kIndexMask) != kDcTag || (value & kIndexMask) == 0 || (value & kIndexMask) > g_dcs.size()) {
        return nullptr;
    }
    DcSlot& slot = g_dcs[(value & kIndexMask) - 1];
    return slot.kind == DcKind::Free ? nullptr : &slot;
}

int NotImplemented(int, int, const void*, int, void*)
{
    return 0;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) HDC CreateTestDC(EscapeHandler handler)
{
    std::lock_guard lock(g_dcLock);
    if (g_dcs.size() >= kIndexMask) {
        return nullptr;
    }
    g_dcs.push_back(DcSlot{DcKind::Test, handler ? std::move(handler) : EscapeHandler(NotImplemented), nullptr});
    return reinterpret_cast<HDC>(kDcTag | g_dcs.size());
}

__attribute__((visibility("default"))) void DeleteTestDC(HDC hdc)
{
    host::EscapeHandler released;  // destroyed outside the lock
    std::lock_guard lock(g_dcLock);
    DcSlot* slot = FindDc(hdc);
    if (slot != nullptr && slot->kind == DcKind::Test) {
        released = std::move(slot->escape);
        slot->kind = DcKind::Free;
    }
}

}  // namespace host

namespace host::internal {

HDC AddPrinterDc(std::shared_ptr<PrinterDc> dc)
{
    std::lock_guard lock(g_dcLock);
    if (g_dcs.size() >= kIndexMask) {
        return nullptr;
    }
    g_dcs.push_back(DcSlot{DcKind::Printer, EscapeHandler(), std::move(dc)});
    return reinterpret_cast<HDC>(kDcTag | g_dcs.size());
}

std::shared_ptr<PrinterDc> PrinterDcOf(HDC hdc)
{
    std::lock_guard lock(g_dcLock);
    const DcSlot* slot = FindDc(hdc);
    return slot != nullptr && slot->kind == DcKind::Printer ? slot->printer : nullptr;
}

bool RemoveDc(HDC hdc, std::shared_ptr<PrinterDc>* printer)
{
    DcSlot released;  // destroyed outside the lock
    std::lock_guard lock(g_dcLock);
    DcSlot* slot = FindDc(hdc);
    if (slot == nullptr) {
        return false;
    }
    released = std::move(*slot);
    *slot = DcSlot{};
    *printer = released.printer;
    return true;
}

size_t LivePrinterDcCount()
{
    std::lock_guard lock(g_dcLock);
    size_t live = 0;
    for (const DcSlot& slot : g_dcs) {
        live += slot.kind == DcKind::Printer ? 1 : 0;
    }
    return live;
}

}  // namespace host::internal

WINHOSTAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData)
{
    HOST_FAULT_SITE("ExtEscape");
    DcSlot dc;  // a copy: the handler may delete its own DC
    {
        std::lock_guard lock(g_dcLock);
        const DcSlot* slot = FindDc(hdc);
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        dc = *slot;
    }
    switch (dc.kind) {
    case DcKind::Test:
        return dc.escape(iEscape, cjInput, lpInData, cjOutput, lpOutData);
    case DcKind::Printer:
        return host::internal::PrinterDcEscape(*dc.printer, iEscape, cjInput, lpInData, cjOutput, lpOutData);
    case DcKind::Free:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
}
