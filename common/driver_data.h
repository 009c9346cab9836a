// The per-driver cache of the setting database: one node per driver name in
// a process-wide list, built on first use under the driver lock and freed at
// process detach.
#pragma once
#include <windows.h>

struct DriverData {
    DriverData* next;
};

extern DriverData* g_driverDataList;

void FreeDriverData(DriverData* node);
// Process detach: every node from the head (its next read first), then an empty list.
void FreeAllDriverData();
