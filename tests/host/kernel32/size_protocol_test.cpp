// The two size protocols of the path getters: the folder getters return the size
// needed and leave the buffer alone; GetModuleFileNameW truncates and returns nSize.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Calls four path getters with buffers too short, just long enough and roomy, then checks the
// result, the last error and the whole buffer. A table pairs a getter with its full text and its
// protocol, and one loop derives the expected outcome from those two. The last error is planted
// and the buffer poisoned before a call, so an unwanted write to either shows up.
constexpr DWORD kPlanted = 0xDEADBEEF;
constexpr WCHAR kPoison = 0xCCCC;
// Must stay above the largest size offered, length + 40: the longest text here has 32 characters,
// so 72.
constexpr size_t kBufferChars = 300;

enum class Protocol {
    NeededSize,  // short: the size needed with the NUL, nothing written, last error untouched
    Truncating,  // short: nSize - 1 characters and a NUL, returns nSize, ERROR_INSUFFICIENT_BUFFER
};

struct PathGetter {
    const char* name;
    // Takes buffer, then size; the GetTempPathW row swaps them back.
    std::function<DWORD(LPWSTR, DWORD)> call;
    std::u16string expected;
    Protocol protocol;
};

const PathGetter kGetters[] = {
    {"GetSystemDirectoryW", [](LPWSTR b, DWORD n) { return GetSystemDirectoryW(b, n); }, u"C:\\Windows\\System32",
     Protocol::NeededSize},
    {"GetWindowsDirectoryW", [](LPWSTR b, DWORD n) { return GetWindowsDirectoryW(b, n); }, u"C:\\Windows",
     Protocol::NeededSize},
    {"GetTempPathW", [](LPWSTR b, DWORD n) { return GetTempPathW(n, b); }, u"C:\\Windows\\Temp\\",
     Protocol::NeededSize},
    {"GetModuleFileNameW",
     [](LPWSTR b, DWORD n) { return GetModuleFileNameW(GetModuleHandleW(u"kernel32.dll"), b, n); },
     u"C:\\Windows\\System32\\kernel32.dll", Protocol::Truncating},
};

class SizeProtocolTest : public HostTest {};

TEST_F(SizeProtocolTest, ShortExactAndLargeBuffers)
{
    for (const PathGetter& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        const DWORD length = static_cast<DWORD>(getter.expected.size());
        // At size == length the characters would fit but their NUL would not, so that still counts
        // as short. For C:\Windows the sizes are 0, 1, 10, 11 and 50.
        const DWORD sizes[] = {0, 1, length, length + 1, length + 40};
        for (DWORD size : sizes) {
            SCOPED_TRACE(size);
            std::vector<WCHAR> buffer(kBufferChars, kPoison);
            SetLastError(kPlanted);
            DWORD result = getter.call(buffer.data(), size);
            bool fits = size > length;
            std::u16string written;
            if (fits) {
                EXPECT_EQ(result, length);
                EXPECT_EQ(GetLastError(), kPlanted);
                written = getter.expected;
            } else if (getter.protocol == Protocol::NeededSize) {
                EXPECT_EQ(result, length + 1);
                EXPECT_EQ(GetLastError(), kPlanted);
            } else if (size == 0) {
                EXPECT_EQ(result, 0u);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            } else {
                EXPECT_EQ(result, size);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
                // Size 1 has room for the NUL alone, so the text is empty; size 32 for the
                // 32-character module path keeps 31.
                written = getter.expected.substr(0, size - 1);
            }
            bool terminated = fits || (getter.protocol == Protocol::Truncating && size > 0);
            EXPECT_EQ(std::u16string(buffer.data(), written.size()), written);
            if (terminated) {
                EXPECT_EQ(buffer[written.size()], 0);
            }
            // Where no terminator is due, nothing may be written, so the poison must hold from
            // element 0.
            size_t firstUntouched = terminated ? written.size() + 1 : 0;
            for (size_t i = firstUntouched; i < kBufferChars; ++i)
                ASSERT_EQ(buffer[i], kPoison) << "character " << i << " changed";
        }
    }
}

TEST_F(SizeProtocolTest, NullBufferAsksForTheSize)
{
    // The counts include the NUL: 19 + 1, 10 + 1, and 16 + 1 for the temp path with its closing
    // backslash.
    EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), 20u);
    EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), 11u);
    EXPECT_EQ(GetTempPathW(0, nullptr), 17u);
}

}  // namespace
