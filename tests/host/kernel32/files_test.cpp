// CreateFileW's dispositions and share modes with their last errors, access checks
// of ReadFile/WriteFile, the file pointer, handles, and the path-level file calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

// Exercises the file calls of the host layer against a table of expected results, last errors
// included. The usual pattern is to plant a marker as the last error, make one call, and read the
// last error before anything else can change it; a marker that survives shows that the call left
// it alone. The fixtures give their tests a folder to work in, and small helpers write and read
// back whole files through the same API. Where the Windows calls cannot show or set something,
// such as exact times or permission bits, the tests go to the underlying Linux file.
constexpr DWORD kPlanted = 0xDEADBEEF;
constexpr char16_t kFile[] = u"C:\\Data\\file.bin";
constexpr char kContent[] = "12345";
// The length without the terminating zero, which is part of the array but is not written to the
// file.
constexpr DWORD kContentSize = 5;

class FilesTest : public HostTest {
protected:
    // CreateDirectoryW fails on a folder that is already there, so this assertion also shows that
    // the test starts without leftovers from an earlier one.
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    }

    // On failure the result is INVALID_HANDLE_VALUE and the last error is left for the caller to
    // check. No backup-semantics flag is passed, so folders cannot be opened this way.
    static HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition)
    {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Opens with no sharing, so no other read or write handle on the file may be open. The handle
    // is closed before returning so that it cannot disturb the share checks that follow. A failed
    // assertion leaves only this helper, not the calling test.
    static void WriteContent(LPCWSTR path)
    {
        HANDLE file = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, kContent, kContentSize, &written, nullptr));
        ASSERT_EQ(written, kContentSize);
        ASSERT_TRUE(CloseHandle(file));
    }

    // Returns "<missing>" for a failed open of whatever cause, a sharing conflict with an open
    // writer included. One read of at most 64 bytes is made, so longer content would come back
    // cut.
    static std::string ReadContent(LPCWSTR path)
    {
        HANDLE file = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE)
            return "<missing>";
        char buffer[64] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
        CloseHandle(file);
        return std::string(buffer, read);
    }
};

// One row of the disposition table: the state before the call and what CreateFileW must give for
// it.
struct DispositionCase {
    DWORD disposition;
    bool exists;          // the file is there (with kContent) before the call
    DWORD error;          // the last error after the call
    bool opened;
    DWORD sizeAfter;      // the file's size after the call (when opened)
};

// CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file yet report ERROR_ALREADY_EXISTS, which
// is how a caller learns that the file was there. The sizes tell them apart: the first leaves 0
// bytes, the second keeps the 5. The last two rows try 0 and 6, just outside the valid range of 1
// to 5.
const DispositionCase kDispositionCases[] = {
    {CREATE_NEW, false, ERROR_SUCCESS, true, 0},
    {CREATE_NEW, true, ERROR_FILE_EXISTS, false, 0},
    {CREATE_ALWAYS, false, ERROR_SUCCESS, true, 0},
    {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, true, 0},
    {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, false, 0},
    {OPEN_EXISTING, true, ERROR_SUCCESS, true, kContentSize},
    {OPEN_ALWAYS, false, ERROR_SUCCESS, true, 0},
    {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, true, kContentSize},
    {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, false, 0},
    {TRUNCATE_EXISTING, true, ERROR_SUCCESS, true, 0},
    {0, true, ERROR_INVALID_PARAMETER, false, 0},
    {TRUNCATE_EXISTING + 1, false, ERROR_INVALID_PARAMETER, false, 0},
};

