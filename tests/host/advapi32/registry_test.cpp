// Registry keys under HKEY_LOCAL_MACHINE as a test places them, and ShellExecuteW recorded.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <winreg.h>

#include <fstream>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Places registry values through the host's test API and reads them back through the Win32 calls,
// from opening the key over the size query to closing it. The second test starts files with
// ShellExecuteW and compares the answers and the records the host kept of the calls.
class Registry : public HostTest {};

}  // namespace

TEST_F(Registry, ValuesKeepTheirTypeAndTheSizeProtocol)
{
    host::SetMachineRegistryText(u"SOFTWARE\\Vendor\\Tool", u"Install", u"C:\\Tool");
    host::SetMachineRegistryValue(u"SOFTWARE\\Vendor\\Tool", u"Count", REG_DWORD, {7, 0, 0, 0});
    HKEY key = nullptr;
    // Key names match without regard to case, as does the value name in the query below.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_LOCAL_MACHINE, u"software\\vendor\\tool", &key));
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"install", nullptr, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // Sizes are in bytes and include the NUL: 7 characters and the NUL, 8 * 2 = 16.
    EXPECT_EQ(16u, size);
    WCHAR text[8] = {};
    // Too small on purpose: the call fails but still reports the 16 bytes needed.
    DWORD small = 4;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, u"Install", nullptr, &type, reinterpret_cast<LPBYTE>(text), &small));
    EXPECT_EQ(16u, small);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Install", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size));
    EXPECT_EQ(std::u16string(u"C:\\Tool"), text);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"Other", nullptr, &type, nullptr, &size));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));

    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, KEY_READ, &parent));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyW(parent, u"Tool", &key));
    RegCloseKey(key);
    RegCloseKey(parent);
    // A key name must match as a whole; the beginning of "Vendor" is no key.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vend", &key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\Vendor\\Tool", &key));
}

TEST_F(Registry, ShellExecuteIsRecordedAndAnsweredByTheFile)
{
    CreateDirectoryW(u"C:\\Tool", nullptr);
    // The file only has to exist; its contents do not matter to the answer.
    std::ofstream(host::LinuxPathOf(u"C:\\Tool\\Tool.exe")) << "MZ";
    EXPECT_EQ(42, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"C:\\Tool\\Tool.exe", nullptr, u"C:\\Tool", SW_SHOWNORMAL)));
    // A bare name is looked up in the given directory.
    EXPECT_EQ(42, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"Tool.exe", nullptr, u"C:\\Tool", SW_SHOWNORMAL)));
    EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"Tool.exe", nullptr, nullptr, SW_SHOWNORMAL)))
        << "no search path";
    // The scripted result wins although the file exists.
    host::ScriptShellExecuteResult(SE_ERR_ACCESSDENIED);
    EXPECT_EQ(SE_ERR_ACCESSDENIED, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"C:\\Tool\\Tool.exe", nullptr, nullptr, SW_SHOW)));
    const std::vector<host::ShellExecuteRecord> records = host::ShellExecuteRecords();
    // Failed calls are recorded as well, with the file name as it was passed, not the resolved
    // path.
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(u"Tool.exe", records[1].file);
    EXPECT_EQ(u"C:\\Tool", records[1].directory);
    EXPECT_EQ(SW_SHOW, records[3].show);
}
