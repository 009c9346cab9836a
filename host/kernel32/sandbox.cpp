// The sandbox root and the Windows-to-Linux path mapping. Names are normalised
// lexically first (as Win32 does), so ".." never climbs above a drive's root.
#include "host/kernel32/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/kernel32/codepages.h"
#include "host/testing.h"

namespace host::internal {
namespace {

// Folders every sandbox has, as a Windows installation does.
std::vector<std::u16string> Layout()
{
    std::u16string profile = std::u16string(u"C:\\Users\\") + kUserName;
    return {u"C:\\Windows\\System32", u"C:\\Windows\\Temp", u"C:\\Windows\\Fonts", u"C:\\ProgramData", u"C:\\Program Files",
            profile + u"\\AppData\\Roaming", profile + u"\\AppData\\Local"};
}

struct RootState {
    std::mutex lock;
    std::string root;       // guarded by lock; empty until first use
    std::string ownedRoot;  // a temporary root this process made: removed when replaced and at exit
};

RootState& Root()
{
    static RootState* state = new RootState;  // outlives static destructors that may still name paths
    return *state;
}

// Removes everything below the open folder `folder` (closed here); links are removed, not followed.
void RemoveBelow(int folder)
{
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return;
    }
    struct Entry {
        std::string name;
        bool isFolder;
    };
    std::vector<Entry> entries;   // read whole before anything is removed
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        struct stat info;
        if (entry->d_type == DT_UNKNOWN && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            isFolder = S_ISDIR(info.st_mode);
        entries.push_back({name, isFolder});
    }
    for (const Entry& entry : entries) {
        if (entry.isFolder) {
            const int child = openat(folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                RemoveBelow(child);
        }
        unlinkat(folder, entry.name.c_str(), entry.isFolder ? AT_REMOVEDIR : 0);
    }
    closedir(dir);
}

void RemoveTree(const std::string& path)
{
    if (path.empty())
        return;
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlink(path.c_str());
        return;
    }
    RemoveBelow(folder);
    rmdir(path.c_str());
}

void RemoveOwnedRootAtExit()
{
    RemoveTree(Root().ownedRoot);
}

std::string MakeTemporaryDirectory()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zbn36-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("zbn36: cannot make a sandbox root");
        abort();
    }
    return pattern;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t UpperCase(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
        return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    // Latin Extended-A pairs upper/lower case on even/odd code points, shifted by one in two runs.
    bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool evenIsUpper = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (evenIsUpper && (c & 1) != 0)
        return static_cast<char16_t>(c - 1);
    if (oddIsUpper && (c & 1) == 0)
        return static_cast<char16_t>(c - 1);
    return c;
}

