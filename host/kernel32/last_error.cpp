// The thread's last-error value.
#include <windows.h>

namespace {
// Each thread has its own value, starting at 0 and kept until overwritten.
thread_local DWORD t_lastError = 0;
}

WINHOSTAPI DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}

WINHOSTAPI void WINAPI SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}
