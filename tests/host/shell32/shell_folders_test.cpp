// SHGetFolderPathW: the sandbox's CSIDL folders, CSIDL_FLAG_CREATE, and its HRESULTs.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

// Asks SHGetFolderPathW for each folder the sandbox serves and checks the path, the folder on disk
// and the untouched last error. The other tests delete a folder to tell the verify, don't-verify
// and create modes apart, and pass arguments that must be refused.
constexpr DWORD kPlanted = 0xDEADBEEF;

struct FolderCase {
    int csidl;
    const char16_t* path;
};

const FolderCase kFolders[] = {
    {CSIDL_APPDATA, u"C:\\Users\\User\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, u"C:\\Users\\User\\AppData\\Local"},
    {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
    {CSIDL_WINDOWS, u"C:\\Windows"},
    {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
    {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
};

class ShellFoldersTest : public HostTest {};

TEST_F(ShellFoldersTest, FoldersOfTheSandbox)
{
    for (size_t i = 0; i < std::size(kFolders); ++i) {
        SCOPED_TRACE(i);
        WCHAR path[MAX_PATH];
        // The filler holds no terminator, so the string compares equal only if the call wrote its
        // own.
        std::fill(std::begin(path), std::end(path), 0xCCCC);
        SetLastError(kPlanted);
        ASSERT_EQ(SHGetFolderPathW(nullptr, kFolders[i].csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(std::u16string(path), kFolders[i].path);
        // Success must leave the last error alone. This is read before GetFileAttributesW, which
        // could change it.
        EXPECT_EQ(GetLastError(), kPlanted);
        EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
}

TEST_F(ShellFoldersTest, MissingFolderIsMadeOnlyWhenAsked)
{
    // Removing AppData takes Roaming with it, so the later create has to make the parent as well.
    std::filesystem::remove_all(host::LinuxPathOf(u"C:\\Users\\User\\AppData"));
    // The first character is set so that the empty string left by the failure is seen to be
    // written.
    WCHAR path[MAX_PATH] = {u'x'};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    // The unverified path was returned without making the folder, so the folder found below is the
    // work of CSIDL_FLAG_CREATE.
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_DEFAULT, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Users\\User\\AppData\\Roaming");
    EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(ShellFoldersTest, UnknownFoldersAndArgumentsAreInvalid)
{
    WCHAR path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0005 /* CSIDL_PERSONAL: not served */, nullptr, SHGFP_TYPE_CURRENT, path),
              E_INVALIDARG);
    // 7 is neither SHGFP_TYPE_CURRENT nor SHGFP_TYPE_DEFAULT.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 7, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, nullptr), E_INVALIDARG);
}

}  // namespace
