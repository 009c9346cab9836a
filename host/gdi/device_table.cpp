// The HDEVs GDI hands a driver: one per PDEV, registered before DrvEnablePDEV so the
// driver may keep it, and tied to the driver's DHPDEV once DrvEnablePDEV returns.
#include "host/gdi/gdi_objects.h"

#include <mutex>
#include <vector>

namespace {

constexpr ULONG_PTR kDeviceTag = 0x45000000;  // 'E': keeps HDEVs apart from other handle families
constexpr ULONG_PTR kIndexMask = 0x00FFFFFF;

struct DeviceSlot {
    bool live = false;
    DHPDEV dhpdev = nullptr;
};

std::mutex g_deviceLock;
std::vector<DeviceSlot> g_devices;  // slots are never reused, so a disabled PDEV's HDEV stays wrong

DeviceSlot* FindDevice(HDEV hdev)
{
    const auto value = reinterpret_cast<ULONG_PTR>(hdev);
    if ((value & ~kIndexMask) != kDeviceTag || (value & kIndexMask) == 0 || (value & kIndexMask) > g_devices.size())
        return nullptr;
    DeviceSlot& slot = g_devices[(value & kIndexMask) - 1];
    return slot.live ? &slot : nullptr;
}

}  // namespace

namespace host::internal {

HDEV AddDevice()
{
    std::lock_guard lock(g_deviceLock);
    if (g_devices.size() >= kIndexMask)
        return nullptr;
    g_devices.push_back(DeviceSlot{true, nullptr});
    return reinterpret_cast<HDEV>(kDeviceTag | g_devices.size());
}

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev)
{
    std::lock_guard lock(g_deviceLock);
    if (DeviceSlot* slot = FindDevice(hdev))
        slot->dhpdev = dhpdev;
}

bool DevicePdevOf(HDEV hdev, DHPDEV* dhpdev)
{
    std::lock_guard lock(g_deviceLock);
    const DeviceSlot* slot = FindDevice(hdev);
    if (slot == nullptr)
        return false;
    *dhpdev = slot->dhpdev;
    return true;
}

void RemoveDevice(HDEV hdev)
{
    std::lock_guard lock(g_deviceLock);
    if (DeviceSlot* slot = FindDevice(hdev))
        *slot = DeviceSlot{};
}

size_t LiveDeviceCount()
{
    std::lock_guard lock(g_deviceLock);
    size_t live = 0;
    for (const DeviceSlot& slot : g_devices)
        live += slot.live ? 1 : 0;
    return live;
}

}  // namespace host::internal
