// strsafe's counted wide-string functions as the host's own exports, and the
// few wide C runtime helpers the driver calls, on WCHAR (UTF-16).
#pragma once
#include <cstdarg>
#include <cstddef>
// Before the WCHAR overloads below: std:: must keep only the C library's wcstol
// and wcslen, or taking &std::wcstol (as std::stol does) becomes ambiguous.
#include <cwchar>

#include "windef.h"
#include "winerror.h"

#define STRSAFE_MAX_CCH 2147483647

// Every function below: cchDest (or cchMax) 0 or above STRSAFE_MAX_CCH gives
// STRSAFE_E_INVALID_PARAMETER. A result that does not fit is cut, always
// NUL-terminated, and reported as STRSAFE_E_INSUFFICIENT_BUFFER.

// Copies pszSrc (NULL reads as "") into pszDest.
WINHOSTAPI HRESULT WINAPI StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
// Copies at most cchToCopy characters of pszSrc, stopping early at its NUL.
WINHOSTAPI HRESULT WINAPI StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy);
// Appends pszSrc; STRSAFE_E_INVALID_PARAMETER when pszDest has no NUL within cchDest.
WINHOSTAPI HRESULT WINAPI StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
// *pcchLength (optional) = characters before the NUL; a string with no NUL
// within cchMax gives STRSAFE_E_INVALID_PARAMETER and 0.
WINHOSTAPI HRESULT WINAPI StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength);
// The Windows wide printf: %s WCHAR string, %S char string, %c, %d %i %u %x %X
// %o, %p (16 upper-case hex digits), %%, flags -0+ #, width and precision with
// '*', sizes h, hh, l (32-bit), ll, I32, I64, I (pointer), z, t, j; %e %f %g %a
// on doubles. An unknown conversion gives STRSAFE_E_INVALID_PARAMETER and "".
WINHOSTAPI HRESULT WINAPI StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
WINHOSTAPI HRESULT WINAPI StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList);

// --- wide C runtime on WCHAR. C++ overloads, never extern "C": the C library
// owns these names for its 32-bit wchar_t.
#ifdef WINHOST_BUILD
#define WINHOST_CRTAPI __attribute__((visibility("default")))
#else
#define WINHOST_CRTAPI
#endif
// Characters before the NUL.
WINHOST_CRTAPI size_t wcslen(const WCHAR* str);
// Ordinal compare after folding to lower case; <0, 0, >0.
WINHOST_CRTAPI int _wcsicmp(const WCHAR* string1, const WCHAR* string2);
WINHOST_CRTAPI int _wcsnicmp(const WCHAR* string1, const WCHAR* string2, size_t count);
// strtol on UTF-16: spaces, sign, base 0 (0x.. hex, 0.. octal, else decimal),
// 8, 10 or 16 (0x allowed); out of range gives LONG's limit and errno ERANGE.
WINHOST_CRTAPI LONG wcstol(const WCHAR* str, WCHAR** endptr, int base);
// wcstol(str, NULL, 10) clamped to int.
WINHOST_CRTAPI int _wtoi(const WCHAR* str);
