// The sandbox's programs (CreateProcessW, the process handle's wait and exit code) and
// temporary file names.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

// Places shared objects under Windows paths, starts one through CreateProcessW and follows its
// handles from running to closed, then covers files that cannot start and the naming of temporary
// files. The running program is controlled from the test: the module is also loaded as a library,
// and an export found in it lets the program return.
class ProgramsTest : public HostTest {};

TEST_F(ProgramsTest, AProgramRunsUntilItReturnsItsExitCode)
{
    constexpr char16_t kProgram[] = u"C:\\Tools\\WAIT.EXE";
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/helper_program_standin_silent.so", kProgram);
    HMODULE image = LoadLibraryW(kProgram);   // the same instance the program runs in
    ASSERT_NE(nullptr, image);
    auto release = reinterpret_cast<void (*)()>(GetProcAddress(image, "HelperStandInRelease"));
    ASSERT_NE(nullptr, release);

    // A writable array, because CreateProcessW may change its command line. With no application
    // name given, the program is the first quoted part.
    WCHAR commandLine[] = u"\"C:\\Tools\\WAIT.EXE\" \"argument\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    EXPECT_NE(process.hProcess, process.hThread);
    EXPECT_NE(0u, process.dwProcessId);
    DWORD code = 0;
    // A zero timeout only polls. These checks need the program still running, so they come before
    // release().
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process.hProcess, 0));
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
    release();
    // Waits for the end without a limit, so the exit code read afterwards is final and no longer
    // STILL_ACTIVE.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process.hProcess, INFINITE));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process.hThread, 0));
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(1u, code);
    EXPECT_TRUE(CloseHandle(process.hThread));
    EXPECT_TRUE(CloseHandle(process.hProcess));
    // Closed handles must be refused as invalid rather than still report the finished program.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(static_cast<DWORD>(WAIT_FAILED), WaitForSingleObject(process.hProcess, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(CloseHandle(process.hProcess));
    // Freed last, since release points into this image.
    FreeLibrary(image);
}

TEST_F(ProgramsTest, WhatIsNoProgramDoesNotStart)
{
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/helper_program_standin_silent.so", u"C:\\Tools\\LIB.DLL");
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/entry_standin.so", u"C:\\Tools\\ENTRY.EXE");
    struct Row {
        const char16_t* application;
        DWORD error;
    };
    // The first file is absent; the second exists but cannot run, and the two must give different
    // errors.
    const Row rows[] = {
        {u"C:\\Tools\\MISSING.EXE", ERROR_FILE_NOT_FOUND},
        {u"C:\\Tools\\ENTRY.EXE", ERROR_BAD_EXE_FORMAT},   // a module without HostProgramMain
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.application, row.application + std::char_traits<char16_t>::length(row.application)));
        PROCESS_INFORMATION process{};
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(CreateProcessW(row.application, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                    &process));
        EXPECT_EQ(row.error, GetLastError());
        EXPECT_EQ(nullptr, process.hProcess);
    }
}

TEST_F(ProgramsTest, TemporaryFileNames)
{
    WCHAR folder[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    std::u16string temp(folder);
    // Without the trailing backslash, both forms of the folder can be tested and expected names
    // joined with one separator.
    if (temp.back() == u'\\')
        temp.pop_back();
    WCHAR first[MAX_PATH] = {};
    WCHAR second[MAX_PATH] = {};
    // Only the first three characters of the prefix are used, so "prefix" gives a name starting
    // with "pre". Number 0 asks the call to pick a number and create the file.
    const UINT a = GetTempFileNameW(temp.c_str(), u"prefix", 0, first);
    const UINT b = GetTempFileNameW((temp + u"\\").c_str(), u"pre", 0, second);
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    EXPECT_NE(a, b);
    // rfind from position 0 matches just at the start, so this tests the beginning of the path.
    EXPECT_EQ(0u, std::u16string(first).rfind(temp + u"\\pre", 0));
    EXPECT_EQ(u".TMP", std::u16string(first).substr(std::u16string(first).size() - 4));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first));    // made, empty
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(second));

    WCHAR formed[MAX_PATH] = {};
    // A nonzero number is returned as given and written in hexadecimal into the name.
    EXPECT_EQ(0x12ABu, GetTempFileNameW(temp.c_str(), u"pre", 0x12AB, formed));
    EXPECT_EQ(temp + u"\\pre12AB.TMP", std::u16string(formed));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(formed));  // only the name

    WCHAR none[MAX_PATH] = {};
    EXPECT_EQ(0u, GetTempFileNameW(u"C:\\NoSuchFolder", u"pre", 0, none));
    // The folder is valid this time, so the failure comes from the injection and not from the
    // path.
    host::InjectFailure("GetTempFileNameW");
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(0u, GetTempFileNameW(temp.c_str(), u"pre", 0, none));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
}

}  // namespace
