// The sandbox's path mapping: drive letters, separators, "." and "..", names
// matched ignoring case on existing entries, Z: as the Linux root, refused forms.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

constexpr DWORD kPlanted = 0xDEADBEEF;

class SandboxTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::filesystem::create_directories(root_ + "/C/Data/MixedCase");
        std::filesystem::create_directories(root_ + "/C/Data/mixedcase");  // a second spelling: the exact one wins
        std::filesystem::create_directories(root_ + "/C/Data/Only");
        CreateEmpty(root_ + "/C/Data/Only/File.TXT");
    }

    static void CreateEmpty(const std::string& path) { std::ofstream(path).put('x'); }
};

struct MappingCase {
    const char16_t* windowsPath;
    const char* expected;  // below the root, or (absolute) a Linux path
    bool absolute;
};

const MappingCase kMappingCases[] = {
    {u"C:\\Windows\\System32\\x.dll", "/C/Windows/System32/x.dll", false},
    {u"c:\\windows\\SYSTEM32\\X.DLL", "/C/Windows/System32/X.DLL", false},  // found names keep their case, new ones ours
    {u"C:/Windows/System32", "/C/Windows/System32", false},
    {u"C:\\Data\\ONLY\\file.txt", "/C/Data/Only/File.TXT", false},
    {u"C:\\Data\\mixedcase\\new", "/C/Data/mixedcase/new", false},
    {u"C:\\..\\..\\Windows", "/C/Windows", false},          // ".." at a drive's root stays there
    {u"C:\\Windows\\.\\Temp\\..\\System32\\", "/C/Windows/System32", false},
    {u"C:\\Windows\\name. .", "/C/Windows/name", false},    // trailing dots and spaces dropped
    {u"\\Windows", "/C/Windows", false},
    {u"Temp\\a.txt", "/C/Windows/System32/Temp/a.txt", false},  // relative to C:\Windows\System32
    {u"C:x.txt", "/C/Windows/System32/x.txt", false},
    {u"D:\\x", "/D/x", false},
    {u"d:x", "/D/x", false},
    {u"C:\\New\\Sub\\..\\Leaf", "/C/New/Leaf", false},
    {u"\\\\?\\C:\\Windows", "/C/Windows", false},
    {u"C:\\", "/C", false},
    {u"Z:\\", "/", true},
    {u"Z:\\..\\proc\\..", "/", true},
    {u"Z:\\PROC\\self", "/proc/self", true},
};

TEST_F(SandboxTest, MapsWindowsPathsBelowTheRoot)
{
    for (size_t i = 0; i < std::size(kMappingCases); ++i) {
        SCOPED_TRACE(i);
        const MappingCase& row = kMappingCases[i];
        std::string mapped = host::LinuxPathOf(row.windowsPath);
        EXPECT_EQ(mapped, row.absolute ? std::string(row.expected) : root_ + row.expected);
    }
}

struct RefusedCase {
    const char16_t* windowsPath;
    DWORD error;
};

const RefusedCase kRefusedCases[] = {
    {u"", ERROR_PATH_NOT_FOUND},
    {u"\\\\server\\share\\x.txt", ERROR_PATH_NOT_FOUND},
    {u"\\\\?\\UNC\\server\\share", ERROR_PATH_NOT_FOUND},
    {u"\\\\.\\pipe\\spool", ERROR_PATH_NOT_FOUND},
    {u"\\\\", ERROR_INVALID_NAME},
    {u"C:\\a<b", ERROR_INVALID_NAME},
    {u"C:\\a\\b|c", ERROR_INVALID_NAME},
    {u"1:\\x", ERROR_INVALID_NAME},
    {u"C:\\x\\y:z", ERROR_INVALID_NAME},
};

TEST_F(SandboxTest, RefusesNetworkAndInvalidNames)
{
    for (size_t i = 0; i < std::size(kRefusedCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host::LinuxPathOf(kRefusedCases[i].windowsPath), "");
        SetLastError(kPlanted);
        EXPECT_EQ(GetFileAttributesW(kRefusedCases[i].windowsPath), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), kRefusedCases[i].error);
    }
}

