// MultiByteToWideChar and WideCharToMultiByte: Windows's argument, flag and
// size-query rules around the code pages listed here. A buffer that is too
// short is filled as far as it goes and the call still fails.
#include <windows.h>

#include <cstring>
#include <string>

#include "host/base/fault_site.h"
#include "host/kernel32/codepages.h"
#include "host/kernel32/locale_state.h"

namespace {

using namespace host::internal;

struct CodePageEntry {
    UINT id;
    DWORD decodeFlags;  // what MultiByteToWideChar accepts
    DWORD encodeFlags;  // what WideCharToMultiByte accepts
    bool defaultChars;  // lpDefaultChar/lpUsedDefaultChar allowed (not for UTF-8)
    DecodeFunction decode;
    EncodeFunction encode;
};

// MB_COMPOSITE is not served: no decomposition tables here.
constexpr DWORD kAnsiDecodeFlags = MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kAnsiEncodeFlags = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;

constexpr CodePageEntry kCodePages[] = {
    {437, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode437, Encode437},
    {932, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode932, Encode932},
    {874, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode874, Encode874},
    {936, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode936, Encode936},
    {949, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode949, Encode949},
    {950, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode950, Encode950},
    {1250, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1250, Encode1250},
    {1251, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1251, Encode1251},
    {1252, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1252, Encode1252},
    {1253, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1253, Encode1253},
    {1254, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1254, Encode1254},
    {1255, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1255, Encode1255},
    {1256, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1256, Encode1256},
    {1257, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1257, Encode1257},
    {1258, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1258, Encode1258},
    {1361, kAnsiDecodeFlags, kAnsiEncodeFlags, true, Decode1361, Encode1361},
    {CP_SYMBOL, 0, 0, true, DecodeSymbol, EncodeSymbol},  // no flags on the symbol page
    {CP_UTF8, MB_ERR_INVALID_CHARS, WC_ERR_INVALID_CHARS, false, DecodeUtf8, EncodeUtf8},
};

const CodePageEntry* FindCodePage(UINT codePage)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP)
        codePage = AnsiCodePage();
    else if (codePage == CP_OEMCP)
        codePage = OemCodePage();
    for (const CodePageEntry& entry : kCodePages)
        if (entry.id == codePage)
            return &entry;
    return nullptr;
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// The size protocol both directions share: capacity 0 asks for the size.
template <typename CharT>
int Deliver(const std::basic_string<CharT>& result, CharT* out, int capacity)
{
    int needed = static_cast<int>(result.size());
    if (capacity == 0)
        return needed;
    result.copy(out, static_cast<size_t>(capacity));
    return needed <= capacity ? needed : Fail(ERROR_INSUFFICIENT_BUFFER);
}

bool Overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    auto pa = reinterpret_cast<ULONG_PTR>(a);
    auto pb = reinterpret_cast<ULONG_PTR>(b);
    return a != nullptr && b != nullptr && pa < pb + bBytes && pb < pa + aBytes;
}

}  // namespace

// Bytes of CodePage to UTF-16. cbMultiByte -1: up to and including the NUL.
// cchWideChar 0: the needed count. Short buffer: 0, ERROR_INSUFFICIENT_BUFFER;
// unknown code page: ERROR_INVALID_PARAMETER; bad flags: ERROR_INVALID_FLAGS;
// MB_ERR_INVALID_CHARS and an invalid sequence: ERROR_NO_UNICODE_TRANSLATION.
WINHOSTAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar)
{
    HOST_FAULT_SITE("MultiByteToWideChar");
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (lpWideCharStr == nullptr && cchWideChar != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t bytes = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    if (Overlaps(lpMultiByteStr, bytes, lpWideCharStr, static_cast<size_t>(cchWideChar) * sizeof(WCHAR)))
        return Fail(ERROR_INVALID_PARAMETER);
    const CodePageEntry* codePage = FindCodePage(CodePage);
    if (codePage == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if ((dwFlags & ~codePage->decodeFlags) != 0)
        return Fail(ERROR_INVALID_FLAGS);
    std::u16string wide;
    if (!codePage->decode({lpMultiByteStr, bytes}, (dwFlags & MB_ERR_INVALID_CHARS) != 0, wide))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Deliver(wide, lpWideCharStr, cchWideChar);
}

// UTF-16 to bytes of CodePage, with MultiByteToWideChar's size rules.
// Unmappable characters become lpDefaultChar (default "?") and set
// *lpUsedDefaultChar; no best-fit mapping. UTF-8 takes neither pointer
// (ERROR_INVALID_PARAMETER) and writes a lone surrogate as U+FFFD unless
// WC_ERR_INVALID_CHARS makes it ERROR_NO_UNICODE_TRANSLATION.
WINHOSTAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar)
{
    HOST_FAULT_SITE("WideCharToMultiByte");
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (lpMultiByteStr == nullptr && cbMultiByte != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t units = cchWideChar == -1 ? std::char_traits<WCHAR>::length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    if (Overlaps(lpWideCharStr, units * sizeof(WCHAR), lpMultiByteStr, static_cast<size_t>(cbMultiByte)))
        return Fail(ERROR_INVALID_PARAMETER);
    const CodePageEntry* codePage = FindCodePage(CodePage);
    if (codePage == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if ((dwFlags & ~codePage->encodeFlags) != 0)
        return Fail(ERROR_INVALID_FLAGS);
    if (!codePage->defaultChars && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string bytes;
    bool usedDefault = false;
    if (!codePage->encode({lpWideCharStr, units}, (dwFlags & WC_ERR_INVALID_CHARS) != 0, lpDefaultChar, bytes,
                          usedDefault))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (lpUsedDefaultChar != nullptr)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return Deliver(bytes, lpMultiByteStr, cbMultiByte);
}
