// The DC table and ExtEscape. Today its one kind is the test DC, whose escapes
// a test answers; the handler runs outside the table's lock, so it may call the host.
#include "host/base/fault_site.h"
#include "host/testing.h"

#include <mutex>
#include <vector>

namespace {

enum class DcKind { Free, Test };

struct DcSlot {
    DcKind kind = DcKind::Free;
    host::EscapeHandler escape;  // DcKind::Test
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
    g_dcs.push_back(DcSlot{DcKind::Test, handler ? std::move(handler) : EscapeHandler(NotImplemented)});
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
    case DcKind::Free:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
}
