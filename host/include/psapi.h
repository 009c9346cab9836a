// PSAPI as the driver calls it: the modules of the current process. Served by the
// host as "PSAPI.DLL" (GetProcAddress) and exported directly.
#pragma once
#include "windef.h"
#include "winerror.h"

struct MODULEINFO {
    LPVOID lpBaseOfDll;  // the module handle's image: the ELF object's load base
    DWORD SizeOfImage;   // bytes from the base to the end of the last loaded segment
    LPVOID EntryPoint;   // NULL for a shared object without one
};
typedef MODULEINFO* LPMODULEINFO;
static_assert(sizeof(MODULEINFO) == 24 && offsetof(MODULEINFO, EntryPoint) == 16, "MODULEINFO is 24 bytes on x64");

// Fills lphModule with up to cb / sizeof(HMODULE) handles, the main program first,
// and sets *lpcbNeeded to the bytes all of them need; TRUE even when cb is short.
// hProcess must be the current process (ERROR_INVALID_HANDLE otherwise).
WINHOSTAPI BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded);
// The base, size and entry point of one module; cb below sizeof(MODULEINFO) gives
// ERROR_INSUFFICIENT_BUFFER, a handle of no module ERROR_INVALID_HANDLE.
WINHOSTAPI BOOL WINAPI GetModuleInformation(HANDLE hProcess, HMODULE hModule, LPMODULEINFO lpmodinfo, DWORD cb);
