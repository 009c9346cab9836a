// GetPrinterDriverDirectoryW and GetPrintProcessorDirectoryW: one string query in
// bytes, the environment table, and the folder existing once asked for.
#include "tests/support/host_fixture.h"

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Planted in both the last error and the size output. Finding it afterwards shows that the call
// did not touch them.
constexpr DWORD kPlanted = 0xDEADBEEF;

using DirectoryCall = std::function<BOOL(LPWSTR name, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD cbBuf,
                                         LPDWORD pcbNeeded)>;

struct DirectoryGetter {
    // Also passed to host::InjectFailure, so it must be the exact API name and not just a label
    // for traces.
    const char* name;
    DirectoryCall call;
    std::u16string spoolFolder;  // + the environment's folder
};

// The trailing backslash matters, because the tests append the environment's folder directly.
const DirectoryGetter kGetters[] = {
    {"GetPrinterDriverDirectoryW", GetPrinterDriverDirectoryW, u"C:\\Windows\\System32\\spool\\drivers\\"},
    {"GetPrintProcessorDirectoryW", GetPrintProcessorDirectoryW, u"C:\\Windows\\System32\\spool\\prtprocs\\"},
};

class DriverDirectoriesTest : public HostTest {};

TEST_F(DriverDirectoriesTest, SizeProtocolInBytes)
{
    for (const DirectoryGetter& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        // A NULL environment stands for x64 here, as both getters must agree.
        const std::u16string expected = getter.spoolFolder + u"x64";
        // For the driver folder the path has 37 characters, so 38 with the NUL and 76 bytes. The
        // print processor folder is one character longer and needs 78.
        const DWORD needed = static_cast<DWORD>((expected.size() + 1) * sizeof(WCHAR));
        // A null buffer fails even when the size given with it would be ample. With a real buffer
        // the limit is exact: needed - 1 is refused and needed is enough.
        const struct {
            bool nullBuffer;
            DWORD cbBuf;
            bool ok;
        } cases[] = {
            {true, 0, false},
            {true, 4096, false},
            {false, 0, false},
            {false, needed / 2, false},  // a size in characters is half enough
            {false, needed - 1, false},  // the NUL's last byte missing
            {false, needed, true},
            {false, needed + 41, true},
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            std::vector<BYTE> buffer(needed + 64, 0xCC);
            DWORD cbNeeded = kPlanted;
            SetLastError(kPlanted);
            LPBYTE out = cases[i].nullBuffer ? nullptr : buffer.data();
            const BOOL ok = getter.call(nullptr, nullptr, 1, out, cases[i].cbBuf, &cbNeeded);
            EXPECT_EQ(cases[i].ok, ok != FALSE);
            // The full size in bytes is reported on success as well as on failure, so a caller can
            // ask first and allocate afterwards.
            EXPECT_EQ(needed, cbNeeded);
            // A successful call leaves the last error as it was, hence the planted value.
            EXPECT_EQ(cases[i].ok ? kPlanted : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            const size_t written = cases[i].ok ? needed : 0;
            if (cases[i].ok) {
                EXPECT_EQ(expected, reinterpret_cast<const char16_t*>(buffer.data()));
            }
            // After a refused call the scan starts at byte 0, so not even part of the path may be
            // written. After a successful one it starts right behind the NUL.
            for (size_t b = written; b < buffer.size(); ++b) {
                ASSERT_EQ(0xCC, buffer[b]) << "byte " << b << " changed";
            }
        }
        EXPECT_TRUE(std::filesystem::is_directory(host::LinuxPathOf(expected)));
    }
}

TEST_F(DriverDirectoriesTest, ServerNamesEnvironmentsAndLevels)
{
    // An empty string and NULL are not the same for the environment: NULL selects the default,
    // while "" is refused. For the server both mean the local machine.
    const struct {
        const char16_t* server;       // nullptr: NULL
        const char16_t* environment;  // nullptr: NULL
        DWORD level;
        const char16_t* folder;  // the environment's folder, or nullptr when refused
        DWORD error;
    } cases[] = {
        {u"", nullptr, 1, u"x64", 0},  // an empty server name is the local one
        {nullptr, u"Windows x64", 1, u"x64", 0},
        {nullptr, u"WINDOWS X64", 1, u"x64", 0},
        {nullptr, u"Windows NT x86", 1, u"W32X86", 0},
        {nullptr, u"Windows IA64", 1, u"IA64", 0},
        {nullptr, u"Windows ARM64", 1, u"ARM64", 0},
        {nullptr, u"Windows 4.0", 1, u"WIN40", 0},
        {nullptr, u"Windows x86", 1, nullptr, ERROR_INVALID_ENVIRONMENT},
        {nullptr, u"", 1, nullptr, ERROR_INVALID_ENVIRONMENT},
        {nullptr, nullptr, 0, nullptr, ERROR_INVALID_LEVEL},
        {nullptr, nullptr, 2, nullptr, ERROR_INVALID_LEVEL},
        {u"\\\\printsrv", nullptr, 1, nullptr, RPC_S_SERVER_UNAVAILABLE},  // no other machine is reachable
        {u"printsrv", nullptr, 1, nullptr, ERROR_INVALID_NAME},
        {u"\\\\", nullptr, 1, nullptr, ERROR_INVALID_NAME},
    };
    for (const DirectoryGetter& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            // The calls take non-const strings, so they get writable copies. The copy turns a NULL
            // into an empty string, which is why the arguments below test the table entry and not
            // the copy.
            std::u16string server = cases[i].server != nullptr ? cases[i].server : u"";
            std::u16string environment = cases[i].environment != nullptr ? cases[i].environment : u"";
            std::vector<BYTE> buffer(512, 0xCC);
            DWORD cbNeeded = kPlanted;
            SetLastError(kPlanted);
            const BOOL ok = getter.call(cases[i].server != nullptr ? server.data() : nullptr,
                                        cases[i].environment != nullptr ? environment.data() : nullptr,
                                        cases[i].level, buffer.data(), static_cast<DWORD>(buffer.size()), &cbNeeded);
            if (cases[i].folder == nullptr) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(cases[i].error, GetLastError());
                // Unlike a buffer that is too small, a refused argument reports no size: the
                // output keeps its planted value.
                EXPECT_EQ(kPlanted, cbNeeded);
                EXPECT_EQ(std::vector<BYTE>(512, 0xCC), buffer);
                continue;
            }
            ASSERT_TRUE(ok);
            EXPECT_EQ(getter.spoolFolder + cases[i].folder, reinterpret_cast<const char16_t*>(buffer.data()));
        }
        SetLastError(kPlanted);
        // The size output is mandatory, even for a call that only asks for the size.
        EXPECT_FALSE(getter.call(nullptr, nullptr, 1, nullptr, 0, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
}

TEST_F(DriverDirectoriesTest, InjectedFailure)
{
    for (const DirectoryGetter& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        // Armed once per getter and used up by the first call, so the identical second call has to
        // succeed.
        host::InjectFailure(getter.name);
        std::vector<BYTE> buffer(512, 0xCC);
        DWORD cbNeeded = 0;
        SetLastError(kPlanted);
        EXPECT_FALSE(getter.call(nullptr, nullptr, 1, buffer.data(), 512, &cbNeeded));
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
        EXPECT_TRUE(getter.call(nullptr, nullptr, 1, buffer.data(), 512, &cbNeeded));  // the next call works
    }
}

}  // namespace
