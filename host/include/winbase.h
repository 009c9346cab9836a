// kernel32 as the driver calls it: memory, errors, locks, modules, files,
// resources, code pages and exceptions.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "winnt.h"

// --- DLL entry reasons
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// --- errors
WINHOSTAPI DWORD WINAPI GetLastError(void);
WINHOSTAPI void WINAPI SetLastError(DWORD dwErrCode);

// --- global memory
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_DISCARDED 0x4000
WINHOSTAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WINHOSTAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
WINHOSTAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
WINHOSTAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
WINHOSTAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
WINHOSTAPI UINT WINAPI GlobalFlags(HGLOBAL hMem);
WINHOSTAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);

// --- critical sections (x64 layout, 40 bytes)
struct RTL_CRITICAL_SECTION {
    PVOID DebugInfo;
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
};
typedef RTL_CRITICAL_SECTION CRITICAL_SECTION;
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40, "CRITICAL_SECTION is 40 bytes on x64");
#define CRITICAL_SECTION_NO_DEBUG_INFO 0x01000000
WINHOSTAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINHOSTAPI BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD Flags);
WINHOSTAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINHOSTAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINHOSTAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINHOSTAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
typedef BOOL(WINAPI* PFN_InitializeCriticalSectionEx)(LPCRITICAL_SECTION, DWORD, DWORD);

WINHOSTAPI LONG WINAPI InterlockedIncrement(LONG volatile* Addend);
WINHOSTAPI LONG WINAPI InterlockedDecrement(LONG volatile* Addend);
WINHOSTAPI DWORD WINAPI GetCurrentThreadId(void);
WINHOSTAPI DWORD WINAPI GetCurrentProcessId(void);
WINHOSTAPI HANDLE WINAPI GetCurrentProcess(void);

// --- modules
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
WINHOSTAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
WINHOSTAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WINHOSTAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
WINHOSTAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
WINHOSTAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
WINHOSTAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
WINHOSTAPI BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

// Activation contexts: the host has one context, so these only keep the cookie protocol.
typedef HANDLE HACTCTX;
WINHOSTAPI BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
WINHOSTAPI BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);

// --- files and folders (paths are Windows paths inside the sandbox root)
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
struct SECURITY_ATTRIBUTES { DWORD nLength; LPVOID lpSecurityDescriptor; BOOL bInheritHandle; };
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;
WINHOSTAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
WINHOSTAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped);
WINHOSTAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
WINHOSTAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINHOSTAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
WINHOSTAPI BOOL WINAPI CloseHandle(HANDLE hObject);
WINHOSTAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINHOSTAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
WINHOSTAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
#define MOVEFILE_REPLACE_EXISTING 0x00000001
WINHOSTAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
#define REPLACEFILE_WRITE_THROUGH 0x00000001
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002
#define REPLACEFILE_IGNORE_ACL_ERRORS 0x00000004
// The replacement takes the replaced file's name in one step and keeps the replaced file's
// access (its permission bits, which stand for its DACL here) and owner. With a backup name
// the replaced file's data stays under that name (an older backup is replaced). Errors:
// ERROR_FILE_NOT_FOUND (either file missing), ERROR_ACCESS_DENIED (replaced file read-only),
// ERROR_SHARING_VIOLATION (a handle without FILE_SHARE_DELETE, or any on the replacement),
// ERROR_UNABLE_TO_REMOVE_REPLACED (no backup could be made; nothing changed),
// ERROR_UNABLE_TO_MOVE_REPLACEMENT (the rename failed; both files as they were).
WINHOSTAPI BOOL WINAPI ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName,
                                    LPCWSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude,
                                    LPVOID lpReserved);
WINHOSTAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };
struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36 && offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeHigh) == 28,
              "WIN32_FILE_ATTRIBUTE_DATA layout");
WINHOSTAPI BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                            LPVOID lpFileInformation);
WINHOSTAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
WINHOSTAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
WINHOSTAPI DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// uUnique 0: a new empty file <path><prefix (3 characters)><hex number>.TMP is made and its
// number returned; else the name of that number is only formed. 0 on failure (the folder missing).
WINHOSTAPI UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                        LPWSTR lpTempFileName);

// --- processes. A program of the sandbox is a module whose export HostProgramMain
// (int(const WCHAR* commandLine)) is the program: CreateProcessW loads it and runs it on a thread
// of its own, and its process handle is signalled when HostProgramMain returns, with that result
// as the exit code. CloseHandle closes process and thread handles.
struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;
static_assert(sizeof(STARTUPINFOW) == 104 && offsetof(STARTUPINFOW, wShowWindow) == 64 &&
              offsetof(STARTUPINFOW, hStdError) == 96, "STARTUPINFOW x64 layout");
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;
static_assert(sizeof(PROCESS_INFORMATION) == 24, "PROCESS_INFORMATION x64 layout");
// The image is lpApplicationName, else the command line's first (possibly quoted) word.
// A file that is missing gives ERROR_FILE_NOT_FOUND; one that is no program ERROR_BAD_EXE_FORMAT.
WINHOSTAPI BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                      LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                      LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                      DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                      LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 0x00000103
// Process and thread handles: WAIT_OBJECT_0 once the program ended, WAIT_TIMEOUT when it had
// not by the time; WAIT_FAILED (ERROR_INVALID_HANDLE) for any other handle.
WINHOSTAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// STILL_ACTIVE while the program runs.
WINHOSTAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// --- resources
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_VERSION MAKEINTRESOURCEW(16)
typedef BOOL(CALLBACK* ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage,
                                         LONG_PTR lParam);
