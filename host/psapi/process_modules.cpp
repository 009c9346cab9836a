// PSAPI's module list of the current process: every ELF object with a file (the
// main program first, from the dynamic linker's list) and then the data modules.
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "host/base/fault_site.h"
#include "host/kernel32/modules.h"

namespace {

// The current process: its pseudo-handle, the only process handle this host gives.
bool IsCurrentProcess(HANDLE process)
{
    return process == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

}  // namespace

// Writes min(cb / sizeof(HMODULE), count) handles and sets *lpcbNeeded to
// count * sizeof(HMODULE); a short buffer still returns TRUE, the caller compares.
WINHOSTAPI BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded)
{
    HOST_FAULT_SITE("EnumProcessModules");
    if (!IsCurrentProcess(hProcess)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpcbNeeded == nullptr || (lphModule == nullptr && cb > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<host::internal::ModuleImage> modules = host::internal::ProcessModuleImages();
    size_t fits = std::min<size_t>(cb / sizeof(HMODULE), modules.size());
    for (size_t i = 0; i < fits; ++i)
        lphModule[i] = modules[i].handle;
    *lpcbNeeded = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
    return TRUE;
}

// The base, size and entry point of hModule (NULL: the main program). An ELF
// module's base is its handle; a data module's is its bytes (the handle without its low bit).
WINHOSTAPI BOOL WINAPI GetModuleInformation(HANDLE hProcess, HMODULE hModule, LPMODULEINFO lpmodinfo, DWORD cb)
{
    HOST_FAULT_SITE("GetModuleInformation");
    if (!IsCurrentProcess(hProcess)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpmodinfo == nullptr || cb < sizeof(MODULEINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    host::internal::ModuleImage image;
    if (!host::internal::ModuleImageOf(hModule, &image)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    lpmodinfo->lpBaseOfDll = image.base;
    lpmodinfo->SizeOfImage = image.size;
    lpmodinfo->EntryPoint = image.entryPoint;
    return TRUE;
}