bool IsInvalidNameChar(char16_t c)
{
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

std::vector<std::u16string_view> SplitComponents(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Adds one component to `parts`, resolving "." and ".." as Win32 does.
bool AddComponent(std::u16string_view part, std::vector<std::u16string>& parts, DWORD* error)
{
    if (part == u".")
        return true;
    if (part == u"..") {
        if (!parts.empty())
            parts.pop_back();  // ".." at a drive's root stays there
        return true;
    }
    // Win32 drops trailing dots and spaces of a name ("a. " is "a").
    while (!part.empty() && (part.back() == u'.' || part.back() == u' '))
        part.remove_suffix(1);
    if (part.empty())
        return true;
    for (char16_t c : part) {
        if (IsInvalidNameChar(c)) {
            *error = ERROR_INVALID_NAME;
            return false;
        }
    }
    parts.emplace_back(part);
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.empty() ? "/" : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::u16string Folded(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = UpperCase(c);
    return folded;
}

// The entry of `directory` named `name` ignoring case, read from the folder itself; an exact match wins.
bool FindEntryUncached(const std::string& directory, std::u16string_view name, std::string* found)
{
    std::string exact = Utf16ToUtf8(name);
    struct stat info;
    if (lstat((directory + "/" + exact).c_str(), &info) == 0) {
        *found = exact;
        return true;
    }
    DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
    if (dir == nullptr)
        return false;
    bool matched = false;
    while (dirent* entry = readdir(dir)) {
        std::u16string entryName;
        if (Utf8ToUtf16Strict(entry->d_name, &entryName) && EqualNoCase(entryName, name)) {
            *found = entry->d_name;
            matched = true;
            break;
        }
    }
    closedir(dir);
    return matched;
}

// --- the listing cache: the names of the sandbox's folders, read once. The host drops a
// folder's listing at each of its own changes there (ForgetListing); a name missing from a
// listing is believed only while the folder's modification time says nothing changed since.

struct Listing {
    struct Entry {
        std::string name;     // as on disk
        unsigned char type;   // d_type
    };
    std::vector<Entry> entries;                           // in the folder's order
    std::unordered_map<std::string, size_t> exact;        // name -> entry
    std::unordered_map<std::u16string, size_t> folded;    // upper-cased name -> first entry
    struct timespec modified {};                          // the folder's mtime when read
    bool settled = false;   // modified before the clock's current tick, so a later change shows

    const Entry* Find(const std::string& exactName, std::u16string_view name) const
    {
        auto at = exact.find(exactName);
        if (at != exact.end())
            return &entries[at->second];
        auto folding = folded.find(Folded(name));
        return folding != folded.end() ? &entries[folding->second] : nullptr;
    }
};

struct ListingCache {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const Listing>> listings;   // by Linux folder path; guarded
    unsigned long generation = 0;                                     // counts every forgetting
};

ListingCache& Listings()
{
    static ListingCache* cache = new ListingCache;   // outlives static destructors that may still name paths
    return *cache;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::shared_ptr<const Listing> ReadListing(const std::string& directory)
{
    // File times come from the coarse clock: a change after this moment gets a later time.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
    if (dir == nullptr)
        return nullptr;
    auto listing = std::make_shared<Listing>();
    struct stat info;
    if (fstat(dirfd(dir), &info) == 0) {
        listing->modified = info.st_mtim;
        listing->settled = Earlier(info.st_mtim, now);
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const size_t index = listing->entries.size();
        listing->entries.push_back({name, entry->d_type});
        listing->exact.emplace(name, index);
        std::u16string wide;
        if (Utf8ToUtf16Strict(name, &wide))
            listing->folded.emplace(Folded(wide), index);   // keeps the first of several spellings
    }
    closedir(dir);
    return listing;
}

// The folder's listing, read now when none is kept; NULL when it cannot be read.
std::shared_ptr<const Listing> ListingOf(const std::string& directory)
{
    ListingCache& cache = Listings();
    unsigned long generation = 0;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto at = cache.listings.find(directory);
        if (at != cache.listings.end())
            return at->second;
        generation = cache.generation;
    }
    std::shared_ptr<const Listing> listing = ReadListing(directory);
    std::lock_guard<std::mutex> guard(cache.lock);
    // A change made while the folder was being read leaves this listing unkept.
    if (listing != nullptr && cache.generation == generation)
        cache.listings[directory] = listing;
    return listing;
}

// True while nothing changed in the folder since its listing was read.
bool StillCurrent(const std::string& directory, const Listing& listing)
{
    struct stat info;
    return listing.settled && stat(directory.empty() ? "/" : directory.c_str(), &info) == 0 &&
           SameTime(info.st_mtim, listing.modified);
}

void DropListing(const std::string& directory, const std::shared_ptr<const Listing>& stale)
{
    ListingCache& cache = Listings();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto at = cache.listings.find(directory);
    if (at != cache.listings.end() && at->second == stale)
        cache.listings.erase(at);
}

void ClearListings()
{
    ListingCache& cache = Listings();
    std::lock_guard<std::mutex> guard(cache.lock);
    ++cache.generation;
    cache.listings.clear();
}

bool Within(const std::string& path, const std::string& folder)
{
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

bool TypeIsDirectory(const std::string& path, unsigned char type)
{
    if (type == DT_DIR)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    return IsDirectory(path);   // a link is followed, as stat does
}

// The entry of `directory` named `name` ignoring case (an exact match wins) and whether it
// is a folder. Folders of the sandbox are looked up in their kept listings, others read each time.
bool FindEntry(const std::string& root, const std::string& directory, std::u16string_view name, std::string* found,
               bool* isDirectory)
{
    if (!Within(directory, root)) {
        if (!FindEntryUncached(directory, name, found))
            return false;
        *isDirectory = IsDirectory(directory + "/" + *found);
        return true;
    }
    const std::string exact = Utf16ToUtf8(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::shared_ptr<const Listing> listing = ListingOf(directory);
        if (listing == nullptr)
            return false;
        if (const Listing::Entry* entry = listing->Find(exact, name)) {
            *found = entry->name;
            *isDirectory = TypeIsDirectory(directory + "/" + entry->name, entry->type);
            return true;
        }
        if (StillCurrent(directory, *listing))
            return false;
        DropListing(directory, listing);   // changed behind the host's back: read it again
    }
    return false;
}

bool MapBelow(const std::string& root, LPCWSTR path, MappedPath* mapped, DWORD* error)
{
    if (!FullWindowsPath(path, &mapped->windowsPath, error))
        return false;
    const std::u16string& full = mapped->windowsPath;
    std::string linuxPath;  // "" stands for "/" while components are added
    bool folderExists = true;
    if (full[0] != u'Z') {
        // Drive X: is the folder "X" of the root, matched ignoring case like any name.
        std::string drive;
        linuxPath = root;
        if (FindEntry(root, root, std::u16string_view(full).substr(0, 1), &drive, &folderExists)) {
            linuxPath += "/" + drive;
        } else {
            linuxPath += "/" + Utf16ToUtf8(std::u16string_view(full).substr(0, 1));
            folderExists = false;
        }
    }
    std::vector<std::u16string_view> parts = SplitComponents(std::u16string_view(full).substr(3));
    mapped->parentExists = folderExists;
    for (std::u16string_view part : parts) {
        mapped->parentExists = folderExists;
        std::string name;
        bool isDirectory = false;
        if (folderExists && FindEntry(root, linuxPath, part, &name, &isDirectory)) {
            linuxPath += "/" + name;
            folderExists = isDirectory;
        } else {
            linuxPath += "/" + Utf16ToUtf8(part);
            folderExists = false;
        }
    }
    mapped->linuxPath = linuxPath.empty() ? "/" : linuxPath;
    return true;
}

// The system's TrueType files and collections the Fonts folder gets, by links (Debian's
// fonts-liberation2, fonts-dejavu-core and fonts-wqy-zenhei); a file already there is left as it is.
void InstallFonts(const std::string& fontsFolder)
{
    static const char* const kSources[] = {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu",
                                                "/usr/share/fonts/truetype/wqy"};
    for (const char* source : kSources) {
        DIR* dir = opendir(source);
        if (dir == nullptr)
            continue;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".ttf") == 0 ||
                                    name.compare(name.size() - 4, 4, ".ttc") == 0))
                symlink((std::string(source) + "/" + name).c_str(), (fontsFolder + "/" + name).c_str());
        }
        closedir(dir);
    }
    ForgetListing(fontsFolder + "/.");
}

