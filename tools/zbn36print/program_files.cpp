// POSIX file calls: their errno names what went wrong, which a stream hides.
#include "tools/zbn36print/program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads a whole file into a string and writes byte streams, either in place or through a temporary
// file and a rename. System call failures go through Failed, which turns an errno value into text
// and returns false for the caller to pass on. Later calls such as close may change errno, so its
// value is kept in a local before the clean-up. PlainFileName touches no file and judges the name
// alone.
bool Failed(std::string* reason, int error)
{
    *reason = std::strerror(error);
    return false;
}

bool WriteAll(int fd, const std::vector<BYTE>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers
        // the last 40. A call interrupted by a signal is repeated.
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// The folder part of `path` with its slash ("" for a bare name), and the name.
void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteInPlace(const std::string& path, const std::vector<BYTE>& bytes, std::string* reason)
{
    // Neither O_CREAT nor O_TRUNC is given, because ReplaceFile comes here only for a target that
    // exists and is no regular file.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Failed(reason, errno);
    const bool wrote = WriteAll(fd, bytes);
    const int error = errno;
    if (close(fd) != 0 && wrote)
        return Failed(reason, errno);
    return wrote ? true : Failed(reason, error);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason)
{
    text->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failed(reason, errno);
    struct stat info = {};
    // A directory can be opened for reading, so it is told apart here by its mode.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return Failed(reason, EISDIR);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            close(fd);
            text->clear();
            return Failed(reason, error);
        }
        if (got == 0)
            break;
        text->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}

bool ReplaceFile(const std::string& path, const std::vector<BYTE>& bytes, std::string* reason)
{
    struct stat existing = {};
    // For a path that does not exist yet stat fails, and the new file is made through the
    // temporary one as well.
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return WriteInPlace(path, bytes, reason);
    std::string folder;
    std::string name;
    SplitPath(path, &folder, &name);
    // It lies in the target's own folder because rename does not work across file systems.
    // "out/a.prn" gives "out/.a.prn.XXXXXX", and mkostemp replaces the X's in the string itself.
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed(reason, errno);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // file's mode becomes 0644.
    const mode_t mask = umask(0);   // the mode a new file of open(..., 0666) gets
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool done = WriteAll(fd, bytes);
    int error = errno;
    // close may report a write error that write did not, so the rename waits for its answer.
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && rename(temporary.c_str(), path.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        unlink(temporary.c_str());
        return Failed(reason, error);
    }
    return true;
}

// A null character is refused because the path is later opened as a C string, which would end
// there.
bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}
