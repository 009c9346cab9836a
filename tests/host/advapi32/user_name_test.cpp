// GetUserNameW's size protocol (the NUL counted on both sides, unlike GetComputerNameW)
// and the identity switches of the test API with their defaults.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

using UserNameTest = HostTest;

// Calls GetUserNameW with sizes around the needed one and without a buffer, then checks the names
// that the test API sets and resets. The second test reads both names through small lambdas, each
// following the size rule of its own call.
TEST_F(UserNameTest, SizeProtocolCountsTheNul)
{
    host::SetUserNameForTest(u"Hanako");
    // Six letters of "Hanako" and the NUL; the sizes tried are thus 0, 6, 7 and 15.
    const DWORD needed = 7;
    const DWORD sizes[] = {0, needed - 1, needed, needed + 8};
    for (DWORD given : sizes) {
        SCOPED_TRACE(given);
        WCHAR buffer[32];
        // The fill shows that a failed call leaves the buffer alone and a good one writes nothing
        // behind the NUL.
        std::fill(std::begin(buffer), std::end(buffer), static_cast<WCHAR>(0xCCCC));
        DWORD size = given;
        SetLastError(0xDEADBEEF);
        BOOL ok = GetUserNameW(buffer, &size);
        EXPECT_EQ(size, needed);   // needed or copied: the NUL counted either way
        if (given < needed) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            EXPECT_EQ(0xCCCC, buffer[0]);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(u"Hanako", std::u16string(buffer));
        EXPECT_EQ(0xCCCC, buffer[needed]);
    }
    DWORD size = 32;
    SetLastError(0xDEADBEEF);
    // A null buffer counts as too small whatever the size says, here 32, and the needed size is
    // still reported.
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(needed, size);
    EXPECT_FALSE(GetUserNameW(nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(UserNameTest, NamesAreSettableAndResetToTheirDefaults)
{
    auto user = [] {
        WCHAR buffer[UNLEN + 1];
        DWORD size = UNLEN + 1;
        return GetUserNameW(buffer, &size) ? std::u16string(buffer) : u"<failed>";
    };
    auto computer = [] {
        WCHAR buffer[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
        // Here the returned size leaves the NUL out, so it is the string's length; the user name
        // above is read up to its NUL instead.
        return GetComputerNameW(buffer, &size) ? std::u16string(buffer, size) : u"<failed>";
    };
    EXPECT_EQ(u"user", user());
    EXPECT_EQ(u"ZBN36HOST", computer());
    host::SetUserNameForTest(u"taro");
    host::SetComputerNameForTest(u"PC-07");
    EXPECT_EQ(u"taro", user());
    EXPECT_EQ(u"PC-07", computer());
    host::ResetHost();
    EXPECT_EQ(u"user", user());
    EXPECT_EQ(u"ZBN36HOST", computer());
}

}  // namespace
