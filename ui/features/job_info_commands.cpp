// The job-information hooks and their services.
#include "ui/features/job_info_commands.h"

#include <type_traits>

#include "common/database/hook_registry.h"

static_assert(std::is_same_v<decltype(&ApplicationNameDocHook), DocumentEventHook>);
static_assert(std::is_same_v<decltype(&JobInfoCommandDocHook), DocumentEventHook>);

INT ApplicationNameDocHook(HANDLE, PRINTER_INFO_2W*, HDC, INT, DocumentHookState*, ULONG, PVOID, ULONG, PVOID)
{
    return 1;
}

INT JobInfoCommandDocHook(HANDLE, PRINTER_INFO_2W*, HDC, INT, DocumentHookState*, ULONG, PVOID, ULONG, PVOID)
{
    return 1;
}

DWORD GetOutputModeCode(DevmodeHolder*)
{
    return 1;
}

BOOL GetJobInfoPluginPath(HANDLE, WCHAR* out, UINT)
{
    if (out != nullptr)
        out[0] = 0;
    return FALSE;
}

BOOL FileExists(const WCHAR*)
{
    return FALSE;
}

DWORD GetTestAccountKind(HANDLE, PRINTER_INFO_2W*)
{
    return 0;
}
