// The user's and the system's locale: the ANSI code page and the UI language
// are test switches (host::SetAnsiCodePage/SetUserUiLanguage), reset to en-US/1252.
#include <windows.h>

#include <atomic>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/kernel32/locale_state.h"
#include "host/testing.h"

namespace {

constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr LANGID kDefaultLanguage = 0x0409;  // en-US

std::atomic<UINT> g_ansiCodePage{kDefaultAnsiCodePage};
std::atomic<LANGID> g_uiLanguage{kDefaultLanguage};

void ResetLocale()
{
    g_ansiCodePage.store(kDefaultAnsiCodePage);
    g_uiLanguage.store(kDefaultLanguage);
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetLocale);

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetAnsiCodePage(UINT codePage)
{
    g_ansiCodePage.store(codePage);
}

__attribute__((visibility("default"))) void SetUserUiLanguage(LANGID langId)
{
    g_uiLanguage.store(langId);
}

namespace internal {

UINT AnsiCodePage()
{
    return g_ansiCodePage.load();
}

// A Japanese system's OEM code page is 932 too; every other ACP gets US 437.
UINT OemCodePage()
{
    return AnsiCodePage() == 932 ? 932 : 437;
}

}  // namespace internal
}  // namespace host

// The ANSI code page: 1252 unless a test chose another.
WINHOSTAPI UINT WINAPI GetACP(void)
{
    HOST_FAULT_SITE("GetACP");
    return host::internal::AnsiCodePage();
}

// The OEM code page: 932 with ANSI 932, else 437.
WINHOSTAPI UINT WINAPI GetOEMCP(void)
{
    HOST_FAULT_SITE("GetOEMCP");
    return host::internal::OemCodePage();
}

// The user's language, the same as the UI language on this host.
WINHOSTAPI LANGID WINAPI GetUserDefaultLangID(void)
{
    HOST_FAULT_SITE("GetUserDefaultLangID");
    return g_uiLanguage.load();
}

// The language the user's UI resources are chosen in; 0x0409 unless a test chose another.
WINHOSTAPI LANGID WINAPI GetUserDefaultUILanguage(void)
{
    HOST_FAULT_SITE("GetUserDefaultUILanguage");
    return g_uiLanguage.load();
}

// The system's language, always en-US.
WINHOSTAPI LANGID WINAPI GetSystemDefaultLangID(void)
{
    HOST_FAULT_SITE("GetSystemDefaultLangID");
    return kDefaultLanguage;
}

// Lead bytes of the double-byte code pages the host knows; none in the others.
WINHOSTAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar)
{
    HOST_FAULT_SITE("IsDBCSLeadByte");
    switch (host::internal::AnsiCodePage()) {
    case 932:
        return (TestChar >= 0x81 && TestChar <= 0x9F) || (TestChar >= 0xE0 && TestChar <= 0xFC);
    case 936:
    case 949:
    case 950:
        return TestChar >= 0x81 && TestChar <= 0xFE;
    default:
        return FALSE;
    }
}