void CreateLayout(const std::string& root)
{
    for (const std::u16string& folder : Layout()) {
        MappedPath mapped;
        DWORD error = 0;
        if (MapBelow(root, folder.c_str(), &mapped, &error) && CreateLinuxDirectories(mapped.linuxPath) &&
            folder.ends_with(u"\\Fonts"))
            InstallFonts(mapped.linuxPath);
    }
}

// Makes `root` the sandbox; the caller holds the root lock.
void SetRootLocked(RootState& state, const std::string& root, bool owned)
{
    ClearListings();
    CreateLinuxDirectories(root);
    char resolved[PATH_MAX];
    std::string absolute = realpath(root.c_str(), resolved) != nullptr ? std::string(resolved) : root;
    CreateLayout(absolute);
    bool within = absolute.compare(0, state.ownedRoot.size() + 1, state.ownedRoot + "/") == 0;
    if (!state.ownedRoot.empty() && state.ownedRoot != absolute && !within)
        RemoveTree(state.ownedRoot);
    state.ownedRoot = owned ? absolute : std::string();
    state.root = absolute;
    static bool cleanupRegistered = false;
    if (owned && !cleanupRegistered)
        cleanupRegistered = atexit(&RemoveOwnedRootAtExit) == 0;
}

std::string CurrentRoot()
{
    RootState& state = Root();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.root.empty()) {
        const char* configured = getenv("ZBN36_ROOT");
        if (configured != nullptr && *configured != 0)
            SetRootLocked(state, configured, false);
        else
            SetRootLocked(state, MakeTemporaryDirectory(), true);
    }
    return state.root;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    bool usedDefault = false;
    EncodeUtf8(text, false, nullptr, out, usedDefault);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    DecodeUtf8(text, false, out);
    return out;
}

