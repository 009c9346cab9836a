// host::InstallDriverPackage: what the spooler does when the driver is added. Files land
// in the driver directory's version folder "3"; a compiled foo.res becomes the data module foo.DLL, a loadable module foo.DLL.so the DLL foo.DLL.
// Each file is a hard link to the package's own, copied only where the file system refuses
// the link; the host gives a file a name of its own before writing it (files.cpp).
#include "host/kernel32/sandbox.h"
#include "host/testing.h"
#include "host/winspool/driver_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The package's definition and settings files; scripts, headers and notes stay behind.
constexpr std::array<const char*, 4> kPackageExtensions = {".xml", ".ini", ".dat", ".xmd"};

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasExtension(const fs::path& file, const char* extension)
{
    return LowerAscii(file.extension().string()) == extension;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The version folder and the names in it, read once for the whole installation.
class VersionFolder {
public:
    explicit VersionFolder(std::string linuxPath) : path_(std::move(linuxPath))
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(path_))
            names_.push_back(entry.path().filename().string());
    }
    ~VersionFolder() { host::internal::ForgetListing(path_); }   // the path mapper reads it again
    VersionFolder(const VersionFolder&) = delete;
    VersionFolder& operator=(const VersionFolder&) = delete;

    // Places `source` as `name`; an existing file of that name in another case is replaced.
    // A link where the file system allows one, else a copy.
    void InstallAs(const fs::path& source, const std::u16string& name)
    {
        const std::string target = path_ + "/" + NameOnDisk(name);
        if (SameFile(source.string(), target))
            return;   // installed from this file already
        // Never written over: the old file may be another package's by a link, or a loaded module.
        if (unlink(target.c_str()) != 0 && errno != ENOENT)
            throw fs::filesystem_error("cannot replace the installed file", target,
                                       std::error_code(errno, std::generic_category()));
        if (link(source.c_str(), target.c_str()) == 0)
            return;
        const int refused = errno;
        // Another file system, one without links, a link count at its limit, or links not allowed here.
        if (refused != EXDEV && refused != EPERM && refused != EMLINK && refused != EOPNOTSUPP)
            throw fs::filesystem_error("cannot install the package file", source, target,
                                       std::error_code(refused, std::generic_category()));
        fs::copy_file(source, target);
    }

private:
    // The name of the folder's entry that `name` reaches as the path mapper matches it: the
    // exact one, else the first in another case, else `name` itself (then noted).
    std::string NameOnDisk(const std::u16string& name)
    {
        const std::string exact = host::internal::Utf16ToUtf8(name);
        const std::string* folded = nullptr;
        for (const std::string& present : names_) {
            if (present == exact)
                return present;
            std::u16string wide;
            if (folded == nullptr && host::internal::Utf8ToUtf16Strict(present, &wide) &&
                host::internal::EqualNoCase(wide, name))
                folded = &present;
        }
        if (folded != nullptr)
            return *folded;
        names_.push_back(exact);
        return exact;
    }

    std::string path_;
    std::vector<std::string> names_;
};

std::u16string Wide(const std::string& utf8)
{
    return host::internal::Utf8ToUtf16(utf8);
}

}  // namespace

namespace host {

// Throws std::filesystem::filesystem_error when a named folder or file cannot be read.
__attribute__((visibility("default"))) std::u16string InstallDriverPackage(const DriverPackage& package)
{
    const std::u16string dir = std::u16string(internal::kLocalDriverDirectory) + u"\\3\\";
    // A library GDI keeps loaded must not be written over while mapped.
    internal::RetireDriverLibraries(package.driverName, dir + u"ZBN36WRM.DLL");
    const std::string folder = LinuxPathOf(dir.substr(0, dir.size() - 1));
    if (!internal::CreateLinuxDirectories(folder))
        throw fs::filesystem_error("cannot make the driver folder", folder, std::error_code(errno, std::generic_category()));
    VersionFolder installed(folder);
    if (!package.sourceDir.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(package.sourceDir)) {
            const fs::path& file = entry.path();
            const bool wanted = std::any_of(kPackageExtensions.begin(), kPackageExtensions.end(),
                                            [&](const char* extension) { return HasExtension(file, extension); });
            if (entry.is_regular_file() && wanted) {
                installed.InstallAs(file, Wide(file.filename().string()));
            }
        }
    }
    if (!package.buildDir.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(package.buildDir)) {
            if (entry.is_regular_file() && HasExtension(entry.path(), ".res")) {
                installed.InstallAs(entry.path(), Wide(entry.path().stem().string()) + u".DLL");
            } else if (entry.is_regular_file() && HasExtension(entry.path(), ".so") &&
                       HasExtension(entry.path().stem(), ".dll")) {
                installed.InstallAs(entry.path(), Wide(entry.path().stem().string()));
            }
        }
    }
    if (!package.renderLibrary.empty()) {
        installed.InstallAs(package.renderLibrary, u"ZBN36WRM.DLL");
    }
    if (!package.uiLibrary.empty()) {
        installed.InstallAs(package.uiLibrary, u"ZBN36WUI.DLL");
    }
    DriverSetup driver;
    driver.name = package.driverName;
    driver.driverPath = dir + u"ZBN36WRM.DLL";
    driver.dataFile = package.dataFile.empty() ? std::u16string() : dir + package.dataFile;
    driver.configFile = dir + u"ZBN36WUI.DLL";
    AddPrinterDriver(driver);
    return dir;
}

}  // namespace host
