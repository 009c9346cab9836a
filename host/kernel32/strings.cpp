// Wide strings: kernel32's lstr* family and the wide C runtime helpers on
// UTF-16. lstrcmp(i)W sort linguistically (symbols < digits < letters, case
// last, hyphen and apostrophe ignored first); the CRT helpers are ordinal.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/base/fault_site.h"

namespace {

// One case pair per code point of a range; `pairs` ranges alternate upper, lower.
struct CaseRule {
    WCHAR upperFirst;
    WCHAR upperLast;
    int toLower;
    bool pairs;
};

constexpr CaseRule kCaseRules[] = {
    {0x0041, 0x005A, 32, false},  {0x00C0, 0x00D6, 32, false}, {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012E, 1, true},    {0x0132, 0x0136, 1, true},   {0x0139, 0x0147, 1, true},
    {0x014A, 0x0176, 1, true},    {0x0178, 0x0178, -121, false}, {0x0179, 0x017D, 1, true},
    {0x0391, 0x03A1, 32, false},  {0x03A3, 0x03A9, 32, false}, {0x0400, 0x040F, 80, false},
    {0x0410, 0x042F, 32, false},  {0xFF21, 0xFF3A, 32, false},
};

bool IsUpperOf(const CaseRule& rule, int c)
{
    return c >= rule.upperFirst && c <= rule.upperLast && (!rule.pairs || (c - rule.upperFirst) % 2 == 0);
}

WCHAR FoldLower(WCHAR c)
{
    for (const CaseRule& rule : kCaseRules)
        if (IsUpperOf(rule, c))
            return static_cast<WCHAR>(c + rule.toLower);
    return c;
}

WCHAR FoldUpper(WCHAR c)
{
    for (const CaseRule& rule : kCaseRules)
        if (IsUpperOf(rule, c - rule.toLower))
            return static_cast<WCHAR>(c - rule.toLower);
    return c;
}

// --- linguistic order, three levels as CompareString's word sort.
enum class Level { Primary, Accent, Case };

// Base letters of U+00C0..U+00DF; '*' marks the multiplication sign, a symbol.
constexpr char kLatin1Base[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTS";

bool IgnoredFirst(WCHAR c)
{
    return c == u'-' || c == u'\'' || c == 0x00AD;
}

// Latin-1 and ASCII letters map to their base letter; 0 for others.
WCHAR BaseLetter(WCHAR c)
{
    WCHAR lower = FoldLower(c);  // Ÿ (U+0178) folds into Latin-1 as ÿ
    if (lower >= u'a' && lower <= u'z')
        return static_cast<WCHAR>(lower - 0x20);
    if (lower == 0x00FF)
        return u'Y';
    if (lower >= 0x00C0 && lower <= 0x00FE && lower != 0x00D7 && lower != 0x00F7)
        return static_cast<WCHAR>(kLatin1Base[(lower - 0x00C0) & 0x1F]);
    return 0;
}

// Weight classes: symbols < digits < letters < everything else.
DWORD WeightAt(WCHAR c, Level level)
{
    WCHAR base = BaseLetter(c);
    bool cased = FoldUpper(c) != c || FoldLower(c) != c;
    switch (level) {
    case Level::Primary:
        if (c >= u'0' && c <= u'9')
            return 0x20000 + c;
        if (base != 0)
            return 0x30000 + base;
        if (cased)
            return 0x30000 + FoldUpper(c);
        if (c < 0x00C0 || c == 0x00D7 || c == 0x00F7)
            return 0x10000 + c;
        return 0x40000 + c;
    case Level::Accent:
        return base != 0 && FoldUpper(c) != base ? FoldUpper(c) : 0;
    case Level::Case:
        return FoldLower(c) != c ? 1 : 0;  // lower case sorts first
    }
    return 0;
}

int CompareLevel(LPCWSTR a, LPCWSTR b, Level level)
{
    for (;;) {
        while (IgnoredFirst(*a))
            ++a;
        while (IgnoredFirst(*b))
            ++b;
        if (*a == 0 || *b == 0)
            return (*a != 0) - (*b != 0);
        DWORD wa = WeightAt(*a++, level);
        DWORD wb = WeightAt(*b++, level);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

int CompareOrdinal(LPCWSTR a, LPCWSTR b, bool ignoreCase)
{
    for (;; ++a, ++b) {
        WCHAR ca = ignoreCase ? FoldUpper(*a) : *a;
        WCHAR cb = ignoreCase ? FoldUpper(*b) : *b;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CompareLinguistic(LPCWSTR a, LPCWSTR b, bool ignoreCase)
{
    if (a == nullptr || b == nullptr)
        return (a != nullptr) - (b != nullptr);
    for (Level level : {Level::Primary, Level::Accent, Level::Case}) {
        if (ignoreCase && level == Level::Case)
            break;
        if (int order = CompareLevel(a, b, level); order != 0)
            return order;
    }
    // Equal in every weight: the string with fewer hyphens and apostrophes
    // sorts first ("coop" < "co-op"), then their places decide.
    size_t ignoredA = std::count_if(a, a + std::char_traits<WCHAR>::length(a), IgnoredFirst);
    size_t ignoredB = std::count_if(b, b + std::char_traits<WCHAR>::length(b), IgnoredFirst);
    if (ignoredA != ignoredB)
        return ignoredA < ignoredB ? -1 : 1;
    return CompareOrdinal(a, b, ignoreCase);
}

bool IsCrtSpace(WCHAR c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

int DigitValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// strtol's grammar on UTF-16; the result is clamped to [minimum, maximum]
// with errno ERANGE, as the CRT does for a 32-bit long.
LONGLONG ParseInteger(const WCHAR* str, WCHAR** endptr, int base, LONGLONG minimum, LONGLONG maximum)
{
    const WCHAR* p = str;
    if (endptr != nullptr)
        *endptr = const_cast<WCHAR*>(str);
    if (str == nullptr || base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return 0;
    }
    while (IsCrtSpace(*p))
        ++p;
    bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
    if (base == 0)
        base = hexPrefix ? 16 : (p[0] == u'0' ? 8 : 10);
    if (base == 16 && hexPrefix)
        p += 2;
    ULONGLONG magnitude = 0;
    bool overflow = false;
    const WCHAR* digits = p;
    for (; DigitValue(*p) < base; ++p) {
        magnitude = magnitude * base + DigitValue(*p);
        overflow = overflow || magnitude > ULONGLONG{1} << 40;
    }
    if (p == digits)
        return 0;
    if (endptr != nullptr)
        *endptr = const_cast<WCHAR*>(p);
    LONGLONG value = negative ? -static_cast<LONGLONG>(magnitude) : static_cast<LONGLONG>(magnitude);
    if (overflow || value > maximum || value < minimum) {
        errno = ERANGE;
        return negative ? minimum : maximum;
    }
    return value;
}

}  // namespace

// Characters before the NUL; 0 for NULL.
WINHOSTAPI int WINAPI lstrlenW(LPCWSTR lpString)
{
    HOST_FAULT_SITE("lstrlenW");
    int length = 0;
    if (lpString != nullptr)
        while (lpString[length] != 0)
            ++length;
    return length;
}

// Bytes before the NUL; 0 for NULL.
WINHOSTAPI int WINAPI lstrlenA(LPCSTR lpString)
{
    HOST_FAULT_SITE("lstrlenA");
    return lpString != nullptr ? static_cast<int>(std::strlen(lpString)) : 0;
}

// -1, 0 or 1 in the user's linguistic order (not code-unit order: "a" < "B",
// "a" < "A"); NULL sorts before every string.
WINHOSTAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    HOST_FAULT_SITE("lstrcmpW");
    return CompareLinguistic(lpString1, lpString2, false);
}

// As lstrcmpW with case ignored (ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and full-width Latin fold).
WINHOSTAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    HOST_FAULT_SITE("lstrcmpiW");
    return CompareLinguistic(lpString1, lpString2, true);
}

// Copies at most iMaxLength - 1 characters and a NUL; returns lpString1
// (NULL for a NULL argument). iMaxLength <= 0 writes nothing.
WINHOSTAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength)
{
    HOST_FAULT_SITE("lstrcpynW");
    if (lpString1 == nullptr || lpString2 == nullptr)
        return nullptr;
    if (iMaxLength <= 0)
        return lpString1;
    int copied = 0;
    for (; copied < iMaxLength - 1 && lpString2[copied] != 0; ++copied)
        lpString1[copied] = lpString2[copied];
    lpString1[copied] = 0;
    return lpString1;
}

// --- the wide C runtime on WCHAR (C++ overloads: glibc owns the wchar_t names).

__attribute__((visibility("default"))) size_t wcslen(const WCHAR* str)
{
    size_t length = 0;
    while (str != nullptr && str[length] != 0)
        ++length;
    return length;
}

__attribute__((visibility("default"))) int _wcsicmp(const WCHAR* string1, const WCHAR* string2)
{
    return _wcsnicmp(string1, string2, SIZE_MAX);
}

__attribute__((visibility("default"))) int _wcsnicmp(const WCHAR* string1, const WCHAR* string2, size_t count)
{
    if (string1 == nullptr || string2 == nullptr)
        return INT_MAX;  // the CRT's _NLSCMPERROR
    for (size_t i = 0; i < count; ++i) {
        int a = FoldLower(string1[i]);
        int b = FoldLower(string2[i]);
        if (a != b || a == 0)
            return a - b;
    }
    return 0;
}

__attribute__((visibility("default"))) LONG wcstol(const WCHAR* str, WCHAR** endptr, int base)
{
    return static_cast<LONG>(ParseInteger(str, endptr, base, INT32_MIN, INT32_MAX));
}

__attribute__((visibility("default"))) int _wtoi(const WCHAR* str)
{
    return static_cast<int>(ParseInteger(str, nullptr, 10, INT_MIN, INT_MAX));
}
