// Thin wrappers of file, profile, module, handle and shell-folder calls. Each returns
// the Windows result unchanged (the profile read says whether it failed) and traces a failure.
#pragma once
#include <windows.h>

// Share mode of OpenFileForRead: none in the UI library; the rendering
// library's entry point sets FILE_SHARE_READ, as several jobs read one file.
extern DWORD g_readShareMode;
// The activation context modules are loaded under; NULL is the process default.
extern HANDLE g_moduleActivationContext;

HANDLE CreateFileChecked(LPCWSTR name, DWORD access, DWORD share, DWORD disposition);
HANDLE OpenFileForRead(LPCWSTR name);
HANDLE OpenFileForWrite(LPCWSTR name);
DWORD GetFileSizeChecked(HANDLE file);
BOOL ReadFileChecked(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read);
BOOL WriteFileChecked(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written);
BOOL CloseHandleChecked(HANDLE handle);

// GetPrivateProfileStringW with an empty default that tells a failed read from a missing
// file or key: FALSE (out empty) when the INI could not be read; TRUE otherwise, with
// *chars the characters copied (0 for a missing file or key).
BOOL ReadProfileString(LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD size, LPCWSTR file, DWORD* chars);

HMODULE LoadModule(LPCWSTR path);
BOOL FreeModule(HMODULE module);

// output holds MAX_PATH characters; the HRESULT of SHGetFolderPathW.
HRESULT GetShellFolderPath(int csidl, LPWSTR output);

// Keeps the module's activation context active for one call.
class ActivationScope {
public:
    ActivationScope();
    ~ActivationScope();
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;

private:
    ULONG_PTR cookie_ = 0;
    BOOL active_ = FALSE;
};
