// shell32's folder lookup as the driver calls it: the CSIDL folders of the sandbox.
#pragma once
#include "windef.h"
#include "winerror.h"

#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Writes the folder's path (at most MAX_PATH characters with the NUL) to pszPath.
// S_OK; E_INVALIDARG for a CSIDL not served or a NULL pszPath; HRESULT_FROM_WIN32
// (ERROR_FILE_NOT_FOUND) when the folder is missing and neither CSIDL_FLAG_CREATE nor
// CSIDL_FLAG_DONT_VERIFY is given. hToken and dwFlags choose nothing on this host.
WINHOSTAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
