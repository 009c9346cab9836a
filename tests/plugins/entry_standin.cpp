// A module with a DLL entry point for the loader's tests: each call's reason and whether
// lpReserved was set go as one line "reason reserved" to the file $ZBN36_ENTRY_LOG.
// Built as entry_standin (attach accepted) and entry_standin_refuses (attach refused).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/loader_glue.h"

namespace {

BOOL WINAPI StandinEntry(HMODULE, DWORD reason, LPVOID reserved)
{
    if (const char* log = std::getenv("ZBN36_ENTRY_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%u %d\n", static_cast<unsigned>(reason), reserved != nullptr ? 1 : 0);
            std::fclose(file);
        }
    }
#ifdef ENTRY_STANDIN_REFUSES
    return reason != DLL_PROCESS_ATTACH;
#else
    return TRUE;
#endif
}

}  // namespace

HOST_DLL_ENTRY_POINT(StandinEntry)

extern "C" __attribute__((visibility("default"))) int EntryStandinAnswer()
{
    return 42;
}
