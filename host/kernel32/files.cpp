// Kernel file handles over Linux descriptors. Share modes are checked among the
// handles this process holds, per file (device and inode), as Windows checks them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/advapi32/security_table.h"
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/kernel32/processes.h"
#include "host/kernel32/sandbox.h"

namespace {

using host::internal::MappedPath;
using host::internal::Win32ErrorOfErrno;

constexpr ULONG_PTR kFileTag = 0x46000000;  // 'F': keeps file handles apart from other families
// The pseudo-handles of the current process and thread; closing them does nothing.
constexpr LONG_PTR kCurrentProcessHandle = -1;
constexpr LONG_PTR kCurrentThreadHandle = -2;
// Specific rights that mean the same as the generic ones here.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr size_t kCopyChunk = 64 * 1024;

struct OpenFile {
    int fd = -1;
    DWORD access = 0;  // GENERIC_READ and/or GENERIC_WRITE as granted
    DWORD share = 0;
    dev_t device = 0;
    ino_t inode = 0;
    ~OpenFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// A closed handle's slot is given out again: files are opened and closed without end.
using FileHandles = host::internal::HandleTable<HANDLE, std::shared_ptr<OpenFile>, kFileTag,
                                                host::internal::SlotReuse::Freed>;

struct FileTable {
    std::mutex lock;
    FileHandles handles;  // guarded by lock
};

FileTable& Files()
{
    static FileTable* table = new FileTable;  // handles may be closed from static destructors
    return *table;
}

DWORD GrantedAccess(DWORD desired)
{
    return ((desired & kReadRights) != 0 ? GENERIC_READ : 0) | ((desired & kWriteRights) != 0 ? GENERIC_WRITE : 0);
}

// True when an open with (access, share) may not coexist with `other`. An open
// without read or write access (attributes only) takes part in no share check.
bool SharingConflict(DWORD access, DWORD share, const OpenFile& other)
{
    if (access == 0 || other.access == 0)
        return false;
    auto denies = [](DWORD wantedAccess, DWORD grantedShare) {
        return ((wantedAccess & GENERIC_READ) != 0 && (grantedShare & FILE_SHARE_READ) == 0) ||
               ((wantedAccess & GENERIC_WRITE) != 0 && (grantedShare & FILE_SHARE_WRITE) == 0);
    };
    return denies(access, other.share) || denies(other.access, share);
}

bool SameFile(const OpenFile& file, const struct stat& info)
{
    return file.device == info.st_dev && file.inode == info.st_ino;
}

DWORD MissingFileError(const MappedPath& path)
{
    return path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// stat(2) of a Windows path; false with the last error set as the path calls report it.
bool StatPath(LPCWSTR windowsPath, struct stat* info)
{
    MappedPath path;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::MapWindowsPath(windowsPath, &path, &error)) {
        SetLastError(error);
        return false;
    }
    if (stat(path.linuxPath.c_str(), info) != 0) {
        SetLastError(MissingFileError(path));
        return false;
    }
    return true;
}

// FILE_ATTRIBUTE_DIRECTORY for folders; files show FILE_ATTRIBUTE_ARCHIVE (as a
// freshly written Windows file does), plus FILE_ATTRIBUTE_READONLY when not writable.
DWORD AttributesOf(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return FILE_ATTRIBUTE_ARCHIVE | ((info.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : 0);
}

// 100-ns intervals since 1601 from a Unix time; 0 for a time before 1601.
FILETIME FileTimeOf(const struct timespec& time)
{
    constexpr LONGLONG kSecondsFrom1601To1970 = 11644473600LL;
    constexpr LONGLONG kIntervalsPerSecond = 10000000LL;
    const LONGLONG seconds = static_cast<LONGLONG>(time.tv_sec) + kSecondsFrom1601To1970;
    const ULONGLONG intervals =
        seconds < 0 ? 0 : static_cast<ULONGLONG>(seconds * kIntervalsPerSecond + time.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
}

bool ReadAll(int fd, BYTE* buffer, size_t count, size_t* done)
{
    *done = 0;
    while (*done < count) {
        ssize_t got = read(fd, buffer + *done, count - *done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        *done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const BYTE* buffer, size_t count, size_t* done)
{
    *done = 0;
    while (*done < count) {
        ssize_t put = write(fd, buffer + *done, count - *done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        *done += static_cast<size_t>(put);
    }
    return true;
}

// A file with more than one name (the package installer shares files by hard links) gets
// one of its own before it is written, so that the write does not reach the other names:
// a copy (empty when it is to be truncated) beside it is renamed over it. Handles already
// open on it keep the shared file.
DWORD UnshareBeforeWriting(const std::string& linuxPath, const struct stat& info, bool truncate)
{
    if (info.st_nlink <= 1 || !S_ISREG(info.st_mode))
        return ERROR_SUCCESS;
    std::string temporary = linuxPath + ".XXXXXX";
    const int to = mkostemp(temporary.data(), O_CLOEXEC);
    if (to < 0)
        return Win32ErrorOfErrno(errno);
    int failure = fchmod(to, info.st_mode & 07777) == 0 ? 0 : errno;
    if (failure == 0 && !truncate) {
        const int from = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<BYTE> chunk(kCopyChunk);
        for (failure = from < 0 ? errno : 0; failure == 0;) {
            size_t got = 0;
            size_t put = 0;
            if (!ReadAll(from, chunk.data(), chunk.size(), &got))
                failure = errno;
            else if (got == 0)
                break;
            else if (!WriteAll(to, chunk.data(), got, &put))
                failure = errno != 0 ? errno : EIO;
        }
        if (from >= 0)
            close(from);
    }
    if (close(to) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(temporary.c_str(), linuxPath.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        unlink(temporary.c_str());
        return Win32ErrorOfErrno(failure);
    }
    host::internal::ForgetListing(linuxPath);
    return ERROR_SUCCESS;
}

// Opens `path` as CreateFileW does; the caller holds the table lock so that the
// share check and the open are one step. ERROR_SUCCESS or the Win32 error.
DWORD OpenLocked(const FileTable& table, const MappedPath& path, DWORD access, DWORD share, DWORD disposition,
                 DWORD attributes, std::shared_ptr<OpenFile>* opened, bool* existed)
{
    struct stat info;
    *existed = stat(path.linuxPath.c_str(), &info) == 0;
    if (!*existed && errno != ENOENT)
        return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorOfErrno(errno);
    bool truncate = *existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    int flags = O_CLOEXEC;
    if (*existed) {
        if (disposition == CREATE_NEW)
            return ERROR_FILE_EXISTS;
        if (S_ISDIR(info.st_mode))
            return ERROR_ACCESS_DENIED;  // a folder is not opened as a file
        auto conflicts = [&](const std::shared_ptr<OpenFile>& other) {
            return SameFile(*other, info) && SharingConflict(access, share, *other);
        };
        if (table.handles.FindIf(conflicts) != nullptr)
            return ERROR_SHARING_VIOLATION;
        // The read-only attribute refuses writing even to a privileged caller.
        if (((access & GENERIC_WRITE) != 0 || truncate) && (info.st_mode & S_IWUSR) == 0)
            return ERROR_ACCESS_DENIED;
        // The file's DACL, for the sandbox user the process runs as.
        if (DWORD denied = host::internal::CheckFileAccess(path.windowsPath, truncate ? access | GENERIC_WRITE : access);
            denied != ERROR_SUCCESS)
            return denied;
        if ((access & GENERIC_WRITE) != 0 || truncate) {
            DWORD error = UnshareBeforeWriting(path.linuxPath, info, truncate);
            if (error != ERROR_SUCCESS)
                return error;
        }
    } else {
        if (!path.parentExists)
            return ERROR_PATH_NOT_FOUND;
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
            return ERROR_FILE_NOT_FOUND;
        flags |= O_CREAT | O_EXCL;
    }
    bool reads = (access & GENERIC_READ) != 0;
    bool writes = (access & GENERIC_WRITE) != 0 || truncate;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (truncate)
        flags |= O_TRUNC;
    mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    int fd = open(path.linuxPath.c_str(), flags, mode);
    if (fd < 0)
        return Win32ErrorOfErrno(errno);
    if (!*existed)
        host::internal::ForgetListing(path.linuxPath);
    auto file = std::make_shared<OpenFile>();
    file->fd = fd;
    file->access = access;
    file->share = share;
    if (fstat(fd, &info) == 0) {
        file->device = info.st_dev;
        file->inode = info.st_ino;
    }
    *opened = std::move(file);
    return ERROR_SUCCESS;
}

std::shared_ptr<OpenFile> FileOf(HANDLE handle)
{
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    const std::shared_ptr<OpenFile>* file = table.handles.Find(handle);
    return file != nullptr ? *file : nullptr;
}

}  // namespace

// Opens or creates a file. Share modes are honoured among this process's handles
// (ERROR_SHARING_VIOLATION); folders give ERROR_ACCESS_DENIED. On success the
// last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS/OPEN_ALWAYS found the file, else 0.
WINHOSTAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    HOST_FAULT_SITE("CreateFileW");
    if (host::internal::FailureDue("CreateFileW")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    DWORD access = GrantedAccess(dwDesiredAccess);
    bool knownDisposition = dwCreationDisposition >= CREATE_NEW && dwCreationDisposition <= TRUNCATE_EXISTING;
    if (!knownDisposition || (dwCreationDisposition == TRUNCATE_EXISTING && (access & GENERIC_WRITE) == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    MappedPath path;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::MapWindowsPath(lpFileName, &path, &error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }

    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    std::shared_ptr<OpenFile> file;
    bool existed = false;
    error = OpenLocked(table, path, access, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, &file, &existed);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    HANDLE handle = table.handles.Add(std::move(file));
    if (handle == nullptr) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Synchronous read at the file position; TRUE with 0 bytes at the end of the file.
// A handle opened without GENERIC_READ gives ERROR_ACCESS_DENIED.
WINHOSTAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped)
{
    HOST_FAULT_SITE("ReadFile");
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = 0;
    if (host::internal::FailureDue("ReadFile")) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    std::shared_ptr<OpenFile> file = FileOf(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // no handle here is opened for overlapped I/O
        return FALSE;
    }
    if ((file->access & GENERIC_READ) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    size_t done = 0;
    bool ok = ReadAll(file->fd, static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, &done);
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = static_cast<DWORD>(done);
    if (!ok) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    return TRUE;
}

// Synchronous write at the file position. A handle opened without GENERIC_WRITE
// gives ERROR_ACCESS_DENIED; a full disk ERROR_DISK_FULL.
WINHOSTAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    HOST_FAULT_SITE("WriteFile");
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = 0;
    if (host::internal::FailureDue("WriteFile")) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    std::shared_ptr<OpenFile> file = FileOf(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((file->access & GENERIC_WRITE) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    size_t done = 0;
    bool ok = WriteAll(file->fd, static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite, &done);
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = static_cast<DWORD>(done);
    if (!ok) {
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

// The low 32 bits of the size, the high ones in *lpFileSizeHigh. A size whose low
// part is INVALID_FILE_SIZE sets last error NO_ERROR so callers can tell it from failure.
WINHOSTAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    HOST_FAULT_SITE("GetFileSize");
    std::shared_ptr<OpenFile> file = FileOf(hFile);
    struct stat info;
    if (file == nullptr || fstat(file->fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<ULONGLONG>(info.st_size);
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    auto low = static_cast<DWORD>(size);
    if (low == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return low;
}

// Moves the file position. Without lpDistanceToMoveHigh the distance is a signed
// 32-bit value and the new position must fit 32 bits. A position before the start
// gives ERROR_NEGATIVE_SEEK and leaves the position unchanged.
WINHOSTAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    HOST_FAULT_SITE("SetFilePointer");
    std::shared_ptr<OpenFile> file = FileOf(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    LONGLONG distance = lDistanceToMove;
    if (lpDistanceToMoveHigh != nullptr)
        distance = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                         static_cast<DWORD>(lDistanceToMove));
    LONGLONG origin = 0;
    struct stat info;
    if (dwMoveMethod == FILE_CURRENT) {
        origin = lseek(file->fd, 0, SEEK_CUR);
    } else if (dwMoveMethod == FILE_END) {
        origin = fstat(file->fd, &info) == 0 ? info.st_size : -1;
    } else if (dwMoveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (origin < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    if (distance < 0 && origin < -distance) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    LONGLONG target = origin + distance;
    if (lpDistanceToMoveHigh == nullptr && target > static_cast<LONGLONG>(0xFFFFFFFFu)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file->fd, target, SEEK_SET) < 0) {
        SetLastError(Win32ErrorOfErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh != nullptr)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
    auto low = static_cast<DWORD>(target);
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(NO_ERROR);
    return low;
}

// Closes a file handle. The process and thread pseudo-handles close as a no-op
// (so CloseHandle(INVALID_HANDLE_VALUE) succeeds, as on Windows); anything else
// that is not an open handle gives FALSE with ERROR_INVALID_HANDLE.
WINHOSTAPI BOOL WINAPI CloseHandle(HANDLE hObject)
{
    HOST_FAULT_SITE("CloseHandle");
    auto value = reinterpret_cast<LONG_PTR>(hObject);
    if (value == kCurrentProcessHandle || value == kCurrentThreadHandle)
        return TRUE;
    if (host::internal::CloseProgramHandle(hObject))
        return TRUE;
    std::shared_ptr<OpenFile> closed;  // the descriptor closes after the lock is released
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    std::optional<std::shared_ptr<OpenFile>> removed = table.handles.Remove(hObject);
    if (!removed.has_value()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    closed = std::move(*removed);
    return TRUE;
}

// Deletes a file. Folders and read-only files give ERROR_ACCESS_DENIED; a file
// open without FILE_SHARE_DELETE gives ERROR_SHARING_VIOLATION.
WINHOSTAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName)
{
    HOST_FAULT_SITE("DeleteFileW");
    MappedPath path;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::MapWindowsPath(lpFileName, &path, &error)) {
        SetLastError(error);
        return FALSE;
    }
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    struct stat info;
    if (stat(path.linuxPath.c_str(), &info) != 0) {
        SetLastError(MissingFileError(path));
        return FALSE;
    }
    if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto holdsIt = [&](const std::shared_ptr<OpenFile>& other) {
        return SameFile(*other, info) && (other->share & FILE_SHARE_DELETE) == 0;
    };
    if (table.handles.FindIf(holdsIt) != nullptr) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(path.linuxPath.c_str()) != 0) {
        SetLastError(Win32ErrorOfErrno(errno));
        return FALSE;
    }
    host::internal::ForgetListing(path.linuxPath);
    host::internal::ForgetFileSecurity(path.windowsPath);
    return TRUE;
}

// Copies a file with its read-only attribute. bFailIfExists and an existing target
// give ERROR_FILE_EXISTS; open handles are respected as the two opens of Windows's copy are.
WINHOSTAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    HOST_FAULT_SITE("CopyFileW");
    MappedPath source;
    MappedPath target;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::MapWindowsPath(lpExistingFileName, &source, &error) ||
        !host::internal::MapWindowsPath(lpNewFileName, &target, &error)) {
        SetLastError(error);
        return FALSE;
    }
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    std::shared_ptr<OpenFile> from;
    std::shared_ptr<OpenFile> to;
    bool existed = false;
    error = OpenLocked(table, source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, &from,
                       &existed);
    struct stat info;
    if (error == ERROR_SUCCESS && fstat(from->fd, &info) == 0) {
        struct stat targetInfo;
        // Copying a file onto itself meets the source's own open, which shares no writing.
        if (!bFailIfExists && stat(target.linuxPath.c_str(), &targetInfo) == 0 && SameFile(*from, targetInfo))
            error = ERROR_SHARING_VIOLATION;
        else
            error = OpenLocked(table, target, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                               (info.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : 0, &to, &existed);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    std::vector<BYTE> chunk(kCopyChunk);
    for (;;) {
        size_t got = 0;
        size_t put = 0;
        if (!ReadAll(from->fd, chunk.data(), chunk.size(), &got)) {
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (got == 0)
            break;
        if (!WriteAll(to->fd, chunk.data(), got, &put)) {
            SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
            return FALSE;
        }
    }
    fchmod(to->fd, info.st_mode & 0777);
    return TRUE;
}

WINHOSTAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName)
{
    HOST_FAULT_SITE("GetFileAttributesW");
    struct stat info;
    return StatPath(lpFileName, &info) ? AttributesOf(info) : INVALID_FILE_ATTRIBUTES;
}

// The standard level only. A folder has size 0; the file system here keeps no
// creation time, so the last-write time stands in for it.
WINHOSTAPI BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                            LPVOID lpFileInformation)
{
    HOST_FAULT_SITE("GetFileAttributesExW");
    if (fInfoLevelId != GetFileExInfoStandard || lpFileInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat info;
    if (!StatPath(lpFileName, &info))
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.dwFileAttributes = AttributesOf(info);
    data.ftLastWriteTime = FileTimeOf(info.st_mtim);
    data.ftCreationTime = data.ftLastWriteTime;
    data.ftLastAccessTime = FileTimeOf(info.st_atim);
    if (!S_ISDIR(info.st_mode)) {
        const auto size = static_cast<ULONGLONG>(info.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    memcpy(lpFileInformation, &data, sizeof(data));
    return TRUE;
}

// Renames a file in one step (rename(2)), replacing the target only with
// MOVEFILE_REPLACE_EXISTING; a file open without FILE_SHARE_DELETE cannot be moved.
WINHOSTAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    HOST_FAULT_SITE("MoveFileExW");
    MappedPath source;
    MappedPath target;
    DWORD error = ERROR_SUCCESS;
    if (lpNewFileName == nullptr || !host::internal::MapWindowsPath(lpExistingFileName, &source, &error) ||
        !host::internal::MapWindowsPath(lpNewFileName, &target, &error)) {
        SetLastError(lpNewFileName == nullptr ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : error);
        return FALSE;
    }
    if (host::internal::FailureDue("MoveFileExW")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    struct stat info;
    if (stat(source.linuxPath.c_str(), &info) != 0) {
        SetLastError(MissingFileError(source));
        return FALSE;
    }
    struct stat targetInfo;
    bool targetExists = stat(target.linuxPath.c_str(), &targetInfo) == 0;
    if (targetExists && (dwFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (targetExists && (S_ISDIR(targetInfo.st_mode) || (targetInfo.st_mode & S_IWUSR) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto holdsEither = [&](const std::shared_ptr<OpenFile>& other) {
        bool busy = SameFile(*other, info) || (targetExists && SameFile(*other, targetInfo));
        return busy && (other->share & FILE_SHARE_DELETE) == 0;
    };
    if (table.handles.FindIf(holdsEither) != nullptr) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (rename(source.linuxPath.c_str(), target.linuxPath.c_str()) != 0) {
        SetLastError(Win32ErrorOfErrno(errno));
        return FALSE;
    }
    host::internal::ForgetListing(source.linuxPath);
    host::internal::ForgetListing(target.linuxPath);
    host::internal::MoveFileSecurity(source.windowsPath, target.windowsPath);
    return TRUE;
}

WINHOSTAPI BOOL WINAPI ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName,
                                    LPCWSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude,
                                    LPVOID lpReserved)
{
    HOST_FAULT_SITE("ReplaceFileW");
    (void)dwReplaceFlags;
    MappedPath replaced;
    MappedPath replacement;
    MappedPath backup;
    DWORD error = ERROR_SUCCESS;
    if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr || lpExclude != nullptr ||
        lpReserved != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!host::internal::MapWindowsPath(lpReplacedFileName, &replaced, &error) ||
        !host::internal::MapWindowsPath(lpReplacementFileName, &replacement, &error) ||
        (lpBackupFileName != nullptr && !host::internal::MapWindowsPath(lpBackupFileName, &backup, &error))) {
        SetLastError(error);
        return FALSE;
    }
    if (host::internal::FailureDue("ReplaceFileW")) {
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    struct stat replacedInfo;
    struct stat replacementInfo;
    if (stat(replaced.linuxPath.c_str(), &replacedInfo) != 0 || stat(replacement.linuxPath.c_str(), &replacementInfo) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (S_ISDIR(replacedInfo.st_mode) || S_ISDIR(replacementInfo.st_mode) || (replacedInfo.st_mode & S_IWUSR) == 0 ||
        host::internal::CheckFileAccess(replaced.windowsPath, GENERIC_WRITE) != ERROR_SUCCESS) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The replaced file is opened sharing everything, the replacement sharing nothing.
    auto busy = [&](const std::shared_ptr<OpenFile>& other) {
        return SameFile(*other, replacementInfo) ||
               (SameFile(*other, replacedInfo) && (other->share & FILE_SHARE_DELETE) == 0);
    };
    if (table.handles.FindIf(busy) != nullptr) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // The replaced file's access and owner go to the replacement before it takes the name.
    if (chmod(replacement.linuxPath.c_str(), replacedInfo.st_mode & 07777) != 0) {
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    if (replacedInfo.st_uid != replacementInfo.st_uid || replacedInfo.st_gid != replacementInfo.st_gid) {
        if (chown(replacement.linuxPath.c_str(), replacedInfo.st_uid, replacedInfo.st_gid) != 0 &&
            replacedInfo.st_uid != replacementInfo.st_uid) {
            chmod(replacement.linuxPath.c_str(), replacementInfo.st_mode & 07777);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // The backup is a second name of the replaced file, made before the rename, so that
    // the replaced name never goes missing.
    if (lpBackupFileName != nullptr) {
        std::string link = backup.linuxPath + ".XXXXXX";
        const int placeholder = mkstemp(link.data());
        bool made = placeholder >= 0;
        if (made) {
            close(placeholder);
            unlink(link.c_str());
            made = ::link(replaced.linuxPath.c_str(), link.c_str()) == 0;
            made = made && rename(link.c_str(), backup.linuxPath.c_str()) == 0;
            if (!made)
                unlink(link.c_str());
        }
        if (!made) {
            chmod(replacement.linuxPath.c_str(), replacementInfo.st_mode & 07777);
            SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
            return FALSE;
        }
        host::internal::ForgetListing(backup.linuxPath);
    }
    if (rename(replacement.linuxPath.c_str(), replaced.linuxPath.c_str()) != 0) {
        chmod(replacement.linuxPath.c_str(), replacementInfo.st_mode & 07777);
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    host::internal::ForgetListing(replacement.linuxPath);
    host::internal::ForgetListing(replaced.linuxPath);
    // The name keeps its DACL; the backup is the replaced file and keeps it too.
    if (lpBackupFileName != nullptr)
        host::internal::CopyFileSecurity(replaced.windowsPath, backup.windowsPath);
    host::internal::ForgetFileSecurity(replacement.windowsPath);
    return TRUE;
}
