// GetLocaleInfoW as the driver asks it (LOCALE_ICOUNTRY of the user's locale) and its
// size protocol; the user's country is a test switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/testing.h"

namespace {

// The country switch outlives a test body, so the host is reset both before and after: a test
// neither inherits a country nor leaves one behind.
class LocaleInfoTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    void TearDown() override { host::ResetHost(); }
};

// Turns the call's result into a string that can be compared. The returned length counts the NUL,
// so "81" comes back as 3 and two characters are kept; a failed call returns 0 and gives
// "<failed>", which no row expects.
std::u16string Query(LCID locale, DWORD type)
{
    WCHAR buffer[16];
    const int length = GetLocaleInfoW(locale, type, buffer, 16);
    return length > 0 ? std::u16string(buffer, static_cast<size_t>(length - 1)) : u"<failed>";
}

TEST_F(LocaleInfoTest, ValuesOfTheLocales)
{
    struct Row {
        const char* label;
        int country;   // the switch
        LCID locale;
        DWORD type;
        const char16_t* value;
    } const rows[] = {
        {"default user country", 1, LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"1"},
        {"Japanese user", 81, LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"81"},
        {"user override flag changes nothing", 81, LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE, u"81"},
        {"system locale ignores the user", 81, LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, u"1"},
        {"named ja-JP", 1, 0x0411, LOCALE_ICOUNTRY, u"81"},
        {"US measure", 1, LOCALE_USER_DEFAULT, LOCALE_IMEASURE, u"1"},
        {"metric measure", 49, LOCALE_USER_DEFAULT, LOCALE_IMEASURE, u"0"},
        {"language as hex", 1, LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, u"0409"},
        {"ANSI code page", 1, LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        host::SetUserCountry(row.country);
        EXPECT_EQ(std::u16string(row.value), Query(row.locale, row.type));
    }
}

TEST_F(LocaleInfoTest, SizeProtocol)
{
    host::SetUserCountry(886);
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(4, GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0)) << "the size counts the NUL";
    WCHAR buffer[8];
    // Fills each WCHAR with 0xCCCC, so the checks below can tell untouched elements from written
    // ones.
    std::memset(buffer, 0xCC, sizeof(buffer));
    // Three WCHARs would hold "886" but not its NUL, so the call fails and, as buffer[0] shows,
    // leaves no partial text.
    EXPECT_EQ(0, GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0xCCCC, buffer[0]);
    EXPECT_EQ(4, GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 4));
    EXPECT_EQ(std::u16string(u"886"), std::u16string(buffer));
    // The text and its NUL take buffer[0] to buffer[3]; the next element must keep its fill.
    EXPECT_EQ(0xCCCC, buffer[4]);

    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the value is stored as a binary DWORD, but the size is still
    // counted in WCHARs: 4 bytes are 2.
    EXPECT_EQ(2, GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                                reinterpret_cast<LPWSTR>(&number), 2));
    EXPECT_EQ(886u, number);

    EXPECT_EQ(0, GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, buffer, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), GetLastError());
    EXPECT_EQ(0, GetLocaleInfoW(0x0C0C /* fr-CA, not known here */, LOCALE_ICOUNTRY, buffer, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

    host::ResetHost();
    EXPECT_EQ(std::u16string(u"1"), Query(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY));
}

}  // namespace
