// strsafe's counted wide functions: argument checks, then a copy or the wide
// printf (wide_printf.cpp); output is cut at cchDest - 1 and always NUL-terminated.
#include <windows.h>

#include "host/base/fault_site.h"
#include "host/kernel32/wide_printf.h"

namespace {

// Backs the StringCch calls with one bounded writer. Each call that writes first checks the
// destination and its size, then sends characters through a CountedWideOutput, which keeps the
// last slot for the NUL. Copy and concatenate share one loop, and both printf forms meet in one
// formatter. The size check must come before the writer is built, because the writer computes
// cchDest - 1, which would wrap for 0.
bool ValidCch(size_t cch)
{
    return cch != 0 && cch <= STRSAFE_MAX_CCH;
}

// Copies up to maxCopy characters (stopping at src's NUL) into dest[cchDest].
HRESULT CopyCounted(LPWSTR dest, size_t cchDest, LPCWSTR src, size_t maxCopy)
{
    // The buffer size and maxCopy limit the copy separately. With cchDest 4 and source "hello",
    // "hel" and a NUL are stored and the result is STRSAFE_E_INSUFFICIENT_BUFFER.
    host::internal::CountedWideOutput out(dest, cchDest);
    // A null src copies as an empty string. The count is tested before src[i] is read, so a source
    // with at least maxCopy characters needs no NUL.
    for (size_t i = 0; src != nullptr && i < maxCopy && src[i] != 0; ++i)
        out.Put(src[i]);
    return out.Finish();
}

HRESULT FormatInto(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList)
{
    if (pszDest == nullptr || !ValidCch(cchDest))
        return STRSAFE_E_INVALID_PARAMETER;
    host::internal::CountedWideOutput out(pszDest, cchDest);
    // Fail empties the buffer, so text written before a bad conversion is not left behind; output
    // that was merely cut keeps its beginning.
    if (pszFormat == nullptr || !host::internal::FormatWide(out, pszFormat, argList))
        return out.Fail();
    return out.Finish();
}

}  // namespace

WINHOSTAPI HRESULT WINAPI StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc)
{
    HOST_FAULT_SITE("StringCchCopyW");
    if (pszDest == nullptr || !ValidCch(cchDest))
        return STRSAFE_E_INVALID_PARAMETER;
    return CopyCounted(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

WINHOSTAPI HRESULT WINAPI StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy)
{
    HOST_FAULT_SITE("StringCchCopyNW");
    if (pszDest == nullptr || !ValidCch(cchDest))
        return STRSAFE_E_INVALID_PARAMETER;
    if (cchToCopy > STRSAFE_MAX_CCH) {
        // pszDest is known to hold at least one character here, so the caller gets an empty string
        // along with the error.
        pszDest[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    return CopyCounted(pszDest, cchDest, pszSrc, cchToCopy);
}

WINHOSTAPI HRESULT WINAPI StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc)
{
    HOST_FAULT_SITE("StringCchCatW");
    if (pszDest == nullptr || !ValidCch(cchDest))
        return STRSAFE_E_INVALID_PARAMETER;
    size_t length = 0;
    while (length < cchDest && pszDest[length] != 0)
        ++length;
    // No NUL within cchDest means there is no string to append to, and the buffer is left as it
    // was.
    if (length == cchDest)
        return STRSAFE_E_INVALID_PARAMETER;
    // At least one slot remains, the one holding the old NUL. With "ab" in a buffer of 4,
    // appending "cd" gets 2 slots, gives "abc" and reports the cut.
    return CopyCounted(pszDest + length, cchDest - length, pszSrc, STRSAFE_MAX_CCH);
}

WINHOSTAPI HRESULT WINAPI StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength)
{
    HOST_FAULT_SITE("StringCchLengthW");
    size_t length = 0;
    bool terminated = false;
    if (psz != nullptr && ValidCch(cchMax)) {
        while (length < cchMax && psz[length] != 0)
            ++length;
        // Reaching cchMax means no NUL was seen: "abc" with cchMax 3 fails and reports length 0,
        // while cchMax 4 succeeds with 3.
        terminated = length < cchMax;
    }
    if (pcchLength != nullptr)
        *pcchLength = terminated ? length : 0;
    return terminated ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

WINHOSTAPI HRESULT WINAPI StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...)
{
    HOST_FAULT_SITE("StringCchPrintfW");
    va_list args;
    va_start(args, pszFormat);
    HRESULT result = FormatInto(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return result;
}

WINHOSTAPI HRESULT WINAPI StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList)
{
    HOST_FAULT_SITE("StringCchVPrintfW");
    return FormatInto(pszDest, cchDest, pszFormat, argList);
}
