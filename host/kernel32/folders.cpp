// Folders: creating one, and the fixed system folders of the sandbox with the
// Windows size protocol (length without NUL, or the size needed with it).
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string_view>

#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"

namespace {

// The result of the system-folder getters: the length when `text` fits with its
// NUL, else the size needed including the NUL, the buffer untouched.
UINT CopyFolderName(std::u16string_view text, LPWSTR buffer, UINT size)
{
    auto length = static_cast<UINT>(text.size());
    if (buffer == nullptr || size <= length)
        return length + 1;
    text.copy(buffer, length);
    buffer[length] = 0;
    return length;
}

}  // namespace

// Creates one folder; its parent must exist (ERROR_PATH_NOT_FOUND), and an existing
// file or folder of that name gives ERROR_ALREADY_EXISTS. Security attributes are ignored.
WINHOSTAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    HOST_FAULT_SITE("CreateDirectoryW");
    host::internal::MappedPath path;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::MapWindowsPath(lpPathName, &path, &error)) {
        SetLastError(error);
        return FALSE;
    }
    struct stat info;
    if (stat(path.linuxPath.c_str(), &info) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!path.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(path.linuxPath.c_str(), 0777) != 0) {
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : host::internal::Win32ErrorOfErrno(errno));
        return FALSE;
    }
    host::internal::ForgetListing(path.linuxPath);
    return TRUE;
}

// "C:\Windows\System32" (19 characters). Never sets last error.
WINHOSTAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    HOST_FAULT_SITE("GetSystemDirectoryW");
    return CopyFolderName(u"C:\\Windows\\System32", lpBuffer, uSize);
}

// "C:\Windows" (10 characters). Never sets last error.
WINHOSTAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    HOST_FAULT_SITE("GetWindowsDirectoryW");
    return CopyFolderName(u"C:\\Windows", lpBuffer, uSize);
}

// "C:\Windows\Temp\" with its trailing backslash (16 characters), whatever TMP says.
WINHOSTAPI DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    HOST_FAULT_SITE("GetTempPathW");
    return CopyFolderName(u"C:\\Windows\\Temp\\", lpBuffer, nBufferLength);
}