bool Utf8ToUtf16Strict(std::string_view text, std::u16string* out)
{
    out->clear();
    return DecodeUtf8(text, true, *out);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperCase(a[i]) != UpperCase(b[i]))
            return false;
    return true;
}

bool FullWindowsPath(LPCWSTR path, std::u16string* full, DWORD* error)
{
    if (path == nullptr || *path == 0) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::u16string text(path);
    for (char16_t& c : text)
        if (c == u'/')
            c = u'\\';
    std::u16string_view rest = text;
    if (rest.starts_with(u"\\\\?\\") || rest.starts_with(u"\\\\.\\")) {
        // Only the trivial form "\\?\X:\..." is served: the rest of that namespace does not exist here.
        rest.remove_prefix(4);
        bool drivePath = rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == u':' &&
                         (rest.size() == 2 || rest[2] == u'\\');
        if (!drivePath) {
            *error = rest.empty() ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND;
            return false;
        }
    } else if (rest.starts_with(u"\\\\")) {
        // A UNC name: there is no network here.
        *error = rest.size() > 2 ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
        return false;
    }

    char16_t drive = u'C';
    std::vector<std::u16string> parts;
    bool relative = true;
    if (rest.size() >= 2 && rest[1] == u':') {
        if (!IsAsciiLetter(rest[0])) {
            *error = ERROR_INVALID_NAME;
            return false;
        }
        drive = UpperCase(rest[0]);
        rest.remove_prefix(2);
        // "X:name" is relative to the drive's current folder: ours on C:, the root elsewhere.
        relative = drive == u'C';
    }
    if (!rest.empty() && rest[0] == u'\\')
        relative = false;
    if (relative)
        for (std::u16string_view part : SplitComponents(std::u16string_view(kCurrentDirectory).substr(3)))
            parts.emplace_back(part);
    for (std::u16string_view part : SplitComponents(rest))
        if (!AddComponent(part, parts, error))
            return false;

    full->assign({drive, u':', u'\\'});
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            *full += u'\\';
        *full += parts[i];
    }
    return true;
}

bool MapWindowsPath(LPCWSTR path, MappedPath* mapped, DWORD* error)
{
    return MapBelow(CurrentRoot(), path, mapped, error);
}

