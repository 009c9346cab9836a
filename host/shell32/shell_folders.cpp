// The shell's special folders: fixed paths of the sandbox's one Windows
// installation and its one user. Returns HRESULTs and leaves last error alone.
#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"

namespace {

struct ShellFolder {
    int csidl;
    bool inProfile;        // below C:\Users\<user>
    const char16_t* path;  // the rest of the path
};

constexpr ShellFolder kFolders[] = {
    {CSIDL_APPDATA, true, u"\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, true, u"\\AppData\\Local"},
    {CSIDL_COMMON_APPDATA, false, u"C:\\ProgramData"},
    {CSIDL_WINDOWS, false, u"C:\\Windows"},
    {CSIDL_SYSTEM, false, u"C:\\Windows\\System32"},
    {CSIDL_PROGRAM_FILES, false, u"C:\\Program Files"},
};

const ShellFolder* FindFolder(int csidl)
{
    for (const ShellFolder& folder : kFolders)
        if (folder.csidl == csidl)
            return &folder;
    return nullptr;
}

std::u16string PathOf(const ShellFolder& folder)
{
    if (!folder.inProfile)
        return folder.path;
    return std::u16string(u"C:\\Users\\") + host::internal::kUserName + folder.path;
}

}  // namespace

// The path of a CSIDL folder. CSIDL_FLAG_CREATE makes the folder (and its parents)
// when missing; CSIDL_FLAG_DONT_VERIFY gives the path without looking.
WINHOSTAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath)
{
    HOST_FAULT_SITE("SHGetFolderPathW");
    if (pszPath == nullptr)
        return E_INVALIDARG;
    pszPath[0] = 0;
    const ShellFolder* folder = FindFolder(csidl & ~CSIDL_FLAG_MASK);
    if (folder == nullptr || (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT))
        return E_INVALIDARG;
    std::u16string path = PathOf(*folder);
    if ((csidl & CSIDL_FLAG_DONT_VERIFY) == 0) {
        host::internal::MappedPath mapped;
        DWORD error = ERROR_SUCCESS;
        if (!host::internal::MapWindowsPath(path.c_str(), &mapped, &error))
            return HRESULT_FROM_WIN32(error);
        struct stat info;
        bool exists = stat(mapped.linuxPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!exists && (csidl & CSIDL_FLAG_CREATE) == 0)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        errno = 0;
        if (!exists && !host::internal::CreateLinuxDirectories(mapped.linuxPath))
            return HRESULT_FROM_WIN32(errno != 0 ? host::internal::Win32ErrorOfErrno(errno) : ERROR_ACCESS_DENIED);
    }
    path.copy(pszPath, path.size());
    pszPath[path.size()] = 0;
    return S_OK;
}
