// The process and thread identity and the computer name. The NetBIOS-style
// name is the host name's first label, upper-cased and cut to 15 characters.
#include <windows.h>

#include <unistd.h>

#include <cctype>
#include <string>

#include "host/base/fault_site.h"

namespace {

std::u16string ComputerName()
{
    char hostName[256] = {};
    if (gethostname(hostName, sizeof hostName - 1) != 0 || hostName[0] == '\0')
        return u"WINHOST";
    std::u16string name;
    for (const char* c = hostName; *c != '\0' && *c != '.' && name.size() < MAX_COMPUTERNAME_LENGTH; ++c)
        name.push_back(static_cast<WCHAR>(std::toupper(static_cast<unsigned char>(*c))));
    return name;
}

}  // namespace

// The kernel's thread id; unique among the process's live threads.
WINHOSTAPI DWORD WINAPI GetCurrentThreadId(void)
{
    HOST_FAULT_SITE("GetCurrentThreadId");
    return static_cast<DWORD>(gettid());
}

WINHOSTAPI DWORD WINAPI GetCurrentProcessId(void)
{
    HOST_FAULT_SITE("GetCurrentProcessId");
    return static_cast<DWORD>(getpid());
}

// The pseudo handle (HANDLE)-1, valid only inside this process; never closed.
WINHOSTAPI HANDLE WINAPI GetCurrentProcess(void)
{
    HOST_FAULT_SITE("GetCurrentProcess");
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

// Copies the name and NUL; *nSize in: the buffer's characters, out: the
// characters copied without the NUL. A short buffer gives FALSE with
// ERROR_BUFFER_OVERFLOW and the needed size, NUL included, in *nSize.
WINHOSTAPI BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize)
{
    HOST_FAULT_SITE("GetComputerNameW");
    if (nSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = ComputerName();
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (lpBuffer == nullptr || *nSize < needed) {
        *nSize = needed;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    name.copy(lpBuffer, name.size());
    lpBuffer[name.size()] = 0;
    *nSize = needed - 1;
    return TRUE;
}
