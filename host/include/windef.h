// Windows base types with their x64 Windows sizes: LONG and DWORD stay 32-bit
// on this LP64 host, WCHAR is UTF-16.
#pragma once
#include <cstddef>
#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDMETHODCALLTYPE
#ifdef WINHOST_BUILD
// With WINHOST_BUILD defined, default visibility keeps these symbols exported even under
// -fvisibility=hidden; C linkage leaves the names unmangled for lookup by name.
#define WINHOSTAPI extern "C" __attribute__((visibility("default")))
#else
#define WINHOSTAPI extern "C"
#endif
// Exports of a driver library.
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef uint8_t BOOLEAN;
typedef char CHAR;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
// A type distinct from wchar_t, so string constants need the u"" prefix; L"" literals do not
// convert to LPCWSTR.
typedef char16_t WCHAR;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef uint32_t FLONG;
typedef int32_t LONG;
typedef int32_t INT;
// Four bytes wide, while BOOLEAN is one; swapping them in a struct or behind a pointer changes the
// layout.
typedef int32_t BOOL;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef uint64_t DWORD_PTR;
typedef int64_t INT_PTR;
typedef uint64_t UINT_PTR;
typedef uint64_t SIZE_T;
typedef int32_t HRESULT;
typedef WORD LANGID;
typedef DWORD LCID;
typedef WORD ATOM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* PWCHAR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef SIZE_T* PSIZE_T;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Gives each handle its own pointer type, so passing an HWND where an HDC is expected fails to
// compile. Any of them still converts implicitly to the void* HANDLE, but coming back needs a
// cast.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HGDIOBJ__);
typedef HICON HCURSOR;
// Stays void* so that HPEN, HBRUSH, HFONT and the like pass to SelectObject or DeleteObject
// without a cast.
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HRSRCDATA;
typedef HGLOBAL HRSRCGLOBAL;
// Declared without parameters, so cast it to the function's real signature before calling with
// arguments.
typedef LONG_PTR (*FARPROC)();

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// Widening -1 through LONG_PTR sets all 64 bits. The result is not null, so a null check does not
// catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// C-style casts on purpose: these take integers and resource-name pointers alike.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Takes bits 16 to 31 only, even of a 64-bit value: 0x12345678 gives 0x1234.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The low word comes first: MAKELONG(0x5678, 0x1234) is 0x12345678. A high word of 0x8000 or more
// makes the LONG negative.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// Carries a 16-bit id in the pointer value itself, so the result must not be dereferenced. Larger
// ids are cut: 0x10005 becomes 5.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// True for pointer values below 0x10000, which includes null; test for null first where it means
// something else.
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

// The primary language fills the low 10 bits and the sublanguage the 6 above: German with
// SUBLANG_DEFAULT is (1 << 10) | 0x07 = 0x0407. p is not masked, so it must stay below 0x400.
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01

// 100-nanosecond intervals since 1601-01-01 (UTC), low part first.
struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };
typedef FILETIME* PFILETIME;
typedef FILETIME* LPFILETIME;
struct POINT { LONG x; LONG y; };
// Same layout as POINT but a separate type, so pointers to the two need a cast; SIZEL, by
// contrast, is just SIZE.
struct POINTL { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
typedef SIZE SIZEL;
typedef SIZE* LPSIZE;
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
struct RECTL { LONG left; LONG top; LONG right; LONG bottom; };
typedef POINT* LPPOINT;
typedef POINTL* PPOINTL;
typedef SIZEL* PSIZEL;
typedef RECT* LPRECT;
typedef RECTL* PRECTL;
typedef const RECTL* LPCRECTL;
typedef const RECT* LPCRECT;
typedef DWORD COLORREF;  // 0x00BBGGRR

struct GUID { DWORD Data1; WORD Data2; WORD Data3; BYTE Data4[8]; };
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

static_assert(sizeof(WCHAR) == 2 && sizeof(LONG) == 4 && sizeof(DWORD) == 4, "Windows sizes");
static_assert(sizeof(LONG_PTR) == 8 && sizeof(HANDLE) == 8 && sizeof(RECTL) == 16, "x64 sizes");

// A calendar time (GetSystemTime, JOB_INFO_1W.Submitted).
struct SYSTEMTIME {
    WORD wYear;
    // Counts from 1 for January, unlike tm_mon in struct tm, which starts at 0.
    WORD wMonth;
    WORD wDayOfWeek;   // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* PSYSTEMTIME;
typedef SYSTEMTIME* LPSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");
