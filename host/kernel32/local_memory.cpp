// LocalAlloc/LocalFree: the fixed blocks of the local heap, which on 64-bit Windows is the
// global heap; the security calls hand out their results in them.
#include <windows.h>

#include <securitybase.h>

#include "host/base/fault_site.h"

WINHOSTAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    HOST_FAULT_SITE("LocalAlloc");
    if ((uFlags & ~static_cast<UINT>(LMEM_ZEROINIT)) != LMEM_FIXED) {
        SetLastError(ERROR_INVALID_PARAMETER);   // movable local blocks are not served
        return nullptr;
    }
    return reinterpret_cast<HLOCAL>(GlobalAlloc(uFlags & LMEM_ZEROINIT ? GPTR : GMEM_FIXED, uBytes));
}

WINHOSTAPI HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    HOST_FAULT_SITE("LocalFree");
    return reinterpret_cast<HLOCAL>(GlobalFree(reinterpret_cast<HGLOBAL>(hMem)));
}
