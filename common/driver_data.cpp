// Release of the setting-database cache.
#include "common/driver_data.h"

#include "common/memory.h"

DriverData* g_driverDataList = nullptr;

void FreeDriverData(DriverData* node)
{
    if (node != nullptr)
        MemFree(node);
}

void FreeAllDriverData()
{
    DriverData* node = g_driverDataList;
    while (node != nullptr) {
        DriverData* next = node->next;
        FreeDriverData(node);
        node = next;
    }
    // Without this reset the head would still point at freed memory, and a second call would walk
    // it again.
    g_driverDataList = nullptr;
}