std::u16string WindowsPathOfLinux(const std::string& linuxPath)
{
    std::string absolute = linuxPath;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
            absolute = std::string(cwd) + "/" + absolute;
    }
    std::string root = CurrentRoot() + "/";
    std::u16string windows;
    std::string rest;
    bool driveFolder = absolute.size() > root.size() && absolute.compare(0, root.size(), root) == 0 &&
                       isalpha(static_cast<unsigned char>(absolute[root.size()])) &&
                       (absolute.size() == root.size() + 1 || absolute[root.size() + 1] == '/');
    if (driveFolder) {
        windows = {UpperCase(static_cast<char16_t>(absolute[root.size()])), u':'};
        rest = absolute.substr(root.size() + 1);
    } else {
        windows = u"Z:";
        rest = absolute;
    }
    if (rest.empty())
        rest = "/";
    for (char16_t c : Utf8ToUtf16(rest))
        windows += c == u'/' ? u'\\' : c;
    return windows;
}

std::u16string_view FileNameOf(std::u16string_view windowsPath)
{
    size_t slash = windowsPath.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? windowsPath : windowsPath.substr(slash + 1);
}

DWORD Win32ErrorOfErrno(int error)
{
    struct Mapping {
        int errnoValue;
        DWORD win32;
    };
    static constexpr Mapping kMappings[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},     {ENOTDIR, ERROR_PATH_NOT_FOUND},   {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},       {EROFS, ERROR_ACCESS_DENIED},      {EISDIR, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_FILE_EXISTS},        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENOSPC, ERROR_DISK_FULL},          {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},  {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},  {EBADF, ERROR_INVALID_HANDLE},
    };
    for (const Mapping& mapping : kMappings)
        if (mapping.errnoValue == error)
            return mapping.win32;
    return ERROR_GEN_FAILURE;
}

bool CreateLinuxDirectories(const std::string& linuxPath)
{
    if (IsDirectory(linuxPath))
        return true;
    // Up to the nearest folder that exists, then down again making each one.
    std::vector<size_t> missing{linuxPath.size()};
    for (size_t end = linuxPath.size(); end > 1;) {
        const size_t slash = linuxPath.rfind('/', end - 1);
        if (slash == std::string::npos || slash == 0 || IsDirectory(linuxPath.substr(0, slash)))
            break;
        missing.push_back(slash);
        end = slash;
    }
    for (auto end = missing.rbegin(); end != missing.rend(); ++end) {
        const std::string prefix = linuxPath.substr(0, *end);
        if (mkdir(prefix.c_str(), 0777) == 0)
            ForgetListing(prefix);
        else if (errno != EEXIST)
            return false;
    }
    return IsDirectory(linuxPath);
}

void ForgetListing(const std::string& linuxPath)
{
    ListingCache& cache = Listings();
    std::lock_guard<std::mutex> guard(cache.lock);
    ++cache.generation;
    const size_t slash = linuxPath.rfind('/');
    if (slash != std::string::npos)
        cache.listings.erase(slash == 0 ? std::string("/") : linuxPath.substr(0, slash));
    // A folder removed or renamed takes the listings below it along.
    cache.listings.erase(linuxPath);
    const std::string below = linuxPath + "/";
    auto at = cache.listings.lower_bound(below);
    while (at != cache.listings.end() && at->first.compare(0, below.size(), below) == 0)
        at = cache.listings.erase(at);
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) std::string SandboxRoot()
{
    return internal::CurrentRoot();
}

__attribute__((visibility("default"))) void SetSandboxRoot(const std::string& linuxPath)
{
    internal::RootState& state = internal::Root();
    std::lock_guard<std::mutex> guard(state.lock);
    internal::SetRootLocked(state, linuxPath, false);
}

__attribute__((visibility("default"))) std::string MakeFreshSandbox()
{
    internal::RootState& state = internal::Root();
    std::lock_guard<std::mutex> guard(state.lock);
    internal::SetRootLocked(state, internal::MakeTemporaryDirectory(), true);
    return state.root;
}

__attribute__((visibility("default"))) std::string LinuxPathOf(const std::u16string& windowsPath)
{
    internal::MappedPath mapped;
    DWORD error = 0;
    return internal::MapWindowsPath(windowsPath.c_str(), &mapped, &error) ? mapped.linuxPath : std::string();
}

}  // namespace host
