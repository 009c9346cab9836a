// version.dll as the driver calls it: a module file's version resource (RT_VERSION, id 1)
// and the walk of its VS_VERSIONINFO tree of {wLength, wValueLength, wType, key, value, children}.
#pragma once
#include "windef.h"
#include "winerror.h"

typedef UINT* PUINT;

#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_DLL 0x00000002u
#define VFT_DRV 0x00000003u
#define VFT2_DRV_PRINTER 0x00000001u

// The value of the root block ("\\").
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;          // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;      // major << 16 | minor
    DWORD dwFileVersionLS;      // build << 16 | revision
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes");

// Bytes GetFileVersionInfoW needs for the file's version block; *lpdwHandle (when given)
// is set to 0. 0 with the error: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT
// (not a module), ERROR_RESOURCE_DATA_NOT_FOUND (no resources), ERROR_RESOURCE_TYPE_NOT_FOUND (no version).
WINHOSTAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the version block (dwHandle is ignored). A short buffer gets the block cut to dwLen,
// as documented; its root wLength is then lowered to what was copied, so that VerQueryValueW
// never walks past the caller's bytes.
WINHOSTAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\\": the VS_FIXEDFILEINFO (*puLen its bytes); "\\VarFileInfo\\Translation": the WORD pairs
// (bytes); "\\StringFileInfo\\<lang-cp>\\<name>": the WCHAR text (characters with the NUL).
// Keys match ignoring case; *lplpBuffer points into pBlock. FALSE when the path names nothing.
WINHOSTAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
