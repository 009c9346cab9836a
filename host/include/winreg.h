// Registry value types, as printer data and other value stores tag their values.
#pragma once

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// --- registry keys (advapi32): the sandbox serves HKEY_LOCAL_MACHINE only, with the values
// a test places (host/testing.h); the other roots hold no keys.
#include "windef.h"
#include "winerror.h"

typedef DWORD REGSAM;
typedef LONG LSTATUS;
typedef HKEY* PHKEY;
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))
#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019

// The subkey of an open key (NULL or empty: the key itself); ERROR_FILE_NOT_FOUND when none.
WINHOSTAPI LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
WINHOSTAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// A value's type and bytes; no buffer gives the size, a short one ERROR_MORE_DATA and the size.
WINHOSTAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData);
WINHOSTAPI LSTATUS WINAPI RegCloseKey(HKEY hKey);
