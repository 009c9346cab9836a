// GetVersionExA/W: the record's size picks the form, nothing past it is written, the
// service-pack text follows the code page, and the test switch resets to 10.0.19045.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

// Fills the buffer before each call; a byte that still has this value afterwards counts as not
// written.
constexpr BYTE kPoison = 0xCC;

// One call: which form is asked, the size put into the record, whether it must succeed, and
// whether that size selects the extended record with service-pack and product fields.
struct SizeCase {
    bool wide;
    DWORD size;
    BOOL ok;
    bool ex;
};
// Sizes must match exactly. For A they are 148 and 156 bytes, for W 276 and 284, so one byte more
// or less, or the other form's size, is refused.
constexpr SizeCase kSizeCases[] = {
    {false, sizeof(OSVERSIONINFOA), TRUE, false},
    {false, sizeof(OSVERSIONINFOEXA), TRUE, true},
    {false, sizeof(OSVERSIONINFOA) - 1, FALSE, false},
    {false, sizeof(OSVERSIONINFOW), FALSE, false},   // the W size on the A call
    {false, 0, FALSE, false},
    {true, sizeof(OSVERSIONINFOW), TRUE, false},
    {true, sizeof(OSVERSIONINFOEXW), TRUE, true},
    {true, sizeof(OSVERSIONINFOEXW) + 1, FALSE, false},
    {true, sizeof(OSVERSIONINFOA), FALSE, false},
};

using OsVersionTest = HostTest;

TEST_F(OsVersionTest, TheSizeFieldPicksTheFormAndBoundsTheWrite)
{
    for (size_t i = 0; i < std::size(kSizeCases); ++i) {
        SCOPED_TRACE(i);
        const SizeCase& row = kSizeCases[i];
        // Holds 284 + 16 = 300 bytes, more than the largest size in the table, so a write past the
        // stated size lands in poison and not outside the buffer.
        std::vector<BYTE> buffer(sizeof(OSVERSIONINFOEXW) + 16, kPoison);
        memcpy(buffer.data(), &row.size, sizeof(DWORD));
        SetLastError(0xDEADBEEF);
        BOOL ok = row.wide ? GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(buffer.data()))
                           : GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(buffer.data()));
        ASSERT_EQ(row.ok, ok);
        if (!ok) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            // Skips the first 4 bytes, which hold the size the test wrote; after a refusal the
            // rest must be untouched.
            EXPECT_TRUE(std::all_of(buffer.begin() + 4, buffer.end(), [](BYTE b) { return b == kPoison; }));
            continue;
        }
        EXPECT_EQ(0xDEADBEEFu, GetLastError());   // success leaves last-error alone
        // For the 148-byte A record, for example, the remaining 152 bytes must still be poison.
        EXPECT_TRUE(std::all_of(buffer.begin() + row.size, buffer.end(), [](BYTE b) { return b == kPoison; }));
        // The plain record is a prefix of the extended one, so row.size bytes can be copied into
        // the larger type. For plain rows the extended fields keep their zeros and are not
        // checked.
        OSVERSIONINFOEXW wide{};
        OSVERSIONINFOEXA narrow{};
        if (row.wide)
            memcpy(&wide, buffer.data(), row.size);
        else
            memcpy(&narrow, buffer.data(), row.size);
        DWORD major = row.wide ? wide.dwMajorVersion : narrow.dwMajorVersion;
        DWORD minor = row.wide ? wide.dwMinorVersion : narrow.dwMinorVersion;
        DWORD build = row.wide ? wide.dwBuildNumber : narrow.dwBuildNumber;
        DWORD platform = row.wide ? wide.dwPlatformId : narrow.dwPlatformId;
        EXPECT_EQ(10u, major);
        EXPECT_EQ(0u, minor);
        EXPECT_EQ(19045u, build);
        EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), platform);
        EXPECT_EQ(0, row.wide ? wide.szCSDVersion[0] : narrow.szCSDVersion[0]);
        // The last element is checked as well as the first: an empty text must clear the whole
        // field, as a NUL at the start alone would leave poison here.
        EXPECT_EQ(0, row.wide ? wide.szCSDVersion[127] : narrow.szCSDVersion[127]);
        if (row.ex) {
            EXPECT_EQ(VER_NT_WORKSTATION, row.wide ? wide.wProductType : narrow.wProductType);
            EXPECT_EQ(0, row.wide ? wide.wServicePackMajor : narrow.wServicePackMajor);
        }
    }
}

TEST_F(OsVersionTest, TheServicePackTextIsSetAndConvertedWithTheAnsiCodePage)
{
    host::OsVersionSetup setup;
    setup.majorVersion = 6;
    setup.minorVersion = 1;
    setup.buildNumber = 7601;
    // The last character tells the two forms apart: A must convert it to the single byte E9, and W
    // must return it unchanged.
    setup.servicePack = u"Service Pack 1 \u00e9";
    setup.servicePackMajor = 1;
    host::SetOsVersion(setup);

    OSVERSIONINFOEXA narrow{};
    narrow.dwOSVersionInfoSize = sizeof(narrow);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&narrow)));
    EXPECT_EQ(6u, narrow.dwMajorVersion);
    EXPECT_EQ(7601u, narrow.dwBuildNumber);
    EXPECT_STREQ("Service Pack 1 \xE9", narrow.szCSDVersion);   // code page 1252
    EXPECT_EQ(1, narrow.wServicePackMajor);

    OSVERSIONINFOW wide{};
    wide.dwOSVersionInfoSize = sizeof(wide);
    ASSERT_TRUE(GetVersionExW(&wide));
    EXPECT_EQ(setup.servicePack, std::u16string(wide.szCSDVersion));

    // A text too long for the field is cut to 127 characters, whole characters in UTF-8 too.
    setup.servicePack = std::u16string(126, u'a') + u"\u00e9\u00e9";
    host::SetOsVersion(setup);
    host::SetAnsiCodePage(CP_UTF8);
    OSVERSIONINFOA utf8{};
    utf8.dwOSVersionInfoSize = sizeof(utf8);
    ASSERT_TRUE(GetVersionExA(&utf8));
    EXPECT_EQ(std::string(126, 'a'), std::string(utf8.szCSDVersion));   // the two-byte 'é' would not fit
    // Reuses the record from above, whose size field was set there; the longer text replaces the
    // earlier one.
    ASSERT_TRUE(GetVersionExW(&wide));
    EXPECT_EQ(127u, std::u16string(wide.szCSDVersion).size());

    // Brings back the default version and empties the service-pack text, though both were changed
    // by SetOsVersion.
    host::ResetHost();
    ASSERT_TRUE(GetVersionExW(&wide));
    EXPECT_EQ(10u, wide.dwMajorVersion);
    EXPECT_EQ(19045u, wide.dwBuildNumber);
    EXPECT_EQ(0, wide.szCSDVersion[0]);
}

}  // namespace
