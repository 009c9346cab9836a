// The one process-wide lock of each driver library. A critical section, so a
// thread that holds it may enter again.
#pragma once
#include <windows.h>

extern CRITICAL_SECTION g_driverLock;

// Once at process attach, before any other call of the settings core.
void InitDriverLock();
// At process detach, after the setting-database cache was freed.
void DeleteDriverLock();
void EnterDriverLock();
void LeaveDriverLock();
