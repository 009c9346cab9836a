// GetPrinterDriverDirectoryW and GetPrintProcessorDirectoryW, and the environment table.
// Sizes are bytes with the NUL; the folder is created on the way, as the spooler keeps it.
#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"
#include "host/winspool/driver_table.h"

#include <cstring>
#include <string>

namespace host::internal {
namespace {

// The local environment must stay first: FindEnvironment returns entry 0 for a null name, and
// IsLocalEnvironment recognises it by that position.
constexpr Environment kEnvironments[] = {
    {kLocalEnvironment, u"x64"},
    {u"Windows NT x86", u"W32X86"},
    {u"Windows IA64", u"IA64"},
    {u"Windows ARM64", u"ARM64"},
    {u"Windows 4.0", u"WIN40"},
};

}  // namespace

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free. An unknown name gives nullptr.
const Environment* FindEnvironment(LPCWSTR name)
{
    if (name == nullptr) {
        return &kEnvironments[0];
    }
    for (const Environment& environment : kEnvironments) {
        // Case is ignored, so "windows nt X86" also finds the W32X86 entry.
        if (lstrcmpiW(environment.name, name) == 0) {
            return &environment;
        }
    }
    return nullptr;
}

bool IsLocalEnvironment(const Environment& environment)
{
    // Compares addresses, not names, so the argument must be the table's own entry as
    // FindEnvironment returns it; a copy would compare as not local.
    return &environment == &kEnvironments[0];
}

}  // namespace host::internal

namespace {

// The checks and the string query shared by both getters; `base` is the spool folder.
BOOL GetSpoolDirectory(const char* api, const char16_t* base, LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                       LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the local server is here: any other name is malformed or out of reach.
    if (pName != nullptr && *pName != 0) {
        // "\\server" counts as a UNC name and is reported unavailable, while "server" or a bare
        // "\\" is an invalid name. Each test runs only if the one before held, so no read passes
        // the NUL.
        const bool uncName = pName[0] == u'\\' && pName[1] == u'\\' && pName[2] != 0;
        SetLastError(uncName ? RPC_S_SERVER_UNAVAILABLE : ERROR_INVALID_NAME);
        return FALSE;
    }
    const host::internal::Environment* environment = host::internal::FindEnvironment(pEnvironment);
    if (environment == nullptr) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Asked after the argument checks, so a bad argument keeps its own error, and before the
    // folder is created or *pcbNeeded is set.
    if (host::internal::FailureDue(api)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The folder is appended directly, so `base` must end in a backslash. The x64 driver path has
    // 37 characters, which makes *pcbNeeded (37 + 1) * 2 = 76 bytes.
    const std::u16string path = std::u16string(base) + environment->folder;
    host::internal::CreateLinuxDirectories(host::LinuxPathOf(path));
    *pcbNeeded = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
    // *pcbNeeded is already set here, so a first call with a null buffer learns the size for the
    // second.
    if (pBuffer == nullptr || cbBuf < *pcbNeeded) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(pBuffer, path.c_str(), *pcbNeeded);
    return TRUE;
}

}  // namespace

WINHOSTAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded)
{
    HOST_FAULT_SITE("GetPrinterDriverDirectoryW");
    return GetSpoolDirectory("GetPrinterDriverDirectoryW", u"C:\\Windows\\System32\\spool\\drivers\\", pName,
                             pEnvironment, Level, pDriverDirectory, cbBuf, pcbNeeded);
}

WINHOSTAPI BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                   LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded)
{
    HOST_FAULT_SITE("GetPrintProcessorDirectoryW");
    return GetSpoolDirectory("GetPrintProcessorDirectoryW", u"C:\\Windows\\System32\\spool\\prtprocs\\", pName,
                             pEnvironment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded);
}
