// GetLocaleInfoW for the numeric facts the driver asks: country, measurement, language, ANSI
// code page. The user's locale follows the test switches; named LCIDs answer from a small table.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/kernel32/locale_state.h"
#include "host/testing.h"

namespace {

constexpr int kUnitedStates = 1;
// Atomic because a test may set the country while other threads are asking for locale facts.
std::atomic<int> g_userCountry{kUnitedStates};

void ResetCountry()
{
    g_userCountry.store(kUnitedStates);
}

// The variable is never read; its initializer is what registers the reset when the statics are set
// up.
[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetCountry);

struct LocaleFacts {
    LANGID language;
    DWORD country;
    UINT ansiCodePage;
};

// LCIDs a caller may name directly (sort order default).
constexpr LocaleFacts kNamedLocales[] = {
    {0x0409, 1, 1252},   {0x0809, 44, 1252}, {0x0407, 49, 1252}, {0x040C, 33, 1252}, {0x0410, 39, 1252},
    {0x0C0A, 34, 1252},  {0x0411, 81, 932},  {0x0804, 86, 936},  {0x0404, 886, 950}, {0x0412, 82, 949},
};

constexpr LCID kLocaleNeutral = 0x0000;
constexpr LCID kLocaleCustomDefault = 0x0C00;
// Modifier bits removed before the switch on the type. Only LOCALE_RETURN_NUMBER changes the
// answer; the other two are accepted without effect.
constexpr DWORD kTypeFlags = LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER | 0x40000000;  // | LOCALE_USE_CP_ACP

bool FactsOf(LCID locale, LocaleFacts* facts)
{
    if (locale == LOCALE_USER_DEFAULT || locale == kLocaleNeutral || locale == kLocaleCustomDefault) {
        *facts = {GetUserDefaultLangID(), static_cast<DWORD>(g_userCountry.load()), host::internal::AnsiCodePage()};
        return true;
    }
    // Language and country are fixed here, but the code page still follows the test switch.
    if (locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_INVARIANT) {
        *facts = {0x0409, kUnitedStates, host::internal::AnsiCodePage()};
        return true;
    }
    for (const LocaleFacts& named : kNamedLocales) {
        // Compares the whole LCID with a 16-bit language, so 0x00010407, German with another sort
        // order, does not match 0x0407 and the lookup fails.
        if (named.language == locale) {
            *facts = named;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace host {

// Independent of the UI language: with language 0x0407 and country still 1, the user's locale
// reports US units.
__attribute__((visibility("default"))) void SetUserCountry(int countryCode)
{
    g_userCountry.store(countryCode);
}

}  // namespace host

// Builds the whole answer first, then measures it against the buffer, so a failing call leaves the
// buffer untouched. Sizes and results count WCHARs, not bytes.
WINHOSTAPI int WINAPI GetLocaleInfoW(LCID Locale, DWORD LCType, LPWSTR lpLCData, int cchData)
{
    HOST_FAULT_SITE("GetLocaleInfoW");
    if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LocaleFacts facts{};
    if (!FactsOf(Locale, &facts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD number = 0;
    bool hex = false;
    switch (LCType & ~kTypeFlags) {
    case LOCALE_ICOUNTRY:
        number = facts.country;
        break;
    case LOCALE_IMEASURE:
        number = facts.country == kUnitedStates ? 1 : 0;  // 1: US units, 0: metric
        break;
    case LOCALE_ILANGUAGE:
        number = facts.language;
        hex = true;
        break;
    case LOCALE_IDEFAULTANSICODEPAGE:
        number = facts.ansiCodePage;
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::u16string text;
    if ((LCType & LOCALE_RETURN_NUMBER) != 0) {
        // The DWORD's raw bytes fill two WCHARs with no NUL, so the result is 2 whatever the
        // number.
        text.assign(sizeof(DWORD) / sizeof(WCHAR), u'\0');
        std::memcpy(text.data(), &number, sizeof(DWORD));
    } else {
        char digits[16];
        // Language 0x0409 becomes "0409", 5 with its NUL; country 49 becomes "49", 3 with its NUL.
        std::snprintf(digits, sizeof(digits), hex ? "%04x" : "%u", number);
        text.assign(digits, digits + std::strlen(digits));
        text.push_back(u'\0');
    }
    const int needed = static_cast<int>(text.size());
    // A size query: lpLCData is not looked at and may be null.
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, text.data(), text.size() * sizeof(WCHAR));
    return needed;
}