TEST_F(FilesTest, DispositionsGiveTheWindowsResults)
{
    for (size_t i = 0; i < std::size(kDispositionCases); ++i) {
        SCOPED_TRACE(i);
        const DispositionCase& row = kDispositionCases[i];
        // Clears what the previous row left. The result is ignored because there may be no file,
        // as on the first pass.
        DeleteFileW(kFile);
        if (row.exists)
            WriteContent(kFile);
        // Planted after the preparation, whose own calls change the last error. A successful open
        // must replace the marker with ERROR_SUCCESS, not leave it.
        SetLastError(kPlanted);
        HANDLE file = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, row.disposition);
        EXPECT_EQ(GetLastError(), row.error);
        ASSERT_EQ(file != INVALID_HANDLE_VALUE, row.opened);
        if (file != INVALID_HANDLE_VALUE) {
            // Starts as the marker so that the check for 0 proves the high half was really
            // written.
            DWORD high = kPlanted;
            EXPECT_EQ(GetFileSize(file, &high), row.sizeAfter);
            EXPECT_EQ(high, 0u);
            EXPECT_TRUE(CloseHandle(file));
        }
    }
}

struct PathCase {
    const char16_t* path;
    DWORD disposition;
    DWORD error;
};

// A missing folder gives ERROR_PATH_NOT_FOUND, unlike a missing file in an existing folder. For
// the folder itself the disposition decides: opening it is denied, while CREATE_NEW finds the name
// taken.
const PathCase kPathCases[] = {
    {u"C:\\NoFolder\\x.bin", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    {u"C:\\NoFolder\\x.bin", CREATE_NEW, ERROR_PATH_NOT_FOUND},
    {u"C:\\NoFolder\\x.bin", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
    {u"C:\\Data", OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder
    {u"C:\\Data", OPEN_ALWAYS, ERROR_ACCESS_DENIED},
    {u"C:\\Data", CREATE_NEW, ERROR_FILE_EXISTS},
    {u"Q:\\x.bin", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},  // a drive that does not exist
    {u"\\\\server\\share\\x.bin", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
    {u"C:\\Data\\a?b", CREATE_ALWAYS, ERROR_INVALID_NAME},
};

TEST_F(FilesTest, MissingFoldersFoldersAndBadNamesAreRefused)
{
    for (size_t i = 0; i < std::size(kPathCases); ++i) {
        SCOPED_TRACE(i);
        SetLastError(kPlanted);
        EXPECT_EQ(Open(kPathCases[i].path, GENERIC_READ, 0, kPathCases[i].disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), kPathCases[i].error);
    }
}

// Two opens of the same file, the second made while the first handle is still open, and whether
// the second may succeed.
struct ShareCase {
    DWORD firstAccess;
    DWORD firstShare;
    DWORD secondAccess;
    DWORD secondShare;
    bool allowed;
};

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;

// The check runs both ways: the second access must be within what the first handle shares, and the
// first access within what the second shares. In {R, SR, R, 0} the first allows the second to
// read, but the second shares nothing while the first is reading, so it is refused.
const ShareCase kShareCases[] = {
    {R, SR, R, SR, true},
    {R, SR, W, SR, false},          // the first shares no writing
    {R, SR | SW, W, SR, true},
    {R, SR | SW, W, SW, false},     // the second refuses the first's reading
    {W, 0, R, SR | SW, false},
    {R, SR, R, 0, false},
    {W, SW, W, SW, true},
    {R | W, SR | SW, R | W, SR | SW, true},
    {R | W, SR, W, SR | SW, false},  // the first shares reading only
    {0, 0, R | W, 0, true},          // attribute-only opens take part in no share check
    {R | W, 0, 0, 0, true},
};

TEST_F(FilesTest, ShareModesAreHonouredAmongOpenHandles)
{
    WriteContent(kFile);
    for (size_t i = 0; i < std::size(kShareCases); ++i) {
        SCOPED_TRACE(i);
        const ShareCase& row = kShareCases[i];
        HANDLE first = Open(kFile, row.firstAccess, row.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Planted only now because the first open sets the last error itself.
        SetLastError(kPlanted);
        HANDLE second = Open(kFile, row.secondAccess, row.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, row.allowed);
        EXPECT_EQ(GetLastError(), row.allowed ? static_cast<DWORD>(ERROR_SUCCESS) : ERROR_SHARING_VIOLATION);
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        ASSERT_TRUE(CloseHandle(first));
        // Once the first handle is closed the second open always succeeds.
        second = Open(kFile, row.secondAccess, row.secondShare, OPEN_EXISTING);
        EXPECT_NE(second, INVALID_HANDLE_VALUE);
        // Must be closed before the next row, whose first open could otherwise be refused by this
        // handle's share mode.
        CloseHandle(second);
    }
}

// The share check has to come before truncation; in the other order the call would fail and still
// destroy the content that the reader has open.
TEST_F(FilesTest, CreateAlwaysOnAFileOpenWithoutWriteSharingIsRefused)
{
    WriteContent(kFile);
    HANDLE reader = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    SetLastError(kPlanted);
    EXPECT_EQ(Open(kFile, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(reader);
    EXPECT_EQ(ReadContent(kFile), kContent);  // not truncated by the refused open
}

// Access is fixed when a handle is opened, so a write-only handle cannot read and a read-only one
// cannot write, even though the file itself permits both.
TEST_F(FilesTest, ReadAndWriteNeedTheirAccess)
{
    HANDLE writer = Open(kFile, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD count = kPlanted;
    char buffer[16];
    SetLastError(kPlanted);
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof(buffer), &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The count is set to 0 even though the call fails, so a caller that ignores the result does
    // not see a stale number.
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(WriteFile(writer, kContent, kContentSize, &count, nullptr));
    EXPECT_EQ(count, kContentSize);

    // Has to share writing because the writer is still open, just as the writer had to share
    // reading. This handle has a file pointer of its own: it starts at 0 although the writer
    // stands at 5.
    HANDLE reader = Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    SetLastError(kPlanted);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(ReadFile(reader, buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "123");
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof(buffer), &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "45");
    count = kPlanted;
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof(buffer), &count, nullptr));  // the end: TRUE, nothing read
    EXPECT_EQ(count, 0u);
    CloseHandle(reader);
    CloseHandle(writer);
}

// One move of the file pointer, made from position 3, with the expected low half, last error and
// high half.
struct SeekCase {
    LONG distance;
    bool withHigh;
    LONG high;
    DWORD method;
    DWORD result;
    DWORD error;     // kPlanted: last error untouched
    LONG highAfter;
};

// Worked from position 3 in a 5-byte file: -1 from the current position gives 2, and -6 from the
// end gives -1, which is refused. Without a high half the distance is a signed 32-bit number, so
// -1 from the start is negative; with a high half of 0 the same bits mean 4294967295. That equals
// INVALID_SET_FILE_POINTER, so only the last error of ERROR_SUCCESS tells it from a failure.
const SeekCase kSeekCases[] = {
    {3, false, 0, FILE_BEGIN, 3, kPlanted, 0},
    {-1, false, 0, FILE_CURRENT, 2, kPlanted, 0},
    {0, false, 0, FILE_END, kContentSize, kPlanted, 0},
    {-6, false, 0, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0},
    {-1, true, -1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, -1},
    {0, true, 1, FILE_BEGIN, 0, kPlanted, 1},                     // 4 GiB: the low part 0, high 1
    {-1, true, 0, FILE_BEGIN, 0xFFFFFFFFu, ERROR_SUCCESS, 0},       // a real position that looks like failure
    {-1, false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0},
    {0, false, 0, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, 0},
};

TEST_F(FilesTest, SetFilePointerMovesAndReportsAsWindows)
{
    WriteContent(kFile);
    HANDLE file = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    for (size_t i = 0; i < std::size(kSeekCases); ++i) {
        SCOPED_TRACE(i);
        const SeekCase& row = kSeekCases[i];
        // Puts the pointer back to 3 so that a row does not depend on where the previous one left
        // it.
        ASSERT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
        LONG high = row.high;
        SetLastError(kPlanted);
        EXPECT_EQ(SetFilePointer(file, row.distance, row.withHigh ? &high : nullptr, row.method), row.result);
        EXPECT_EQ(GetLastError(), row.error);
        // Without the pointer the call could not have changed the variable, so there is nothing to
        // check.
        if (row.withHigh) {
            EXPECT_EQ(high, row.highAfter);
        }
    }
    CloseHandle(file);
}

// A bad handle must be refused with ERROR_INVALID_HANDLE, not followed as a pointer.
TEST_F(FilesTest, HandlesAreCheckedTableEntries)
{
    WriteContent(kFile);
    HANDLE file = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    // The first entry is a handle that was valid until it was closed. The loop opens nothing, so
    // its value is not handed out again while it is being tested. The last is a readable address
    // that is no handle.
    const HANDLE bad[] = {file, nullptr, reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(0x1002),
                          reinterpret_cast<HANDLE>(&file)};
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        SetLastError(kPlanted);
        EXPECT_FALSE(CloseHandle(bad[i]));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        DWORD count = kPlanted;
        char byte;
        EXPECT_FALSE(ReadFile(bad[i], &byte, 1, &count, nullptr));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(GetFileSize(bad[i], nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // The process pseudo-handle (INVALID_HANDLE_VALUE's value) closes as a no-op.
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

// The call to make fail and the last error it must then report.
struct InjectedCase {
    const char* api;
    DWORD error;
};

const InjectedCase kInjectedCases[] = {
    {"CreateFileW", ERROR_ACCESS_DENIED},
    {"ReadFile", ERROR_READ_FAULT},
    {"WriteFile", ERROR_WRITE_FAULT},
};

TEST_F(FilesTest, InjectedFailuresFailOnceAsWindowsDoes)
{
    WriteContent(kFile);
    for (size_t i = 0; i < std::size(kInjectedCases); ++i) {
        SCOPED_TRACE(i);
        std::string api = kInjectedCases[i].api;
        // For the read and write rows the handle must be opened before the failure is injected.
        // For the CreateFileW row the open is itself the call under test, so null only fills the
        // place.
        HANDLE file = api == "CreateFileW" ? nullptr : Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
        host::InjectFailure(kInjectedCases[i].api);
        char buffer[4] = {};
        DWORD count = kPlanted;
        SetLastError(kPlanted);
        if (api == "CreateFileW") {
            file = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        } else if (api == "ReadFile") {
            EXPECT_FALSE(ReadFile(file, buffer, sizeof(buffer), &count, nullptr));
            EXPECT_EQ(count, 0u);
        } else {
            EXPECT_FALSE(WriteFile(file, buffer, sizeof(buffer), &count, nullptr));
            EXPECT_EQ(count, 0u);
        }
        EXPECT_EQ(GetLastError(), kInjectedCases[i].error);
        // Reached with an invalid handle only in the CreateFileW row; a second, identical open
        // must succeed.
        if (file == INVALID_HANDLE_VALUE)
            file = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);  // only the one call failed
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // In the ReadFile row this repeats the failed call; in the other rows it shows that the
        // handle still works.
        EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &count, nullptr));
        EXPECT_TRUE(CloseHandle(file));
    }
}

TEST_F(FilesTest, DeleteFileRespectsFoldersReadOnlyAndOpenHandles)
{
    SetLastError(kPlanted);
    EXPECT_FALSE(DeleteFileW(kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(u"C:\\NoFolder\\x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(u"C:\\Data"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    WriteContent(kFile);
    // Shares reading but not deletion, so the delete must fail while this handle is open; the next
    // handle adds FILE_SHARE_DELETE and the same delete succeeds.
    HANDLE keeping = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(DeleteFileW(kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(keeping);
    HANDLE sharing = Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    EXPECT_TRUE(DeleteFileW(kFile));
    CloseHandle(sharing);
    EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);

    // CREATE_NEW also proves that the earlier delete freed the name. Creating a read-only file
    // with write access is allowed, since the attribute binds later opens: the one at the end of
    // this test is denied.
    HANDLE readOnly = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    CloseHandle(readOnly);
    EXPECT_EQ(GetFileAttributesW(kFile), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFileW(kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesTest, CopyFileCopiesAndRefusesAsWindows)
{
    constexpr char16_t kCopy[] = u"C:\\Data\\copy.bin";
    WriteContent(kFile);
    SetLastError(kPlanted);
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\none.bin", kCopy, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // TRUE means fail if the target exists, so the same call succeeds here and is refused the
    // second time.
    ASSERT_TRUE(CopyFileW(kFile, kCopy, TRUE));
    EXPECT_EQ(ReadContent(kCopy), kContent);
    EXPECT_FALSE(CopyFileW(kFile, kCopy, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Differs from the source only in letter case, so it names the same file; a copy that missed
    // this could empty its own source.
    EXPECT_FALSE(CopyFileW(kFile, u"C:\\DATA\\FILE.BIN", FALSE));  // onto itself
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(CopyFileW(kFile, u"C:\\NoFolder\\copy.bin", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    HANDLE writer = Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_FALSE(CopyFileW(kFile, kCopy, FALSE));  // the writer shares nothing
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
    // Empties the copy first. Otherwise the content left by the earlier copy would satisfy the
    // last check even if nothing were copied.
    HANDLE truncating = Open(kCopy, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    CloseHandle(truncating);
    ASSERT_TRUE(CopyFileW(kFile, kCopy, FALSE));
    EXPECT_EQ(ReadContent(kCopy), kContent);
}

TEST_F(FilesTest, CreateDirectoryAndAttributes)
{
    SetLastError(kPlanted);
    // The folder was created as "Data", so this also checks that names are matched without regard
    // to case.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\data", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(u"C:\\NoFolder\\Sub", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    SetLastError(kPlanted);
    EXPECT_TRUE(CreateDirectoryW(u"C:\\Data\\Sub", nullptr));
    // Success leaves the last error alone here, unlike CreateFileW, which sets it to
    // ERROR_SUCCESS.
    EXPECT_EQ(GetLastError(), kPlanted);
    EXPECT_EQ(GetFileAttributesW(u"c:\\DATA\\sub"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    WriteContent(kFile);
    EXPECT_EQ(GetFileAttributesW(kFile), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // A file of that name blocks the folder with the same error as an existing folder would.
    EXPECT_FALSE(CreateDirectoryW(kFile, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\missing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Here a folder in the middle of the path is missing, not the last name, hence the different
    // error.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\missing\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Joins the two halves into one 64-bit count. The cast must come before the shift, because
// shifting a 32-bit value by 32 is undefined.
ULONGLONG Intervals(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Size and times as the standard level reports them: the last-write time in 100-ns units
// since 1601 follows the file's modification time; folders have size 0.
TEST_F(FilesTest, AttributesExGiveSizeAndLastWriteTime)
{
    WriteContent(kFile);
    const std::filesystem::path linux = host::LinuxPathOf(kFile);
    // 2021-01-01 00:00:00.1234567 UTC: 13253932800 s after 1601.
    const auto written = std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::year{2021} / 1 / 1} +
                                                           std::chrono::nanoseconds{123456700});
    // Set after the content is written, since writing would move the time again. The fraction of
    // 123456700 ns is 1234567 units of 100 ns, so it survives the conversion exactly.
    std::filesystem::last_write_time(linux, written);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.nFileSizeHigh = kPlanted;
    ASSERT_TRUE(GetFileAttributesExW(u"c:\\data\\FILE.BIN", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.nFileSizeLow, kContentSize);
    EXPECT_EQ(Intervals(data.ftLastWriteTime), 13253932800ULL * 10000000ULL + 1234567ULL);

    // A rewrite of the same size shows in the time alone.
    std::filesystem::last_write_time(linux, written + std::chrono::seconds{2});
    WIN32_FILE_ATTRIBUTE_DATA later{};
    ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &later));
    // Two seconds are 20000000 units of 100 ns.
    EXPECT_EQ(Intervals(later.ftLastWriteTime), Intervals(data.ftLastWriteTime) + 20000000ULL);

    ASSERT_TRUE(GetFileAttributesExW(u"C:\\Data", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(data.nFileSizeLow, 0u);

    // Refusals: a missing name, a missing folder, a level past the last valid one, and no buffer
    // for the result.
    const struct {
        LPCWSTR path;
        GET_FILEEX_INFO_LEVELS level;
        bool withBuffer;
        DWORD error;
    } refused[] = {
        {u"C:\\Data\\missing", GetFileExInfoStandard, true, ERROR_FILE_NOT_FOUND},
        {u"C:\\Data\\missing\\x", GetFileExInfoStandard, true, ERROR_PATH_NOT_FOUND},
        {kFile, GetFileExMaxInfoLevel, true, ERROR_INVALID_PARAMETER},
        {kFile, GetFileExInfoStandard, false, ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : refused) {
        SetLastError(kPlanted);
        EXPECT_FALSE(GetFileAttributesExW(row.path, row.level, row.withBuffer ? &data : nullptr));
        EXPECT_EQ(GetLastError(), row.error);
    }
}

}  // namespace

// Uses no fixture, so it resets the host and makes its own sandbox before the first file call.
TEST(MoveFileExTest, RenamesAndReplacesOnlyWhenAsked)
{
    host::ResetHost();
    host::MakeFreshSandbox();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\m", nullptr));
    for (const char16_t* name : {u"C:\\m\\a.txt", u"C:\\m\\b.txt"}) {
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        // The content is the file's own path: 10 UTF-16 units, so 20 bytes without the terminating
        // zero.
        WriteFile(file, name, 20, &written, nullptr);
        CloseHandle(file);
    }
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\a.txt", u"C:\\m\\b.txt", 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Shares reading but not deletion. Replacing the target removes it, so the move must fail even
    // with the replace flag until this handle is closed.
    HANDLE held = CreateFileW(u"C:\\m\\b.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\a.txt", u"C:\\m\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(held);
    EXPECT_TRUE(MoveFileExW(u"C:\\m\\a.txt", u"C:\\m\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\m\\a.txt"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\m\\b.txt"));
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\none.txt", u"C:\\m\\c.txt", 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

namespace {

// Replaces any existing content and closes the handle, so the file is free for the call under
// test.
void WriteText(LPCWSTR path, const std::string& text)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_TRUE(CloseHandle(file));
}

// Gives "<missing>" when the file cannot be opened for whatever reason, and at most the first 64
// bytes otherwise.
std::string TextOf(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

// Reads the Linux permission bits directly, because the Windows attributes do not show the group
// and others bits.
std::filesystem::perms PermissionsOf(LPCWSTR path)
{
    return std::filesystem::status(host::LinuxPathOf(path)).permissions();
}

// Starts each test with a store holding "old" and a replacement holding "new", so the content
// alone shows which file ended up under which name.
class ReplaceFileTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\r", nullptr));
        WriteText(u"C:\\r\\store.xml", "old");
        WriteText(u"C:\\r\\store.xml.tmp", "new");
    }
};

TEST_F(ReplaceFileTest, TheReplacementTakesTheNameAndKeepsTheReplacedAccess)
{
    // Access for everyone, as set-up gives a shared store; the fresh file has the usual bits.
    using std::filesystem::perms;
    const perms everyone = perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                           perms::others_read | perms::others_write;
    std::filesystem::permissions(host::LinuxPathOf(u"C:\\r\\store.xml"), everyone);
    // The replacement is given narrower bits than the store. With equal bits the last check could
    // not tell whose permissions were kept.
    std::filesystem::permissions(host::LinuxPathOf(u"C:\\r\\store.xml.tmp"), perms::owner_read | perms::owner_write);
    SetLastError(kPlanted);
    ASSERT_TRUE(ReplaceFileW(u"C:\\r\\store.xml", u"C:\\r\\store.xml.tmp", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(kPlanted, GetLastError());
    EXPECT_EQ("new", TextOf(u"C:\\r\\store.xml"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\r\\store.xml.tmp"));
    EXPECT_EQ(everyone, PermissionsOf(u"C:\\r\\store.xml"));
}

TEST_F(ReplaceFileTest, ABackupKeepsTheReplacedData)
{
    // A backup that already exists must be overwritten, not cause a refusal.
    WriteText(u"C:\\r\\store.bak", "older backup");
    ASSERT_TRUE(ReplaceFileW(u"C:\\r\\store.xml", u"C:\\r\\store.xml.tmp", u"C:\\r\\store.bak", 0, nullptr, nullptr));
    EXPECT_EQ("new", TextOf(u"C:\\r\\store.xml"));
    EXPECT_EQ("old", TextOf(u"C:\\r\\store.bak"));
    // The backup is a file of its own: writing the store later leaves it as it was.
    WriteText(u"C:\\r\\store.xml", "newer");
    EXPECT_EQ("old", TextOf(u"C:\\r\\store.bak"));
}

TEST_F(ReplaceFileTest, RefusalsLeaveBothFilesAsTheyWere)
{
    // The rows share one pair of files without rebuilding them, which works only because a refused
    // call must change neither. A replacement that is open is refused even when its handle shares
    // deletion.
    const struct {
        const char* name;
        LPCWSTR replaced;
        LPCWSTR replacement;
        LPCWSTR backup;
        std::function<HANDLE()> hold;   // a handle open during the call
        DWORD error;
    } cases[] = {
        {"no replaced file", u"C:\\r\\none.xml", u"C:\\r\\store.xml.tmp", nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"no replacement", u"C:\\r\\store.xml", u"C:\\r\\none.tmp", nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"the replacement is open", u"C:\\r\\store.xml", u"C:\\r\\store.xml.tmp", nullptr,
         [] { return CreateFileW(u"C:\\r\\store.xml.tmp", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr); },
         ERROR_SHARING_VIOLATION},
        {"the store is open without delete sharing", u"C:\\r\\store.xml", u"C:\\r\\store.xml.tmp", nullptr,
         [] { return CreateFileW(u"C:\\r\\store.xml", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr); },
         ERROR_SHARING_VIOLATION},
        {"no folder for the backup", u"C:\\r\\store.xml", u"C:\\r\\store.xml.tmp", u"C:\\none\\store.bak", nullptr,
         ERROR_UNABLE_TO_REMOVE_REPLACED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty function means that no handle is held, marked by INVALID_HANDLE_VALUE so that
        // the close below is skipped.
        HANDLE held = c.hold ? c.hold() : INVALID_HANDLE_VALUE;
        SetLastError(kPlanted);
        EXPECT_FALSE(ReplaceFileW(c.replaced, c.replacement, c.backup, 0, nullptr, nullptr));
        EXPECT_EQ(c.error, GetLastError());
        // Closed only after the last error has been read, and before the next row, which this
        // handle's share mode could otherwise affect.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ("old", TextOf(u"C:\\r\\store.xml"));
        EXPECT_EQ("new", TextOf(u"C:\\r\\store.xml.tmp"));
    }
    // A read-only store refuses being replaced.
    std::filesystem::permissions(host::LinuxPathOf(u"C:\\r\\store.xml"), std::filesystem::perms::owner_read);
    EXPECT_FALSE(ReplaceFileW(u"C:\\r\\store.xml", u"C:\\r\\store.xml.tmp", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

}  // namespace
