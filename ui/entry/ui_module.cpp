// Process-wide state of the UI library: its module handle and the order of
// attach and detach work.
#include "ui/entry/ui_module.h"

#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/services/driver_lock.h"

HMODULE g_uiModule = nullptr;

BOOL WINAPI UiDllMain(HMODULE module, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_uiModule = module;
        g_driverModule = module;
        InitDriverLock();
        break;
    case DLL_PROCESS_DETACH:
        FreeAllDriverData();
        DeleteDriverLock();
        break;
    default:
        break;
    }
    return TRUE;
}
