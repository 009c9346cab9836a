// The rendering library's entry point.
#include "render/device/render_module.h"

#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/services/driver_lock.h"
#include "common/services/system_wrappers.h"

// Ties process-wide state to the library's load and unload: the module handles, the share mode for
// driver files, the driver lock and the driver data.
HMODULE g_renderModule = nullptr;
std::atomic<FD_GLYPHSET*> g_defaultGlyphSet{nullptr};

BOOL WINAPI RenderDllMain(HMODULE module, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_renderModule = module;
        g_driverModule = module;
        // Several jobs may read one driver file at once.
        g_readShareMode = FILE_SHARE_READ;
        InitDriverLock();
        break;
    case DLL_PROCESS_DETACH:
        // The data goes first, while the lock that guards its nodes still exists.
        FreeAllDriverData();
        DeleteDriverLock();
        break;
    default:
        break;
    }
    return TRUE;
}
