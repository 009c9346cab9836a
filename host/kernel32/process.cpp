// The process and thread identity and the computer name. The computer name is the
// host's own fixed "ZBN36HOST" (never the Linux host name), settable by a test.
#include <windows.h>

#include <unistd.h>

#include <mutex>
#include <string>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

constexpr char16_t kDefaultComputerName[] = u"ZBN36HOST";

struct NameState {
    std::mutex lock;
    std::u16string computerName = kDefaultComputerName;   // guarded by lock
};

NameState& State()
{
    static NameState* state = new NameState;
    return *state;
}

std::u16string ComputerName()
{
    NameState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.computerName;
}

void ResetComputerName()
{
    host::SetComputerNameForTest(kDefaultComputerName);
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetComputerName);

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetComputerNameForTest(const std::u16string& name)
{
    NameState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.computerName = name;
}

}  // namespace host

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
