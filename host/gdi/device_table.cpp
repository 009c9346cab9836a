// The HDEVs GDI hands a driver: one per PDEV, registered before DrvEnablePDEV so the
// driver may keep it, and tied to the driver's DHPDEV once DrvEnablePDEV returns.
#include "host/base/handle_table.h"
#include "host/gdi/gdi_objects.h"

#include <mutex>

namespace {

constexpr ULONG_PTR kDeviceTag = 0x45000000;  // 'E': keeps HDEVs apart from other handle families

struct DeviceSlot {
    DHPDEV dhpdev = nullptr;
    PFN_DrvCopyBits copyBits = nullptr;  // the driver's own, for the engine's read-back and write-back
    host::internal::StyleSteps styleSteps;
};

std::mutex g_deviceLock;
// A disabled PDEV's HDEV stays wrong.
host::internal::HandleTable<HDEV, DeviceSlot, kDeviceTag> g_devices;

}  // namespace

namespace host::internal {

HDEV AddDevice()
{
    std::lock_guard lock(g_deviceLock);
    return g_devices.Add(DeviceSlot{});
}

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev)
{
    std::lock_guard lock(g_deviceLock);
    if (DeviceSlot* slot = g_devices.Find(hdev))
        slot->dhpdev = dhpdev;
}

void SetDeviceCopyBits(HDEV hdev, PFN_DrvCopyBits copyBits)
{
    std::lock_guard lock(g_deviceLock);
    if (DeviceSlot* slot = g_devices.Find(hdev))
        slot->copyBits = copyBits;
}

void SetDeviceStyleSteps(HDEV hdev, const GDIINFO& info)
{
    // Steps that are not positive keep one style unit per pixel.
    if (info.xStyleStep <= 0 || info.yStyleStep <= 0 || info.denStyleStep <= 0)
        return;
    std::lock_guard lock(g_deviceLock);
    if (DeviceSlot* slot = g_devices.Find(hdev))
        slot->styleSteps = StyleSteps{info.xStyleStep, info.yStyleStep, info.denStyleStep};
}

StyleSteps DeviceStyleStepsOf(HDEV hdev)
{
    std::lock_guard lock(g_deviceLock);
    const DeviceSlot* slot = hdev != nullptr ? g_devices.Find(hdev) : nullptr;
    return slot != nullptr ? slot->styleSteps : StyleSteps{};
}

PFN_DrvCopyBits DeviceCopyBitsOf(HDEV hdev)
{
    std::lock_guard lock(g_deviceLock);
    const DeviceSlot* slot = g_devices.Find(hdev);
    return slot != nullptr ? slot->copyBits : nullptr;
}

bool DevicePdevOf(HDEV hdev, DHPDEV* dhpdev)
{
    std::lock_guard lock(g_deviceLock);
    const DeviceSlot* slot = g_devices.Find(hdev);
    if (slot == nullptr)
        return false;
    *dhpdev = slot->dhpdev;
    return true;
}

void RemoveDevice(HDEV hdev)
{
    std::lock_guard lock(g_deviceLock);
    g_devices.Remove(hdev);
}

size_t LiveDeviceCount()
{
    std::lock_guard lock(g_deviceLock);
    return g_devices.LiveCount();
}

}  // namespace host::internal
