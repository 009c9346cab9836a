// Process identity and GetComputerNameW's size protocol (ERROR_BUFFER_OVERFLOW).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <future>
#include <iterator>

namespace {

// Checks that the process and thread identity calls agree with one another and that
// GetComputerNameW tells its caller how large a buffer it wants. The size test first asks for the
// needed length with no buffer, then tries a buffer one short, an exact one and a roomy one
// against it.
TEST(Process, IdentityValues)
{
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
    EXPECT_NE(GetCurrentProcessId(), 0u);
    EXPECT_EQ(GetCurrentProcessId(), GetCurrentProcessId());
    DWORD mine = GetCurrentThreadId();
    // Both threads exist while the second id is read, so the system cannot have reused one id for
    // the other.
    DWORD other = std::async(std::launch::async, [] { return GetCurrentThreadId(); }).get();
    EXPECT_NE(mine, other);
}

TEST(Process, ComputerNameSizeProtocol)
{
    DWORD needed = 0;
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(GetComputerNameW(nullptr, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    ASSERT_GE(needed, 2u);
    ASSERT_LE(needed, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH + 1));

    // With needed at most 16, the largest size is 24 and buffer[needed] is at most slot 16, both
    // inside the 32 WCHARs.
    const DWORD sizes[] = {needed - 1, needed, needed + 8};
    for (DWORD given : sizes) {
        SCOPED_TRACE(given);
        WCHAR buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), static_cast<WCHAR>(0xCCCC));
        DWORD size = given;
        SetLastError(0xDEADBEEF);
        BOOL ok = GetComputerNameW(buffer, &size);
        if (given < needed) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
            EXPECT_EQ(size, needed);  // the NUL counted
            EXPECT_EQ(buffer[0], 0xCCCC);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(size, needed - 1);  // the NUL not counted
        EXPECT_EQ(buffer[size], 0);
        EXPECT_EQ(buffer[needed], 0xCCCC);
        for (DWORD i = 0; i < size; ++i)
            EXPECT_FALSE(buffer[i] >= u'a' && buffer[i] <= u'z') << "position " << i;
    }
}

}  // namespace
