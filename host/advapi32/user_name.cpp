// GetUserNameW: the logon name of the process's one user, "user" unless a test set
// another. Its size protocol counts the NUL on success too, unlike GetComputerNameW.
#include <windows.h>

#include <mutex>
#include <string>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

constexpr char16_t kDefaultUserName[] = u"user";

struct UserState {
    std::mutex lock;
    std::u16string name = kDefaultUserName;   // guarded by lock
};

UserState& State()
{
    static UserState* state = new UserState;
    return *state;
}

std::u16string UserName()
{
    UserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.name;
}

void ResetUserName()
{
    host::SetUserNameForTest(kDefaultUserName);
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetUserName);

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetUserNameForTest(const std::u16string& name)
{
    UserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.name = name;
}

}  // namespace host

// Copies the name and NUL; *pcbBuffer in: the buffer's characters; out: the characters
// copied, NUL included. A short (or NULL) buffer gives FALSE with ERROR_INSUFFICIENT_BUFFER
// and the needed size, NUL included, in *pcbBuffer; the buffer is left untouched.
WINHOSTAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer)
{
    HOST_FAULT_SITE("GetUserNameW");
    if (pcbBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = UserName();
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (lpBuffer == nullptr || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    name.copy(lpBuffer, name.size());
    lpBuffer[name.size()] = 0;
    *pcbBuffer = needed;
    return TRUE;
}
