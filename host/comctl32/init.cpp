// The common controls' classes are the host's from the start; initialising asks nothing more.
#include <commctrl.h>

#include "host/base/fault_site.h"

WINHOSTAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    HOST_FAULT_SITE("InitCommonControlsEx");
    return picce != nullptr && picce->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

WINHOSTAPI void WINAPI InitCommonControls(void)
{
    HOST_FAULT_SITE("InitCommonControls");
}
