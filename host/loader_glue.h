// On Windows the loader calls a DLL's entry point; on this host the shared
// object's constructor and destructor do, with the module handle GetModuleHandleExW gives.
#pragma once
#include <windows.h>

#define HOST_DLL_ENTRY_POINT(entry)                                                                     \
    static HMODULE g_hostDllModule = nullptr;                                                         \
    __attribute__((constructor)) static void HostDllAttach()                                          \
    {                                                                                                 \
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, \
                           reinterpret_cast<LPCWSTR>(&HostDllAttach), &g_hostDllModule);             \
        entry(g_hostDllModule, DLL_PROCESS_ATTACH, nullptr);                                          \
    }                                                                                                 \
    __attribute__((destructor)) static void HostDllDetach() { entry(g_hostDllModule, DLL_PROCESS_DETACH, nullptr); }