WINHOSTAPI BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                              ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam);
WINHOSTAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
WINHOSTAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
WINHOSTAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
WINHOSTAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
WINHOSTAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
WINHOSTAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
WINHOSTAPI LANGID WINAPI GetUserDefaultLangID(void);
WINHOSTAPI LANGID WINAPI GetUserDefaultUILanguage(void);
WINHOSTAPI LANGID WINAPI GetSystemDefaultLangID(void);

// --- code pages and wide strings
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define CP_SYMBOL 42
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
WINHOSTAPI UINT WINAPI GetACP(void);
// Whether a byte leads a double-byte character in the ANSI code page.
WINHOSTAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
// 100-nanosecond intervals since 1601-01-01; FALSE for a field out of range.
WINHOSTAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// The current time in UTC, from the machine's clock.
WINHOSTAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
struct TIME_ZONE_INFORMATION;
// The sandbox's time zone is UTC without daylight saving: with NULL (the current zone) the time
// is copied; a zone given is not served (ERROR_NOT_SUPPORTED).
WINHOSTAPI BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                                       const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime);
WINHOSTAPI UINT WINAPI GetOEMCP(void);
WINHOSTAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar);
WINHOSTAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar);
WINHOSTAPI int WINAPI lstrlenW(LPCWSTR lpString);
// nNumber * nNumerator / nDenominator in 64 bits, rounded half away from zero; -1
// when nDenominator is 0 or the result does not fit an int.
WINHOSTAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
WINHOSTAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
WINHOSTAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
WINHOSTAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
WINHOSTAPI int WINAPI lstrlenA(LPCSTR lpString);

// --- exceptions
#define EXCEPTION_MAXIMUM_PARAMETERS 15
struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
typedef EXCEPTION_RECORD* PEXCEPTION_RECORD;
static_assert(sizeof(EXCEPTION_RECORD) == 152, "EXCEPTION_RECORD is 152 bytes on x64");
static_assert(offsetof(EXCEPTION_RECORD, ExceptionAddress) == 16 && offsetof(EXCEPTION_RECORD, NumberParameters) == 24);
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_NONCONTINUABLE 0x1
// Code that the C++ runtime of the platform gives a thrown C++ exception.
#define EXCEPTION_CPLUSPLUS 0xE06D7363u
WINHOSTAPI void WINAPI RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                                      const ULONG_PTR* lpArguments);

// What RaiseException throws on this host: the record a structured-exception
// filter would have seen. The DDI guard catches it by this type.
struct __attribute__((visibility("default"))) HostException {
    EXCEPTION_RECORD record;
};

// --- version and names
// The OS version records, told apart by dwOSVersionInfoSize (x64 sizes 148/156 and 276/284).
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
typedef OSVERSIONINFOEXA* LPOSVERSIONINFOEXA;
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFO(EX)A");
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFO(EX)W");
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276 && offsetof(OSVERSIONINFOEXW, wProductType) == 282);
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_SUITE_SINGLEUSERTS 0x00000100
// Fills the record its dwOSVersionInfoSize names (plain or EX form); any other size:
// FALSE with ERROR_INSUFFICIENT_BUFFER. The A form converts szCSDVersion with the ANSI code page.
WINHOSTAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
WINHOSTAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);

#define MAX_COMPUTERNAME_LENGTH 15
WINHOSTAPI BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
// advapi32. *pcbBuffer in: the buffer's characters; out: the characters copied with the NUL,
// or (FALSE, ERROR_INSUFFICIENT_BUFFER) the needed size with the NUL. Note: unlike GetComputerNameW.
#define UNLEN 256
WINHOSTAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);

// --- private profile (INI) files; a bare file name is in the Windows directory
// Copies the value (quotes and blanks removed) or lpDefault cut to nSize-1 and
// NUL-terminated; returns the characters copied. A NULL lpAppName lists the
// sections, a NULL lpKeyName the section's keys (double NUL; cut lists give nSize-2).
WINHOSTAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                 LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// The value's optional sign and leading decimal digits; nDefault when the key is missing or empty.
WINHOSTAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
// Sets lpKeyName=lpString in the section (created when missing); a NULL lpString
// deletes the key, a NULL lpKeyName the whole section. Keeps the file's encoding.
WINHOSTAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                  LPCWSTR lpFileName);

// --- locale information
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007F
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
// LOCALE_ICOUNTRY, LOCALE_IMEASURE, LOCALE_ILANGUAGE and LOCALE_IDEFAULTANSICODEPAGE
// as text with its NUL (characters counted with it; LOCALE_RETURN_NUMBER: a DWORD
// in 2 characters). cchData 0: the size only. Short buffer: 0 with
// ERROR_INSUFFICIENT_BUFFER; an unknown LCType: ERROR_INVALID_FLAGS; an unknown locale: ERROR_INVALID_PARAMETER. The user's
// locale has the user's country (1 unless a test chose another) and the UI language;
// the system's and the invariant locale are en-US; a few named LCIDs have their own.
WINHOSTAPI int WINAPI GetLocaleInfoW(LCID Locale, DWORD LCType, LPWSTR lpLCData, int cchData);
