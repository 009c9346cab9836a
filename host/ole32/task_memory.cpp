// The task allocator. Blocks come from the C heap, so a receiver's CoTaskMemFree matches
// whichever module allocated them.
#include <objbase.h>

#include <cstdlib>

#include "host/base/fault_site.h"

WINHOSTAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb)
{
    HOST_FAULT_SITE("CoTaskMemAlloc");
    if (host::internal::FailureDue("CoTaskMemAlloc"))
        return nullptr;
    return std::malloc(cb != 0 ? cb : 1);
}

WINHOSTAPI LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb)
{
    HOST_FAULT_SITE("CoTaskMemRealloc");
    if (host::internal::FailureDue("CoTaskMemRealloc"))
        return nullptr;
    return std::realloc(pv, cb != 0 ? cb : 1);
}

WINHOSTAPI void WINAPI CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}
