// File, profile, module, handle and shell-folder wrappers.
#include "common/services/system_wrappers.h"

#include <shlobj.h>

#include "common/services/trace.h"

DWORD g_readShareMode = 0;
HANDLE g_moduleActivationContext = nullptr;

// A failed activation is only remembered in active_; the guarded call still runs, under whatever
// context was active before.
ActivationScope::ActivationScope()
{
    active_ = ActivateActCtx(g_moduleActivationContext, &cookie_);
}

ActivationScope::~ActivationScope()
{
    // The cookie is valid only after a successful activation. Activations form a per-thread stack,
    // so a scope must end on the thread that began it and inner scopes must end first.
    if (active_)
        DeactivateActCtx(0, cookie_);
}

HANDLE CreateFileChecked(LPCWSTR name, DWORD access, DWORD share, DWORD disposition)
{
    HANDLE file = CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        TRACE_FAILURE("CreateFileW failed");
    return file;
}

BOOL ReadProfileString(LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD size, LPCWSTR file, DWORD* chars)
{
    // Success need not clear the last error, so a stale one is cleared first.
    SetLastError(ERROR_SUCCESS);
    const DWORD copied = GetPrivateProfileStringW(section, key, u"", out, size, file);
    const DWORD error = GetLastError();
    *chars = copied;
    // A missing file or key reports ERROR_FILE_NOT_FOUND, and a value cut to size reports
    // ERROR_MORE_DATA; both count as read, so a TRUE result may come with a shortened text.
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_MORE_DATA)
        return TRUE;
    TRACE_FAILURE("GetPrivateProfileStringW failed");
    if (size != 0)
        out[0] = 0;
    *chars = 0;
    return FALSE;
}

// With a share mode of 0 the open fails while another handle has the file open for reading or
// writing.
HANDLE OpenFileForRead(LPCWSTR name)
{
    return CreateFileChecked(name, GENERIC_READ, g_readShareMode, OPEN_EXISTING);
}

// CREATE_ALWAYS empties an existing file at once, before anything is written. Others may open the
// file for reading meanwhile only if they themselves share write access.
HANDLE OpenFileForWrite(LPCWSTR name)
{
    return CreateFileChecked(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

// Failure is INVALID_FILE_SIZE, not 0; an empty file gives 0. Only the low 32 bits of the size are
// asked for.
DWORD GetFileSizeChecked(HANDLE file)
{
    DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE)
        TRACE_FAILURE("GetFileSize failed");
    return size;
}

// Reaching the end of the file is no failure: the result is TRUE with *read below count, so
// callers must compare the two.
BOOL ReadFileChecked(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read)
{
    BOOL ok = ReadFile(file, buffer, count, read, nullptr);
    if (!ok)
        TRACE_FAILURE("ReadFile failed");
    return ok;
}

BOOL WriteFileChecked(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written)
{
    BOOL ok = WriteFile(file, buffer, count, written, nullptr);
    if (!ok)
        TRACE_FAILURE("WriteFile failed");
    return ok;
}

BOOL CloseHandleChecked(HANDLE handle)
{
    BOOL ok = CloseHandle(handle);
    if (!ok)
        TRACE_FAILURE("CloseHandle failed");
    return ok;
}

HMODULE LoadModule(LPCWSTR path)
{
    // The scope lasts until the function returns, so the module's dependencies are resolved under
    // the same context.
    ActivationScope scope;
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr)
        TRACE_FAILURE("LoadLibraryW failed");
    return module;
}

BOOL FreeModule(HMODULE module)
{
    BOOL ok = FreeLibrary(module);
    if (!ok)
        TRACE_FAILURE("FreeLibrary failed");
    return ok;
}

// The call is given no buffer size, so a buffer shorter than MAX_PATH could be overrun.
HRESULT GetShellFolderPath(int csidl, LPWSTR output)
{
    HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, output);
    if (FAILED(hr))
        TRACE_FAILURE("SHGetFolderPathW failed");
    return hr;
}