TEST_F(SandboxTest, CreatedNamesKeepTheCaseGiven)
{
    ASSERT_TRUE(CreateDirectoryW(u"c:\\windows\\temp\\NewFolder", nullptr));
    HANDLE file = CreateFileW(u"C:\\WINDOWS\\TEMP\\newfolder\\Out.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/C/Windows/Temp/NewFolder/Out.Txt"));
    EXPECT_EQ(host::LinuxPathOf(u"c:\\WINDOWS\\temp\\NEWFOLDER\\out.txt"), root_ + "/C/Windows/Temp/NewFolder/Out.Txt");
}

// The folders' listings are kept between lookups: every change the host makes is seen by
// the next lookup, whatever case it is asked in.
TEST_F(SandboxTest, TheHostsOwnChangesAreSeenAtOnce)
{
    auto create = [](const char16_t* path) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(file);
    };
    const std::string data = root_ + "/C/Data";
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\NEW.TXT"), data + "/NEW.TXT");   // the folder's listing is read
    create(u"C:\\Data\\New.txt");
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\NEW.TXT"), data + "/New.txt");
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\New.txt", u"C:\\Data\\Moved.txt", 0));
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\NEW.TXT"), data + "/NEW.TXT");
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\MOVED.TXT"), data + "/Moved.txt");
    ASSERT_TRUE(DeleteFileW(u"C:\\data\\moved.txt"));
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\MOVED.TXT"), data + "/MOVED.TXT");
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\moved.txt"), INVALID_FILE_ATTRIBUTES);

    // A folder moved away takes its listing along: a new folder of that name is empty.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\Box", nullptr));
    create(u"C:\\Data\\Box\\Inside.txt");
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\BOX\\INSIDE.TXT"), data + "/Box/Inside.txt");
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\Box", u"C:\\Data\\Crate", 0));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\box", nullptr));
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\BOX\\INSIDE.TXT"), data + "/box/INSIDE.TXT");
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\Box\\Inside.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(host::LinuxPathOf(u"C:\\DATA\\CRATE\\INSIDE.TXT"), data + "/Crate/Inside.txt");
}

// Changes made behind the host's back are found too, once the folder's time shows them:
// a kept listing of a folder untouched since is believed only for the names it holds.
TEST_F(SandboxTest, ChangesBehindTheHostsBackAreSeen)
{
    const std::string only = root_ + "/C/Data/Only";
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, only.c_str(), past, 0));   // settled long ago
    EXPECT_EQ(host::LinuxPathOf(u"C:\\Data\\Only\\LATER.TXT"), only + "/LATER.TXT");
    CreateEmpty(only + "/Later.txt");
    EXPECT_EQ(host::LinuxPathOf(u"C:\\Data\\Only\\LATER.TXT"), only + "/Later.txt");
    std::filesystem::rename(only + "/Later.txt", only + "/Renamed.txt");
    EXPECT_EQ(host::LinuxPathOf(u"C:\\Data\\Only\\RENAMED.TXT"), only + "/Renamed.txt");
    // Made in the folder's own clock tick: still looked for when asked.
    CreateEmpty(only + "/Fresh.txt");
    EXPECT_EQ(host::LinuxPathOf(u"C:\\Data\\Only\\FRESH.TXT"), only + "/Fresh.txt");
}

TEST_F(SandboxTest, SetSandboxRootMakesTheWindowsLayout)
{
    std::string other = root_ + "/other root";
    host::SetSandboxRoot(other);
    EXPECT_EQ(host::SandboxRoot(), other);
    for (const char* folder : {"/C/Windows/System32", "/C/Windows/Temp", "/C/ProgramData",
                               "/C/Users/User/AppData/Roaming", "/C/Users/User/AppData/Local"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(std::filesystem::is_directory(other + folder));
    }
    EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\System32"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(SandboxTest, FreshSandboxesAreDistinctAndEmptyOfFiles)
{
    HANDLE file = CreateFileW(u"C:\\kept.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    std::string next = host::MakeFreshSandbox();
    EXPECT_NE(next, root_);
    EXPECT_EQ(host::SandboxRoot(), next);
    SetLastError(kPlanted);
    EXPECT_EQ(GetFileAttributesW(u"C:\\kept.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    root_ = next;  // the fixture removes the current one
}

}  // namespace
