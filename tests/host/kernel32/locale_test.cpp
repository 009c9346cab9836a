// The user's and the system's language and their test switches.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/testing.h"

namespace {

TEST(Locale, UiLanguageIsASwitchAndResets)
{
    host::SetUserUiLanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    host::SetAnsiCodePage(932);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);  // the system keeps its language
    host::ResetHost();
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    EXPECT_EQ(GetACP(), 1252u);
}

}  // namespace
