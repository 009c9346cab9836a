// On Windows the loader calls a DLL's entry point; on this host the loader calls the ELF
// entry of a module linked with -e,HostDllEntry (zbn36_dll_entry in CMake) the same way:
// DLL_PROCESS_ATTACH after its first load, DLL_PROCESS_DETACH before its last unload or at
// process exit. The module handle is the loader's.
#pragma once
#include <windows.h>

#define HOST_DLL_ENTRY_POINT(entry)                                                     \
    extern "C" __attribute__((used)) BOOL WINAPI HostDllEntry(HMODULE module, DWORD reason, \
                                                                LPVOID reserved)         \
    {                                                                                   \
        return entry(module, reason, reserved);                                         \
    }
