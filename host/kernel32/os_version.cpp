// GetVersionExA/W: fixed values (10.0 build 19045, as a manifested program sees Windows 10),
// settable by host::SetOsVersion. The record's size field picks the plain or the EX form.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

constexpr size_t kCsdChars = 128;

struct VersionState {
    std::mutex lock;
    host::OsVersionSetup version;   // guarded by lock
};

VersionState& State()
{
    static VersionState* state = new VersionState;
    return *state;
}

host::OsVersionSetup CurrentVersion()
{
    VersionState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.version;
}

void ResetVersion()
{
    host::SetOsVersion(host::OsVersionSetup{});
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetVersion);

// The fields both forms share, and the EX tail when the record has one.
template <typename Record, typename ExRecord>
void FillCommon(Record* record, const host::OsVersionSetup& version)
{
    record->dwMajorVersion = version.majorVersion;
    record->dwMinorVersion = version.minorVersion;
    record->dwBuildNumber = version.buildNumber;
    record->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (record->dwOSVersionInfoSize == sizeof(ExRecord)) {
        auto* ex = reinterpret_cast<ExRecord*>(record);
        ex->wServicePackMajor = version.servicePackMajor;
        ex->wServicePackMinor = version.servicePackMinor;
        ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetOsVersion(const OsVersionSetup& version)
{
    VersionState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.version = version;
    if (state.version.servicePack.size() > kCsdChars - 1)
        state.version.servicePack.resize(kCsdChars - 1);
}

}  // namespace host

// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW) or sizeof(OSVERSIONINFOEXW); only
// that many bytes are written. szCSDVersion is the service-pack text, "" by default.
WINHOSTAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation)
{
    HOST_FAULT_SITE("GetVersionExW");
    if (lpVersionInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    host::OsVersionSetup version = CurrentVersion();
    FillCommon<OSVERSIONINFOW, OSVERSIONINFOEXW>(lpVersionInformation, version);
    std::fill(std::begin(lpVersionInformation->szCSDVersion), std::end(lpVersionInformation->szCSDVersion), 0);
    version.servicePack.copy(lpVersionInformation->szCSDVersion, kCsdChars - 1);
    return TRUE;
}

// As GetVersionExW with the A records; szCSDVersion in the ANSI code page, cut to 127 bytes.
WINHOSTAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation)
{
    HOST_FAULT_SITE("GetVersionExA");
    if (lpVersionInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    host::OsVersionSetup version = CurrentVersion();
    FillCommon<OSVERSIONINFOA, OSVERSIONINFOEXA>(lpVersionInformation, version);
    CHAR* csd = lpVersionInformation->szCSDVersion;
    std::memset(csd, 0, kCsdChars);
    DWORD error = GetLastError();   // the conversion's size queries are no failure of this call
    // The longest head of the text that fits whole, never splitting a character.
    const std::u16string& text = version.servicePack;
    for (size_t n = text.size(); n > 0; --n) {
        if (n < text.size() && text[n] >= 0xDC00 && text[n] <= 0xDFFF)
            continue;   // would split a surrogate pair
        int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        if (bytes > 0 && static_cast<size_t>(bytes) < kCsdChars) {
            WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(n), csd, bytes, nullptr, nullptr);
            break;
        }
    }
    SetLastError(error);
    return TRUE;
}
