// Process-wide state of the UI library: its module handle and the order of
// attach and detach work.
#include "ui/entry/ui_module.h"

#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/services/driver_lock.h"
#include "ui/controls/control_types.h"
#include "ui/entry/document_record.h"
#include "ui/entry/extension_registry.h"

HMODULE g_uiModule = nullptr;

BOOL WINAPI UiDllMain(HMODULE module, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_uiModule = module;
        g_driverModule = module;
        InitDriverLock();
        // The loader attaches once per load; the registries are complete when this returns.
        RegisterExtensions();
        RegisterControlTypes();
        CreateDocumentRecordList();
        // Tracing is a no-op on this host: nothing to register.
        break;
    case DLL_PROCESS_DETACH:
        FreeDocumentRecordList();
        FreeAllDriverData();
        DeleteDriverLock();
        break;
    default:
        break;
    }
    return TRUE;
}
